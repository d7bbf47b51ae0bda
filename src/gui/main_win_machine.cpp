// The Machine menu: pause, mute, throttle, the machine models, hot-plugged
// peripherals and their features, playback, resets and the NMI; the Tools
// menu's Save Configuration; and the handlers that keep the sound and the
// tool bar in line with the machine's state.

#include "main_win.h"

#include <iterator>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/rzx_serialiser.h"
#include "gui_settings.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "platform/desktop/audio_stream.h"
#include "platform/desktop/desktop_services.h"

namespace mainwin_id {

int32_t ModelOfCommand(int id) {
  // In the menu's order: the ZX80 and ZX81 first, the Ace last.
  constexpr Model kModels[] = {Model::zx80,           Model::zx81,           Model::spectrum_16k,
                               Model::spectrum_48k,   Model::spectrum_128k,  Model::spectrum_plus2,
                               Model::spectrum_plus2A, Model::spectrum_plus3, Model::ace};
  static_assert(std::size(kModels) == kLastModelItem - kFirstModelItem + 1);
  return (id >= kFirstModelItem && id <= kLastModelItem) ? static_cast<int32_t>(kModels[id - kFirstModelItem])
                                                         : -1;
}

int CommandOfModel(int32_t model) {
  for (int id = kFirstModelItem; id <= kLastModelItem; ++id) {
    if (ModelOfCommand(id) == model) return id;
  }
  return -1;
}

}  // namespace mainwin_id

namespace {

// The settings' breakpoints of a model, read or written when enabled.
bool WithBreakpointStore(const std::function<void(ConfigSerialiser&, Database*)>& use) {
  Config& config = Config::Get();
  if (!config.DebuggerSaveBreakpoints || config.database == nullptr || !config.database->IsOpen()) {
    return false;
  }
  Database* connection = &config.database->GetDatabase();
  ConfigSerialiser serialiser(config, connection);
  use(serialiser, connection);
  return true;
}

}  // namespace

bool MainWin::IsMachineCommandBuilt(int id) {
  return id == mainwin_id::kMute || id == mainwin_id::kPause || id == 1044 ||
         (id >= mainwin_id::kFirstModelItem && id <= mainwin_id::kLastModelItem) ||
         (id >= 1054 && id <= 1057) || id == 1078 ||
         (id >= mainwin_id::kFirstHotPeripheral && id <= mainwin_id::kLastHotPeripheral) ||
         (id >= mainwin_id::kFirstFeature && id <= mainwin_id::kLastFeature);
}

bool MainWin::OnMachineCommand(int id) {
  if (const int32_t model = mainwin_id::ModelOfCommand(id); model >= 0) {
    SelectMachine(model);
    TickModelItem(OnHost(m_host, [](MachineHost& host) {
      const Machine* machine = host.GetMachine();
      return machine != nullptr ? machine->GetModel() : kNoModel;
    }));
    return true;
  }
  if (id >= mainwin_id::kFirstHotPeripheral && id <= mainwin_id::kLastHotPeripheral) {
    OnTogglePeripheral(id, m_commandChecked);
    return true;
  }
  if (id >= mainwin_id::kFirstFeature && id <= mainwin_id::kLastFeature) {
    OnPeripheralFeature(id, m_commandChecked);
    return true;
  }
  switch (id) {
    case mainwin_id::kMute: OnMute(m_commandChecked); return true;
    case mainwin_id::kPause: OnPause(); return true;
    case 1044: OnThrottle(); return true;
    case 1054: OnStopPlayback(); return true;
    case 1055: OnSoftReset(); return true;
    case 1056: OnHardReset(); return true;
    case 1057: OnGenerateNMI(); return true;
    case 1078: OnSaveConfiguration(); return true;
    default: return false;
  }
}

// ---- Running, sound, speed --------------------------------------------------------

void MainWin::OnPause() {
  // Single-stepping counts as running: it becomes paused. The host records
  // where it paused and tells the observers.
  OnHost(m_host, [](MachineHost& host) { host.SetPaused(host.GetExecutionState() != ExecutionState::Paused); });
}

void MainWin::OnMute(bool muted) {
  // Stored even when the host already has that state.
  gui_settings::Set([muted](Config& c) { c.Muted = muted; });
  // Tells the observers when there is a machine.
  OnHost(m_host, [muted](MachineHost& host) { host.SetMute(muted); });
}

void MainWin::OnThrottle() {
  OnHost(m_host, [](MachineHost& host) { host.SetThrottle(!host.GetThrottle()); });
}

void MainWin::ApplySoundState(ExecutionState state, bool muted) {
  if (!m_stream) return;
  const bool silent = muted || state == ExecutionState::Paused || state == ExecutionState::SingleStep;
  if (silent) {
    if (m_stream->IsPlaying()) m_stream->Stop();
  } else if (!m_stream->IsPlaying()) {
    m_stream->Start();
  }
}

void MainWin::OnExecutionStateChanged(wxCommandEvent& event) {
  m_status->RequestRefresh();
  if (event.GetInt() != 0) {
    platform::RestoreTimerResolution();
  } else {
    platform::RaiseTimerResolution();
  }
  const auto [state, muted] = OnHost(m_host, [](MachineHost& host) {
    return std::pair(host.GetExecutionState(), host.IsMuted());
  });
  ApplySoundState(state, muted);
  m_toolBar->ToggleTool(mainwin_id::kPause, state == ExecutionState::Paused);
  m_toolBar->ToggleTool(mainwin_id::kMute, muted);
}

void MainWin::OnMenuClose(wxMenuEvent& event) {
  event.Skip();
  wxMenu* menu = event.GetMenu();
  // Closing a submenu leaves the menu bar's menu open.
  if (menu == nullptr || menu->GetParent() != nullptr || !m_menuOpen) return;
  m_menuOpen = false;
  UpdateStatusBar();
}

// ---- Machine models ---------------------------------------------------------------

bool MainWin::SelectMachine(int32_t model) {
  Machine* machine = nullptr;
  {
    // Held across the change: the model left behind stores its breakpoints
    // and recording in the settings database and the new one reads its
    // breakpoints from it, and the database is the GUI thread's.
    std::optional<HostLock> lock(std::in_place, Host());
    if (lock->Host().IsRZXRecording()) {
      lock.reset();
      ShowMessageBox("Cannot change the machine while an RZX recording is in progress",
                     "Select Machine", wxOK | wxICON_ERROR, this);
      return false;
    }
    OnPreChangeMachine(lock->Host(), model);
    lock->Host().SetPauseOnCreation(false);
    machine = lock->Host().CreateMachineWithPeripherals(static_cast<Model>(model));
    if (machine != nullptr) {
      WithBreakpointStore([machine](ConfigSerialiser& serialiser, Database*) {
        machine->Breakpoints().ReadStoredBreakpoints(serialiser);
      });
    }
    if (lock->Host().GetExecutionState() == ExecutionState::Paused) lock->Host().SetPaused(false);
  }
  if (machine == nullptr) {
    VelvyLog::Get().Log(2, "[GUI ] Unable to create machine " + ModelToString(static_cast<Model>(model)));
    return false;
  }
  ApplyDisplaySize();
  return true;
}

void MainWin::OnPreChangeMachine(MachineHost& host, int32_t model) {
  Machine* machine = host.GetMachine();
  if (machine == nullptr || machine->GetModel() == model) return;
  // A recording in progress is finished and kept for the next run.
  if (host.IsRZXRecording()) {
    RZXGenerator& generator = host.Recording().GetRZXGenerator();
    generator.SuppressNotifications();
    (void)generator.StopRecording();
    generator.AllowNotifications();
    if (Trevix3* database = Config::Get().database) {
      (void)RZXSerialiser(*database, generator).SaveToDatabase();
    }
  }
  // The breakpoints of the model left behind are kept for its next run.
  WithBreakpointStore([machine](ConfigSerialiser& serialiser, Database* connection) {
    (void)machine->Breakpoints().WriteStoredBreakpoints(serialiser, connection);
  });
}

// ---- Peripherals ------------------------------------------------------------------

void MainWin::AttachPeripheral(int32_t id, bool attach, std::optional<int32_t> parameter) {
  const bool attached = OnHost(m_host, [&](MachineHost& host) {
    if (host.IsRZXRecording()) return false;
    if (Machine* machine = host.GetMachine()) (void)machine->SetPeripheralAttached(id, attach, parameter);
    return true;
  });
  if (!attached) {
    ShowMessageBox("Cannot attach or remove peripherals while recording is in progress",
                   "Attach Hardware", wxOK | wxICON_ERROR, this);
  }
}

void MainWin::OnTogglePeripheral(int id, bool attach) {
  const std::size_t index = static_cast<std::size_t>(id - mainwin_id::kFirstHotPeripheral);
  if (index >= m_hotPeripheralIds.size()) return;
  const int32_t peripheral = m_hotPeripheralIds[index];
  std::optional<int32_t> parameter;
  if (peripheral == static_cast<int32_t>(PeripheralId::zx_if1)) {
    parameter = Config::Get().IF1Microdrives;
  } else if (peripheral == static_cast<int32_t>(PeripheralId::zx_if2)) {
    // The cartridge is taken out first, even when the change is refused.
    OnHost(m_host, [peripheral](MachineHost& host) {
      if (Machine* machine = host.GetMachine()) {
        if (Peripheral* if2 = machine->GetPeripheral(peripheral); if2 && if2->IsPagedIn()) {
          if2->SetPagedIn(false);
          machine->ApplyMemoryMaps();
        }
      }
    });
  }
  AttachPeripheral(peripheral, attach, parameter);
}

void MainWin::OnPeripheralFeature(int id, bool on) {
  const auto entry = m_featureEntries.find(id);
  if (entry == m_featureEntries.end()) return;
  const auto item = entry->second;
  OnHost(m_host, [item, on](MachineHost& host) {
    Machine* machine = host.GetMachine();
    if (machine == nullptr) return;
    Peripheral* peripheral = machine->GetPeripheral(item.peripheral);
    if (peripheral == nullptr || !machine->IsPeripheralAttached(item.peripheral)) return;
    const auto feature = static_cast<PeripheralFeature>(item.feature);
    const uint32_t bit = 1u << (item.feature % 32);
    if (item.switchable) {
      if ((peripheral->GetSwitchableFeatureBits() & bit) != 0) peripheral->SetFeatureState(feature, on);
    } else if ((peripheral->GetSupportedFeatureBits() & bit) != 0) {
      peripheral->PressButton();
    }
  });
}

// ---- Playback, resets, NMI ----------------------------------------------------------

void MainWin::OnStopPlayback() {
  OnHost(m_host, [](MachineHost& host) {
    // Rebuilds the frame events the reader replaced, then drops it.
    if (host.Media().GetSnapshotReader() != nullptr) host.Media().DropSnapshotReader();
    host.Debugger().ClearProgramSymbols();
  });
  UpdateStatusBar();
}

void MainWin::OnSoftReset() {
  if (s_ctrlHeld()) {
    OnHardReset();
    return;
  }
  const std::string name = ModelToShortName(static_cast<Model>(m_currentModel.load()));
  if (!AskSuppressibleYesNo(this, 0, "Reset the " + name + " ?")) return;
  OnHost(m_host, [](MachineHost& host) { host.ResetMachine(false); });
}

void MainWin::OnHardReset() {
  const std::string name = ModelToShortName(static_cast<Model>(m_currentModel.load()));
  if (!AskSuppressibleYesNo(this, 1, "Hard reset the " + name + " ?")) return;
  OnHost(m_host, [](MachineHost& host) { host.ResetMachine(true); });
}

void MainWin::OnGenerateNMI() {
  if (!AskSuppressibleYesNo(this, 8, "Generate an NMI?")) return;
  // Latched only while the line is not held low by the hardware.
  OnHost(m_host, [](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) machine->GetZ80().RaiseNMI();
  });
}

void MainWin::OnSaveConfiguration() {
  if (!gui_settings::WriteAll()) VelvyLog::Get().Log(1, "[GUI ] Unable to write the settings");
}
