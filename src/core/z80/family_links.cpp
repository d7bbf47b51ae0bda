/*
 * Holds the one installed host link for the whole process and falls back to a default link while
 * none is set.
 */
#include "core/z80/family_links.h"

#include <atomic>

namespace {

ProcessorHostLink& DefaultLink() {
  static ProcessorHostLink link;
  return link;
}
std::atomic<ProcessorHostLink*> g_installed{nullptr};

}  // namespace

bool ProcessorHostLink::IsRZXRecording(MachineHost*) { return false; }
void ProcessorHostLink::OnRZXInterrupt(MachineHost*) {}
void ProcessorHostLink::AddRZXPortRead(MachineHost*, uint8_t) {}
bool ProcessorHostLink::IsDisplayOn(MachineHost*) { return true; }

ProcessorHostLink& ProcessorHostLink::Get() {
  // Pairs with the release store in Install: whoever sees the pointer also sees the object's
  // construction.
  ProcessorHostLink* link = g_installed.load(std::memory_order_acquire);
  return link ? *link : DefaultLink();
}

void ProcessorHostLink::Install(ProcessorHostLink* link) {
  // Installing null brings the default link back.
  g_installed.store(link, std::memory_order_release);
}
