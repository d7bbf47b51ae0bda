/*
 * Plays an RZX recording on a private, unthrottled host and reports in a dialog whether playback
 * succeeded. The constructor prepares that host and may load a recording; the run starts later,
 * from an idle event or the Verify button, both through StartWorker. WorkerLoop ticks the host on
 * its own thread; when m_progressPending is raised it posts an event and waits until OnProgress
 * has drawn the figures. OnFinished takes the verdict from the snapshot reader, joins the thread,
 * then readies the dialog for another run or closes it. StopWorker has to come before the host is
 * reloaded or the dialog goes away.
 */
#include "media/rzx_verifier_win.h"

#include <chrono>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/numformatter.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app_services.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/snapshot_rzx.h"
#include "core/snapshot/snapshot_reader.h"
#include "file_dialogs.h"
#include "file_preview.h"
#include "gui_texts.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "host_lock.h"
#include "media/media_picture.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

// The worker posts both events and the GUI thread handles them. They carry no data: the handlers
// read the host themselves while the worker is not ticking it.
wxDEFINE_EVENT(EVT_RZXV_FINISHED, wxThreadEvent);
wxDEFINE_EVENT(EVT_RZXV_PROGRESS, wxThreadEvent);

namespace {

constexpr const char kVerifierTag[] = "[RZXV] ";
constexpr int kTimerId = 16385;
// The worker stands still while each report is drawn, so a shorter period costs playback speed.
constexpr int kProgressPeriod = 2000;  // ms
constexpr const char kVerifierCaption[] = "Verify Recording";

void LogVerifier(const std::string& text) { VelvyLog::Get().Log(0, std::string(kVerifierTag) + text); }

}  // namespace

RZXVerifierWin::RZXVerifierWin(wxWindow* parent, HostHandle mainHost,
                               std::shared_ptr<DataSource> recording, RZXVerifierMode mode)
    : RZXVerifierForm(parent, wxID_ANY, _("RZX Verifier")), m_mode(mode), m_recording(std::move(recording)) {
  // Held as long as the dialog lives; the destructor lets go of it last, once the worker is
  // joined.
  m_mainPause = std::make_unique<ScopedMachinePause>(mainHost);
  // A null recording becomes an empty source, since LoadRecording dereferences what it is given.
  if (!m_recording) m_recording = std::make_shared<DataSource>();
  SetAppIcon(this);

  m_host = std::make_shared<MachineHost>();
  m_host->SetPreview(true);
  m_host->CreateMachine(Model::spectrum_48k);
  m_host->SetThrottle(false);
  m_host->SetMute(true);
  MachineSettings settings = m_host->GetSettings();
  settings.TapeAutoLoad = true;
  m_host->ApplySettings(settings);

  m_bitmap.lastBorderColour = 255;
  m_bitmap.withBorder = false;

  Bind(wxEVT_IDLE, &RZXVerifierWin::OnIdle, this);
  Bind(wxEVT_TIMER, &RZXVerifierWin::OnTimer, this, kTimerId);
  Bind(EVT_RZXV_PROGRESS, &RZXVerifierWin::OnProgress, this);
  Bind(EVT_RZXV_FINISHED, &RZXVerifierWin::OnFinished, this);
  Bind(wxEVT_BUTTON, &RZXVerifierWin::OnBrowse, this, 1001);
  Bind(wxEVT_BUTTON, &RZXVerifierWin::OnVerify, this, 1002);
  Bind(wxEVT_BUTTON, &RZXVerifierWin::OnCancel, this, wxID_CANCEL);

  if (m_mode != RZXVerifierMode::Browse && LoadRecording(m_recording) == Status::ok) {
    // Set only after the load has returned, so an idle event during one of its message boxes
    // starts nothing. OnIdle begins the run once the event loop is going.
    m_startPending = true;
    if (ResumesFromMemory()) {
      m_buttonBrowse->Hide();
      m_buttonVerify->Hide();
      m_staticTextPrompt->SetLabel(_("Please wait while recording is resumed or press Cancel to interrupt."));
      SetTitle(_("Resume RZX Recording"));
    } else {
      m_staticTextPrompt->SetLabel(_("Please wait while this recording is verified or press Cancel to interrupt."));
      SetTitle(_("Verify RZX Recording"));
    }
  }
  // Reached in Browse mode or after a failed load: there is nothing to run yet, so the dialog
  // waits for a file.
  if (!m_startPending) {
    if (m_mode != RZXVerifierMode::Verify) m_buttonCancel->Hide();
    LoadNoSnapshotPlaceholder(*m_host, m_placeholderPath, true);
    m_buttonVerify->Enable(m_host->Media().IsPlayingRecording());
  }
  UpdateScreenImage();
  Layout();
  GetSizer()->Fit(this);
}

RZXVerifierWin::~RZXVerifierWin() {
  // The worker uses the host, the mutex and the condition variable, so it must be joined before
  // any member goes. Destroying a std::thread that is still joinable would end the program.
  StopWorker();
  m_recording.reset();
  m_mainPause.reset();
}

// Resume mode alone is not enough: with no data in the source the dialog words and ends its run as
// a plain verification and stays open afterwards.
bool RZXVerifierWin::ResumesFromMemory() const {
  return m_mode == RZXVerifierMode::Resume && m_recording && !m_recording->GetData().empty();
}

void RZXVerifierWin::AppendDetails(const wxString& text) { m_textCtrlDetails->AppendText(text); }

// Loads on the calling thread, so no worker may be running. The result ok means that the file
// loaded, not that it is a recording; m_recordingShown keeps that second answer.
Status RZXVerifierWin::LoadRecording(const std::shared_ptr<DataSource>& source) {
  LogVerifier("Attempting to load " + source->GetDisplayPath());
  const Status status = m_host->LoadDataSource(source, false);
  m_textCtrlDetails->Clear();
  if (status == Status::ok && m_host->GetMachine() != nullptr) {
    AppendDetails(Utf8ToWxString(ModelToString(m_host->GetModel())) + "\n");
  }
  // Copied before the status is checked, so a failed load shows its notes too.
  for (const std::string& note : m_host->GetLoadMessages()) AppendDetails(Utf8ToWxString(note) + "\n");
  // The notes stand for the messages the load queued.
  m_host->DeleteUserMessages();

  if (status != Status::ok) {
    ShowMessageBox("There was an error loading the recording\n\r" + source->GetDisplayPath() + "\n\r\n\r" +
                       GuiStatusText(status),
                   kVerifierCaption, wxOK | wxICON_ERROR, this);
    LoadNoSnapshotPlaceholder(*m_host, m_placeholderPath, true);
    m_recordingShown = false;
    UpdateScreenImage();
    return status;
  }
  m_recordingShown = m_host->Media().IsPlayingRecording();
  if (m_host->Media().IsPlayingRecording()) m_staticTextFile->SetLabel(Utf8ToWxString(source->GetDisplayPath()));
  if (ResumesFromMemory() && Config::Get().SnapshotProcessingLogLevel >= 2 && m_host->GetMachine()) {
    LogVerifier(">>> Begin machine state prior to automatic RZX playback");
    std::vector<std::string> lines;
    m_host->GetMachine()->StateDump().DumpState(lines);
    for (const std::string& line : lines) LogVerifier(line);
    LogVerifier("<<< End machine state prior to automatic RZX playback");
  }
  UpdateScreenImage();
  if (!m_host->Media().IsPlayingRecording()) {
    ShowMessageBox("The snapshot is not a recording", kVerifierCaption, wxOK | wxICON_EXCLAMATION, this);
  }
  return Status::ok;
}

// Reads the host, so it is called only when no run is active.
void RZXVerifierWin::EnableVerify() { m_buttonVerify->Enable(m_host->Media().IsPlayingRecording()); }

// ---- The run ----------------------------------------------------------------------

void RZXVerifierWin::StartWorker() {
  // Needs m_worker to be empty, because assigning over a joinable std::thread ends the program.
  // The flags and the start time are set before the thread is created, so the worker sees them
  // from its first pass.
  m_buttonVerify->Disable();
  m_staticTextPlayback->SetForegroundColour(wxColour(0, 0, 0));
  m_staticTextPlayback->SetLabel(_("In Progress"));
  AppendDetails("--- Starting Playback ---\n");

  m_timer = std::make_unique<wxTimer>(this, kTimerId);
  m_timer->Start(kProgressPeriod, wxTIMER_CONTINUOUS);

  // Raised in advance, so the first report comes right after the first tick instead of one timer
  // period later.
  m_progressPending.exchange(true);
  m_startTime = MachineHost::SteadyNow();
  m_stop.exchange(false);
  m_runActive = true;
  // A loaded file may have left the machine paused; the run needs it running.
  if (m_host->IsPaused()) m_host->SetPaused(false);
  m_worker = std::thread([this] { WorkerLoop(); });
}

void RZXVerifierWin::WorkerLoop() {
  MachineHost& host = *m_host;
  while (!m_stop.load()) {
    if (!host.Media().IsPlayingRecording()) break;
    host.Update(MachineHost::SteadyNow());
    if (m_progressPending.load()) {
      // Queued before the wait and without the lock. If the dialog answers before the worker gets
      // to wait, the predicate already finds the flag cleared and the wait returns at once.
      QueueEvent(new wxThreadEvent(EVT_RZXV_PROGRESS));
      std::unique_lock<std::mutex> lock(m_progressMutex);
      m_parked.store(true);
      // A stop wakes the wait too: the dialog may never answer this event.
      m_progressCondition.wait(lock, [this] { return !m_progressPending.load() || m_stop.load(); });
      m_parked.store(false);
    }
  }
  // Done on a stop as well as at the end, so the machine stays where the run left it. A stopped
  // run posts no finished event.
  host.SetPaused(true);
  if (m_stop.load()) return;
  QueueEvent(new wxThreadEvent(EVT_RZXV_FINISHED));
}

void RZXVerifierWin::StopWorker() {
  if (m_timer) {
    m_timer->Stop();
    m_timer.reset();
  }
  // Without a worker this does nothing, so it may be called repeatedly. The id check is there
  // because a thread cannot join itself.
  if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
    {
      // Setting the flag under the mutex keeps it from slipping between the worker's check of the
      // predicate and its sleep, where the notification would be lost and join would hang.
      std::lock_guard<std::mutex> lock(m_progressMutex);
      m_stop.exchange(true);
    }
    m_progressCondition.notify_all();
    m_worker.join();
  }
  m_worker = std::thread();
  m_runActive = false;
}

void RZXVerifierWin::UpdateProgress(bool showSpeed) {
  const SnapshotReader* reader = m_host->Media().GetSnapshotReaderOrDefault();
  if (reader == nullptr) return;
  const int64_t frames = reader->GetFramesPlayed();
  int64_t speed = 0;
  if (frames != 0) {
    // SteadyNow counts nanoseconds. With 30000 frames played after 2 seconds the speed is 15000
    // FPS, an average over the whole run so far.
    const float seconds = static_cast<float>(MachineHost::SteadyNow() - m_startTime) / 1e9f;
    if (seconds > 0) speed = static_cast<int64_t>(static_cast<float>(frames) / seconds);
  }
  UpdateScreenImage();
  m_staticTextSnapshot->SetLabel(wxString::Format("#%d (%d%%)", reader->GetPartNumber(),
                                                  reader->GetProgressPercent()));
  wxString text = wxNumberFormatter::ToString(static_cast<long>(frames), wxNumberFormatter::Style_WithThousandsSep);
  // Playing time at 50 frames a second, whatever the real speed: 30000 frames give 600 seconds.
  text << " /  " << Utf8ToWxString(FormatDuration(static_cast<uint64_t>(frames / 50)));
  if (showSpeed && speed != 0) text << " (" << speed << " FPS)";
  uint32_t retriggered = 0;
  if (const auto* rzx = dynamic_cast<const SnapshotRZX*>(reader)) retriggered = rzx->GetRetriggeredInterrupts();
  text << ". " << retriggered << " retriggered INTs";
  m_staticTextFrames->SetLabel(text);
  DrainHostMessages();
}

void RZXVerifierWin::DrainHostMessages() {
  MessageForUser message;
  while (m_host->PopMessageForUser(message)) {
    const wxString text = Utf8ToWxString(message.text);
    AppendDetails(text + "\n");
  }
}

void RZXVerifierWin::UpdateScreenImage() {
  Machine* machine = m_host->GetMachine();
  if (machine == nullptr || !m_recordingShown) {
    // No recording chosen yet: an empty picture, not whatever the private
    // machine's memory holds.
    wxImage empty(256, 192);
    empty.SetRGB(wxRect(0, 0, 256, 192), 0, 0, 0);
    m_bitmapImage->SetBitmap(wxBitmap(empty));
    return;
  }
  MachineDisplay& display = machine->GetDisplay();
  m_bitmap.RenderScreen(display);
  m_bitmap.lastBorderColour = display.uniformBorderColour;
  const wxBitmap picture = PictureToBitmap(m_bitmap.image.get());
  if (picture.IsOk()) m_bitmapImage->SetBitmap(picture);
}

// ---- Events -----------------------------------------------------------------------

void RZXVerifierWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!m_startPending) return;
  // Cleared first, so later idle events do not start a second run.
  m_startPending = false;
  StartWorker();
}

void RZXVerifierWin::OnTimer(wxTimerEvent&) { m_progressPending.exchange(true); }

void RZXVerifierWin::OnProgress(wxThreadEvent&) {
  // The host is read before the flag is cleared, because the worker may tick again as soon as it
  // sees the change.
  UpdateProgress(true);
  {
    std::lock_guard<std::mutex> lock(m_progressMutex);
    m_progressPending.exchange(false);
  }
  m_progressCondition.notify_all();
}

void RZXVerifierWin::OnFinished(wxThreadEvent&) {
  // A run stopped by a browse meanwhile has no verdict.
  if (!m_runActive) return;
  // Taken before the dialog is updated, so drawing does not count as playback time.
  const float elapsed = static_cast<float>(MachineHost::SteadyNow() - m_startTime) / 1e9f;
  UpdateProgress(false);
  const SnapshotReader* reader = m_host->Media().GetSnapshotReaderOrDefault();
  if (reader != nullptr && reader->GetPlaybackSucceeded()) {
    m_staticTextPlayback->SetForegroundColour(wxColour(0, 255, 0));
    m_staticTextPlayback->SetLabel(_("Successful"));
    m_result = 0;
  } else {
    m_staticTextPlayback->SetForegroundColour(wxColour(255, 0, 0));
    m_staticTextPlayback->SetLabel(_("Failed. See Recording Details for additional information."));
    // A verdict for GetResult, not a dialog result, although kCancelled has the same value.
    m_result = 16;
  }
  AppendDetails(wxString::Format("--- Playback Finished in %.2f seconds ---\n", elapsed));
  StopWorker();
  Layout();
  if (!ResumesFromMemory()) {
    // Playback is started again before EnableVerify looks at the host, so the button follows the
    // state after the restart.
    if (SnapshotReader* current = m_host->Media().GetSnapshotReaderOrDefault()) (void)current->StartPlayback();
    EnableVerify();
    return;
  }
  if (m_result == 16) {
    ShowMessageBox("Playback failed to play to the end", kVerifierCaption, wxOK | wxICON_EXCLAMATION, this);
  }
  if (IsModal()) {
    // A failed run ends with this code too; the caller has to ask GetResult to tell the two apart.
    EndModal(kResumeEnded);
  } else {
    SetReturnCode(kResumeEnded);
  }
}

void RZXVerifierWin::OnBrowse(wxCommandEvent&) {
  wxFileDialog dialog(this, kVerifierCaption, wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(MainWin::ToolFileFilter("RZX Recording (*.rzx;*.zip)|*.rzx;*.zip")),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (Config::Get().LoadSnapshotPreview) dialog.SetExtraControlCreator(&FilePreview::CreateExtraControl);
  if (dialog.ShowModal() == wxID_OK) {
    // Only a chosen file stops the run; closing the file dialog without one lets it go on. The
    // worker must be gone before the load changes its host.
    StopWorker();
    m_placeholderPath.clear();
    auto source = std::make_shared<DataSource>();
    source->SetPath(GetFileDialogPath(dialog));
    (void)LoadRecording(source);
  }
  // While a run goes on the host belongs to the worker and the button stays disabled.
  if (!m_runActive) EnableVerify();
}

void RZXVerifierWin::OnVerify(wxCommandEvent&) {
  if (m_runActive) return;
  StartWorker();
}

void RZXVerifierWin::OnCancel(wxCommandEvent&) {
  if (IsModal()) {
    // Does not stop the run itself; the destructor joins the worker.
    EndModal(kCancelled);
  } else {
    SetReturnCode(kCancelled);
    Hide();
  }
}

void RegisterRZXVerifier() {
  tool_windows::RegisterDialog(1063, [](wxWindow* parent, HostHandle host) {
    // Lives on the stack, so the private host's worker and the main host's pause end when the
    // modal dialog returns.
    RZXVerifierWin dialog(parent, host, std::make_shared<DataSource>(), RZXVerifierMode::Browse);
    dialog.ShowModal();
  });
}
