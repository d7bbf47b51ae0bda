// The cartridge commands of the microdrive window. Each reads and changes
// the drives in jobs on the host's thread (OnDrives) and asks its questions
// between them, while the machine runs on; the loads, whose files go into
// the settings' recent list, hold the machine lock. Sector List leaves the
// drive to its dialog.

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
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
#include "media/microdrive_control.h"
#include "media/microdrive_new_dlg.h"
#include "media/microdrive_sectors.h"
#include "media/microdrive_units.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "tool_window_owner.h"
#include "widgets.h"

namespace {

using microdrive_units::DrivesBusy;
using microdrive_units::InterfaceOf;

// Today's date with the year first, the default name of a new cartridge. wxDateTime counts months
// from 0, so March is 2 and becomes "03" after the addition.
std::string TodayText() {
  const wxDateTime today = wxDateTime::Today();
  return wxString::Format("%d-%02d-%02d", today.GetYear(), static_cast<int>(today.GetMonth()) + 1,
                          today.GetDay())
      .utf8_string();
}

}  // namespace

void MicrodriveControl::ShowError(const wxString& caption, const wxString& leadLine, const std::string& path,
                                  Status status) {
  drive_windows::ShowCommandError(this, caption, leadLine, path, status);
}

// First half of a discard: it asks, and remembers the unit whose changes may go. Nothing on the
// drive changes yet, so a command given up later, say in its file dialog, loses nothing. The
// second half is DropChanges, called in the job that replaces the cartridge.
bool MicrodriveControl::ConfirmDiscardChanges(const wxString& caption) {
  // Forgets a consent left by an earlier command that stopped before its job.
  m_discardUnit = 0;
  const bool modified = OnDrives([this](MachineHost* host) {
    const Microdrive* unit = m_currentUnit != 0 ? CurrentDrive(host) : nullptr;
    return unit != nullptr && unit->m_cartridgePresent && unit->m_modified;
  });
  // An unmodified cartridge needs no question and leaves the remembered unit at 0. If the running
  // machine writes to it before the job, DropChanges does nothing and the eject still saves those
  // changes.
  if (!modified) return true;
  const int answer = ShowMessageBox(
      wxGetTranslation("This operation will discard the changes made to the Microdrive cartridge.\n\nDo "
                       "you wish to continue?")
          .utf8_string(),
      caption.utf8_string(), wxYES_NO | wxICON_QUESTION, this);
  if (answer != wxID_YES) return false;
  m_discardUnit = m_currentUnit;
  return true;
}

// Must run in the same job as the eject or insert that follows it, and after the last check that
// may refuse the command; otherwise a refused command would leave changed data marked as
// unmodified.
void MicrodriveControl::DropChanges(MachineHost* host) {
  // The eject that follows saves a modified cartridge: the changes the user
  // chose to discard must not reach the file.
  if (m_discardUnit != 0) {
    // Looks the drive up by the remembered number, so the consent holds only for the unit the
    // question was about.
    if (Microdrive* unit = microdrive_units::UnitOf(host, m_discardUnit)) unit->m_modified = false;
  }
  // The consent is good for one use.
  m_discardUnit = 0;
}

Status MicrodriveControl::ChooseImageToLoad(std::filesystem::path& path) {
  wxFileDialog dialog(this, wxGetTranslation("Load Microdrive Image"), wxEmptyString, wxEmptyString,
                      wxGetTranslation("ZX Microdrive Image Files (*.mdr;*.zip)|*.mdr;*.zip"),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  path = ShowFileDialog(dialog);
  return path.empty() ? Status::cancelled : Status::ok;
}

Status MicrodriveControl::ChooseImageToSaveAs(std::filesystem::path& path) {
  wxFileDialog dialog(this, wxGetTranslation("Save Microdrive Image As"), wxEmptyString, wxEmptyString,
                      wxGetTranslation("ZX Microdrive Image Files (*.mdr)|*.mdr"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  path = ShowFileDialog(dialog);
  return path.empty() ? Status::cancelled : Status::ok;
}

// Callers must have been through ConfirmDiscardChanges. With an interface the image goes into the
// current unit; without one the host gets it to load by its own means; without a host the result
// is no_machine. OnRecentCartridge can reach all three ways, while OnInsertCartridge stops early
// when there is no interface.
void MicrodriveControl::LoadImageIntoUnit(const std::filesystem::path& path) {
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  // The load puts the cartridge into the settings' recent list (a refused
  // one is taken out of it) in its job, in order with the host's own loads.
  const Status status = OnDrives([this, &source, &path](MachineHost* host) {
    MicrodriveChain* interface1 = InterfaceOf(host);
    const int unit = m_currentUnit;
    Status result = Status::ok;
    if (interface1 != nullptr) {
      // Units count from 1, and 0 means none is selected. With two drives, units 1 and 2 pass
      // while 0 and 3 give bad_param.
      if (unit < 1 || unit > static_cast<int>(interface1->GetMicrodriveCount())) {
        result = Status::bad_param;
      } else if (interface1->AnyMotorOn()) {
        result = Status::device_busy;
      } else {
        // Asked before DropChanges, so an image that is refused leaves the present cartridge and
        // its modified mark alone.
        result = interface1->IsImageInUse(static_cast<uint32_t>(unit), *source);
        if (result == Status::ok) {
          DropChanges(host);
          result = interface1->InsertCartridge(static_cast<uint32_t>(unit), source, false);
        }
      }
    } else if (host != nullptr) {
      result = host->LoadDataSource(source, true);
    } else {
      result = Status::no_machine;
    }
    drive_windows::NoteLoadInRecent(Config::Get().recent_microdrives, path, result);
    return result;
  });
  drive_windows::ShowLoadError(this, path, status, wxGetTranslation("Load Microdrive Image"),
                               wxGetTranslation("There was an error loading the image"));
}

void MicrodriveControl::OnCreateCartridge(wxCommandEvent&) {
  const wxString caption = wxGetTranslation("Create Microdrive Image");
  // Sampled once, before any question is asked: true only for models 0 to 5 with a machine ready
  // for keys and no spooling under way. The dialog is handed the answer, not the machine.
  const bool typingAllowed = OnDrives([this](MachineHost* host) {
    Machine* machine = host != nullptr ? host->GetMachine() : nullptr;
    return machine != nullptr && machine->GetModel() >= 0 && machine->GetModel() <= 5 &&
           machine->IsReadyForKeystroke() && !machine->Spooler().IsSpoolingActive();
  });
  if (!ConfirmDiscardChanges(caption)) return;
  NewCartridgeOptions request;
  request.cartname = TodayText();
  request.formatter = CartridgeFormatter::quick;
  request.sectors = 180;
  request.add_rw_marker = false;
  request.cat = true;
  {
    // The inner scope destroys the dialog before the job starts.
    MicrodriveNewImageDlg dialog(this, request, typingAllowed);
    if (dialog.ShowModal() != wxID_OK) return;
  }
  const Status status = OnDrives([this, &request](MachineHost* host) {
    Microdrive* unit = CurrentDrive(host);
    // A drive that has gone since the dialog opened ends the command without a box.
    if (unit == nullptr) return Status::ok;
    if (DrivesBusy(InterfaceOf(host))) return Status::device_busy;
    // Both ends are allowed: 128 and 254 pass, 127 and 255 do not. The check comes before
    // DropChanges, so a refused size costs the user nothing.
    if (request.sectors < 128 || request.sectors > 254) return Status::bad_param;
    DropChanges(host);
    return unit->NewCartridge(request);
  });
  if (status != Status::ok) {
    ShowError(caption, wxGetTranslation("Unable to create the new Microdrive cartridge"), std::string(), status);
  }
}

void MicrodriveControl::OnInsertCartridge(wxCommandEvent&) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Load Microdrive Cartridge Image"))) return;
  // Asked before the file dialog, so that nobody picks a file that has no drive to go to.
  if (!OnDrives([this](MachineHost* host) { return InterfaceOf(host) != nullptr; })) return;
  std::filesystem::path path;
  if (ChooseImageToLoad(path) != Status::ok) return;
  LoadImageIntoUnit(path);
}

void MicrodriveControl::OnRecentCartridge(wxCommandEvent& event) {
  if (!ConfirmDiscardChanges(wxGetTranslation("Load Recent Cartridge"))) return;
  const std::string path = GetSelectedRecentPath(m_menuRecent, kFirstRecentId, event.GetId(),
                                                 wxGetKeyState(WXK_CONTROL), this);
  // An empty path means there is nothing to load, so the command ends here with the cartridge
  // untouched.
  if (path.empty()) return;
  // The list hands out UTF-8 text, which u8path turns into the platform's own path form.
  LoadImageIntoUnit(std::filesystem::u8path(path));
}

void MicrodriveControl::OnSaveCartridge(wxCommandEvent&) {
  const Status status = OnDrives([this](MachineHost* host) {
    MicrodriveChain* interface1 = InterfaceOf(host);
    if (interface1 == nullptr || DrivesBusy(interface1)) return Status::ok;
    Microdrive* unit = CurrentDrive(host);
    return unit != nullptr ? unit->SaveCartridge() : Status::ok;
  });
  if (status != Status::ok) {
    ShowError(wxGetTranslation("Save Microdrive Cartridge"), wxGetTranslation("There was an error saving the cartridge"),
              std::string(), status);
  }
}

void MicrodriveControl::OnSaveCartridgeAs(wxCommandEvent&) {
  // Only spares the user a pointless file dialog. The machine runs on while that is open, so the
  // job below looks up the interface and the drive afresh.
  if (!OnDrives([this](MachineHost* host) { return InterfaceOf(host) != nullptr && CurrentDrive(host) != nullptr; })) return;
  std::filesystem::path path;
  if (ChooseImageToSaveAs(path) != Status::ok) return;
  const std::optional<Status> saved = OnDrives([this, &path](MachineHost* host) -> std::optional<Status> {
    MicrodriveChain* interface1 = InterfaceOf(host);
    Microdrive* unit = CurrentDrive(host);
    if (interface1 == nullptr || unit == nullptr) return std::nullopt;
    if (DrivesBusy(interface1)) return Status::device_busy;
    DataSource target;
    target.SetPath(path);
    // Checked before anything is written, so a target in use is refused with its file untouched,
    // and the refusal's status goes to the error box.
    Status result = interface1->IsImageInUse(static_cast<uint32_t>(m_currentUnit), target);
    if (result == Status::ok) result = unit->SaveCartridgeAs(path);
    return result;
  });
  // No value means the interface or drive went away during the dialog: neither a box nor a recent
  // entry follows.
  if (!saved) return;
  const Status status = *saved;
  if (status == Status::ok) {
    Config::Get().recent_microdrives.Add(path);
    return;
  }
  ShowError(wxGetTranslation("Save Microdrive Cartridge As"),
            wxGetTranslation("There was an error saving the cartridge as"), std::string(), status);
}

void MicrodriveControl::OnLockCartridge(wxCommandEvent& event) {
  const bool locked = event.IsChecked();
  OnDrives([this, locked](MachineHost* host) {
    Microdrive* unit = CurrentDrive(host);
    if (unit == nullptr || DrivesBusy(InterfaceOf(host))) return;
    // An unchanged state returns early, so observers hear only of real changes.
    if (unit->m_locked == locked) return;
    unit->m_locked = locked;
    host->NotifyObservers(ObserverEvent::MicrodriveChanged, m_currentUnit);
  });
}

void MicrodriveControl::OnEject(wxCommandEvent&) {
  if (m_currentUnit == 0) return;
  const wxString caption = wxGetTranslation("Eject Microdrive Cartridge");
  if (!ConfirmDiscardChanges(caption)) return;
  const Status status = OnDrives([this](MachineHost* host) {
    MicrodriveChain* interface1 = InterfaceOf(host);
    if (interface1 == nullptr) return Status::ok;
    Microdrive* unit = CurrentDrive(host);
    if (unit == nullptr) return Status::bad_param;
    if (DrivesBusy(interface1)) return Status::device_busy;
    // Comes after every refusal, so a busy drive keeps its modified mark. It must precede the
    // eject, which would otherwise write the discarded changes to the file.
    DropChanges(host);
    unit->EjectCartridge();
    return Status::ok;
  });
  if (status == Status::ok) return;
  ShowError(caption, wxGetTranslation("Unable to eject the Microdrive cartridge"), std::string(), status);
}

// Puts the cartridge back to what its source holds by ejecting it and loading the same source
// again, all in one job, so the machine never runs with the drive empty in between.
void MicrodriveControl::OnRevertCartridge(wxCommandEvent&) {
  const wxString caption = wxGetTranslation("Revert Microdrive Cartridge");
  if (!ConfirmDiscardChanges(caption)) return;
  const std::optional<Status> status = OnDrives([this](MachineHost* host) -> std::optional<Status> {
    MicrodriveChain* interface1 = InterfaceOf(host);
    Microdrive* unit = interface1 != nullptr ? CurrentDrive(host) : nullptr;
    if (unit == nullptr) return std::nullopt;
    if (DrivesBusy(interface1)) return Status::device_busy;
    // Refused when there is no cartridge, when it is write-protected, or when the image has a
    // protect byte and that is set; the byte counts only if the image has one.
    if (!unit->m_cartridgePresent || unit->m_writeProtected ||
        (unit->m_hasWriteProtectByte && unit->m_writeProtectByte)) {
      return Status::not_a_file;
    }
    // Cleared whatever the remembered unit is: a save during the eject would overwrite the very
    // data that is to be read back.
    unit->m_modified = false;
    // A shared pointer of its own keeps the source alive for the reload even if the eject makes
    // the drive let go of it.
    const std::shared_ptr<DataSource> source = unit->m_source;
    unit->EjectCartridge();
    return unit->LoadCartridge(source, false);
  });
  if (!status) return;
  // This command clears the modified mark itself and never calls DropChanges, so the consent is
  // withdrawn here.
  m_discardUnit = 0;
  if (*status != Status::ok) {
    ShowError(caption, wxGetTranslation("There was an error reverting the image"), std::string(), *status);
  }
}

void MicrodriveControl::OnViewMap(wxCommandEvent&) {
  if (OnDrives([this](MachineHost* host) { return CurrentDrive(host) != nullptr; })) ShowMap(m_currentUnit);
}

// The listing is taken in a job and leaves it as a value, so the later steps need no drive. The
// log window has to be open before the report is logged, or its emitter would miss the lines.
void MicrodriveControl::OnViewPrograms(wxCommandEvent&) {
  std::optional<BasicProgramListing> listing = OnDrives([this](MachineHost* host) {
    const Microdrive* unit = CurrentDrive(host);
    return unit != nullptr ? std::optional<BasicProgramListing>(unit->ListBASICPrograms()) : std::nullopt;
  });
  if (!listing) return;
  if (ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent())) owner->OpenToolWindow(ToolWindowId::LogWindow);
  LogHostReport(*listing);
}

void MicrodriveControl::OnCheckCartridge(wxCommandEvent&) {
  if (!OnDrives([this](MachineHost* host) { return CurrentDrive(host) != nullptr; })) return;
  if (ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent())) owner->OpenToolWindow(ToolWindowId::LogWindow);
  // A second job, because opening the log window is GUI work that belongs between the two. The
  // drive is looked up again, as it may have changed meanwhile.
  OnDrives([this](MachineHost* host) {
    if (const Microdrive* unit = CurrentDrive(host)) unit->CheckCartridge();
  });
}

// Works in three stages: a job copies the catalogue, the user picks from the copy while the
// machine runs on, and a second job selects the file and queues the typed command.
void MicrodriveControl::OnQuickLoad(wxCommandEvent&) {
  const wxString caption = wxGetTranslation("Quick Load File");
  // The catalogue; empty with `busy` set when the drives are in use.
  struct Catalogue {
    bool present = false;
    bool busy = false;
    std::vector<MicrodriveFileEntry> files;
  };
  const Catalogue catalogue = OnDrives([this](MachineHost* host) {
    Catalogue out;
    Microdrive* unit = CurrentDrive(host);
    if (unit == nullptr) return out;
    out.present = true;
    out.busy = DrivesBusy(InterfaceOf(host));
    // Read only while the drives are idle; otherwise the list stays empty and the busy flag tells
    // that apart from a cartridge without files.
    if (!out.busy) unit->Catalogue(out.files);
    return out;
  });
  if (!catalogue.present) return;
  if (catalogue.busy) {
    ShowMessageBox(wxGetTranslation("THe Microdrive is busy. Please wait until it becomes idle.").utf8_string(),
                   caption.utf8_string(), wxOK | wxCANCEL | wxICON_INFORMATION, this);
    return;
  }
  const std::vector<MicrodriveFileEntry>& files = catalogue.files;
  if (files.empty()) {
    ShowMessageBox(wxGetTranslation("There are no files on the selected Microdrive").utf8_string(),
                   caption.utf8_string(), wxOK | wxCANCEL | wxICON_INFORMATION, this);
    return;
  }
  wxArrayString names;
  // Added in the order of the files, so the dialog's index is also the index into the catalogue.
  for (const MicrodriveFileEntry& file : files) names.Add(Utf8ToWxString(file.filename));
  wxSingleChoiceDialog dialog(this, wxGetTranslation("Select a file you wish to have the LOAD command typed for"),
                              caption, names);
  if (dialog.ShowModal() != wxID_OK) return;
  const int choice = dialog.GetSelection();
  // The toolkit reports no selection as -1, which must not become a huge unsigned index.
  if (choice < 0 || static_cast<size_t>(choice) >= files.size()) return;
  // Read here, on the GUI thread and right after the dialog closed, and carried into the job as a
  // plain value.
  const bool ctrl = wxGetKeyState(WXK_CONTROL);
  // The raw name finds the file on the cartridge, while the converted one is only for display. The
  // reference stays valid because the catalogue lives to the end of this method.
  const auto& chosen = files[static_cast<size_t>(choice)].raw_filename;
  OnDrives([this, &chosen, ctrl](MachineHost* host) {
    Microdrive* unit = CurrentDrive(host);
    // The cartridge may have been changed since the catalogue was read; if the file is no longer
    // found, nothing is typed.
    if (unit == nullptr || !unit->SelectFile(chosen)) return;
    const std::string command = microdrive_units::QuickLoadCommand(host, m_currentUnit, unit->m_selectedFile);
    if (Machine* machine = host->GetMachine()) (void)machine->Spooler().QueueKeyboardAssist(command, !ctrl);
  });
}

void MicrodriveControl::OnSectorList(wxCommandEvent&) {
  // The dialog gets the host and the unit's number rather than a drive pointer, which could go
  // stale while the machine runs behind it.
  MicrodriveSectors dialog(this, m_host, m_currentUnit);
  dialog.ShowModal();
}
