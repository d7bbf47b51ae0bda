/*
 * Mirrors the emulated drive units in a list window through plain copies: UpdateState gets a
 * DrivesView from one host call and touches the widgets only after that call has returned.
 * m_currentUnit is the state shared by the list, the menus and the tool bar; it counts from 1
 * while list rows count from 0, so the code converts between them at each crossing. The tool bar
 * follows every refresh and selection, but a menu is brought up to date only at the moment it
 * opens. A change in the number of units rebuilds the rows and moves the current unit back to the
 * first.
 */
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
#include "media/drive_windows.h"
#include "media/microdrive_map.h"
#include "media/microdrive_new_dlg.h"
#include "media/microdrive_sectors.h"
#include "media/microdrive_units.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "tool_window_owner.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

using microdrive_units::DrivesBusy;
using microdrive_units::InterfaceOf;

// The event table range includes both ends, so the recent menu owns ten ids, 16388 to 16397. An
// entry with a higher id would reach no handler through that range.
constexpr int kLastRecentCartridgeId = MicrodriveControl::kFirstRecentId + 9;

// The normal colour is asked from the system on each call, so a changed desktop theme is picked up
// by the next refresh.
wxColour RowColour(bool modified) {
  return modified ? drive_windows::ModifiedRowColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}


}  // namespace

// The tool kWriteProtect and the menu item kLockCartridge lead to one handler, so both controls
// must keep the same meaning.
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

MicrodriveControl::MicrodriveControl(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : MicrodriveControlForm(parent, wxID_ANY, wxGetTranslation("Microdrive Control"), wxDefaultPosition,
                            wxSize(444, 348)),
      m_placement(std::make_unique<WinCapture>(this, ToolWindowId::MicrodriveControl)),
      m_host(host),
      m_link(host, this, std::move(onClose)) {
  // The columns must exist before UpdateState, which writes into columns 0 and 1. That first call
  // finds an empty list, so with units present PopulateList builds the rows and m_currentUnit goes
  // from 0 to 1. The link is attached last, when the window is already filled.
  RebuildRecentMenu();
  m_listCtrl->InsertColumn(0, wxGetTranslation("Microdrive"));
  m_listCtrl->InsertColumn(1, wxGetTranslation("Cartridge Image"));
  FitListColumns(m_listCtrl);
  UpdateState();
  m_link.Attach();
}

// Both are let go in the body, while the object is still whole: first the host link, then the
// placement object, which was given this window's pointer.
MicrodriveControl::~MicrodriveControl() {
  m_link.Release();
  m_placement.reset();
}

// Touches no widget, because it may run on the emulation thread. Several events between two idle
// passes collapse into one refresh, and the value is ignored since a refresh reads all units
// anyway. Activity counts too, because the motor state feeds the status bar.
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
  // The exchange reads and clears the flag in one step, and does so before the refresh. An event
  // that arrives while RefreshNow is running sets the flag again and is served by the next idle
  // pass instead of being lost.
  if (m_refreshPending.exchange(false)) RefreshNow();
  event.Skip();
}

void MicrodriveControl::RefreshNow() { UpdateState(); }

// ---- The unit list ----------------------------------------------------------------

std::string MicrodriveControl::UnitColumnText(const Microdrive& unit) {
  std::string text = std::to_string(unit.m_unit);
  // Read-only is shown only with a cartridge in, while the lock mark depends on the unit alone.
  // Unit 2 with a read-only, locked cartridge gives "2 [R/O] [Locked]".
  if (unit.m_cartridgePresent && microdrive_units::IsReadOnly(unit)) text += " [R/O]";
  if (unit.m_locked) text += " [Locked]";
  return text;
}

std::string MicrodriveControl::ImageColumnText(const Microdrive& unit) {
  // The empty case returns first, so a modified flag on an empty unit never puts an asterisk in
  // the row. A modified cartridge without a source reads "*<Untitled Image>".
  if (!unit.m_cartridgePresent) return "[Cartridge Not Inserted]";
  std::string text = unit.m_modified ? "*" : "";
  const std::string path = unit.m_source ? unit.m_source->GetDisplayPath() : std::string();
  text += path.empty() ? "<Untitled Image>" : path;
  return text;
}

MicrodriveControl::DriveView MicrodriveControl::ReadCurrentDrive(MachineHost* host) const {
  DriveView out;
  const Microdrive* unit = CurrentDrive(host);
  if (unit == nullptr) return out;
  out.present = true;
  out.usable = !DrivesBusy(InterfaceOf(host));
  // A busy chain reports no cartridge even when one is in, which greys out the cartridge commands
  // until the drives are idle. The modified and locked flags below are copied as they are, so
  // users of the view must combine them with cartridge where that matters.
  out.cartridge = out.usable && unit->m_cartridgePresent;
  out.modified = unit->m_modified;
  out.locked = unit->m_locked;
  return out;
}

// The rows and the current drive come from the same host call, so they describe one moment. The
// texts are built inside it because the Microdrive references must not be used after it ends.
// Without an Interface 1 the vector stays empty.
MicrodriveControl::DrivesView MicrodriveControl::ReadDrives() const {
  return OnDrives([this](MachineHost* host) {
    DrivesView view;
    if (MicrodriveChain* interface1 = InterfaceOf(host)) {
      for (uint32_t number = 1; number <= interface1->GetMicrodriveCount(); ++number) {
        const Microdrive& unit = *interface1->GetUnit(number);
        view.units.push_back({UnitColumnText(unit), ImageColumnText(unit), unit.m_cartridgePresent && unit.m_modified,
                              unit.m_motorOn});
      }
    }
    view.current = ReadCurrentDrive(host);
    return view;
  });
}

void MicrodriveControl::PopulateList(const DrivesView& view) {
  m_listCtrl->Freeze();
  m_currentUnit = 0;
  m_listCtrl->DeleteAllItems();
  long number = 0;
  for (const UnitView& unit : view.units) {
    // Rows are inserted in unit order from 0, so unit 3 is row 2. OnDriveSelected and
    // OnDriveActivated rely on this when they add 1 to the row.
    const long row = m_listCtrl->InsertItem(number++, Utf8ToWxString(unit.unitText));
    m_listCtrl->SetItem(row, 1, Utf8ToWxString(unit.imageText));
    m_listCtrl->SetItemTextColour(row, RowColour(unit.modified));
  }
  // Unit 1 becomes current without its row being selected. With no rows the number stays 0, which
  // CurrentDrive answers with null.
  if (m_listCtrl->GetItemCount() > 0) m_currentUnit = 1;
  FitListColumns(m_listCtrl);
  m_listCtrl->Thaw();
}

void MicrodriveControl::UpdateState() {
  DrivesView view = ReadDrives();
  const int count = static_cast<int>(view.units.size());
  // PopulateList resets m_currentUnit, so view.current, read for the earlier unit, no longer fits
  // and is read once more in a second host call.
  if (count != m_listCtrl->GetItemCount()) {
    PopulateList(view);
    // The current unit went back to the first.
    view.current = OnDrives([this](MachineHost* host) { return ReadCurrentDrive(host); });
  }
  int busyUnit = 0;
  bool textsChanged = false;
  for (int number = 1; number <= count; ++number) {
    const UnitView& unit = view.units[static_cast<std::size_t>(number - 1)];
    const long row = number - 1;
    const wxString unitText = Utf8ToWxString(unit.unitText);
    const wxString imageText = Utf8ToWxString(unit.imageText);
    // Only a text that differs is written, so a refresh without changes neither rewrites the cells
    // nor resizes the columns.
    if (m_listCtrl->GetItemText(row, 0) != unitText) {
      m_listCtrl->SetItem(row, 0, unitText);
      textsChanged = true;
    }
    if (m_listCtrl->GetItemText(row, 1) != imageText) {
      m_listCtrl->SetItem(row, 1, imageText);
      textsChanged = true;
    }
    m_listCtrl->SetItemTextColour(row, RowColour(unit.modified));
    // The lowest unit with a running motor wins: with units 3 and 5 running, the status bar names
    // 3.
    if (busyUnit == 0 && unit.motorOn) busyUnit = number;
  }
  // The columns show their whole texts: they fit again when a text changed.
  if (textsChanged) FitListColumns(m_listCtrl);
  m_statusBar->SetStatusText(
      busyUnit != 0 ? wxString::Format(wxGetTranslation("Microdrive %d is in use"), busyUnit) : wxString(), 0);
  UpdateMenus(view.current, true, nullptr);
}

Microdrive* MicrodriveControl::CurrentDrive(MachineHost* host) const {
  MicrodriveChain* interface1 = InterfaceOf(host);
  // The number can outlast the units, for example when the Interface 1 has been removed and idle
  // time has not yet refreshed the list. Testing for less than 1 first also keeps the cast to
  // unsigned valid.
  if (interface1 == nullptr || m_currentUnit < 1 ||
      m_currentUnit > static_cast<int>(interface1->GetMicrodriveCount())) {
    return nullptr;
  }
  return interface1->GetUnit(static_cast<uint32_t>(m_currentUnit));
}

void MicrodriveControl::UpdateMenus(const DriveView& drive, bool toolbar, wxMenu* menu) {
  using namespace microdrive_form_id;
  const bool usable = drive.usable;
  const bool cartridge = drive.cartridge;
  if (menu != nullptr && menu == m_menuFile) {
    menu->Enable(wxID_NEW, usable);
    menu->Enable(wxID_OPEN, usable);
    // The casts give the braced list a single element type; the wx ids and the form's ids would
    // not deduce to one otherwise.
    for (const int id : {static_cast<int>(wxID_SAVE), static_cast<int>(wxID_SAVEAS), kLockCartridge,
                         kEjectCartridge, kViewMap}) {
      menu->Enable(id, cartridge);
    }
    menu->Enable(wxID_REVERT, cartridge && drive.modified);
    menu->Check(kLockCartridge, drive.present && drive.locked);
  } else if (menu != nullptr && menu == m_menuTools) {
    for (const int id : {kViewPrograms, kCheckCartridge, kQuickLoad, kSectorList}) menu->Enable(id, cartridge);
  }
  if (toolbar) {
    m_toolBar->ToggleTool(kWriteProtect, drive.present && drive.cartridge && drive.locked);
    for (const int id : {kWriteProtect, kQuickLoad, kViewMap, kEjectCartridge}) {
      m_toolBar->EnableTool(id, cartridge);
    }
    // Each tool shows whether it works: a disabled bar alone still draws
    // its tools as enabled (without an Interface 1, New and Open).
    m_toolBar->EnableTool(wxID_NEW, usable);
    m_toolBar->EnableTool(wxID_OPEN, usable);
    m_toolBar->Enable(usable);
  }
}

void MicrodriveControl::RebuildRecentMenu() {
  drive_windows::RebuildRecentMenu(this, m_menuRecent, Config::Get().recent_microdrives, kFirstRecentId,
                                   kRecentMenuKey);
}

void MicrodriveControl::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  // The state is read afresh for the menu being opened, and UpdateMenus ignores a menu that is
  // neither File nor Tools. The recent list is rebuilt only when it reports a change for this
  // window's key and handle.
  UpdateMenus(OnDrives([this](MachineHost* host) { return ReadCurrentDrive(host); }), false, menu);
  if (menu == m_menuRecent &&
      Config::Get().recent_microdrives.NeedsMenuRefresh(kRecentMenuKey, GetHandle())) {
    RebuildRecentMenu();
  }
}

void MicrodriveControl::OnDriveSelected(wxListEvent& event) {
  m_currentUnit = static_cast<int>(event.GetIndex()) + 1;
  const DriveView drive = OnDrives([this](MachineHost* host) { return ReadCurrentDrive(host); });
  // When the unit has gone in the meantime, the tool bar is left for the next refresh to correct.
  if (drive.present) UpdateMenus(drive, true, nullptr);
}

void MicrodriveControl::OnDriveActivated(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0) return;
  // The row comes from the event and not from m_currentUnit. The job returns just a flag, and the
  // map is opened after the host call has ended.
  const bool inserted = OnDrives([this, row](MachineHost* host) {
    const Microdrive* unit = microdrive_units::UnitOf(host, static_cast<int>(row) + 1);
    return unit != nullptr && unit->m_cartridgePresent;
  });
  if (inserted) ShowMap(static_cast<int>(row) + 1);
}

void MicrodriveControl::ShowMap(int unit) {
  ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent());
  if (owner == nullptr) return;
  // An open map keeps its place in the stacking order.
  if (owner->GetToolWindow(ToolWindowId::MicrodriveMap) == nullptr) owner->OpenToolWindow(ToolWindowId::MicrodriveMap);
  // The window is looked up again after opening. The cast gives null when there is no window or
  // one of another type, and then the request is dropped.
  if (auto* map = dynamic_cast<MicrodriveMap*>(owner->GetToolWindow(ToolWindowId::MicrodriveMap))) {
    map->RequestUnit(unit);
  }
}

// Close raises the close event, so this command ends in OnClose like the window's own close
// button.
void MicrodriveControl::OnCloseCommand(wxCommandEvent&) { Close(false); }

// The event is not skipped, so the default handler does not destroy the window; the link releases
// itself and does that.
void MicrodriveControl::OnClose(wxCloseEvent&) { m_link.ReleaseAndDestroy(this); }

void RegisterMicrodriveControl() {
  tool_windows::RegisterMaker(ToolWindowId::MicrodriveControl,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new MicrodriveControl(parent, host, std::move(onClose));
                              });
}
