/*
 * Lets code that holds only a MachineHost pointer reach the host through the HostServices
 * interface. InstallMachineHostServices registers one service object and one set of tape hooks,
 * and calls then arrive with the host as an argument. The service object keeps no state of its
 * own: it forwards to the host's methods or reads and changes the host's fields. A null host is
 * tolerated throughout, with a neutral answer, the base class's answer or no action.
 */
#include "core/host/machine_host_services.h"

#include "core/foundations/evaluator.h"
#include "core/host/host_services.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/tape/speccy_tape_hooks.h"
#include "core/scripting/lua_interface.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/scripting/lua_state.h"
#include "core/tape/flash_loader.h"
#include "core/tape/tape_deck.h"

namespace {

class HostServicesOfMachineHost final : public HostServices {
 public:
  void NotifyObservers(MachineHost* host, int32_t code, int32_t value) override {
    if (host) host->NotifyObservers(code, value);
  }
  void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                         uint32_t seconds) override {
    if (host) host->AddMessageForUser(text, style, seconds);
  }
  void AddLoadMessage(MachineHost* host, const std::string& text) override {
    // The deck logs its own notes; the host only collects them.
    if (host && host->m_collectLoadMessages) host->m_loadMessages.push_back(text);
  }
  Machine* GetMachine(MachineHost* host) override {
    return host ? host->m_machine.get() : nullptr;
  }
  // Goes straight to the inner step, so the snippet prohibition in CreateMachine is not consulted
  // on this route, unlike the one below.
  Machine* InstantiateMachine(MachineHost* host, Model model) override {
    return host ? host->InstantiateMachine(model) : nullptr;
  }
  Machine* CreateMachineWithPeripherals(MachineHost* host, Model model) override {
    return host ? host->CreateMachineWithPeripherals(model) : nullptr;
  }
  bool SetPeripherals(MachineHost* host, uint32_t mask, bool addOnly, bool logResets) override {
    return host ? host->SetPeripherals(mask, addOnly, logResets) : false;
  }
  void SetPaused(MachineHost* host, bool paused) override {
    if (host) host->SetPaused(paused);
  }
  uint32_t DrawRAMFillSeed(MachineHost* host) override {
    if (!host) return HostServices::DrawRAMFillSeed(host);
    return static_cast<uint32_t>(host->m_randomRange(host->m_random));
  }
  bool IsPreview(MachineHost* host) override { return host && host->m_isPreview; }
  bool GetThrottle(MachineHost* host) override { return host && host->m_throttle; }
  // Setting the present value again sends no event. Without a machine the new value is stored, but
  // observers are not told.
  void SetThrottle(MachineHost* host, bool throttled) override {
    if (!host || host->m_throttle == throttled) return;
    host->m_throttle = throttled;
    if (host->m_machine) {
      host->NotifyObservers(ObserverEvent::ThrottleChanged, throttled ? 1 : 0);
    }
  }
  // Uses the machine it is given and not the host's current one, so it works without a host too.
  Status QueueKeyboardAssist(MachineHost* host, Machine& machine, const std::string& text,
                             bool pressEnter) override {
    (void)host;
    return machine.QueueKeyboardAssist(text, pressEnter);
  }
  MachineTapeDeck* GetTapeDeck(MachineHost* host) override {
    return host ? host->m_tapeDeck.get() : nullptr;
  }
  bool GetTapeAutoLoad(MachineHost* host) override { return host && host->m_tapeAutoLoad; }
  bool GetTapeFlashLoad(MachineHost* host) override { return host && host->m_tapeFlashLoad; }
  bool IsPlayingInputRecording(MachineHost* host) override {
    return host && host->IsPlayingRecording();
  }
  void OnSnapshotReaderFrameEnd(MachineHost* host) override {
    if (host && host->m_snapshotReader) host->m_snapshotReader->OnFrameEnd();
  }
  bool IsPaused(MachineHost* host) override { return host && host->IsPaused(); }
  std::filesystem::path GetScriptPath(MachineHost* host) override {
    return host ? host->m_scriptPath : std::filesystem::path();
  }
  bool ParseAddress(MachineHost* host, PageDescriptor& out, const std::string& text) override {
    return host && host->ParseAddress(out, text);
  }
  // Hands the event to the observer list's deferral instead of notifying straight away as
  // NotifyObservers does.
  void DeferNotification(MachineHost* host, int32_t code, int32_t value) override {
    if (host) host->m_observers.Defer(code, value);
  }
  utils::Evaluator& GetEvaluator(MachineHost* host) override {
    if (host && host->m_evaluator) return *host->m_evaluator;
    return HostServices::GetEvaluator(host);
  }
  // Without a host, an engine or a Lua state the answer is Lua's runtime error code, so the caller
  // sees a failed run.
  int32_t RunScript(MachineHost* host, const std::string& code) override {
    LuaState* state = host && host->m_lua ? host->m_lua->GetState() : nullptr;
    return state ? state->RunBuffer(code) : LUA_ERRRUN;
  }
  // A counter and not a flag, so that snippets can nest: after two begins and one end it is 1, and
  // CreateMachine still refuses. Calls must be paired with EndSnippet, or machine changes stay
  // blocked.
  void BeginSnippet(MachineHost* host) override {
    if (host) ++host->m_machineChangesProhibited;
  }
  void EndSnippet(MachineHost* host) override {
    // The test keeps an unmatched end from taking the count below zero, where the non-zero check
    // would block machine creation.
    if (host && host->m_machineChangesProhibited > 0) --host->m_machineChangesProhibited;
  }
};


}  // namespace

// Both objects are function statics because their addresses are handed out and must stay valid
// after this returns. A repeated call installs the same two objects again.
void InstallMachineHostServices() {
  static HostServicesOfMachineHost services;
  static DeckSpeccyTapeHooks tapeHooks(
      [](MachineHost* host) -> TapeDeck* { return host ? host->m_tapeDeck.get() : nullptr; });
  HostServices::Install(&services);
  SpeccyTapeHooks::Install(&tapeHooks);
}
