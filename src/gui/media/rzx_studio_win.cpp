#include "media/rzx_studio_win.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app_services.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_serialiser.h"
#include "file_dialogs.h"
#include "file_preview.h"
#include "gui_texts.h"
#include "machine_draw.h"
#include "main_win.h"
#include "host_lock.h"
#include "media/media_picture.h"
#include "media/rzx_verifier_win.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr int kRefreshPeriod = 1000;  // ms
constexpr uint64_t kPlaceholderLimit = 0x2000000;

bool IsRecording(const RZXGenerator& generator) { return !generator.IsIdle(); }

using PartView = RZXStudioWin::PartView;

uint64_t TotalFrames(const std::vector<PartView>& parts) {
  uint64_t total = 0;
  for (const PartView& part : parts) {
    if (part.type == RZXPartType::InputFrames) total += part.frames;
  }
  return total;
}

std::string Duration(uint64_t frames) { return FormatDuration(frames / 50); }

std::string LocalTime(const PartView& part) { return utils::UTCToLocalTimestamp(part.creationTime); }

const PartView* PartAt(const std::vector<PartView>& parts, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= parts.size()) return nullptr;
  return &parts[static_cast<std::size_t>(row)];
}

}  // namespace

RZXStudioWin::RZXStudioWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : RZXStudioForm(parent, wxID_ANY, _("RZX Studio"), wxDefaultPosition, wxSize(558, 450)),
      m_host(host),
      m_onClose(std::move(onClose)) {
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::RZXStudioWin);
  m_previewHost = std::make_unique<MachineHost>();
  m_previewHost->SetPreview(true);
  m_previewBitmap.lastBorderColour = 255;
  m_previewBitmap.withBorder = false;

  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    if (!m_tornDown) FullRefresh();
  }, kRefreshId);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_menuOpen || m_tornDown) return;
    UpdateStatusBar();
  }, kTimerId);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawPreview(dc);
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    Teardown();
    Destroy();
  });
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
    event.Skip();
    m_menuOpen = true;
    ApplyEnableRules();
  });
  Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
    event.Skip();
    m_menuOpen = false;
    UpdateStatusBar();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Layout();
  });
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdatePreview(ReadRecording()); }, 1009);
  Bind(wxEVT_BUTTON, &RZXStudioWin::OnAddRollbackPoint, this, 1010);
  Bind(wxEVT_MENU, &RZXStudioWin::OnStartNewRecording, this, 1001);
  Bind(wxEVT_MENU, &RZXStudioWin::OnStartNewRecordingFromSnapshot, this, 1002);
  Bind(wxEVT_MENU, &RZXStudioWin::OnStopRecording, this, wxID_STOP);
  Bind(wxEVT_MENU, &RZXStudioWin::OnResumeRecording, this, 1003);
  Bind(wxEVT_MENU, &RZXStudioWin::OnResumeFromSnapshot, this, 1004);
  Bind(wxEVT_MENU, &RZXStudioWin::OnRollback, this, 1005);
  Bind(wxEVT_MENU, &RZXStudioWin::OnSaveRecording, this, 1006);
  Bind(wxEVT_MENU, &RZXStudioWin::OnRevertRecording, this, wxID_REVERT);
  Bind(wxEVT_MENU, &RZXStudioWin::OnDeleteRecording, this, wxID_DELETE);
  Bind(wxEVT_MENU, &RZXStudioWin::OnSaveAsSnapshot, this, 1007);
  Bind(wxEVT_MENU, &RZXStudioWin::OnImportRZXFile, this, 1008);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);

  FullRefresh();
  if (!IsMaximized()) SetMinSize(GetSize());
  m_timer = std::make_unique<wxTimer>(this, kTimerId);
  m_timer->Start(kRefreshPeriod, wxTIMER_CONTINUOUS);
  m_host->AddObserver(this);
}

RZXStudioWin::~RZXStudioWin() {
  Teardown();
  m_placeholder.reset();
  m_rowMap.clear();
  m_previewHost.reset();
  m_capture.reset();
}

// The host and the main window may go soon after the close: everything that
// refers to them goes with the close, not with the deferred destruction.
void RZXStudioWin::Teardown() {
  if (m_tornDown) return;
  m_tornDown = true;
  m_host->RemoveObserver(this);
  if (m_timer) {
    m_timer->Stop();
    m_timer.reset();
  }
  tool_windows::TellClosed(m_onClose);
}

void RZXStudioWin::Notify(int code, int) {
  if (code != ToCode(ObserverEvent::RZXRecordingChanged)) return;
  QueueEvent(new wxCommandEvent(wxEVT_MENU, kRefreshId));
}

// ---- Views ------------------------------------------------------------------------

RZXStudioWin::RecordingView RZXStudioWin::ReadRecording() const {
  return OnHost(m_host, [](MachineHost& host) {
    const RZXGenerator& generator = host.Recording().GetRZXGenerator();
    RecordingView view;
    view.recording = IsRecording(generator);
    view.autoRollbackArmed = generator.IsAutoRollbackArmed();
    if (view.recording && view.autoRollbackArmed) view.secondsToAutoRollback = generator.SecondsToNextAutoRollback();
    for (const RZXPart& part : generator.GetParts()) {
      view.parts.push_back({part.type, part.kind, part.id, part.frames.size(), part.creationTime, part.snapshot});
    }
    return view;
  });
}

void RZXStudioWin::FullRefresh() {
  const RecordingView view = ReadRecording();
  UpdateInfo(view);
  UpdateStatusBar(view);
  RebuildPartsList(view);
  UpdatePreview(view);
}

void RZXStudioWin::UpdateStatusBar() { UpdateStatusBar(ReadRecording()); }

void RZXStudioWin::UpdateInfo(const RecordingView& view) {
  const std::vector<PartView>& parts = view.parts;
  const bool recording = view.recording;
  m_buttonAddRollback->Enable(recording);

  wxString status;
  if (recording) {
    status = _("Recording in progress.");
  } else if (parts.empty()) {
    status = _("Not recording. Use File->Start New Recording to begin.");
  } else if (parts.size() >= 3 && parts.back().type == RZXPartType::Snapshot &&
             parts.back().kind == RZXSnapshotKind::RollbackPoint) {
    status = _("Not recording, but resumable.");
  } else {
    status = _("Not recording, but resumable after playing back.");
  }
  m_staticTextStatus->SetLabel(status);
  m_staticTextStarted->SetLabel(parts.empty() ? wxString("n/a") : Utf8ToWxString(LocalTime(parts.front())));
  const uint64_t frames = TotalFrames(parts);
  m_staticTextDuration->SetLabel(Utf8ToWxString(Duration(frames) + " (" + std::to_string(frames) + " frames)"));
  const auto snapshots = std::count_if(parts.begin(), parts.end(), [](const PartView& part) {
    return part.type == RZXPartType::Snapshot;
  });
  m_staticTextRollbacks->SetLabel(wxString::Format("%d", static_cast<int>(snapshots)));
  Layout();
}

void RZXStudioWin::UpdateStatusBar(const RecordingView& view) {
  wxString line;
  if (view.recording) {
    line = wxString::Format("Recording part #%d", static_cast<int>(view.parts.size()));
    if (view.autoRollbackArmed && Config::Get().RZXAutoRollbacks) {
      const int32_t seconds = std::max<int32_t>(0, view.secondsToAutoRollback);
      line << wxString::Format(". Auto rollback point in %02d:%02d", seconds / 60, seconds % 60);
    }
  } else {
    line = _("No recording in progress");
  }
  m_statusBar->SetStatusText(line, 0);
}

void RZXStudioWin::RebuildPartsList(const RecordingView& view) {
  m_rowMap.clear();
  m_previewedPart.reset();
  m_listBoxRollbacks->Freeze();
  m_listBoxRollbacks->Clear();
  const std::vector<PartView>& parts = view.parts;
  uint64_t running = 0;
  std::size_t index = 0;
  std::size_t lastSnapshot = 0;
  wxArrayString rows;
  for (const PartView& part : parts) {
    std::string text = std::to_string(index + 1) + " : ";
    if (part.type == RZXPartType::InputFrames) {
      text += "Recorded Input " + LocalTime(part) + " (length " + Duration(part.frames) + " / " +
              std::to_string(part.frames) + " frames)";
      m_rowMap.push_back(lastSnapshot);
      running += part.frames;
    } else {
      text += part.type == RZXPartType::Snapshot && part.kind == RZXSnapshotKind::Base ? "Snapshot At "
                                                                                       : "Rollback Point ";
      text += LocalTime(part) + " (+" + Duration(running) + ")";
      lastSnapshot = index;
      m_rowMap.push_back(index);
    }
    rows.Add(Utf8ToWxString(text));
    ++index;
  }
  if (!rows.IsEmpty()) m_listBoxRollbacks->Append(rows);
  if (m_listBoxRollbacks->GetCount() > 0) m_listBoxRollbacks->SetSelection(m_listBoxRollbacks->GetCount() - 1);
  m_listBoxRollbacks->Thaw();
}

void RZXStudioWin::UpdatePreview(const RecordingView& view) {
  const int row = m_listBoxRollbacks->GetSelection();
  const std::vector<PartView>& parts = view.parts;
  if (row != wxNOT_FOUND && static_cast<std::size_t>(row) < m_rowMap.size()) {
    const std::size_t index = m_rowMap[static_cast<std::size_t>(row)];
    if (m_previewedPart && *m_previewedPart == index) return;
    if (index < parts.size()) {
      m_previewedPart = index;
      const PartView& part = parts[index];
      if (part.snapshot) {
        ++m_previewLoads;
        if (m_previewHost->LoadSupportedFile(part.snapshot, FileClass::snapshot) == Status::ok) {
          Refresh(false);
          return;
        }
      }
    }
  }
  ShowPlaceholder();
}

void RZXStudioWin::ShowPlaceholder() {
  if (!m_placeholder) m_placeholder = std::make_shared<DataSource>();
  if (m_placeholder->GetData().empty()) {
    m_placeholder->SetPath(NoSnapshotPlaceholderPath());
    (void)m_placeholder->Load(kPlaceholderLimit);
  }
  if (m_placeholder->GetData().empty()) return;
  ++m_previewLoads;
  if (m_previewHost->LoadSupportedFile(m_placeholder, FileClass::snapshot) == Status::ok) Refresh(false);
}

void RZXStudioWin::DrawPreview(wxDC& dc) {
  Machine* machine = m_previewHost ? m_previewHost->GetMachine() : nullptr;
  if (machine == nullptr) return;
  m_previewBitmap.RenderScreen(machine->GetDisplay());
  const wxBitmap picture = PictureToBitmap(m_previewBitmap.image.get());
  if (!picture.IsOk()) return;
  const wxRect area(m_bSizerPreview->GetPosition(), m_bSizerPreview->GetSize());
  DrawMachineBitmap(dc, picture, 1.0f, area, true, Config::Get().DisplayRenderer);
}

int RZXStudioWin::SelectedRow() const {
  const int row = m_listBoxRollbacks->GetSelection();
  return row == wxNOT_FOUND ? 0 : row;
}

void RZXStudioWin::ApplyEnableRules() {
  const RecordingView view = ReadRecording();
  const std::vector<PartView>& parts = view.parts;
  const bool recording = view.recording;
  const int row = SelectedRow();
  const PartView* selected = PartAt(parts, row);
  const bool snapshot = selected != nullptr && selected->type == RZXPartType::Snapshot;
  m_menuFile->Enable(wxID_STOP, recording);
  m_menuFile->Enable(1003, !recording);
  m_menuFile->Enable(1005, row != 0 && snapshot);
  m_menuFile->Enable(1006, !recording && !parts.empty());
  m_menuFile->Enable(wxID_DELETE, !parts.empty());
  m_menuTools->Enable(1007, snapshot);
}

// ---- Commands ---------------------------------------------------------------------

const char* RZXStudioWin::ResumeNeedsPlaybackText() {
  return "To resume from the current recording first requires playback to run to the end.\n"
         "This is normal for recordings that have been imported from existing .rzx files.\n\n"
         "Depending on the size of the recording this may take a while (although you will see the "
         "playback progress)\n\nDo you wish to continue?";
}

bool RZXStudioWin::Ask(const std::string& text, const std::string& caption) {
  return ShowMessageBox(text, caption, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
}

void RZXStudioWin::ShowError(const std::string& text, const std::string& caption) {
  ShowMessageBox(text, caption, wxOK | wxICON_ERROR, this);
}

bool RZXStudioWin::ConfirmDiscardRecording(const std::string& caption) {
  const auto [recording, hasParts] = OnHost(m_host, [](MachineHost& host) {
    return std::pair(IsRecording(host.Recording().GetRZXGenerator()), !host.Recording().GetRZXGenerator().GetParts().empty());
  });
  if (recording) {
    return Ask("This operation will delete the recording currently in progress.\n\nDo you wish to continue?",
               caption);
  }
  if (!hasParts) return true;
  return Ask("This operation will delete the current recording.\n\nDo you wish to continue?", caption);
}

namespace {

std::filesystem::path ChooseFile(wxWindow* parent, const std::string& caption, const wxString& wildcard,
                                 bool save, const wxString& defaultName = wxEmptyString) {
  const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  wxFileDialog dialog(parent, wxString::FromUTF8(caption), wxEmptyString, defaultName, wildcard, style);
  if (save ? Config::Get().SaveSnapshotPreview : Config::Get().LoadSnapshotPreview) {
    dialog.SetExtraControlCreator(&FilePreview::CreateExtraControl);
  }
  return ShowFileDialog(dialog);
}

wxString Literal(const char* filter) { return wxString::FromUTF8(MainWin::ToolFileFilter(filter)); }

}  // namespace

void RZXStudioWin::OnStartNewRecording(wxCommandEvent&) {
  const std::string caption = "Start New Recording";
  if (!ConfirmDiscardRecording(caption)) return;
  // The old recording goes only once the new one can start: a machine that
  // cannot be recorded keeps it.
  const Status status =
      OnHost(m_host, [](MachineHost& host) { return host.Recording().GetRZXGenerator().StartNewRecording(); });
  if (status != Status::ok) ShowError("Unable to start recording:\n" + GuiStatusText(status), caption);
}

void RZXStudioWin::OnStartNewRecordingFromSnapshot(wxCommandEvent&) {
  const std::string caption = "Start New Recording From Snapshot";
  if (!ConfirmDiscardRecording(caption)) return;
  const std::filesystem::path path = ChooseSnapshot(caption);
  if (path.empty()) return;
  // As above: a file that cannot start a recording keeps the old one.
  const Status status = OnHost(m_host, [&path](MachineHost& host) {
    return host.Recording().GetRZXGenerator().StartNewRecordingFromFile(utils::PathToUTF8(path));
  });
  if (status != Status::ok) {
    ShowError("Unable to start recording from snapshot:\n" + GuiStatusText(status), caption);
  }
}

void RZXStudioWin::OnStopRecording(wxCommandEvent&) {
  OnHost(m_host, [](MachineHost& host) { (void)host.Recording().GetRZXGenerator().StopRecording(); });
}

std::filesystem::path RZXStudioWin::ChooseSnapshot(const std::string& caption) {
  const wxString wildcard = OnHost(m_host, [](MachineHost& host) {
    return BuildFileDialogFilter(host, FileClass::unknown, false);
  });
  return ChooseFile(this, caption, wildcard, false);
}

Status RZXStudioWin::PlayBackToEnd() {
  auto source = std::make_shared<DataSource>();
  const Status created = OnHost(m_host, [&source](MachineHost& host) {
    return host.Recording().GetRZXGenerator().CreatePlaybackRZX(*source);
  });
  if (created != Status::ok) return created;
  auto* verifier = new RZXVerifierWin(this, m_host, source, RZXVerifierMode::Resume);
  Status status = Status::cancelled;
  if (verifier->ShowModal() == RZXVerifierWin::kResumeEnded) {
    status = verifier->GetResult() == 0 ? Status::ok : Status::incomplete_rzx;
    if (verifier->GetResult() == 0) {
      std::shared_ptr<MachineHost> played = verifier->GetPrivateHost();
      status = OnHost(m_host, [&played](MachineHost& host) {
        return host.Recording().GetRZXGenerator().AddSnapshotPart(RZXSnapshotKind::RollbackPoint, true, *played);
      });
    }
  }
  verifier->Destroy();
  return status;
}

void RZXStudioWin::OnResumeRecording(wxCommandEvent&) {
  const std::string caption = "Resume Recording";
  const auto start = [this] {
    return OnHost(m_host, [](MachineHost& host) { return host.Recording().GetRZXGenerator().StartRecording(); });
  };
  Status status = start();
  if (status == Status::incomplete_rzx) {
    if (!Ask(ResumeNeedsPlaybackText(), caption)) return;
    (void)PlayBackToEnd();
    status = start();
  }
  if (status != Status::ok) {
    ShowError("Unable to resume the recording\n\r\n\r\n\r" + GuiStatusText(status), caption);
    return;
  }
  if (GetParent()) GetParent()->SetFocus();
}

void RZXStudioWin::OnResumeFromSnapshot(wxCommandEvent&) {
  const std::string caption = "Resume Recording From Snapshot";
  const std::filesystem::path path = ChooseSnapshot(caption);
  if (path.empty()) return;
  const Status status = OnHost(m_host, [&path](MachineHost& host) {
    return host.Recording().GetRZXGenerator().StartRecordingFromFile(utils::PathToUTF8(path));
  });
  if (status != Status::ok) {
    ShowError("Unable to resume recording from the snapshot.\n\n" + GuiStatusText(status), caption);
  }
}

void RZXStudioWin::OnRollback(wxCommandEvent&) {
  const std::string caption = "Rollback";
  int32_t id = 0;
  std::string when;
  uint64_t frames = 0;
  {
    const RecordingView view = ReadRecording();
    const int row = SelectedRow();
    const PartView* part = PartAt(view.parts, row);
    if (row == 0 || part == nullptr || part->type != RZXPartType::Snapshot) return;
    for (auto it = std::next(view.parts.begin(), row + 1); it != view.parts.end(); ++it) frames += it->frames;
    id = part->id;
    when = LocalTime(*part);
  }
  if (!Ask("Rolling back to " + when + "  will remove approximately " + Duration(frames) +
               " of recording.\n\nDo you wish to continue?",
           caption)) {
    return;
  }
  const Status status = OnHost(m_host, [id](MachineHost& host) {
    RZXPart target(RZXPartType::Snapshot, id);
    return host.Recording().GetRZXGenerator().RollbackToPart(target);
  });
  if (status != Status::ok) {
    ShowError("Unable to resume the recording\n\r\n\r\n\r" + GuiStatusText(status), caption);
  }
}

void RZXStudioWin::OnAddRollbackPoint(wxCommandEvent&) {
  const std::string caption = "Add Rollback";
  const Status status =
      OnHost(m_host, [](MachineHost& host) { return host.Recording().GetRZXGenerator().AddRollbackPoint(); });
  if (status != Status::ok) {
    ShowError("Unable to add rollback point\n\n" + GuiStatusText(status), caption);
    return;
  }
  if (GetParent()) GetParent()->SetFocus();
}

void RZXStudioWin::OnSaveRecording(wxCommandEvent&) {
  const std::string caption = "Save RZX Recording";
  OnHost(m_host, [](MachineHost& host) { (void)host.Recording().GetRZXGenerator().StopRecording(); });
  UpdateStatusBar();
  const std::filesystem::path path =
      ChooseFile(this, caption, Literal("RZX Recording (*.rzx)|*.rzx|All Files|*.*"), true);
  if (path.empty()) return;
  Status status;
  {
    wxBusyCursor busy;
    status = OnHost(m_host, [&path](MachineHost& host) { return host.Recording().GetRZXGenerator().WriteFile(utils::PathToUTF8(path)); });
  }
  if (status != Status::ok) {
    ShowError("There was an error saving the recording\n\r" + utils::PathToUTF8(path) + "\n\r\n\r" +
                  GuiStatusText(status),
              caption);
    return;
  }
  Config::Get().recent_snapshots.Add(path);
}

void RZXStudioWin::OnRevertRecording(wxCommandEvent&) {
  const std::string caption = "Revert Recording";
  if (!ConfirmDiscardRecording(caption)) return;
  const Status status = OnHost(m_host, [](MachineHost& host) {
    Trevix3* database = Config::Get().database;
    return database != nullptr ? RZXSerialiser(*database, host.Recording().GetRZXGenerator()).RestoreFromDatabase()
                               : Status::database_error;
  });
  // The restore tells no observer: the views are brought up to date here.
  FullRefresh();
  if (status != Status::ok) ShowError("Unable to revert the recording\n\r\n\r" + GuiStatusText(status), caption);
}

void RZXStudioWin::OnDeleteRecording(wxCommandEvent&) {
  if (!ConfirmDiscardRecording("Delete Recording")) return;
  OnHost(m_host, [](MachineHost& host) { host.Recording().GetRZXGenerator().DeleteRecording(); });
}

void RZXStudioWin::OnSaveAsSnapshot(wxCommandEvent&) {
  const std::string caption = "Save As Snapshot";
  std::optional<PartView> part;
  {
    const RecordingView view = ReadRecording();
    if (const PartView* selected = PartAt(view.parts, SelectedRow())) part = *selected;
  }
  if (!part || part->type != RZXPartType::Snapshot || !part->snapshot) return;
  std::string name = LocalTime(*part);
  name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
  const FileType type = part->snapshot->GetFileType();
  name += FileTypeToExtension(type);
  const std::filesystem::path path =
      ChooseFile(this, caption, BuildFileTypeFilterList({type}), true, Utf8ToWxString(name));
  if (path.empty()) return;
  if (utils::WriteFileBytes(path, part->snapshot->GetData()) != Status::ok) {
    ShowError("There was an error saving the snapshot\n\r" + utils::PathToUTF8(path), caption);
  }
}

void RZXStudioWin::OnImportRZXFile(wxCommandEvent&) {
  const std::string caption = "Import RZX Recording";
  if (!ConfirmDiscardRecording(caption)) return;
  OnHost(m_host, [](MachineHost& host) { (void)host.Recording().GetRZXGenerator().StopRecording(); });
  UpdateStatusBar();
  const std::filesystem::path path = ChooseFile(this, caption, Literal("RZX Recording (*.rzx)|*.rzx"), false);
  if (path.empty()) return;
  Status status;
  {
    wxBusyInfoFlags flags;
    flags.Parent(this)
        .Title("<b>Importing " + Utf8ToWxString(utils::PathToUTF8(path.filename())) + "</b>")
        .Text(_("Please Wait..."));
    const wxIcon icon = wxArtProvider::GetIcon(wxART_HARDDISK, wxART_OTHER, wxSize(128, 128));
    if (icon.IsOk()) flags.Icon(icon);
    wxBusyInfo info(flags);
    wxBusyCursor busy;
    status = OnHost(m_host, [&path](MachineHost& host) {
      return host.Recording().GetRZXGenerator().ImportRZXFile(utils::PathToUTF8(path));
    });
  }
  if (status != Status::ok) {
    ShowError("There was an error importing the recording\n\r" + utils::PathToUTF8(path) + "\n\r\n\r" +
                  GuiStatusText(status),
              caption);
  }
}

void RegisterRZXStudio() {
  tool_windows::RegisterMaker(ToolWindowId::RZXStudioWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new RZXStudioWin(parent, host, std::move(onClose));
                              });
}
