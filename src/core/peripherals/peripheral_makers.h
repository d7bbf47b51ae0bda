#pragma once

// The makers the peripheral table names (peripheral_list.inc), declared for
// the table and for the files that define them, so that each definition is
// checked against PeripheralMaker. Only those include this header.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/peripherals/peripheral_registry.h"

#define VELV_PERIPHERAL(id, scriptName, name, maker, ...) \
  std::unique_ptr<Peripheral> maker(Machine& machine, std::optional<int32_t> option);
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
