/*
 * Gives the base answers to what a machine may ask of its host, and the one slot through which Get
 * and Install reach the current services. Most methods ignore the host they are given and do
 * nothing or return a neutral value such as null, false or an empty path. The random seed, the
 * evaluator and the GIF recorder are real implementations that work without a host.
 */
#include "core/host/host_services.h"

#include <mutex>
#include <random>

#include "core/foundations/evaluator.h"
#include "core/foundations/service_slot.h"
#include "core/host/gif_recorder.h"

namespace {

// A static inside the function is built on the first call, and only once even when threads race,
// so the slot is ready even for code that runs during static initialisation.
ServiceSlot<HostServices>& Slot() {
  static ServiceSlot<HostServices> slot;
  return slot;
}

}  // namespace

HostServices& HostServices::Get() { return Slot().Get(); }
void HostServices::Install(HostServices* services) { Slot().Install(services); }

void HostServices::NotifyObservers(MachineHost*, int32_t, int32_t) {}
void HostServices::AddMessageForUser(MachineHost*, const std::string&, MessageStyle, uint32_t) {}
void HostServices::AddLoadMessage(MachineHost*, const std::string&) {}

Machine* HostServices::GetMachine(MachineHost*) { return nullptr; }
// Derived from GetMachine, so the two answers cannot disagree.
bool HostServices::HasMachine(MachineHost* host) { return GetMachine(host) != nullptr; }
Machine* HostServices::InstantiateMachine(MachineHost*, Model) { return nullptr; }
Machine* HostServices::CreateMachineWithPeripherals(MachineHost*, Model) { return nullptr; }
bool HostServices::SetPeripherals(MachineHost*, uint32_t, bool, bool) { return false; }
void HostServices::SetPaused(MachineHost*, bool) {}
bool HostServices::IsPaused(MachineHost*) { return false; }
void HostServices::SetRegister(MachineHost*, int32_t, uint16_t) {}

// All hosts draw from one generator, hence the lock. It keeps its default seed, so each run of the
// program yields the same sequence, though which host gets which value depends on the order of
// calls. The shift drops the lowest bit and leaves 0 to 2147483647, which also fits a signed
// 32-bit integer: the first draw, 3499211612, becomes 1749605806.
uint32_t HostServices::DrawRAMFillSeed(MachineHost*) {
  static std::mutex lock;
  static std::mt19937 generator;
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<uint32_t>(generator()) >> 1;
}

bool HostServices::IsPreview(MachineHost*) { return false; }

void HostServices::OnSnapshotReaderFrameEnd(MachineHost*) {}
void HostServices::OnFrameCompleted(MachineHost*) {}

bool HostServices::GetThrottle(MachineHost*) { return false; }
void HostServices::SetThrottle(MachineHost*, bool) {}
Status HostServices::QueueKeyboardAssist(MachineHost*, Machine&, const std::string&, bool) {
  return Status::unsupported;
}

MachineTapeDeck* HostServices::GetTapeDeck(MachineHost*) { return nullptr; }
bool HostServices::GetTapeAutoLoad(MachineHost*) { return false; }
bool HostServices::GetTapeFlashLoad(MachineHost*) { return false; }
bool HostServices::HasOwner(MachineHost*) { return false; }

bool HostServices::IsPlayingInputRecording(MachineHost*) { return false; }
bool HostServices::IsRZXRecording(MachineHost*) { return false; }
void HostServices::OnRZXInterrupt(MachineHost*) {}
void HostServices::AddRZXPortRead(MachineHost*, uint8_t) {}

std::filesystem::path HostServices::GetScriptPath(MachineHost*) { return {}; }
// On false the descriptor is left as the caller passed it.
bool HostServices::ParseAddress(MachineHost*, PageDescriptor&, const std::string&) { return false; }
void HostServices::DeferNotification(MachineHost*, int32_t, int32_t) {}

bool HostServices::IsDisplayOn(MachineHost*) { return true; }
void HostServices::AddRecentFile(MachineHost*, const std::filesystem::path&) {}

utils::Evaluator& HostServices::GetEvaluator(MachineHost*) {
  // One per thread: an evaluator must not be shared by two threads, and
  // every host runs its machine on a thread of its own.
  thread_local utils::Evaluator evaluator;
  // The reference is good only until the calling thread ends, and hosts used on the same thread
  // share one evaluator.
  return evaluator;
}

void HostServices::ExpandText(MachineHost*, std::string&) {}
int32_t HostServices::RunScript(MachineHost*, const std::string&) { return 2; }
void HostServices::BeginSnippet(MachineHost*) {}
void HostServices::EndSnippet(MachineHost*) {}
bool HostServices::FindSymbol(MachineHost*, const PageDescriptor&, std::string&) { return false; }

std::unique_ptr<MachineGifRecorder> HostServices::CreateGifRecorder() {
  return std::make_unique<MachineGifRecorderAdapter>();
}
