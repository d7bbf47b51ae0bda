#include "core/host/machine_host.h"

#include <chrono>
#include <utility>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/data_source.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/machine/machine.h"
#include "core/machine/basic_program_listing.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/tape/tape_deck.h"

std::string ExecutionStateToString(ExecutionState state) {
  switch (state) {
    case ExecutionState::Running: return "Running";
    case ExecutionState::Paused: return "Paused";
    case ExecutionState::SingleStep: return "Single-Step";
  }
  return "<bad ExecutionState>";
}

void LogHostReport(const BasicProgramListing& listing) {
  LogHost(MessageStyle::info, listing.openingLine);
  for (const BasicProgramBlock& entry : listing.entries) {
    if (entry.programLines.empty()) continue;
    if (!entry.name.empty()) LogHost(MessageStyle::info, entry.name);
    for (const auto& line : entry.programLines) LogHost(MessageStyle::info, line.second);
  }
  LogHost(MessageStyle::info, listing.closingLine);
}

MachineHost::MachineHost(MouseState* mouseState)
    : m_id(NextInstanceId()),
      m_settings(Config::Get()),
      m_mouseState(mouseState),
      m_media(*this, *this),
      m_recording(*this),
      m_debugger(*this),
      m_scripting(*this) {

  m_media.Open();
  m_random.seed(5489u);
  m_audioFrame.assign(kAudioFrameSamples, 0);
  // Every host makes its peripherals through the core's factory unless its
  // owner hands it another.
  m_peripheralFactory = &CorePeripheralFactory::Instance();
  std::random_device entropy;
  m_random.seed(static_cast<std::mt19937::result_type>(entropy()));

  // The script engine keeps a pointer to this host: it comes last.
  m_scripting.CreateLuaInterface();
  PublishState();
}

MachineHost::~MachineHost() {
  m_media.DropSnapshotReader();
  m_debugger.ClearProgramSymbols();
  // The machine goes before the script engine, the recorders and the deck
  // it may still refer to.
  DestroyMachine();
  m_observers.ClearDeferred();
  m_recording.Close();
  m_scripting.Close();
  m_debugger.Close();
  m_media.Close();
}

Model MachineHost::GetModel() const {
  return m_machine ? static_cast<Model>(m_machine->GetModel()) : Model::none;
}

void MachineHost::SetKeyboardState(const KeyboardState& state) {
  if (m_machine) m_machine->SetInputState(state);
}

void MachineHost::DestroyMachine() {
  // The member is cleared first: code that runs while the machine is torn
  // down must find the host without one.
  std::unique_ptr<Machine> old = std::move(m_machine);
  old.reset();
  m_media.ResetPokes();
  m_observers.ClearDeferred();
}

bool MachineHost::IsAudioKindMixed(AudioDeviceKind kind) const {
  return IsAudioKindEnabled(m_settings, kind);
}

void MachineHost::MixAudioFrame() {
  ++m_mixedFrames;
  if (!m_machine) {
    m_audioFrame.assign(kAudioFrameSamples, 0);
    return;
  }
  m_audioFrame.assign(m_machine->GetAudioFrameTiming().samples, 0);
  if (!m_muted) {
    // A device left out keeps its frame to itself; the AY still applies its
    // logged writes at the next frame start, so its registers and generators
    // stay in step.
    for (EmulatedAudioDevice* device : m_machine->GetAudioDevices()) {
      if (IsAudioKindMixed(device->GetKind())) device->MixInto(m_audioFrame);
    }
  }
  // A muted host still records: silence.
  m_recording.FeedRecorders();
}

void MachineHost::ApplySettings(const MachineSettings& settings) {
  // The parts hold references to m_settings: it is assigned, never replaced.
  if (&settings != &m_settings) m_settings = settings;
  if (m_machine) m_machine->ApplyAudioVolumes();
  RefreshMachineSettings();
}

void MachineHost::AddMessageForUser(const std::string& text, MessageStyle style,
                                    uint32_t seconds) {
  {
    std::lock_guard<std::mutex> guard(m_messageMutex);
    if (m_messages.size() > kMaxQueuedMessages) {
      LogHost(MessageStyle::warning, "MessageForUser discarded - currently " +
                                         std::to_string(m_messages.size()) + " in queue.");
      LogHost(MessageStyle::info, "  Message: " + text);
      return;
    }
    m_messages.push_back(MessageForUser{text, style, seconds});
  }
  // A front end sleeping between ticks shows the message now.
  Wake();
}

void MachineHost::FlushUserMessages() {
  if (m_flushUserMessages) m_flushUserMessages();
}

void MachineHost::AddMessageLinesForUser(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) joined += '\n';
    joined += lines[i];
  }
  AddMessageForUser(joined, MessageStyle::error, 0);
}

bool MachineHost::PopMessageForUser(MessageForUser& out) {
  std::lock_guard<std::mutex> guard(m_messageMutex);
  if (m_messages.empty()) return false;
  out = std::move(m_messages.front());
  m_messages.pop_front();
  return true;
}

void MachineHost::DeleteUserMessages() {
  std::lock_guard<std::mutex> guard(m_messageMutex);
  m_messages.clear();
}

std::size_t MachineHost::GetQueuedMessageCount() const {
  std::lock_guard<std::mutex> guard(m_messageMutex);
  return m_messages.size();
}

void MachineHost::AddLoadMessage(const std::string& text, MessageStyle severity) {
  if (m_collectLoadMessages) m_loadMessages.push_back(text);
  LogHost(severity, text);
}

// ---- Observers ------------------------------------------------------------

void MachineHost::AddObserver(IObserver* observer) { m_observers.AddObserver(observer); }

void MachineHost::RemoveObserver(IObserver* observer) { m_observers.RemoveObserver(observer); }

void MachineHost::NotifyObservers(int32_t code, int32_t value) {
  m_observers.NotifyObservers(code, value);
}

void MachineHost::DeferNotification(ObserverEvent event, int32_t value) {
  m_observers.Defer(event, value);
}

void MachineHost::RefreshMachineSettings() {
  // The machine keeps copies of the settings its hot paths read.
  if (m_machine) m_machine->ReadSettings();
}

void MachineHost::FlushDeferredNotifications() { m_observers.FlushDeferredNotifications(); }

int64_t MachineHost::SteadyNow() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}
