#include "core/storage/floppy_report_link.h"

#include "core/foundations/service_slot.h"

namespace {

ServiceSlot<FloppyReportLink>& Slot() {
  static ServiceSlot<FloppyReportLink> slot;
  return slot;
}

}  // namespace

void FloppyReportLink::DumpFloppyDrives(const FDC&, std::vector<std::string>&) {}
FloppyReportLink& FloppyReportLink::Get() { return Slot().Get(); }
void FloppyReportLink::Install(FloppyReportLink* link) { Slot().Install(link); }
