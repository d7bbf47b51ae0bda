/*
 * Holds one process-wide slot per link interface and forwards each interface's static Get and
 * Install to it. A call through Get reaches the installed object, or else the slot's own default,
 * whose do-nothing answers are the virtual bodies at the end.
 */
#include "core/machine/machine_links.h"

#include <atomic>

#include "core/peripherals/peripheral.h"

namespace {

// The fallback is a plain Link held by value, so Link must be concrete and default-constructible.
template <class Link>
class Slot {
 public:
  Link& Get() {
    // Loaded once, so the null test and the dereference see the same pointer even if Install runs
    // in between. Acquire pairs with the release in Install: a thread that sees the pointer also
    // sees the object's construction.
    Link* installed = m_installed.load(std::memory_order_acquire);
    return installed ? *installed : m_default;
  }
  void Install(Link* link) { m_installed.store(link, std::memory_order_release); }

 private:
  Link m_default;
  std::atomic<Link*> m_installed{nullptr};
};

// A function-local static is built on first use, so Install also works from another file's static
// initialiser.
Slot<PeripheralCreatorLink>& PeripheralSlot() {
  static Slot<PeripheralCreatorLink> slot;
  return slot;
}
Slot<SystemVariableCatalogueLink>& CatalogueSlot() {
  static Slot<SystemVariableCatalogueLink> slot;
  return slot;
}
Slot<ControllerProfilesLink>& ProfilesSlot() {
  static Slot<ControllerProfilesLink> slot;
  return slot;
}

}  // namespace

std::unique_ptr<Peripheral> PeripheralCreatorLink::Create(Machine&, int32_t,
                                                          std::optional<int32_t>) {
  return nullptr;
}
PeripheralCreatorLink& PeripheralCreatorLink::Get() { return PeripheralSlot().Get(); }
void PeripheralCreatorLink::Install(PeripheralCreatorLink* link) { PeripheralSlot().Install(link); }

// Writes nothing, so the caller's tables keep the values they came with.
void SystemVariableCatalogueLink::GetTables(int32_t, uint32_t, SystemVariableTables&) {}
SystemVariableCatalogueLink& SystemVariableCatalogueLink::Get() { return CatalogueSlot().Get(); }
void SystemVariableCatalogueLink::Install(SystemVariableCatalogueLink* link) {
  CatalogueSlot().Install(link);
}

std::optional<EmulatedJoystick> ControllerProfilesLink::GetActiveJoystick(ControllerType) {
  return std::nullopt;
}
ControllerProfilesLink& ControllerProfilesLink::Get() { return ProfilesSlot().Get(); }
void ControllerProfilesLink::Install(ControllerProfilesLink* link) { ProfilesSlot().Install(link); }
