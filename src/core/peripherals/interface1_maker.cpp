// The Interface 1's maker for the peripheral table (peripheral_list.inc): the
// device lives with the microdrives in storage/, which sits below the
// peripheral table.

#include "core/peripherals/peripheral_makers.h"
#include "core/storage/interface1.h"

// The option is the number of microdrive units (the setting without one).
std::unique_ptr<Peripheral> MakeInterface1(Machine& machine, std::optional<int32_t> option) {
  return std::make_unique<Interface1>(machine, option);
}
