#pragma once

// RZXVerifierWin: replays an RZX input recording on a host of its own, on a
// worker thread and as fast as the processor allows, and tells whether it
// plays to its end in sync.
//
// Three callers: the Tools menu opens it empty (Browse, then Verify), the
// library search opens it on a file and the run starts by itself (Verify),
// and the RZX studio opens it on its recording held in memory to play it to
// the end (Resume): the dialog then closes itself with code 4 and the studio
// takes the private host's machine as the state to resume from.
//
// Threads: the worker alone ticks the private host during a run. The GUI
// thread reads that host only while the worker is parked in the progress
// wait, after it has left its loop, or when there is none: the timer asks
// for progress, the worker queues a progress event after its tick and
// waits; the dialog shows the figures and wakes it. A stop is a second
// wake-up of that wait, so a worker parked on a progress event the dialog
// will never handle is still joined.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/event.h>

#include "core/foundations/status.h"
#include "layouts/rzx_verifier_form.h"
#include "machine_bitmap.h"
#include "host_access.h"

class DataSource;
class MachineHost;
class ScopedMachinePause;
class wxTimer;
class wxTimerEvent;
class wxIdleEvent;

enum class RZXVerifierMode : int32_t { Browse = 0, Resume = 1, Verify = 2 };

wxDECLARE_EVENT(EVT_RZXV_FINISHED, wxThreadEvent);
wxDECLARE_EVENT(EVT_RZXV_PROGRESS, wxThreadEvent);

class RZXVerifierWin : public RZXVerifierForm {
 public:
  // The modal results: a resume run has ended; the user cancelled.
  static constexpr int kResumeEnded = 4;
  static constexpr int kCancelled = 16;

  RZXVerifierWin(wxWindow* parent, HostHandle mainHost, std::shared_ptr<DataSource> recording,
                 RZXVerifierMode mode);
  ~RZXVerifierWin() override;

  // 0 when the last run played to its end, 16 when it did not.
  int32_t GetResult() const { return m_result; }
  // The host the recording played on; after a good resume run its machine
  // stands at the end of the recording.
  std::shared_ptr<MachineHost> GetPrivateHost() const { return m_host; }

  // For the tests: whether a worker exists, and whether it waits for its
  // progress acknowledgement now.
  bool HasWorker() const { return m_worker.joinable(); }
  bool IsWorkerParked() const { return m_parked.load(); }
  // Asks for a progress report after the worker's next tick, as the timer does.
  void RequestProgress() { m_progressPending.exchange(true); }

 private:
  Status LoadRecording(const std::shared_ptr<DataSource>& source);
  void StartWorker();
  void StopWorker();
  void WorkerLoop();
  void UpdateProgress(bool showSpeed);
  void DrainHostMessages();
  void UpdateScreenImage();
  // Whether the picture is a loaded recording's (else it is left empty).
  bool m_recordingShown = false;
  void AppendDetails(const wxString& text);
  bool ResumesFromMemory() const;
  void EnableVerify();

  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnProgress(wxThreadEvent& event);
  void OnFinished(wxThreadEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnVerify(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  std::unique_ptr<ScopedMachinePause> m_mainPause;
  std::shared_ptr<MachineHost> m_host;
  RZXVerifierMode m_mode;
  std::filesystem::path m_placeholderPath;
  std::mutex m_progressMutex;
  std::condition_variable m_progressCondition;
  int64_t m_startTime = 0;
  MachineBitmap m_bitmap;
  std::thread m_worker;
  std::unique_ptr<wxTimer> m_timer;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_progressPending{false};
  std::atomic<bool> m_parked{false};
  std::shared_ptr<DataSource> m_recording;
  int32_t m_result = 0;
  bool m_startPending = false;
  bool m_runActive = false;
};

// Installs the dialog as the runner of the "RZX Verifier" command.
void RegisterRZXVerifier();
