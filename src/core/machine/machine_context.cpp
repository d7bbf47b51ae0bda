/*
 * Gives a machine a context with nothing behind it: notifications and messages are dropped, and
 * most queries answer false, null or an empty value. Three calls do real work: drawing a RAM fill
 * seed, creating a GIF recorder and handing out an evaluator. The seed generator is shared state
 * behind a lock, while the evaluator belongs to the calling thread.
 */
#include "core/machine/machine_context.h"

#include "core/foundations/evaluator.h"
#include "core/machine/gif_recorder.h"
#include "core/machine/peripheral.h"

void NullMachineContext::NotifyObservers(int32_t, int32_t) {}
void NullMachineContext::DeferNotification(int32_t, int32_t) {}
void NullMachineContext::AddMessageForUser(const std::string&, MessageStyle, uint32_t) {}
void NullMachineContext::CollectLoadMessage(const std::string&) {}

bool NullMachineContext::GetThrottle() const { return false; }
void NullMachineContext::SetThrottle(bool) {}
bool NullMachineContext::IsPaused() const { return false; }
bool NullMachineContext::SetPaused(bool) { return false; }

MachineTapeDeck* NullMachineContext::GetTapeDeck() { return nullptr; }
bool NullMachineContext::HasOwner() const { return false; }
void NullMachineContext::AddRecentFile(const std::filesystem::path&) {}

bool NullMachineContext::IsPlayingInputRecording() const { return false; }
uint8_t NullMachineContext::ReadRecordedPort(uint16_t) { return 0xFF; }
bool NullMachineContext::IsRZXRecording() const { return false; }
void NullMachineContext::OnRZXInterrupt() {}
void NullMachineContext::AddRZXPortRead(uint8_t) {}
void NullMachineContext::OnSnapshotReaderFrameEnd() {}
std::optional<Status> NullMachineContext::LoadSnapshotLevel(uint16_t, uint8_t) {
  return std::nullopt;
}
void NullMachineContext::OnFrameCompleted() {}

// The lock keeps concurrent draws from corrupting the generator's state. The value is cut to 32
// bits first and then shifted, so the top bit is always clear: 0xFFFFFFFF becomes 0x7FFFFFFF.
uint32_t NullMachineContext::DrawRAMFillSeed() {
  std::lock_guard<std::mutex> guard(m_seedLock);
  return static_cast<uint32_t>(m_seedGenerator()) >> 1;
}

std::unique_ptr<MachineGifRecorder> NullMachineContext::CreateGifRecorder() {
  return std::make_unique<MachineGifRecorderAdapter>();
}
bool NullMachineContext::IsDisplayOn() const { return true; }

Machine* NullMachineContext::GetMachine() { return nullptr; }
Machine* NullMachineContext::InstantiateMachine(Model) { return nullptr; }
Machine* NullMachineContext::CreateMachineWithPeripherals(Model) { return nullptr; }
bool NullMachineContext::SetPeripherals(PeripheralSet, bool, bool) { return false; }
bool NullMachineContext::IsPreview() const { return false; }

std::unique_ptr<Peripheral> NullMachineContext::CreatePeripheral(Machine&, int32_t,
                                                                 std::optional<int32_t>) {
  return nullptr;
}
std::optional<EmulatedJoystick> NullMachineContext::GetActiveJoystick(ControllerType) {
  return std::nullopt;
}
ControllerKeyMapView* NullMachineContext::GetActiveKeyMap(ControllerType) { return nullptr; }
const MouseState* NullMachineContext::GetMouseState() { return nullptr; }
void NullMachineContext::GetSystemVariableTables(int32_t, PeripheralSet, SystemVariableTables&) {}

// All contexts used on one thread get the same object, and the reference must not outlive that
// thread. OnBreakpointHit relies on this: it evaluates a condition through one call, and
// ExpandBreakpointCommand reads the recorded identifiers through another.
utils::Evaluator& NullMachineContext::GetEvaluator() {
  // One per thread: an evaluator must not be shared by two threads, and a
  // context may serve machines on several.
  thread_local utils::Evaluator evaluator;
  return evaluator;
}
void NullMachineContext::ExpandText(std::string&) {}
// OnBreakpointHit takes a status of 2 or more as failure, so a breakpoint snippet run through this
// context is logged as an error and disarmed.
int32_t NullMachineContext::RunScript(const std::string&) { return 2; }
std::string NullMachineContext::GetSnippetCode(uint32_t) { return {}; }
void NullMachineContext::BeginSnippet() {}
void NullMachineContext::EndSnippet() {}
// With false, FormatBreakpoint leaves out the symbol in parentheses.
bool NullMachineContext::FindSymbol(const PageDescriptor&, std::string&) { return false; }
bool NullMachineContext::ParseAddress(PageDescriptor&, const std::string&) { return false; }
std::filesystem::path NullMachineContext::GetScriptPath() const { return {}; }
