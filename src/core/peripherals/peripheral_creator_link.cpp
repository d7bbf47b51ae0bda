/*
 * Keeps one shared slot for the installed creator; the base Create returns null for every request.
 */
#include "core/peripherals/peripheral_creator_link.h"

#include "core/foundations/service_slot.h"
#include "core/machine/peripheral.h"

namespace {

ServiceSlot<PeripheralCreatorLink>& Slot() {
  // Built on first use, so Install also works during static initialisation.
  static ServiceSlot<PeripheralCreatorLink> slot;
  return slot;
}

}  // namespace

std::unique_ptr<Peripheral> PeripheralCreatorLink::Create(Machine&, int32_t,
                                                          std::optional<int32_t>) {
  return nullptr;
}
PeripheralCreatorLink& PeripheralCreatorLink::Get() { return Slot().Get(); }
void PeripheralCreatorLink::Install(PeripheralCreatorLink* link) { Slot().Install(link); }
