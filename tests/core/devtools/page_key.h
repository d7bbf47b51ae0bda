#pragma once

// The symbol tests' shorthand for a paged address: the address with the RAM
// page and ROM numbers it is seen through.

#include <cstdint>

#include "core/foundations/page_descriptor.h"

namespace devtoolstest {

inline PageDescriptor Key(uint16_t address, uint8_t ram, uint8_t rom) {
  return PageDescriptor{address, static_cast<RAMPage>(ram), static_cast<ROMType>(rom)};
}

}  // namespace devtoolstest
