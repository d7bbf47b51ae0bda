// MainWinStatus: the main window's status bar (the model, the frame rates,
// the machine's state and recordings); and the window's information bar's
// timer and button.

#include "main_win_status.h"

#include <memory>
#include <string>

#include <wx/infobar.h>
#include <wx/statusbr.h>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_generator.h"
#include "core/snapshot/snapshot_reader.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "main_win_picture.h"

MainWinStatus::MainWinStatus(wxStatusBar& bar, HostHandle host,
                             MachineRunThread* const& runner, const MainWinPicture& picture)
    : m_bar(bar), m_host(host), m_runner(runner), m_picture(picture) {}

void MainWinStatus::ShowModel(int32_t model) {
  m_shownModel = model;
  m_bar.SetStatusText(wxString::FromUTF8(ModelToShortName(static_cast<Model>(model))), 1);
}

void MainWin::UpdateStatusBar() {
  // While a menu is open the bar shows the help of its items.
  if (!m_menuOpen) m_status->Refresh(m_currentModel.load());
}

void MainWinStatus::Refresh(int32_t model) {
  m_pending.exchange(0);
  if (model != m_shownModel) ShowModel(model);
  if (Config::Get().ViewExecutionTimes) {
    const float render = m_picture.AverageRenderTime();
    const float execution = m_host.GetAverageFrameExecutionTime();
    m_bar.SetStatusText(wxString::Format("Exec. %0.2f FPS, Render %0.2f FPS",
                                         execution > 0 ? 1.0 / execution : 0.0,
                                         render > 0 ? 1.0 / render : 0.0),
                        0);
  }
  wxString rate;
  MachineRunThread* runner = m_runner;
  if (runner != nullptr) {
    rate << static_cast<int>(runner->GetFramesPerSecond() + 0.5f) << "/";
  }
  rate << static_cast<int>(m_picture.FramesPerSecond() + 0.5f) << " FPS";
  m_bar.SetStatusText(rate, 2);
  const std::string state = OnHost(m_host, [](MachineHost& host) { return StateText(host); });
  m_bar.SetStatusText(wxString::FromUTF8(state), 3);
}

std::string MainWinStatus::StateText(const MachineHost& host) {
  std::string state;
  const RZXGenerator& recorder = host.Recording().GetRZXGenerator();
  const SnapshotReader* reader = host.Media().GetSnapshotReader();
  const bool recording = !recorder.IsIdle();
  const bool playingRecording = reader != nullptr && reader->IsPlaying() &&
                                reader->GetFileType() == FileType::rzx;
  if (host.GetExecutionState() == ExecutionState::Paused) {
    state = recording ? "Rec/Paused" : playingRecording ? "Play/Paused" : "Paused";
  } else if (const SnapshotReader* playing = host.Media().GetSnapshotReaderOrDefault();
             playing != nullptr && playing->IsPlaying()) {
    state = "Playback " + std::to_string(playing->GetProgressPercent()) + "%";
    if (playing->GetPartNumber() > 1) state += " (Part " + std::to_string(playing->GetPartNumber()) + ")";
  } else if (recording) {
    state = " Rec. " + FormatDuration(recorder.GetFrameCount() / 50);
  } else {
    state = "Running";
  }
  std::string letters;
  if (host.Recording().IsRecordingAudio()) letters += "A";
  if (host.Recording().IsRecordingAV()) letters += "V";
  if (host.Recording().IsRecordingGif()) letters += "G";
  if (!letters.empty()) state += " Rec." + letters;
  return state;
}

bool MainWin::IsInfoBarShown() const { return m_infoBar && m_infoBar->IsShown(); }

void MainWin::OnInfoBarTimer(wxTimerEvent&) { DismissInfoBar(); }

void MainWin::DismissInfoBar() {
  if (!IsInfoBarShown()) return;
  // The window grew for a bar shown as it opened; it fits the picture again
  // without it, unless it was sized by hand meanwhile.
  const bool scaledSize = !IsFullScreen() && !IsMaximized() && GetClientSize() == m_scaledClientSize;
  m_infoBar->Dismiss();
  if (scaledSize) ApplyDisplaySize(false);
}

void MainWin::OnInfoBarButton(wxCommandEvent& event) {
  // The bar's own close button: its timer must not hide the next message
  // early.
  m_infoBarTimer.Stop();
  if (event.GetId() == wxID_CLOSE) {
    DismissInfoBar();
    return;
  }
  event.Skip();
}
