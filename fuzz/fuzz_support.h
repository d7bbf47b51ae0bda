#pragma once

// What the libFuzzer drivers share: the check that stops a run, and the
// input as a source held in memory, as a loader would have read it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundations/data_source.h"

namespace velvfuzz {

// A broken promise of the code under test: libFuzzer keeps the input.
inline void Check(bool holds) {
  if (!holds) __builtin_trap();
}

inline std::shared_ptr<DataSource> MemorySource(const std::string& name, const uint8_t* data,
                                                std::size_t size) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, data, size);
  return source;
}

}  // namespace velvfuzz
