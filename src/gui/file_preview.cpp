/*
 * Runs the file highlighted in a file dialog on a private, muted machine and shows its screen
 * beside a text about it. Update-UI events drive the selection: the first creates the host, and a
 * changed selection loads the new file or brings back the placeholder. A 10 ms timer advances the
 * machine and has the panel redraw when a frame is ready. FilePreview owns the host, while the
 * panel keeps a plain pointer that must be cleared before the host goes.
 */
#include "file_preview.h"

#include <cmath>
#include <system_error>

#include <fmt/format.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app_services.h"
#include "media/media_picture.h"
#include "core/basic/spectrum_texts.h"
#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/zip.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/peripheral.h"
#include "core/storage/microdrive.h"
#include "core/tape/tape_deck.h"
#include "gui_texts.h"
#include "widgets.h"

// ---- PreviewPanel -------------------------------------------------------------

PreviewPanel::PreviewPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  m_bitmap.withBorder = false;
  Bind(wxEVT_PAINT, &PreviewPanel::OnPaint, this);
}

// The wxPaintDC has to be created even when Draw has nothing to show, since it is what marks the
// area as painted.
void PreviewPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc);
}

// Draws at once instead of waiting for a paint event; Tick calls it when a frame is ready.
void PreviewPanel::Redraw() {
  wxClientDC dc(this);
  Draw(dc);
}

// Half the spare room goes on either side: a 256 x 192 picture in a 300 x 200 area lands at (22,
// 4). In a smaller area the position can turn negative, so that the picture is cut on both sides;
// an area 253 wide gives -1.5, which trunc makes -1.
wxPoint PreviewPanel::PicturePosition(const wxSize& client, const wxSize& picture) {
  const float x = static_cast<float>(client.x - picture.x) * 0.5f;
  const float y = static_cast<float>(client.y - picture.y) * 0.5f;
  return wxPoint(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
}

void PreviewPanel::Draw(wxDC& dc) {
  // A paint event may come before EnsureHost has set a host; nothing is drawn then.
  if (m_host == nullptr) return;
  Machine* machine = m_host->GetMachine();
  if (machine == nullptr) return;
  MachineDisplay& display = machine->GetDisplay();
  if (m_bitmap.withBorder && display.hasBorder) {
    m_bitmap.RenderWithBorder(display);
  } else {
    m_bitmap.RenderScreen(display);
  }
  m_bitmap.lastBorderColour = display.uniformBorderColour;
  const PixelImage* image = m_bitmap.image.get();
  if (image == nullptr || image->width == 0 || image->height == 0) return;
  const wxBitmap picture = PictureToBitmap(image);
  if (!picture.IsOk()) return;
  const wxPoint at = PicturePosition(GetClientSize(), picture.GetSize());
  dc.DrawBitmap(picture, at.x, at.y, false);
}

// ---- FilePreview ----------------------------------------------------------------

FilePreview::FilePreview(wxWindow* parent) : FilePreviewForm(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxEmptyString) {
  m_panel = new PreviewPanel(this, wxID_ANY, wxDefaultPosition, wxSize(256, 192),
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  m_bSizerPreview->Add(m_panel, 1, wxEXPAND, 0);
  SetSizer(m_bSizerMain);
  m_bSizerMain->Fit(this);
  Bind(wxEVT_SIZE, [](wxSizeEvent& event) { event.Skip(); });
  Bind(wxEVT_TIMER, &FilePreview::OnTimer, this, kTimerId);
  // The program sends update-UI events only to windows that ask for them.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  Bind(wxEVT_UPDATE_UI, &FilePreview::OnUpdateUI, this);
}

// The order matters: the timer stops before its work loses the host, and the panel, a child window
// that outlives this body, gives up its pointer before the host is destroyed.
FilePreview::~FilePreview() {
  if (m_timer) m_timer->Stop();
  m_timer.reset();
  if (m_panel) m_panel->SetHost(nullptr);
  m_host.reset();
}

wxWindow* FilePreview::CreateExtraControl(wxWindow* parent) { return new FilePreview(parent); }

wxString FilePreview::InfoText() const { return m_textCtrlInfo->GetValue(); }

// Does its work once; later calls return at the first line. The timer starts last, so that the
// first tick finds the machine set up and the panel connected.
void FilePreview::EnsureHost() {
  if (m_host) return;
  m_host = std::make_unique<MachineHost>();
  m_host->ClearLoadMessages();
  m_host->SetCollectLoadMessages(false);
  m_host->SetPreview(true);
  m_host->CreateMachine(Model::spectrum_48k);
  if (!m_host->IsMuted()) m_host->SetMute(true);
  MachineSettings settings = m_host->GetSettings();
  settings.TapeAutoLoad = true;
  settings.TapeFlashLoad = true;
  m_host->ApplySettings(settings);
  m_panel->SetHost(m_host.get());
  LoadNoSnapshotPlaceholder(*m_host, m_loadedPath, false);
  m_timer = std::make_unique<wxTimer>(this, kTimerId);
  m_timer->Start(10, wxTIMER_CONTINUOUS);
}

FileClass FilePreview::ClassOfPath(const std::filesystem::path& path) {
  FileType type = FileTypeFromPath(path);
  if (FileTypeToClass(type) == FileClass::archive) {
    std::string member;
    // The call replaces `type` with the chosen member's, so an archive whose chosen member is a
    // .tap counts as a tape. If no member can be chosen the class stays archive.
    if (MachineHost::ChooseArchiveMember(path, member, type) != Status::ok) {
      return FileClass::archive;
    }
  }
  return FileTypeToClass(type);
}

void FilePreview::OnUpdateUI(wxUpdateUIEvent& event) {
  event.Skip();
  EnsureHost();
  const auto* dialog = dynamic_cast<wxFileDialog*>(GetParent());
  if (dialog == nullptr) return;
  const wxString selection = dialog->GetCurrentlySelectedFilename();
  // Update-UI events come again and again while the dialog is open. The selection is stored before
  // the preview, so a file is loaded once per change of selection, even when the load fails.
  if (selection == m_lastSelection) return;
  m_lastSelection = selection;
  const std::filesystem::path path = WxStringToPath(selection);
  std::error_code error;
  // The error_code overload returns false instead of throwing for a path that cannot be examined.
  // A folder takes the else branch as well.
  if (!selection.empty() && std::filesystem::is_regular_file(path, error)) {
    PreviewFile(path);
  } else {
    ResetPreview();
    m_textCtrlInfo->Clear();
  }
}

// Does nothing until EnsureHost has run. The text is completed before ResetPreview is called,
// because that clears the load messages the text is made from.
void FilePreview::PreviewFile(const std::filesystem::path& path) {
  if (!m_host) return;
  const Config& config = Config::Get();
  const std::string shown = path.string();
  // The class first: what it is decides whether it is loaded at all.
  const FileClass fileClass = ClassOfPath(path);
  std::string text;
  bool reset = false;
  if (fileClass == FileClass::script) {
    text = shown + "\n" + "Script previews are not available.";
    m_loadedPath.clear();
    reset = true;
  } else if (fileClass == FileClass::assembly && !config.PreviewAssembly) {
    text = shown + "\n" + "Assembly previews are currently disabled.\n";
    m_loadedPath = path;
    reset = true;
  } else {
    const Machine* machine = m_host->GetMachine();
    const int32_t model = machine ? machine->GetModel() : kNoModel;
    // With no tape model configured, a machine of model 1 to 5 is kept, while another, say 6,
    // gives way to a 48K. A cartridge without a configured model gets a new 48K each time.
    if (fileClass == FileClass::tape && config.TapeLoadModel == kNoModel && (model < 1 || model > 5)) {
      m_host->CreateMachine(Model::spectrum_48k);
    } else if (fileClass == FileClass::mdrv && config.MicrodriveCartridgeLoadModel == kNoModel) {
      m_host->CreateMachine(Model::spectrum_48k);
    }
    // The machine is asked for again, as CreateMachine above may have replaced the one `machine`
    // points to.
    if (Machine* current = m_host->GetMachine()) current->Spooler().ClearKeyboardAssist();
    m_host->ClearLoadMessages();
    m_host->SetCollectLoadMessages(true);
    const Status status = m_host->LoadFile(path, false);
    const FileClass loaded = m_host->GetLastLoadClass();
    if (status != Status::ok) {
      m_loadedPath.clear();
      AppendLoadReport(text);
      if (loaded == FileClass::assembly) {
        if (m_host->GetAssembler() == nullptr) m_host->CreateAssembler();
        if (const velvz80::Z80Assembler* assembler = m_host->GetAssembler()) {
          text += assembler->errorText + "\n";
        }
      }
      // The general message serves when neither the load report nor the assembler has added text.
      if (text.empty()) text = "Unable to load " + shown + "\n" + GuiStatusText(status);
      reset = true;
    } else {
      m_loadedPath = path;
      AppendLoadReport(text);
      DescribeLoadedFile(text, loaded);
      // A poke file keeps its description, but the screen goes back to the placeholder.
      reset = loaded == FileClass::poke;
    }
  }
  m_textCtrlInfo->SetValue(Utf8ToWxString(text));
  if (reset) ResetPreview();
  m_host->ClearLoadMessages();
  m_host->SetCollectLoadMessages(false);
}

void FilePreview::AppendLoadReport(std::string& text) const {
  for (const std::string& line : m_host->GetLoadMessages()) text += line + "\n";
}

void FilePreview::DescribeLoadedFile(std::string& text, FileClass fileClass) const {
  const Config& config = Config::Get();
  Machine* machine = m_host->GetMachine();
  if (machine == nullptr) return;
  // A cartridge is described by its catalogue first.
  const Microdrive* cartridge = nullptr;
  if (fileClass == FileClass::mdrv) {
    const MicrodriveChain* interface1 = machine->GetMicrodrives();
    // Unit 1 is fetched only after the count shows that it exists; the other units are not looked
    // at.
    const Microdrive* unit = interface1 && interface1->GetMicrodriveCount() >= 1 ? interface1->GetUnit(1) : nullptr;
    if (unit != nullptr && unit->m_cartridgePresent) cartridge = unit;
  }
  if (cartridge != nullptr) {
    std::vector<MicrodriveFileEntry> catalogue;
    cartridge->Catalogue(catalogue);
    text += fmt::format("Cartridge name: {}, contains {} files.\n", cartridge->GetVolumeName(),
                        catalogue.size());
    for (const MicrodriveFileEntry& entry : catalogue) {
      text += fmt::format("Filename: {}, Type: {}, Size: {}", entry.filename,
                          TapeFileTypeName(entry.type), entry.length);
      if (entry.autorun_line) text += fmt::format(", Autorun LINE: {}", *entry.autorun_line);
      if (entry.load_address) text += fmt::format(", Load Address: {}", *entry.load_address);
      text += "\n";
    }
    text += "\n";
  }
  // The two options govern the BASIC text alone: a cartridge's catalogue has already been written
  // at this point.
  if (!config.PreviewShowBASIC && !config.PreviewShowUserVars) return;
  BasicProgramListing listing;
  if (fileClass == FileClass::snapshot) {
    (void)machine->ListBASICInMemory(listing, false);
  } else if (fileClass == FileClass::tape && m_host->GetTapeDeck()->HasTape()) {
    (void)machine->ListTapeBASIC(*m_host->GetTapeDeck(), listing, std::nullopt);
  } else if (cartridge != nullptr) {
    listing = cartridge->ListBASICPrograms();
  }
  text += listing.ToText(config.PreviewShowBASIC, config.PreviewShowUserVars);
}

void FilePreview::ResetPreview() {
  if (!m_host) return;
  m_host->ClearLoadMessages();
  m_host->SetCollectLoadMessages(false);
  LoadNoSnapshotPlaceholder(*m_host, m_loadedPath, false);
}

void FilePreview::OnTimer(wxTimerEvent&) { Tick(); }

void FilePreview::Tick() {
  // A tick that arrives while another is still at work returns at once.
  if (m_busy) return;
  m_busy = true;
  if (m_host && m_host->GetMachine()) {
    (void)m_host->Update(MachineHost::SteadyNow());
    if (Machine* machine = m_host->GetMachine(); machine && machine->IsDisplayFrameReady()) {
      // Cleared before drawing, so that a ready frame is drawn once and not again on the next
      // tick.
      machine->SetDisplayFrameReady(false);
      m_panel->Redraw();
    }
  }
  m_busy = false;
}
