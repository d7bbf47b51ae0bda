#include "media/microdrive_control.h"

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/microdrive_chain.h"
#include "core/storage/microdrive.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "host_lock.h"
#include "main_win.h"
#include "media/drive_windows.h"
#include "media/microdrive_map.h"
#include "media/microdrive_new_dlg.h"
#include "media/microdrive_sectors.h"
#include "media/microdrive_units.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

using microdrive_units::DrivesBusy;
using microdrive_units::InterfaceOf;

constexpr int kLastRecentCartridgeId = MicrodriveControl::kFirstRecentId + 9;

wxColour RowColour(const Microdrive& unit) {
  return unit.m_cartridgePresent && unit.m_modified ? drive_windows::ModifiedRowColour()
                                                    : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}


}  // namespace

wxBEGIN_EVENT_TABLE(MicrodriveControl, MicrodriveControlForm)
  EVT_IDLE(MicrodriveControl::OnIdle)
  EVT_MENU(microdrive_form_id::kEjectCartridge, MicrodriveControl::OnEject)
  EVT_MENU(wxID_NEW, MicrodriveControl::OnCreateCartridge)
  EVT_MENU(wxID_OPEN, MicrodriveControl::OnInsertCartridge)
  EVT_MENU(wxID_SAVE, MicrodriveControl::OnSaveCartridge)
  EVT_MENU(wxID_SAVEAS, MicrodriveControl::OnSaveCartridgeAs)
  EVT_MENU(wxID_REVERT, MicrodriveControl::OnRevertCartridge)
  EVT_MENU(microdrive_form_id::kViewMap, MicrodriveControl::OnViewMap)
  EVT_MENU(microdrive_form_id::kLockCartridge, MicrodriveControl::OnLockCartridge)
  EVT_MENU_OPEN(MicrodriveControl::OnMenuOpen)
  EVT_MENU(wxID_CLOSE, MicrodriveControl::OnCloseCommand)
  EVT_MENU(microdrive_form_id::kViewPrograms, MicrodriveControl::OnViewPrograms)
  EVT_MENU(microdrive_form_id::kCheckCartridge, MicrodriveControl::OnCheckCartridge)
  EVT_MENU(microdrive_form_id::kSectorList, MicrodriveControl::OnSectorList)
  EVT_MENU(microdrive_form_id::kQuickLoad, MicrodriveControl::OnQuickLoad)
  EVT_LIST_ITEM_SELECTED(microdrive_form_id::kUnitList, MicrodriveControl::OnDriveSelected)
  EVT_LIST_ITEM_ACTIVATED(microdrive_form_id::kUnitList, MicrodriveControl::OnDriveActivated)
  EVT_CLOSE(MicrodriveControl::OnClose)
  EVT_MENU(microdrive_form_id::kWriteProtect, MicrodriveControl::OnLockCartridge)
  EVT_MENU_RANGE(MicrodriveControl::kFirstRecentId, kLastRecentCartridgeId,
                 MicrodriveControl::OnRecentCartridge)
wxEND_EVENT_TABLE()

MicrodriveControl::MicrodriveControl(wxWindow* parent, MachineHost* host, std::function<void()> onClose)
    : MicrodriveControlForm(parent, wxID_ANY, wxGetTranslation("Microdrive Control"), wxDefaultPosition,
                            wxSize(444, 348)),
      m_placement(std::make_unique<WinCapture>(this, ToolWindowId::MicrodriveControl)),
      m_host(host),
      m_runner(FindMainRunner(parent)),
      m_link(host, this, std::move(onClose)) {
  RebuildRecentMenu();
  m_listCtrl->InsertColumn(0, wxGetTranslation("Microdrive"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  m_listCtrl->InsertColumn(1, wxGetTranslation("Cartridge Image"), wxLIST_FORMAT_LEFT,
                           wxLIST_AUTOSIZE_USEHEADER);
  {
    HostLock lock(m_runner);
    UpdateState();
  }
  m_link.Attach();
}

MicrodriveControl::~MicrodriveControl() {
  m_link.Release();
  m_placement.reset();
}

void MicrodriveControl::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MicrodriveActivity:
    case ObserverEvent::MicrodriveChanged:
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged:
      m_refreshPending.store(true);
      break;
    default:
      break;
  }
}

void MicrodriveControl::OnIdle(wxIdleEvent& event) {
  if (m_refreshPending.exchange(false)) RefreshNow();
  event.Skip();
}

void MicrodriveControl::RefreshNow() {
  HostLock lock(m_runner);
  UpdateState();
}

// ---- The unit list ----------------------------------------------------------------

std::string MicrodriveControl::UnitColumnText(const Microdrive& unit) {
  std::string text = std::to_string(unit.m_unit);
  if (unit.m_cartridgePresent && microdrive_units::IsReadOnly(unit)) text += " [R/O]";
  if (unit.m_locked) text += " [Locked]";
  return text;
}

std::string MicrodriveControl::ImageColumnText(const Microdrive& unit) {
  if (!unit.m_cartridgePresent) return "[Cartridge Not Inserted]";
  std::string text = unit.m_modified ? "*" : "";
  const std::string path = unit.m_source ? unit.m_source->GetDisplayPath() : std::string();
  text += path.empty() ? "<Untitled Image>" : path;
  return text;
}

void MicrodriveControl::PopulateList() {
  m_listCtrl->Freeze();
  m_currentUnit = 0;
  m_listCtrl->DeleteAllItems();
  if (MicrodriveChain* interface1 = InterfaceOf(m_host)) {
    for (uint32_t number = 1; number <= interface1->GetMicrodriveCount(); ++number) {
      const Microdrive& unit = *interface1->GetUnit(number);
      const long row = m_listCtrl->InsertItem(static_cast<long>(number - 1),
                                              Utf8ToWxString(UnitColumnText(unit)));
      m_listCtrl->SetItem(row, 1, Utf8ToWxString(ImageColumnText(unit)));
      m_listCtrl->SetItemTextColour(row, RowColour(unit));
    }
  }
  if (m_listCtrl->GetItemCount() > 0) m_currentUnit = 1;
  m_listCtrl->Thaw();
}

void MicrodriveControl::UpdateState() {
  MicrodriveChain* interface1 = InterfaceOf(m_host);
  const int count = interface1 != nullptr ? static_cast<int>(interface1->GetMicrodriveCount()) : 0;
  if (count != m_listCtrl->GetItemCount()) PopulateList();
  int busyUnit = 0;
  for (int number = 1; number <= count; ++number) {
    const Microdrive& unit = *interface1->GetUnit(static_cast<uint32_t>(number));
    const long row = number - 1;
    const wxString unitText = Utf8ToWxString(UnitColumnText(unit));
    const wxString imageText = Utf8ToWxString(ImageColumnText(unit));
    if (m_listCtrl->GetItemText(row, 0) != unitText) m_listCtrl->SetItem(row, 0, unitText);
    if (m_listCtrl->GetItemText(row, 1) != imageText) m_listCtrl->SetItem(row, 1, imageText);
    m_listCtrl->SetItemTextColour(row, RowColour(unit));
    if (busyUnit == 0 && unit.m_motorOn) busyUnit = number;
  }
  m_statusBar->SetStatusText(
      busyUnit != 0 ? wxString::Format(wxGetTranslation("Microdrive %d is in use"), busyUnit) : wxString(), 0);
  UpdateMenus(CurrentDrive(), true, nullptr);
}

Microdrive* MicrodriveControl::CurrentDrive() const {
  MicrodriveChain* interface1 = InterfaceOf(m_host);
  if (interface1 == nullptr || m_currentUnit < 1 ||
      m_currentUnit > static_cast<int>(interface1->GetMicrodriveCount())) {
    return nullptr;
  }
  return interface1->GetUnit(static_cast<uint32_t>(m_currentUnit));
}

void MicrodriveControl::UpdateMenus(Microdrive* unit, bool toolbar, wxMenu* menu) {
  using namespace microdrive_form_id;
  bool usable = false;
  bool cartridge = false;
  if (unit != nullptr) {
    MicrodriveChain* interface1 = InterfaceOf(m_host);
    if (!DrivesBusy(interface1) && interface1 != nullptr && m_currentUnit >= 1 &&
        m_currentUnit <= static_cast<int>(interface1->GetMicrodriveCount())) {
      usable = true;
      cartridge = unit->m_cartridgePresent;
    }
  }
  if (menu != nullptr && menu == m_menuFile) {
    menu->Enable(wxID_NEW, usable);
    menu->Enable(wxID_OPEN, usable);
    for (const int id : {static_cast<int>(wxID_SAVE), static_cast<int>(wxID_SAVEAS), kLockCartridge,
                         kEjectCartridge, kViewMap}) {
      menu->Enable(id, cartridge);
    }
    menu->Enable(wxID_REVERT, cartridge && unit->m_modified);
    menu->Check(kLockCartridge, unit != nullptr && unit->m_locked);
  } else if (menu != nullptr && menu == m_menuTools) {
    for (const int id : {kViewPrograms, kCheckCartridge, kQuickLoad, kSectorList}) menu->Enable(id, cartridge);
  }
  if (toolbar) {
    m_toolBar->ToggleTool(kWriteProtect, unit != nullptr && unit->m_cartridgePresent && unit->m_locked);
    for (const int id : {kWriteProtect, kQuickLoad, kViewMap, kEjectCartridge}) {
      m_toolBar->EnableTool(id, cartridge);
    }
    m_toolBar->Enable(usable);
  }
}

void MicrodriveControl::RebuildRecentMenu() {
  drive_windows::RebuildRecentMenu(this, m_menuRecent, Config::Get().recent_microdrives, kFirstRecentId,
                                   kRecentMenuKey);
}

void MicrodriveControl::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  {
    HostLock lock(m_runner);
    UpdateMenus(CurrentDrive(), false, menu);
  }
  if (menu == m_menuRecent &&
      Config::Get().recent_microdrives.NeedsMenuRefresh(kRecentMenuKey, GetHandle())) {
    RebuildRecentMenu();
  }
}

void MicrodriveControl::OnDriveSelected(wxListEvent& event) {
  m_currentUnit = static_cast<int>(event.GetIndex()) + 1;
  HostLock lock(m_runner);
  if (Microdrive* unit = CurrentDrive()) UpdateMenus(unit, true, nullptr);
}

void MicrodriveControl::OnDriveActivated(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0) return;
  HostLock lock(m_runner);
  Microdrive* unit = microdrive_units::UnitOf(m_host, static_cast<int>(row) + 1);
  if (unit != nullptr && unit->m_cartridgePresent) ShowMap(static_cast<int>(row) + 1);
}

void MicrodriveControl::ShowMap(int unit) {
  auto* main = dynamic_cast<MainWin*>(GetParent());
  if (main == nullptr) return;
  // An open map keeps its place in the stacking order.
  if (main->GetToolWindow(ToolWindowId::MicrodriveMap) == nullptr) main->OpenMicrodriveMap();
  if (auto* map = dynamic_cast<MicrodriveMap*>(main->GetToolWindow(ToolWindowId::MicrodriveMap))) {
    map->RequestUnit(unit);
  }
}

void MicrodriveControl::OnCloseCommand(wxCommandEvent&) { Close(false); }

void MicrodriveControl::OnClose(wxCloseEvent&) { m_link.ReleaseAndDestroy(this); }

void RegisterMicrodriveControl() {
  tool_windows::RegisterMaker(ToolWindowId::MicrodriveControl,
                              [](wxWindow* parent, MachineHost& host, std::function<void()> onClose) {
                                return new MicrodriveControl(parent, &host, std::move(onClose));
                              });
}
