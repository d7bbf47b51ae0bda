// The host as the context of the machines, the deck, the snapshot readers
// and the scripts it builds.

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/foundations/evaluator.h"
#include "core/host/machine_host.h"
#include "core/machine/gif_recorder.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/controller_profiles.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/tape/tape_deck.h"

// Text is kept only while collecting is switched on. LoadDataSource empties the list as it starts,
// so what remains belongs to the latest load.
void MachineHost::CollectLoadMessage(const std::string& text) {
  if (m_collectLoadMessages) m_loadMessages.push_back(text);
}

void MachineHost::DeferNotification(int32_t code, int32_t value) {
  m_observers.Defer(code, value);
}

// The leading :: is needed: without it the name would find this member first and the call would
// recurse without end.
void MachineHost::AddRecentFile(const std::filesystem::path& path) { ::AddRecentFile(path); }

uint8_t MachineHost::ReadRecordedPort(uint16_t port) {
  // The reader is looked up on each call because LoadByFileClass drops it when another file is
  // loaded; a pointer kept across loads could dangle. With no reader the port reads as 0xFF.
  SnapshotReader* reader = m_media.GetSnapshotReader();
  return reader ? reader->ReadPort(port) : 0xFF;
}

void MachineHost::OnSnapshotReaderFrameEnd() {
  if (SnapshotReader* reader = m_media.GetSnapshotReader()) reader->OnFrameEnd();
}

// An empty optional means that no .slt reader is present, so no level load was tried. A Status,
// even a failing one, is the reader's own answer.
std::optional<Status> MachineHost::LoadSnapshotLevel(uint16_t address, uint8_t level) {
  SnapshotReader* reader = m_media.GetSnapshotReader();
  if (!reader || reader->GetFileType() != FileType::slt) return std::nullopt;
  return reader->LoadLevel(address, level);
}

uint32_t MachineHost::DrawRAMFillSeed() { return static_cast<uint32_t>(m_randomRange(m_random)); }

std::unique_ptr<MachineGifRecorder> MachineHost::CreateGifRecorder() {
  return std::make_unique<MachineGifRecorderAdapter>();
}

std::unique_ptr<Peripheral> MachineHost::CreatePeripheral(Machine& machine, int32_t id,
                                                          std::optional<int32_t> argument) {
  if (!m_peripheralFactory) return nullptr;
  return m_peripheralFactory->CreatePeripheral(machine, id, argument);
}

std::optional<EmulatedJoystick> MachineHost::GetActiveJoystick(ControllerType input) {
  return ProfileManager::Get().GetActiveJoystick(input);
}

ControllerKeyMapView* MachineHost::GetActiveKeyMap(ControllerType input) {
  return ProfileManager::Get().GetActiveKeyMap(input);
}

// Prefers the debugger's evaluator, if there is one. The fallback belongs to the calling thread,
// so its reference must not be handed to another thread or outlive this one.
utils::Evaluator& MachineHost::GetEvaluator() {
  if (DebuggerEvalExpr* evaluator = m_debugger.Evaluator()) return *evaluator;
  // One per thread, as an evaluator must not be shared by two threads.
  thread_local utils::Evaluator evaluator;
  return evaluator;
}

int32_t MachineHost::RunScript(const std::string& code) {
  LuaInterface* lua = m_scripting.GetLuaInterface();
  LuaState* state = lua ? lua->GetState() : nullptr;
  // A missing interface or state gives the same code as a Lua runtime error, so callers need no
  // separate check.
  return state ? state->RunBuffer(code) : LUA_ERRRUN;
}

// A count rather than a flag, so snippets can nest: after two begins and one end it is 1, and
// LoadDataSource still answers Status::prohibited.
void MachineHost::BeginSnippet() { ++m_machineChangesProhibited; }

void MachineHost::EndSnippet() {
  // Stopping at zero matters because LoadDataSource refuses on anything but zero; an unmatched end
  // must not move the count past it.
  if (m_machineChangesProhibited > 0) --m_machineChangesProhibited;
}

void MachineHost::GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                                          SystemVariableTables& tables) {
  sysvars::GetSystemVariableTables(model, peripheralMask, tables);
}

void MachineHost::ExpandText(std::string& text) {
  if (DebuggerEvalExpr* evaluator = m_debugger.Evaluator()) evaluator->ExpandText(text);
}

bool MachineHost::FindSymbol(const PageDescriptor& where, std::string& name) {
  SymbolCollection* symbols = m_debugger.Symbols();
  // With no symbol collection the result is false and name is left untouched.
  return symbols && symbols->FindSymbol(where, name);
}

std::string MachineHost::GetSnippetCode(uint32_t slot) {
  // Slots count from 1, so 0 and anything above kSnippetCount give an empty string. The test comes
  // before the cast, so a huge slot cannot turn into a negative int.
  if (slot < 1 || slot > kSnippetCount) return {};
  return Config::Get().snippets.Slot(static_cast<int>(slot)).code;
}
