#pragma once

// The one place peripherals are made: looks the id up in the peripheral
// table (peripheral_registry.h), has the maker the table names build the
// device with its construction arguments (chip clocks, the Interface 1's
// number of microdrives, the Multiface model), gives it its display name
// and initialises it. Boards with a sound chip register it with the machine
// as they are built.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"

class Machine;

class CorePeripheralFactory : public PeripheralFactory {
 public:
  // The new, initialised device for the id, or null: for an id the table
  // does not hold, one its maker cannot build, or one whose Initialise
  // fails. The option is the microdrive count (id 4) or the Multiface model
  // (id 13); other ids ignore it.
  static std::unique_ptr<Peripheral> Create(Machine& machine, int32_t id,
                                            std::optional<int32_t> option = {});

  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    return Create(machine, id, argument);
  }

  // The factory hosts use; it keeps no state.
  static CorePeripheralFactory& Instance();
};
