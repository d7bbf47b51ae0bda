/*
 * Draws one cartridge as a grid of coloured sector cells and shows its capacity, its files and the
 * details of the selected file. Notify leaves a unit number or a flag in atomics, idle time takes
 * them in ProcessPending, and RefreshCartridge selects the first file in the drive, copies the
 * cartridge and fills the fields from that copy. The selection marks live in the drive's own
 * sectors, not in the window. The map view therefore takes a fresh copy at each repaint, for the
 * unit it reads through a pointer to the window's m_currentUnit, and a new selection appears once
 * the view is repainted.
 */
#include "media/microdrive_map.h"

#include <algorithm>
#include <set>
#include <sstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/basic/spectrum_texts.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/storage/microdrive.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "host_lock.h"
#include "media/microdrive_sectors.h"
#include "media/microdrive_units.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

const wxColour MicrodriveMapView::kUnformatted(255, 0, 0);
const wxColour MicrodriveMapView::kSelected(0, 255, 255);
const wxColour MicrodriveMapView::kFree(255, 255, 255);
const wxColour MicrodriveMapView::kData(0, 0, 255);
const wxColour MicrodriveMapView::kInUse(100, 100, 100);

namespace {

using namespace microdrive_map_form_id;

constexpr int kMapWidth = 256;
constexpr int kMapHeight = 180;
// The side of a drawn square in pixels. Cells advance by kCellPitch, so a pitch below this value
// would make them overlap.
constexpr int kCellSize = 11;

// "254 sectors (127K)": the count and half of it as a float in the
// stream's default form.
std::string SectorsText(size_t count) {
  std::ostringstream text;
  // Each sector counts as half a K. The default float form drops trailing zeros, so 254 gives
  // "127K" and 253 gives "126.5K".
  text << count << " sectors (" << static_cast<float>(count) * 0.5f << "K)";
  return text.str();
}


}  // namespace

// ---- The sector map ---------------------------------------------------------------

MicrodriveMapView::MicrodriveMapView(wxWindow* parent, HostHandle host, const int* unit)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(kMapWidth, kMapHeight), wxFULL_REPAINT_ON_RESIZE),
      m_host(host),
      m_unit(unit) {
  SetMinSize(wxSize(kMapWidth, kMapHeight));
  // wxAutoBufferedPaintDC needs this style. It also stops the separate background erase, so Draw
  // has to clear the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &MicrodriveMapView::OnPaint, this);
}

// Returns a reference to one of the static colours, and must keep doing so, because Draw compares
// addresses to see whether the fill changes. The order of the tests sets the priority: an absent
// sector is kUnformatted even when selected, and a selected sector is kSelected whether free or in
// use. The recflag bit is examined only for an unselected sector in use.
const wxColour& MicrodriveMapView::CellColour(const MDRSector& sector) {
  if (!sector.IsPresent()) return kUnformatted;
  if (sector.selected) return kSelected;
  if (!sector.IsInUse()) return kFree;
  return (sector.recflag() & 0x04) != 0 ? kData : kInUse;
}

void MicrodriveMapView::OnPaint(wxPaintEvent&) {
  // A paint handler must create a paint DC even when there is nothing to draw, so this stands
  // ahead of all the checks in Draw.
  wxAutoBufferedPaintDC dc(this);
  Draw(dc);
}

// Returns the number of cells drawn, which is 0 without a host or a cartridge.
size_t MicrodriveMapView::Draw(wxDC& dc) {
  const wxSize size = GetClientSize();
  // The clearing comes before the early returns, so a cartridge that has gone leaves an empty area
  // and not its old cells.
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  // The cells are drawn from a copy of the cartridge's sectors and their
  // selection marks, taken in one job per repaint.
  if (m_host == nullptr) return 0;
  // The number is read here on the window's side, and the job captures the value and not the
  // pointer.
  const int shown = *m_unit;
  const std::optional<microdrive_units::CartridgeRecord> unit =
      OnHost(m_host, [shown](MachineHost& host) { return microdrive_units::CopyCartridge(&host, shown); });
  if (!unit) return 0;
  // The 4 leaves two pixels free on each side. When the width is too small for one pitch, columns
  // is 0 or less and the test after each cell wraps at once, giving a single column.
  const int columns = (size.x - 4) / kCellPitch;
  const int left = 2;
  int x = left;
  int y = 2;
  int column = 0;
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  // One brush per colour, changed only between cells of different fills.
  const wxColour* current = nullptr;
  for (const MDRSector& sector : unit->sectors) {
    const wxColour& colour = CellColour(sector);
    if (&colour != current) {
      dc.SetBrush(wxBrush(colour));
      current = &colour;
    }
    dc.DrawRectangle(x, y, kCellSize, kCellSize);
    // The diagonal goes over the filled square, so it has to be drawn after it. It marks sectors
    // in use with recflag bit 0x02 set, whatever their fill colour.
    if (sector.IsPresent() && sector.IsInUse() && (sector.recflag() & 0x02) != 0) {
      dc.DrawLine(x, y, x + kCellSize, y + kCellSize);
    }
    ++column;
    if (column >= columns) {
      column = 0;
      x = left;
      y += kCellPitch;
    } else {
      x += kCellPitch;
    }
  }
  return unit->sectors.size();
}

// ---- The window -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MicrodriveMap, MicrodriveMapForm)
  EVT_IDLE(MicrodriveMap::OnIdle)
  EVT_MENU(wxID_SAVEAS, MicrodriveMap::OnSaveFileAs)
  EVT_MENU(kLiveView, MicrodriveMap::OnLiveView)
  EVT_MENU(kSectorList, MicrodriveMap::OnSectorList)
  EVT_CLOSE(MicrodriveMap::OnClose)
  EVT_BUTTON(kQuickLoad, MicrodriveMap::OnQuickLoad)
  EVT_BUTTON(wxID_OK, MicrodriveMap::OnCloseCommand)
  EVT_CHOICE(kFilenames, MicrodriveMap::OnFileChosen)
  EVT_MENU_OPEN(MicrodriveMap::OnMenuOpen)
  EVT_MENU(wxID_CLOSE, MicrodriveMap::OnCloseCommand)
wxEND_EVENT_TABLE()

MicrodriveMap::MicrodriveMap(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : MicrodriveMapForm(parent, wxID_ANY, wxGetTranslation("Microdrive Map"), wxDefaultPosition, wxSize(-1, -1)),
      m_placement(std::make_unique<WinCapture>(this, ToolWindowId::MicrodriveMap)),
      m_host(host),
      m_link(host, this, std::move(onClose)) {
  // The map is drawn in a child of its own that takes the reserved area.
  m_bSizerMap->Clear(true);
  // The view keeps the address of m_currentUnit, so showing another unit takes only a new number
  // and a repaint. As a child of this window it is destroyed by wx along with it.
  m_view = new MicrodriveMapView(this, m_host, &m_currentUnit);
  m_bSizerMap->Add(m_view, 1, wxEXPAND, 0);
  m_link.Attach();
  // The plain title has to be saved before SetLiveView, which builds the new title from it.
  m_savedTitle = GetTitle();
  SetLiveView(true);
  // The size hints are computed after the view has joined the sizer, so the window's minimum size
  // includes the map.
  GetSizer()->SetSizeHints(this);
  Layout();
}

MicrodriveMap::~MicrodriveMap() {
  m_link.Release();
  m_placement.reset();
}

void MicrodriveMap::Notify(int code, int value) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MicrodriveActivity:
    case ObserverEvent::MicrodriveChanged:
      // Only the latest unit is kept: activity on unit 2 and then on unit 5 before the next idle
      // pass shows unit 5. A value of 0 asks for a refresh of the unit already shown, and -1 is
      // reserved for nothing pending.
      m_pendingUnit.exchange(value);
      break;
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

void MicrodriveMap::OnIdle(wxIdleEvent& event) {
  ProcessPending();
  event.Skip();
}

void MicrodriveMap::ProcessPending() {
  // The number is taken even when Live View is off, so switching it on later does not jump to a
  // unit that was active long ago. With Live View on, 1 to 8 change the unit, 0 keeps it, and
  // other values are ignored.
  const int pending = m_pendingUnit.exchange(-1);
  if (pending != -1 && m_liveView) {
    if (pending == 0) {
      RefreshCartridge();
    } else if (pending >= 1 && pending <= 8) {
      m_currentUnit = pending;
      RefreshCartridge();
    }
  }
  // Changes to the machine itself refresh the window with Live View on or off, because the unit
  // shown may have vanished.
  if (m_refreshPending.exchange(false)) RefreshCartridge();
}

Microdrive* MicrodriveMap::UnitShown(MachineHost* host) const { return microdrive_units::UnitOf(host, m_currentUnit); }

// Without a host the work still runs, with a null pointer, so one null test inside it covers both
// cases. Both returns must deduce the same type, which is why jobs that can return std::nullopt
// spell out their return type.
template <class Work>
auto MicrodriveMap::OnDrive(Work&& work) const {
  if (m_host == nullptr) return work(nullptr);
  return OnHost(m_host, [&work](MachineHost& host) { return work(&host); });
}

// Each refresh goes back to the first file in set order, replacing an earlier choice in the list.
// Selecting, copying and reading the names happen in one job, so the marks and the copied details
// belong together.
void MicrodriveMap::RefreshCartridge() {
  // The first file is selected in the drive itself (the map marks its
  // sectors), and the fields are filled from a copy taken after that.
  const std::optional<microdrive_units::CartridgeRecord> unit =
      OnDrive([this](MachineHost* host) -> std::optional<microdrive_units::CartridgeRecord> {
        Microdrive* drive = UnitShown(host);
        if (drive == nullptr) return std::nullopt;
        const std::set<MicrodriveName> names = microdrive_units::FileNames(drive->m_sectors);
        if (names.empty()) {
          // With no file to select, no SelectFile call replaces the old marks, so they are cleared
          // by hand. Otherwise the map could still highlight sectors of an earlier selection.
          for (MDRSector& sector : drive->m_sectors) sector.selected = false;
        } else {
          drive->SelectFile(*names.begin());
        }
        return microdrive_units::CopyCartridge(host, m_currentUnit);
      });
  // No copy means no drive or no cartridge to show. The list and m_fileNames are emptied together,
  // since SelectedName looks up the text of one in the other.
  if (!unit) {
    ClearFileDetails();
    for (wxTextCtrl* field : {m_textCtrlImage, m_textCtrlCartName, m_textCtrlCapacity, m_textCtrlAvailable,
                              m_textCtrlFiles}) {
      field->ChangeValue(wxEmptyString);
    }
    m_choiceFilenames->Clear();
    m_fileNames.clear();
    Refresh(true);
    m_view->Refresh();
    return;
  }
  // Unit 3 gives "[3] " before the path, and unit 0 gets no prefix.
  std::string image = m_currentUnit != 0 ? "[" + std::to_string(m_currentUnit) + "] " : std::string();
  image += !unit->displayPath.empty() ? unit->displayPath : "<Untitled Image>";
  m_textCtrlImage->ChangeValue(Utf8ToWxString(image));

  std::string volume = "<Unknown>";
  // The first sector that yields a volume name decides; if none does, "<Unknown>" stays.
  for (const MDRSector& sector : unit->sectors) {
    std::string text;
    if (sector.GetVolumeName(text)) {
      volume = text;
      break;
    }
  }
  m_textCtrlCartName->ChangeValue(Utf8ToWxString(volume));
  m_textCtrlCapacity->ChangeValue(SectorsText(unit->sectors.size()));
  // Unformatted sectors count towards the capacity but not as available. Of 254 sectors with 4
  // unformatted and 100 in use, 150 remain, shown as "150 sectors (75K)".
  const size_t available = static_cast<size_t>(std::count_if(
      unit->sectors.begin(), unit->sectors.end(),
      [](const MDRSector& sector) { return sector.IsPresent() && !sector.IsInUse(); }));
  m_textCtrlAvailable->ChangeValue(SectorsText(available));

  const std::set<MicrodriveName> names = microdrive_units::FileNames(unit->sectors);
  m_textCtrlFiles->ChangeValue(wxString::Format("%zu", names.size()));

  m_choiceFilenames->Clear();
  m_fileNames.clear();
  wxArrayString entries;
  for (const MicrodriveName& name : names) {
    const wxString display = Utf8ToWxString(ZXFileNameToText(name));
    entries.Add(display);
    // The raw name is kept under its displayed text, because the drive selects files by raw name
    // and the list gives back only text.
    m_fileNames[display.utf8_string()] = name;
  }
  m_choiceFilenames->Append(entries);
  // The first name of the set is the one selected in the drive above. SetSelection sends no event,
  // so OnFileChosen does not run and the details are filled in below.
  if (!entries.IsEmpty()) m_choiceFilenames->SetSelection(0);

  if (names.empty()) {
    ClearFileDetails();
  } else {
    ShowFileDetails(*unit);
  }
  Refresh(true);
  m_view->Refresh();
}

void MicrodriveMap::ShowFileDetails(const microdrive_units::CartridgeRecord& unit) {
  Freeze();
  const MicrodriveFileEntry& entry = unit.selectedFile;
  // Tests whether a value is present, not whether it is zero: a stored 0 is shown as "0", a
  // missing value as "n/a".
  const auto optional = [](const std::optional<uint16_t>& value) {
    return value ? wxString::Format("%u", static_cast<unsigned>(*value)) : wxString("n/a");
  };
  // The length in sectors is the number of selection marks in the copy. A copy taken before
  // SelectFile would give the count of the previous file.
  const size_t selected = static_cast<size_t>(std::count_if(
      unit.sectors.begin(), unit.sectors.end(), [](const MDRSector& sector) { return sector.selected; }));
  m_staticTextFilename->SetLabel(Utf8ToWxString(ZXFileNameToText(entry.raw_filename)));
  m_staticTextFilenameHex->SetLabel(Utf8ToWxString(MicrodriveFileNameToHex(entry.raw_filename)));
  m_staticTextType->SetLabel(Utf8ToWxString(ZXFileTypeName(entry.type)));
  m_staticTextStartAddress->SetLabel(optional(entry.load_address));
  m_staticTextLength->SetLabel(wxString::Format(wxGetTranslation("%u (%u sectors)"),
                                                static_cast<unsigned>(entry.length),
                                                static_cast<unsigned>(selected)));
  m_staticTextProgramLength->SetLabel(optional(entry.program_length));
  m_staticTextStartLine->SetLabel(optional(entry.autorun_line));
  // Quick Load is offered only for files of type 0 and type 3.
  m_buttonQuickLoad->Enable(entry.type == 0 || entry.type == 3);
  // The new labels can differ in width, so they are laid out again before Thaw shows everything in
  // one repaint.
  Layout();
  Thaw();
}

void MicrodriveMap::ClearFileDetails() {
  Freeze();
  for (wxStaticText* label : {m_staticTextFilename, m_staticTextFilenameHex, m_staticTextType,
                              m_staticTextStartAddress, m_staticTextLength, m_staticTextProgramLength,
                              m_staticTextStartLine}) {
    label->SetLabel(wxEmptyString);
  }
  Thaw();
}

void MicrodriveMap::SetLiveView(bool on) {
  // A repeated call changes nothing. The title is always built from m_savedTitle, so the suffix
  // cannot pile up when the view is switched back and forth.
  if (on == m_liveView) return;
  m_liveView = on;
  SetTitle(on ? m_savedTitle + wxGetTranslation(" (Live View)") : m_savedTitle);
}

void MicrodriveMap::OnLiveView(wxCommandEvent& event) { SetLiveView(event.IsChecked()); }

void MicrodriveMap::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  // Only a flag and a sector count leave the job, so nothing points into the drive while the menu
  // is updated. A missing unit counts as 0 sectors, which disables the sector list.
  const auto [present, sectors] = OnDrive([this](MachineHost* host) {
    const Microdrive* unit = m_currentUnit != 0 ? UnitShown(host) : nullptr;
    return std::pair(microdrive_units::InterfaceOf(host) != nullptr, unit != nullptr ? unit->m_sectors.size() : 0);
  });
  if (menu == m_menuFile) {
    menu->Enable(wxID_SAVEAS, present && m_choiceFilenames->GetCount() > 0);
    menu->Enable(kLiveView, present);
    menu->Check(kLiveView, present && m_liveView);
  } else if (menu == m_menuTools) {
    menu->Enable(kSectorList, present && sectors != 0);
  }
}

// With nothing chosen it returns false and leaves both outputs untouched. With a text that is not
// in the map it also returns false, but text is set and name is zeroed.
bool MicrodriveMap::SelectedName(MicrodriveName& name, wxString& text) const {
  const int selection = m_choiceFilenames->GetSelection();
  if (selection == wxNOT_FOUND) return false;
  text = m_choiceFilenames->GetString(static_cast<unsigned>(selection));
  const auto found = m_fileNames.find(text.utf8_string());
  name = found != m_fileNames.end() ? found->second : MicrodriveName{};
  return found != m_fileNames.end();
}

void MicrodriveMap::OnFileChosen(wxCommandEvent&) {
  MicrodriveName name{};
  wxString text;
  SelectedName(name, text);
  // The choice selects the file in the drive itself; the details are shown
  // from a copy taken after that.
  const std::optional<microdrive_units::CartridgeRecord> unit =
      OnDrive([this, &name](MachineHost* host) -> std::optional<microdrive_units::CartridgeRecord> {
        Microdrive* drive = UnitShown(host);
        // When the drive is gone or refuses the name, the details already on display stay as they
        // are.
        if (drive == nullptr || !drive->SelectFile(name)) return std::nullopt;
        return microdrive_units::CopyCartridge(host, m_currentUnit);
      });
  if (!unit) return;
  ShowFileDetails(*unit);
  Refresh(true);
  m_view->Refresh();
}

void MicrodriveMap::OnQuickLoad(wxCommandEvent&) {
  if (m_choiceFilenames->GetSelection() == wxNOT_FOUND) return;
  // The Ctrl key is sampled before the job starts, and holding it passes false as the second
  // argument of QueueKeyboardAssist.
  const bool ctrl = wxGetKeyState(WXK_CONTROL);
  MicrodriveName name{};
  wxString text;
  SelectedName(name, text);
  OnDrive([this, &name, ctrl](MachineHost* host) {
    Microdrive* unit = UnitShown(host);
    // The file is selected first because the command is built from m_selectedFile, which has to
    // describe this file. Without a machine the command is dropped.
    if (unit == nullptr || !unit->SelectFile(name)) return;
    const std::string command = microdrive_units::QuickLoadCommand(host, m_currentUnit, unit->m_selectedFile);
    if (Machine* machine = host->GetMachine()) (void)machine->Spooler().QueueKeyboardAssist(command, !ctrl);
  });
}

void MicrodriveMap::OnSaveFileAs(wxCommandEvent&) {
  MicrodriveName name{};
  wxString text;
  if (!SelectedName(name, text)) return;
  MicrodriveFileData file;
  // The data is copied into file inside the job, and the dialogs come after it, so the host is not
  // held while the user decides. An empty result means there is no drive and ends silently; a
  // status is the outcome of ReadFile.
  const std::optional<Status> read = OnDrive([this, &name, &file](MachineHost* host) -> std::optional<Status> {
    const Microdrive* unit = UnitShown(host);
    if (unit == nullptr) return std::nullopt;
    // The search key carries only the raw name; its other fields keep their defaults.
    MicrodriveFileEntry key;
    key.raw_filename = name;
    return unit->ReadFile(key, file, false);
  });
  if (!read) return;
  Status status = *read;
  const wxString caption = wxGetTranslation("Save File From Cartridge: ") + text;
  if (status != Status::ok) {
    ShowMessageBox((wxGetTranslation("Unable to extract the data for the file ") + text).utf8_string() +
                       "\n\r\n\r" + GuiStatusText(status),
                   caption.utf8_string(), wxOK | wxICON_ERROR, this);
    return;
  }
  // Issues bring a warning but do not stop the save: what could be extracted is still offered.
  if (file.issues > 0) {
    ShowMessageBox(wxGetTranslation("There were issues found with the Microdrive image when extracting the "
                                    "file.\n\nDetails will be shown on the Message window.")
                       .utf8_string(),
                   caption.utf8_string(), wxOK | wxICON_WARNING, this);
  }
  // A cartridge's file name can hold anything; the suggestion must stay
  // one plain name in the dialog's folder.
  const wxString defaultName = Utf8ToWxString(microdrive_units::PlainFileName(text.utf8_string()));
  status = SaveBytesWithFileDialog(file.data, caption,
                                   wxGetTranslation("Binary Files (*.bin;*.dat)|*.bin;*.dat"), this, defaultName);
  // Cancelling the file dialog comes back as a status of its own and is not reported as a failure.
  if (status != Status::ok && status != Status::cancelled) {
    ShowMessageBox(wxGetTranslation("Unable to save the cartridge data to the selected file.").utf8_string() +
                       "\n\r\n\r" + GuiStatusText(status),
                   caption.utf8_string(), wxOK | wxICON_ERROR, this);
  }
}

void MicrodriveMap::OnSectorList(wxCommandEvent&) {
  // The dialog gets the unit number by value, so it stays with that unit for as long as it is
  // open.
  MicrodriveSectors dialog(this, m_host, m_currentUnit);
  dialog.ShowModal();
}

void MicrodriveMap::OnCloseCommand(wxCommandEvent&) { Close(false); }

void MicrodriveMap::OnClose(wxCloseEvent&) { m_link.ReleaseAndDestroy(this); }

void RegisterMicrodriveMap() {
  // MicrodriveControl::ShowMap casts the window registered under this id to MicrodriveMap, so the
  // maker has to create that type. The raw pointer is handed to wx, and the window ends through
  // OnClose.
  tool_windows::RegisterMaker(ToolWindowId::MicrodriveMap,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new MicrodriveMap(parent, host, std::move(onClose));
                              });
}
