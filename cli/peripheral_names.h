#pragma once

// The script names of the peripherals, in id order, ended by an entry with an
// empty name.

#include <cstdint>
#include <span>
#include <string_view>

struct PeripheralScriptName {
  std::string_view name;
  int32_t value;
};

std::span<const PeripheralScriptName> PeripheralScriptNames();
