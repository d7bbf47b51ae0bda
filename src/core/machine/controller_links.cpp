/*
 * Holds the one shared slot through which the controller profiles link is installed and fetched;
 * the link's default answer is that no input has a joystick.
 */
#include "core/machine/controller_links.h"

#include "core/foundations/service_slot.h"

namespace {

ServiceSlot<ControllerProfilesLink>& Slot() {
  static ServiceSlot<ControllerProfilesLink> slot;
  return slot;
}

}  // namespace

std::optional<EmulatedJoystick> ControllerProfilesLink::GetActiveJoystick(ControllerType) {
  return std::nullopt;
}
ControllerProfilesLink& ControllerProfilesLink::Get() { return Slot().Get(); }
void ControllerProfilesLink::Install(ControllerProfilesLink* link) { Slot().Install(link); }
