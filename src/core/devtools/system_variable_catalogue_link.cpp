/*
 * Keeps one slot, built on first use, that Install and Get share; the base GetTables leaves the
 * caller's tables exactly as they were passed in.
 */
#include "core/devtools/system_variable_catalogue_link.h"

#include "core/foundations/service_slot.h"

namespace {

ServiceSlot<SystemVariableCatalogueLink>& Slot() {
  static ServiceSlot<SystemVariableCatalogueLink> slot;
  return slot;
}

}  // namespace

void SystemVariableCatalogueLink::GetTables(int32_t, uint32_t, SystemVariableTables&) {}
SystemVariableCatalogueLink& SystemVariableCatalogueLink::Get() { return Slot().Get(); }
void SystemVariableCatalogueLink::Install(SystemVariableCatalogueLink* link) {
  Slot().Install(link);
}
