// What the menus show: ticks and enabled states brought up to date when a
// menu of the menu bar opens, the menus rebuilt from the machine (hot
// peripherals, peripheral features), the window title and the accelerator
// of Copy Display.

#include "main_win.h"

#include "auto_save.h"

#include <sstream>

#include <wx/accel.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "auto_save.h"
#include "product_version.h"
#include "core/build_info.h"
#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/poke_manager.h"
#include "core/snapshot/snapshot_reader.h"
#include "gui_settings.h"
#include "host_lock.h"
#include "platform/desktop/audio_stream.h"

namespace {

constexpr std::size_t kMaxFeatureItems = 20;

// Freezes the menu bar while a menu is rebuilt.
class MenuBarFreeze {
 public:
  explicit MenuBarFreeze(wxMenuBar* bar) : m_bar(bar) {
    if (m_bar) m_bar->Freeze();
  }
  ~MenuBarFreeze() {
    if (m_bar) m_bar->Thaw();
  }
  MenuBarFreeze(const MenuBarFreeze&) = delete;
  MenuBarFreeze& operator=(const MenuBarFreeze&) = delete;

 private:
  wxMenuBar* m_bar;
};

}  // namespace

std::function<bool()> MainWin::s_hasAutoSave = [] {
  Trevix3* database = Config::Get().database;
  int64_t id = 0;
  return database != nullptr && auto_save::FindAutoSavedStateBlob(*database, id);
};

// ---- Title and accelerator -------------------------------------------------------

void MainWin::UpdateTitle() {
  const Config& config = Config::Get();
  const bool version = config.gen_show_version_num;
  const bool manifest = config.gen_show_manifest_version;
  if (m_titleVersion == version && m_titleManifest == manifest) return;
  m_titleVersion = version;
  m_titleManifest = manifest;
  std::string title = ProductNameText;
  if (version) title += " " + ReleaseVersionText;
  if (manifest) title += " " + velv::BuildTag();
  SetTitle(wxString::FromUTF8(title));
}

void MainWin::UpdateCopyAccelerator() {
  const int32_t shiftKeys = Config::Get().ShiftKeys;
  if (m_acceleratorShiftKeys == shiftKeys || m_menuItemCopyDisplay == nullptr) return;
  m_acceleratorShiftKeys = shiftKeys;
  // With a Ctrl key as Symbol Shift, Ctrl+C belongs to the emulated keyboard,
  // and so does Ctrl+Q, which GTK would otherwise give to Exit.
  wxAcceleratorEntry entry;
  if (entry.FromString(shiftKeys == 0 ? "CTRL-C" : "ALT-CTRL-C")) m_menuItemCopyDisplay->SetAccel(&entry);
  wxAcceleratorEntry exit;
  wxMenuItem* exitItem = m_menubar->FindItem(wxID_EXIT);
  if (exitItem != nullptr && exit.FromString(shiftKeys == 0 ? "CTRL-Q" : "ALT-CTRL-Q")) {
    exitItem->SetAccel(&exit);
  }
}

// ---- Available commands ----------------------------------------------------------

void MainWin::DisableUnavailableCommands() {
  std::size_t count = 0;
  const MenuTable* menus = MainFormMenus(count);
  for (std::size_t m = 0; m < count; ++m) {
    for (std::size_t i = 0; i < menus[m].count; ++i) {
      const MenuEntry& e = menus[m].entries[i];
      if (e.kind == MenuKind::separator || e.kind == MenuKind::submenu) continue;
      if (!IsCommandAvailable(e.id)) {
        if (wxMenuItem* item = m_menubar->FindItem(e.id)) item->Enable(false);
      }
    }
  }
  std::size_t tools = 0;
  const ToolEntry* table = MainFormTools(tools);
  for (std::size_t i = 0; i < tools; ++i) {
    if (table[i].kind != ToolKind::separator && !IsCommandAvailable(table[i].id)) {
      m_toolBar->EnableTool(table[i].id, false);
    }
  }
}

bool MainWin::IsCommandAvailable(int id) {
  // The commands this window carries out; the others come with later work.
  return MainWinFiles::IsCommandBuilt(id) || IsDisplayCommandBuilt(id) || IsMachineCommandBuilt(id) ||
         IsToolCommandBuilt(id) || id == 1082 || id == wxID_EXIT || id == wxID_ABOUT;
}

void MainWin::CheckItem(int id, bool on) {
  wxMenuItem* item = m_menubar->FindItem(id);
  if (item == nullptr || !item->IsCheckable()) return;
  // A radio item is unticked by ticking another of its group.
  if (on || item->GetKind() != wxITEM_RADIO) {
    if (item->IsChecked() != on) item->Check(on);
  }
}

void MainWin::EnableItem(int id, bool on) {
  wxMenuItem* item = m_menubar->FindItem(id);
  if (item == nullptr) return;
  const bool enable = on && IsCommandAvailable(id);
  if (item->IsEnabled() != enable) item->Enable(enable);
}

// ---- Opening a menu -------------------------------------------------------------------

void MainWin::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  wxMenu* menu = event.GetMenu();
  if (menu == nullptr || menu->GetParent() != nullptr) return;
  // The machine goes on running (and sounding) while a menu is open; only
  // the status bar keeps the menu's help text.
  m_menuOpen = true;
  // The recent submenus and the snippets whose lists changed.
  m_files->RefreshMenus();
  UpdateMenu(menu);
}

void MainWin::UpdateMenu(wxMenu* menu) {
  // The items are ticked and enabled from many of the host's and the
  // machine's records at once (its peripherals, media, recorders and
  // readers), read while the menu is built: a record of them all would be a
  // copy of most of the host.
  HostLock lock(Host());
  MachineHost& host = lock.Host();
  Machine* machine = host.GetMachine();
  if (menu == m_menuFile) {
    UpdateFileMenu();
  } else if (menu == m_menuMachine) {
    UpdateMachineMenu(host, machine);
  } else if (menu == m_menuDisplay) {
    UpdateDisplayMenu(machine);
  } else if (menu == m_menuView) {
    UpdateViewMenu();
  } else if (menu == m_menuTools) {
    UpdateToolsMenu(host, machine);
  } else if (menu == m_menuSnippets) {
    UpdateSnippetsMenu();
  }
}

void MainWin::UpdateAllMenus() {
  for (wxMenu* menu : {m_menuFile, m_menuEdit, m_menuDisplay, m_menuView, m_menuMachine,
                       m_menuTools, m_menuSnippets, m_menuHelp}) {
    if (menu != nullptr) UpdateMenu(menu);
  }
}

void MainWin::UpdateRecentFileItems() {
  // The most recent snapshot, tape and source (F9, Shift+F9, Ctrl+F9) are
  // enabled while their lists hold a file, so that their keys send nothing
  // otherwise; only a change of state touches the menu.
  const Config& config = Config::Get();
  const int filled = (config.recent_snapshots.Empty() ? 0 : 1) | (config.recent_tapes.Empty() ? 0 : 2) |
                     (config.recent_sources.Empty() ? 0 : 4);
  if (filled == m_recentItemsFilled) return;
  m_recentItemsFilled = filled;
  EnableItem(1002, (filled & 1) != 0);
  EnableItem(1003, (filled & 2) != 0);
  EnableItem(1004, (filled & 4) != 0);
}

void MainWin::UpdateFileMenu() {
  UpdateRecentFileItems();
  EnableItem(1005, s_hasAutoSave());
}

void MainWin::UpdateMachineMenu(MachineHost& host, Machine* machine) {
  const bool idle = !host.IsRZXRecording();
  CheckItem(mainwin_id::kPause, host.GetExecutionState() == ExecutionState::Paused);
  EnableItem(mainwin_id::kMute, host.GetExecutionState() != ExecutionState::Paused);
  CheckItem(mainwin_id::kMute, host.IsMuted());
  RebuildHotPeripheralsMenu(idle, machine);
  const SnapshotReader* reader = host.Media().GetSnapshotReader();
  EnableItem(1054, reader != nullptr && reader->IsPlaying());
  TickModelItem(machine != nullptr ? machine->GetModel() : kNoModel);
  CheckItem(1044, host.GetThrottle());
  EnableItem(1055, idle);
  EnableItem(1056, idle);
  EnableItem(1057, idle);
  RebuildPeripheralFeatureItems(idle, machine);
}

void MainWin::TickModelItem(int32_t model) {
  if (model == kNoModel) return;
  // The model items are check items: the one of the running model alone is
  // ticked (choosing it again unticked it).
  const int current = mainwin_id::CommandOfModel(model);
  for (int id = mainwin_id::kFirstModelItem; id <= mainwin_id::kLastModelItem; ++id) CheckItem(id, id == current);
}

void MainWin::RebuildHotPeripheralsMenu(bool enable, Machine* machine) {
  if (m_menuHotPeripherals == nullptr) return;
  const int32_t model = machine ? machine->GetModel() : static_cast<int32_t>(Model::none);
  if (model != m_hotPeripheralModel) {
    m_hotPeripheralModel = model;
    m_hotPeripheralItems.clear();
    m_hotPeripheralIds.clear();
    MenuBarFreeze freeze(m_menubar);
    for (std::size_t n = m_menuHotPeripherals->GetMenuItemCount(); n > 0; --n) {
      m_menuHotPeripherals->Destroy(m_menuHotPeripherals->FindItemByPosition(n - 1));
    }
    for (const PeripheralDescriptor& peripheral : RegisteredPeripherals()) {
      const auto id = static_cast<int32_t>(peripheral.id);
      if (machine == nullptr || !machine->IsPeripheralSupported(id)) continue;
      const std::size_t k = m_hotPeripheralIds.size();
      std::string label;
      if (k < 10) label = "&" + std::to_string((k + 1) % 10);
      label += "  " + PeripheralName(static_cast<PeripheralId>(id));
      wxMenuItem* item = m_menuHotPeripherals->AppendCheckItem(
          mainwin_id::kFirstHotPeripheral + static_cast<int>(k), wxString::FromUTF8(label));
      m_hotPeripheralItems.push_back(item);
      m_hotPeripheralIds.push_back(id);
    }
  }
  for (std::size_t k = 0; k < m_hotPeripheralItems.size() && machine != nullptr; ++k) {
    wxMenuItem* item = m_hotPeripheralItems[k];
    const int32_t id = m_hotPeripheralIds[k];
    bool attached = machine->IsPeripheralAttached(id);
    if (id == static_cast<int32_t>(PeripheralId::zx_if2)) {
      // The Interface 2 counts only with its cartridge paged in.
      const Peripheral* if2 = machine->GetPeripheral(id);
      attached = attached && if2 != nullptr && if2->IsPagedIn();
      item->Enable(enable && attached);
    } else {
      item->Enable(enable);
    }
    item->Check(attached);
  }
}

void MainWin::RebuildPeripheralFeatureItems(bool enable, Machine* machine) {
  if (machine == nullptr) return;
  const int32_t configuration = machine->GetConfigurationStamp();
  if (configuration != m_featureConfiguration) {
    m_featureConfiguration = configuration;
    MenuBarFreeze freeze(m_menubar);
    if (m_machineMenuFixedItems == 0) m_machineMenuFixedItems = m_menuMachine->GetMenuItemCount();
    m_featureEntries.clear();
    for (std::size_t n = m_menuMachine->GetMenuItemCount(); n > m_machineMenuFixedItems; --n) {
      m_menuMachine->Destroy(m_menuMachine->FindItemByPosition(n - 1));
    }
    const auto features = machine->GetPeripheralFeatures();
    if (!features.empty()) m_menuMachine->AppendSeparator();
    int id = mainwin_id::kFirstFeature;
    for (const auto& [peripheral, feature, active] : features) {
      if (m_featureEntries.size() >= kMaxFeatureItems) break;
      (void)active;
      const Peripheral* p = machine->GetPeripheral(peripheral);
      const bool switchable = p != nullptr && (p->GetSwitchableFeatureBits() & (1u << (feature % 32))) != 0;
      const wxString label =
          wxString::FromUTF8(PeripheralName(static_cast<PeripheralId>(peripheral)) + " : " +
                             PeripheralFeatureName(static_cast<PeripheralFeature>(feature)));
      if (switchable) {
        m_menuMachine->AppendCheckItem(id, label);
      } else {
        m_menuMachine->Append(id, label);
      }
      m_featureEntries[id] = FeatureEntry{peripheral, feature, switchable};
      ++id;
    }
  }
  for (const auto& [id, entry] : m_featureEntries) {
    wxMenuItem* item = m_menuMachine->FindItem(id);
    if (item == nullptr) continue;
    item->Enable(enable);
    if (entry.switchable) {
      const Peripheral* p = machine->GetPeripheral(entry.peripheral);
      item->Check(p != nullptr && (p->GetFeatureStateBits() & (1u << (entry.feature % 32))) != 0);
    }
  }
}

void MainWin::UpdateDisplayMenu(Machine* machine) {
  const Config& config = Config::Get();
  const bool full = IsFullScreen();
  for (int id = 1014; id <= 1019; ++id) EnableItem(id, !full);
  for (int n = 1; n <= 4; ++n) {
    if (!config.UsingCustomDisplayScale && config.DisplayScale == static_cast<double>(n)) {
      CheckItem(1013 + n, true);
    }
  }
  if (config.UsingCustomDisplayScale) CheckItem(mainwin_id::kCustomScale, true);
  CheckItem(mainwin_id::kFullScreen, full);
  if (m_customScaleLabel != config.CustomDisplayScale) {
    m_customScaleLabel = config.CustomDisplayScale;
    std::ostringstream label;
    label << "Scale Display Custom (" << config.CustomDisplayScale * 100 << "%)\tAlt+SHIFT+5";
    if (wxMenuItem* item = m_menubar->FindItem(mainwin_id::kCustomScale)) item->SetItemLabel(wxString::FromUTF8(label.str()));
  }
  const bool border = machine != nullptr && machine->GetDisplay().hasBorder;
  for (int id = 1020; id <= 1024; ++id) {
    EnableItem(id, border);
    if (config.DisplayBorder == (id - 1020) * 25) CheckItem(id, true);
  }
}

void MainWin::UpdateViewMenu() {
  // The tool-window items are ticked by the tool group.
  UpdateToolMenuStates();
  CheckItem(1039, Config::Get().ViewExecutionTimes);
  EnableItem(1040, IsInfoBarShown());
}

void MainWin::UpdateToolsMenu(MachineHost& host, Machine* machine) {
  // Spooling, scripts and recordings are the tool group's.
  UpdateToolMenuStates();
  EnableItem(1059, machine != nullptr && machine->Spooler().CanStartKeyboardAssist());
  EnableItem(1062, !host.Media().GetPokeManager().GetTrainers().empty());
}

void MainWin::UpdateSnippetsMenu() {
  // The snippet items were rebuilt by the files part's RefreshMenus when they changed.
}

// ---- View menu commands --------------------------------------------------------------

void MainWin::OnViewExecutionTime(bool on) {
  gui_settings::Set([on](Config& c) { c.ViewExecutionTimes = on; });
  if (!on) m_statusBar->SetStatusText(wxEmptyString, 0);
  m_status->RequestRefresh();
}

void MainWin::OnDismissInfoBar() {
  m_infoBarTimer.Stop();
  DismissInfoBar();
  // The messages still waiting are dropped with it.
  m_host->DeleteUserMessages();
}
