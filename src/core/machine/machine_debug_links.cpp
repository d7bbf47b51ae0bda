#include "core/machine/machine_debug_links.h"

#include <atomic>

#include "core/foundations/evaluator.h"
#include "core/host/gif_recorder.h"

namespace {

MachineDebugLink& DefaultLink() {
  static MachineDebugLink link;
  return link;
}

std::atomic<MachineDebugLink*> g_installed{nullptr};

}  // namespace

utils::Evaluator& MachineDebugLink::GetEvaluator(MachineHost*) {
  // One per thread: an evaluator must not be shared by two threads, and
  // every host runs its machine on a thread of its own.
  thread_local utils::Evaluator evaluator;
  return evaluator;
}

void MachineDebugLink::ExpandText(MachineHost*, std::string&) {}

int32_t MachineDebugLink::RunScript(MachineHost*, const std::string&) { return 2; }

void MachineDebugLink::BeginSnippet(MachineHost*) {}
void MachineDebugLink::EndSnippet(MachineHost*) {}

void MachineDebugLink::AddMessageForUser(MachineHost*, const std::string&, MessageStyle,
                                         uint32_t) {}

bool MachineDebugLink::FindSymbol(MachineHost*, const PageDescriptor&, std::string&) {
  return false;
}

void MachineDebugLink::DumpFloppyDrives(const FDC&, std::vector<std::string>&) {}

// The media recorders are part of the core, so every machine can write its
// screenshots as GIF files whatever host it runs in.
std::unique_ptr<MachineGifRecorder> MachineDebugLink::CreateGifRecorder() {
  return std::make_unique<MachineGifRecorderAdapter>();
}

MachineDebugLink& MachineDebugLink::Get() {
  MachineDebugLink* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : DefaultLink();
}

void MachineDebugLink::Install(MachineDebugLink* link) {
  g_installed.store(link, std::memory_order_release);
}
