/*
 * Shows the emulated machine's floppy drives in a list with a disk map and a status bar, and
 * carries out the disk commands on the selected drive. Work on the controller is passed as a
 * function to OnController or OnHost; it copies out plain values or a status, and windows and
 * message boxes are handled after it returns. Changes in the machine come back through Notify,
 * which just raises flags, and OnIdle turns those flags into refreshes. Commands that would lose
 * unsaved changes ask through ConfirmDiscardChanges first.
 */
#include "media/disk_control.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/storage/fdc.h"
#include "file_dialogs.h"
#include "media/create_disk_dlg.h"
#include "media/disk_control_map.h"
#include "media/drive_windows.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

// The recent menu has ten command ids, kFirstRecentId to kFirstRecentId + 9, and the event table
// binds that range.
constexpr int kLastRecentDiskId = DiskControl::kFirstRecentId + 9;

// Gives null when the host, the machine or its floppy controller is missing, so callers have one
// test to make.
FDC* ControllerOf(MachineHost* host) {
  Machine* machine = host != nullptr ? host->GetMachine() : nullptr;
  return machine != nullptr ? machine->GetFloppyController() : nullptr;
}

}  // namespace

// Work gets the controller or null and has to handle null itself. Both return statements must
// deduce the same type, so a function that can also return nothing names std::optional as its
// result. The work is captured by reference and its result returned, so locals that callers
// capture by reference stay alive throughout.
template <class Work>
auto DiskControl::OnController(Work&& work) const {
  if (m_host == nullptr) return work(static_cast<FDC*>(nullptr));
  return OnHost(m_host, [&work](MachineHost& host) { return work(ControllerOf(&host)); });
}

// The lock menu item and the write-protect tool share OnLockDisk, so both flip the same flag.
wxBEGIN_EVENT_TABLE(DiskControl, FloppyControlForm)
  EVT_SIZE(DiskControl::OnSize)
  EVT_IDLE(DiskControl::OnIdle)
  EVT_MENU(floppy_form_id::kEjectDisk, DiskControl::OnEjectDisk)
  EVT_MENU(wxID_NEW, DiskControl::OnNewDisk)
  EVT_MENU(wxID_OPEN, DiskControl::OnLoadDisk)
  EVT_MENU(wxID_SAVE, DiskControl::OnSaveDisk)
  EVT_MENU(wxID_SAVEAS, DiskControl::OnSaveDiskAs)
  EVT_MENU(wxID_REVERT, DiskControl::OnRevertDisk)
  EVT_MENU(floppy_form_id::kLockDisk, DiskControl::OnLockDisk)
  EVT_MENU(floppy_form_id::kFormatDisk, DiskControl::OnFormatDisk)
  EVT_MENU_OPEN(DiskControl::OnMenuOpen)
  EVT_MENU(wxID_CLOSE, DiskControl::OnCloseCommand)
  EVT_LIST_ITEM_SELECTED(floppy_form_id::kDriveList, DiskControl::OnDriveSelected)
  EVT_CLOSE(DiskControl::OnClose)
  EVT_MENU(floppy_form_id::kWriteProtect, DiskControl::OnLockDisk)
  EVT_MENU_RANGE(DiskControl::kFirstRecentId, kLastRecentDiskId, DiskControl::OnRecentDisk)
  EVT_MENU(floppy_form_id::kViewDiskMap, DiskControl::OnViewDiskMap)
  EVT_MENU(floppy_form_id::kViewDiskMapScaled, DiskControl::OnViewDiskMapScaled)
wxEND_EVENT_TABLE()

DiskControl::DiskControl(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : FloppyControlForm(parent, wxID_ANY, wxGetTranslation("Floppy Disk Control"), wxDefaultPosition,
                        wxSize(444, 348)),
      m_host(host),
      m_link(host, this, std::move(onClose)) {
  // Negative widths are proportions: the second field gets twice the room of the first, so 300
  // pixels split into 100 and 200.
  const int widths[2] = {-1, -2};
  m_statusBar->SetStatusWidths(2, widths);
  m_listCtrl->InsertColumn(0, wxGetTranslation("Disk"));
  m_listCtrl->InsertColumn(1, wxGetTranslation("Disk Image"));
  m_map = new DiskControlMap(this, host, m_statusBar);
  m_mapSizer->Add(m_map, 1, wxEXPAND);
  // Taken before ShowMap, which uses it as the smallest width when it fits the window to its
  // contents.
  m_openWidth = GetSize().x;
  ShowMap(Config::Get().ShowFloppyDiskMap);
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::DiskControl);
  RefreshRecentMenu();
  RefreshDriveList();
  UpdateCommandStates(true, true, nullptr);
  // Attached last, once the map, the list and the menus that the refreshes use have been set up.
  m_link.Attach();
}

DiskControl::~DiskControl() {
  // The link is let go first, while the rest of the window still exists.
  m_link.Release();
  m_placement.reset();
}

// Touches no window and keeps no details: it raises a flag for OnIdle, so many events between two
// idle calls cost one refresh. The second argument is ignored because a refresh reads all the
// drives anyway.
void DiskControl::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::FloppyMotor:
    case ObserverEvent::DiskChanged:
      m_drivesChanged.store(true);
      break;
    case ObserverEvent::FloppyAccess:
      // Sector accesses can come in great numbers, so they count only while the setting that shows
      // them is on.
      if (Config::Get().ShowFloppyDiskMapSectorAccess) m_mapDirty.store(true);
      break;
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged:
      m_machineChanged.store(true);
      break;
    default:
      break;
  }
}

void DiskControl::OnIdle(wxIdleEvent& event) {
  // exchange clears the flag before the refresh starts. An event that arrives during the refresh
  // sets it again and is handled at the next idle call; clearing it afterwards would lose that
  // event.
  if (m_drivesChanged.exchange(false)) {
    UpdateCommandStates(true, true, nullptr);
    RefreshDriveList();
    m_map->Refresh();
  }
  if (m_mapDirty.exchange(false)) m_map->Refresh();
  if (m_machineChanged.exchange(false)) {
    UpdateCommandStates(true, true, nullptr);
    RefreshDriveList();
  }
  event.Skip();
}

void DiskControl::RefreshAll() {
  UpdateCommandStates(true, true, nullptr);
  RefreshDriveList();
  m_map->Refresh();
}

void DiskControl::OnSize(wxSizeEvent& event) {
  // The map is null until the constructor has made it, and a size event may come before that.
  if (m_map != nullptr) m_map->Refresh();
  event.Skip();
}

// Write protection hides the lock mark when both are set, and an empty drive shows neither. Unit 1
// with a locked disk gives "B: [Locked]"; without a disk it gives "B:".
std::string DiskControl::DriveColumnText(uint8_t unit, const DiskImage& disk) {
  std::string text(1, static_cast<char>('A' + unit));
  text += ':';
  if (disk.inserted) {
    if (disk.writeProtected) {
      text += " [W/P]";
    } else if (disk.locked) {
      text += " [Locked]";
    }
  }
  return text;
}

// A modified disk without a source, with 40 tracks and 2 sides, gives "*<Untitled Image> (40
// Tracks / 2 Sides)". A missing source and an empty path are treated alike.
std::string DiskControl::ImageColumnText(const DiskImage& disk) {
  if (!disk.inserted) return "[Disk Not Inserted]";
  std::string text;
  if (disk.modified) text += '*';
  const std::string path = disk.source ? disk.source->GetDisplayPath() : std::string();
  text += path.empty() ? "<Untitled Image>" : path;
  text += " (" + std::to_string(disk.tracks) + " Tracks / " + std::to_string(disk.sides) +
          (disk.sides < 2 ? " Side" : " Sides") + ")";
  return text;
}

void DiskControl::RefreshDriveList() {
  // Must be matched by the Thaw at the end, so the method has no early return. Freezing keeps the
  // list from flickering while it is emptied and filled.
  Freeze();
  m_listCtrl->DeleteAllItems();
  bool reselect = false;
  struct Row {
    uint8_t unit;
    std::string drive, image;
    bool modified;
  };
  // The rows are copied out as finished text, so no reference to a drive or disk is used once the
  // work has returned. Units that are not connected get no row, and without a controller the list
  // stays empty.
  const std::vector<Row> rows = OnController([](FDC* fdc) {
    std::vector<Row> out;
    if (fdc == nullptr) return out;
    for (uint8_t unit = 0; unit < fdc->GetUnitCount(); ++unit) {
      const FloppyDrive& drive = fdc->GetDrive(unit);
      if (drive.connected == 0) continue;
      out.push_back({unit, DriveColumnText(unit, drive.disk), ImageColumnText(drive.disk),
                     drive.disk.inserted && drive.disk.modified});
    }
    return out;
  });
  for (const Row& shown : rows) {
    const long row = m_listCtrl->InsertItem(shown.unit, Utf8ToWxString(shown.drive));
    m_listCtrl->SetItem(row, 1, Utf8ToWxString(shown.image));
    if (shown.modified) m_listCtrl->SetItemTextColour(row, drive_windows::ModifiedRowColour());
    if (row == m_selectedDrive) reselect = true;
  }
  // Deleting the rows dropped the selection, so the remembered one is put back if its row exists
  // again. Selecting it in code can run OnDriveSelected as well.
  if (reselect) m_listCtrl->SetItemState(m_selectedDrive, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  FitListColumns(m_listCtrl);
  Thaw();
}

// Gives -1 when nothing is selected, so callers test for that before they use the row as a unit
// number.
int DiskControl::SelectedRow() const {
  return static_cast<int>(m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Reads everything in one go and then sets the controls from the copy. The flags choose what is
// updated: the tool bar, the motor text, and the File or View menu if one of them is passed. Other
// menus and null are left alone.
void DiskControl::UpdateCommandStates(bool toolbar, bool motorText, wxMenu* menu) {
  using namespace floppy_form_id;
  struct States {
    bool present = false, motorOn = false;
    bool revertable = false, idle = false, inserted = false, hasPath = false, locked = false,
         writeProtected = false;
  };
  // List selection and remembered drive are read here, before the work runs, so that the work uses
  // no window.
  const int selectedRow = SelectedRow();
  const int selectedDrive = m_selectedDrive;
  const States states = OnController([selectedRow, selectedDrive](FDC* fdc) {
    States out;
    if (fdc == nullptr) return out;
    out.present = true;
    out.motorOn = fdc->IsMotorOn();
    // Judged from the list's selection and outside the motor test below, so Revert does not depend
    // on the motor.
    if (selectedRow >= 0 && selectedRow <= 3) {
      const DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(selectedRow)).disk;
      out.revertable = disk.inserted && disk.modified && disk.source && !disk.source->GetDisplayPath().empty();
    }
    // While the motor runs these fields keep their false defaults, which disables the commands
    // that depend on them without a separate case.
    if (!out.motorOn) {
      out.idle = true;
      // The mask keeps the index within the four units 0 to 3.
      const DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(selectedDrive & 3)).disk;
      out.inserted = disk.inserted;
      out.hasPath = disk.source && !disk.source->GetDisplayPath().empty();
      out.locked = disk.locked;
      out.writeProtected = disk.writeProtected;
    }
    return out;
  });
  if (!states.present) {
    m_statusBar->SetStatusText(wxEmptyString, 0);
  } else if (motorText) {
    m_statusBar->SetStatusText(states.motorOn ? wxGetTranslation("Floppy motor on")
                                              : wxGetTranslation("Floppy motor off"),
                               0);
  }
  const bool revertable = states.revertable, idle = states.idle, inserted = states.inserted,
             hasPath = states.hasPath, locked = states.locked, writeProtected = states.writeProtected;
  if (menu != nullptr && menu == m_menuFile) {
    menu->Enable(wxID_NEW, idle);
    menu->Enable(wxID_OPEN, idle);
    menu->Enable(wxID_SAVE, hasPath);
    menu->Enable(wxID_SAVEAS, inserted);
    menu->Enable(kLockDisk, inserted);
    menu->Enable(kEjectDisk, inserted);
    menu->Check(kLockDisk, idle && locked);
    menu->Enable(kFormatDisk, idle && inserted && !locked && !writeProtected);
    menu->Enable(wxID_REVERT, revertable);
  } else if (menu != nullptr && menu == m_menuView) {
    menu->Enable(kViewDiskMap, idle);
  }
  if (toolbar) {
    // Left alone while the motor runs, since locked and inserted are then false for want of
    // reading and the button would spring up although the disk is still locked.
    if (idle) m_toolBar->ToggleTool(kWriteProtect, locked && inserted);
    m_toolBar->EnableTool(kWriteProtect, inserted);
    m_toolBar->EnableTool(kEjectDisk, inserted);
    m_toolBar->Enable(idle);
  }
}

void DiskControl::ShowMap(bool show) {
  // Comes before GetBestSize, so the fitted size counts the map only when it is shown.
  ShowSizerContents(m_mapSizer, show);
  // Fitted to the contents, but never narrower than the window opens: the
  // tool bar and the list alone would leave too little room for the disk's
  // path and the status texts.
  wxSize size = GetBestSize();
  // With an opening width of 444 and contents that need 380, the window stays 444 wide.
  size.x = std::max(size.x, m_openWidth);
  SetSize(size);
  Layout();
  Refresh();
  // Brings the button in line when the call came from the constructor or the menu instead of the
  // tool bar.
  m_toolBar->ToggleTool(floppy_form_id::kViewDiskMap, show);
}

void DiskControl::RefreshRecentMenu() {
  drive_windows::RebuildRecentMenu(this, m_menuRecent, Config::Get().recent_disks, kFirstRecentId,
                                   kRecentMenuKey);
}

// Returns true when the caller may go on. An unmodified disk, an empty drive or a missing
// controller gives true without a question; otherwise only Yes does.
bool DiskControl::ConfirmDiscardChanges(const wxString& caption) {
  const int drive = m_selectedDrive & 3;
  const bool modified = OnController([drive](FDC* fdc) {
    if (fdc == nullptr) return false;
    const DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(drive)).disk;
    return disk.inserted && disk.modified;
  });
  if (!modified) return true;
  const char letter = static_cast<char>('A' + (m_selectedDrive < 0 ? 0 : m_selectedDrive));
  const wxString fullCaption = caption + " (" + wxString(letter) + ":)";
  const int answer = ShowMessageBox(
      wxGetTranslation("This operation will discard the changes made to the disk image.\n\nDo you wish "
                       "to continue?")
          .utf8_string(),
      fullCaption.utf8_string(), wxYES_NO | wxICON_QUESTION, this);
  return answer == wxID_YES;
}

void DiskControl::ShowError(const wxString& caption, const wxString& leadIn, const std::string& path,
                            Status status) {
  drive_windows::ShowCommandError(this, caption, leadIn, path, status);
}

// Asks nothing itself, so callers confirm the loss of changes first. With a controller and a
// selected row the image goes into that drive; otherwise the host's general load takes it. Without
// a host the status is not_found.
void DiskControl::LoadDisk(const std::filesystem::path& path) {
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  const int row = SelectedRow();
  // The load puts the disk into the settings' recent list (a refused one is
  // taken out of it) in its job, in order with the host's own loads.
  const Status status =
      m_host == nullptr ? Status::not_found : OnHost(m_host, [row, &source, &path](MachineHost& host) {
        FDC* fdc = ControllerOf(&host);
        const Status result = fdc != nullptr && row >= 0 ? fdc->InsertDisk(static_cast<uint8_t>(row), source)
                                                         : host.LoadDataSource(source, true);
        drive_windows::NoteLoadInRecent(Config::Get().recent_disks, path, result);
        return result;
      });
  drive_windows::ShowLoadError(this, path, status, wxGetTranslation("Load Disk"),
                               wxGetTranslation("There was an error loading the disk image"));
}

// Runs a command on the selected drive and reports a failure. No selection or no controller ends
// it silently: an empty optional means that the action never ran, which is kept apart from a
// status.
void DiskControl::ActOnSelectedDisk(const wxString& caption, const wxString& leadIn,
                                    const std::function<Status(FDC&, uint8_t)>& action) {
  const int row = SelectedRow();
  if (row < 0) return;
  std::string path;
  const std::optional<Status> status = OnController([row, &path, &action](FDC* fdc) -> std::optional<Status> {
    if (fdc == nullptr) return std::nullopt;
    const DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(row)).disk;
    // Copied before the action, which may drop or replace the disk's source, because the error
    // message still needs the path.
    if (disk.source) path = disk.source->GetDisplayPath();
    return action(*fdc, static_cast<uint8_t>(row));
  });
  if (status && *status != Status::ok) ShowError(caption, leadIn, path, *status);
}

void DiskControl::OnEjectDisk(wxCommandEvent&) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Eject Disk"))) return;
  ActOnSelectedDisk(wxGetTranslation("Eject Disk"), wxGetTranslation("There was an error ejecting the disk image"),
                    [](FDC& fdc, uint8_t unit) { return fdc.EjectDisk(unit); });
}

void DiskControl::OnNewDisk(wxCommandEvent&) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Create New Disk"))) return;
  // The dialog keeps references to these two, so they are declared outside its block and outlive
  // it. They are written when it ends with OK.
  bool doubleSided = true;
  bool format = true;
  {
    CreateDiskDlg dialog(this, wxGetTranslation("Create Disk Image File"), doubleSided, format);
    if (dialog.ShowModal() != wxID_OK) return;
  }
  const int row = SelectedRow();
  if (row < 0) return;
  const Status status = OnController([row, doubleSided, format](FDC* fdc) {
    // A missing controller counts as ok here, so nothing is created and no error appears.
    return fdc != nullptr ? fdc->CreateBlankDisk(static_cast<uint8_t>(row), doubleSided, format) : Status::ok;
  });
  if (status != Status::ok) {
    ShowError(wxGetTranslation("Create New Disk"),
              wxGetTranslation("There was an error creating the disk image"), std::string(), status);
  }
}

void DiskControl::OnLoadDisk(wxCommandEvent&) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Load Disk Image"))) return;
  wxFileDialog dialog(this, wxGetTranslation("Load Disk Image"), wxEmptyString, wxEmptyString,
                      wxGetTranslation("Disk Image Files (*.dsk;*.zip)|*.dsk;*.zip"),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  const std::filesystem::path path = ShowFileDialog(dialog);
  // An empty path means that the file dialog was cancelled.
  if (path.empty()) return;
  LoadDisk(path);
}

void DiskControl::OnRecentDisk(wxCommandEvent& event) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Load Recent Disk"))) return;
  const std::string path = GetSelectedRecentPath(m_menuRecent, kFirstRecentId, event.GetId(),
                                                 wxGetKeyState(WXK_CONTROL), this);
  if (path.empty()) return;
  // Recent paths are handled as UTF-8 text, so they are converted with u8path and not by the
  // system's code page.
  LoadDisk(std::filesystem::u8path(path));
}

void DiskControl::OnSaveDisk(wxCommandEvent&) {
  // A disk that was not written must not look saved.
  ActOnSelectedDisk(wxGetTranslation("Save Disk Image"), wxGetTranslation("There was an error saving the disk image"),
                    [](FDC& fdc, uint8_t unit) { return fdc.SaveDisk(unit); });
}

void DiskControl::OnSaveDiskAs(wxCommandEvent&) { SaveDiskAs(); }

void DiskControl::SaveDiskAs() {
  const int row = SelectedRow();
  if (row < 0) return;
  wxFileDialog dialog(this, wxGetTranslation("Save Disk Image As"), wxEmptyString, wxEmptyString,
                      wxGetTranslation("Disk Image Files (*.dsk)|*.dsk"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return;
  if (m_host == nullptr) return;
  // Each step runs only if the one before it succeeded, so a refused access or an image already in
  // use stops the save before SaveAs is called. Observers are told after a successful save, and
  // this window's Notify then has the list redrawn.
  const std::optional<Status> saved = OnHost(m_host, [row, &path](MachineHost& host) -> std::optional<Status> {
    FDC* fdc = ControllerOf(&host);
    if (fdc == nullptr) return std::nullopt;
    const uint8_t unit = static_cast<uint8_t>(row);
    Status result = fdc->CheckDiskAccess(unit);
    if (result == Status::ok) result = fdc->IsImageInUse(unit, path.string());
    if (result == Status::ok) result = fdc->GetDrive(unit).disk.SaveAs(path);
    if (result == Status::ok) host.NotifyObservers(ObserverEvent::DiskChanged, row);
    return result;
  });
  if (!saved) return;
  const Status status = *saved;
  if (status == Status::ok) {
    Config::Get().recent_disks.Add(path);
    return;
  }
  ShowError(wxGetTranslation("Save Disk Image As"),
            wxGetTranslation("There was an error save the disk image as"), path.string(), status);
}

// Reverting means inserting the image again from its own file, so the changes in memory are
// dropped.
void DiskControl::OnRevertDisk(wxCommandEvent&) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Revert Disk"))) return;
  const int row = SelectedRow();
  if (row < 0) return;
  std::string path;
  const Status status = OnController([row, &path](FDC* fdc) {
    if (fdc == nullptr) return Status::ok;
    const DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(row)).disk;
    // Checked again inside the work, since the disk may have changed after the menu was opened.
    // With nothing to revert the result is ok and the disk stays as it is.
    if (!disk.inserted || !disk.modified || !disk.source) return Status::ok;
    path = disk.source->GetDisplayPath();
    if (path.empty()) return Status::ok;
    auto source = std::make_shared<DataSource>();
    source->SetPath(std::filesystem::u8path(path));
    return fdc->InsertDisk(static_cast<uint8_t>(row), source);
  });
  if (status != Status::ok) {
    ShowError(wxGetTranslation("Revert Disk"), wxGetTranslation("There was an error reverting the image"),
              path, status);
  }
}

void DiskControl::OnLockDisk(wxCommandEvent&) {
  const int row = SelectedRow();
  // The unit must be 0 to 3, as GetDrive is called with it directly.
  if (m_host == nullptr || row < 0 || row >= 4) return;
  OnHost(m_host, [row](MachineHost& host) {
    FDC* fdc = ControllerOf(&host);
    if (fdc == nullptr) return;
    DiskImage& disk = fdc->GetDrive(static_cast<uint8_t>(row)).disk;
    disk.locked = !disk.locked;
    // The flag is changed directly on the disk, so the notification is sent here; it leads to the
    // list and the write-protect tool being refreshed.
    host.NotifyObservers(ObserverEvent::DiskChanged, row);
  });
}

void DiskControl::OnFormatDisk(wxCommandEvent&) {
  // Uses the unit number counted from 0, so drive B appears as "Drive 1".
  const wxString caption = wxString::Format(wxGetTranslation("Format Disk In Drive %d"), m_selectedDrive);
  if (!ConfirmDiscardChanges(caption)) return;
  if (m_host == nullptr) return;
  const int drive = m_selectedDrive;
  const Status status = OnHost(m_host, [drive](MachineHost& host) {
    FDC* fdc = ControllerOf(&host);
    if (fdc == nullptr) return Status::ok;
    // Has to come before the cast, which would turn -1 into unit 255.
    if (drive < 0 || drive > 3) return Status::bad_param;
    const uint8_t unit = static_cast<uint8_t>(drive);
    // Can be dereferenced because ControllerOf returned a controller, which it does only when
    // there is a machine.
    const Machine& machine = *host.GetMachine();
    const Status formatted = fdc->GetDrive(unit).disk.Format(machine.GetTotalTStates(),
                                                             machine.GetSettings().FloppyLogLevel);
    if (formatted == Status::ok) host.NotifyObservers(ObserverEvent::DiskChanged, unit);
    return formatted;
  });
  // No path: the lead-in stands three breaks above the status text.
  if (status != Status::ok) {
    ShowError(caption, wxGetTranslation("There was an error formatting the image."), std::string(), status);
  }
}

// Serves both the menu item and the tool with this id. The setting is stored first, so the next
// window opens the same way.
void DiskControl::OnViewDiskMap(wxCommandEvent& event) {
  Config::Get().ShowFloppyDiskMap = event.IsChecked();
  ShowMap(event.IsChecked());
}

void DiskControl::OnViewDiskMapScaled(wxCommandEvent& event) {
  Config::Get().ShowFloppyDiskMapScaled = event.IsChecked();
  m_map->Refresh();
}

void DiskControl::OnDriveSelected(wxListEvent& event) {
  // Remembered apart from the list's selection, so that it outlasts the rebuilding of the rows in
  // RefreshDriveList.
  m_selectedDrive = static_cast<int32_t>(event.GetIndex());
  m_map->SetDrive(static_cast<uint8_t>(m_selectedDrive));
  m_map->Refresh();
  UpdateCommandStates(true, false, nullptr);
}

void DiskControl::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  // Refreshes pass no menu, so menu items are brought up to date here, just before the menu is
  // seen.
  UpdateCommandStates(false, false, menu);
  if (menu == m_menuRecent) {
    // The recent list is asked, by menu key and window, whether this menu is out of date, which
    // avoids a rebuild at each opening.
    if (Config::Get().recent_disks.NeedsMenuRefresh(kRecentMenuKey, GetHandle())) RefreshRecentMenu();
  } else if (menu == m_menuView) {
    const Config& config = Config::Get();
    m_menuView->Check(floppy_form_id::kViewDiskMap, config.ShowFloppyDiskMap);
    m_menuView->Check(floppy_form_id::kViewDiskMapScaled, config.ShowFloppyDiskMapScaled);
  }
}

// Goes through the close event, so the menu command and the close box both end in OnClose.
void DiskControl::OnCloseCommand(wxCommandEvent&) { Close(false); }

// Destruction is left to the link, which lets go of the host first; deleting the window here as
// well would free it twice.
void DiskControl::OnClose(wxCloseEvent&) { m_link.ReleaseAndDestroy(this); }

// Registers a function that makes the window on request, so it has to run before the window is
// first asked for. The parent owns the window returned.
void RegisterDiskControl() {
  tool_windows::RegisterMaker(ToolWindowId::DiskControl,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new DiskControl(parent, host, std::move(onClose));
                              });
}
