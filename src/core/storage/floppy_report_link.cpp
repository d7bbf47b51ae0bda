#include "core/storage/floppy_report_link.h"

#include <atomic>

namespace {

std::atomic<FloppyReportLink*> g_installed{nullptr};

}  // namespace

void FloppyReportLink::DumpFloppyDrives(const FDC&, std::vector<std::string>&) {}

FloppyReportLink& FloppyReportLink::Get() {
  static FloppyReportLink defaults;
  FloppyReportLink* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : defaults;
}

void FloppyReportLink::Install(FloppyReportLink* link) {
  g_installed.store(link, std::memory_order_release);
}
