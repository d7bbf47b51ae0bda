#pragma once

// MainWinStatus: the main window's status bar. It owns what the four fields
// show and their refresh: field 0 the execution and render rates (while the
// settings ask for them; the window writes its own messages there too),
// field 1 the model, field 2 the emulation and display frame rates, field 3
// the machine's execution and recording state; and the request for a
// refresh, which any thread may make.
//
// Thread: the GUI thread, except RequestRefresh (also the emulation thread's
// notifications).
//
// Needs from the window: its status bar, the host (read by a job on its
// thread), the window's runner (MainWin::Runner(), null before the
// emulation thread starts and after the close) and the picture (the display
// frame rate and render time).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundations/enums.h"
#include "host_access.h"

class MachineHost;
class MachineRunThread;
class MainWinPicture;
class wxStatusBar;

class MainWinStatus {
 public:
  MainWinStatus(wxStatusBar& bar, HostHandle host, MachineRunThread* const& runner,
                const MainWinPicture& picture);
  MainWinStatus(const MainWinStatus&) = delete;
  MainWinStatus& operator=(const MainWinStatus&) = delete;

  wxStatusBar* Bar() { return &m_bar; }
  // Asks for the fields to be brought up to date at the next idle time.
  void RequestRefresh() { m_pending.store(1); }
  bool RefreshPending() const { return m_pending.load() != 0; }
  // Brings the fields up to date (the model field to `model`, the model the
  // window knows the machine to be) and takes the request.
  void Refresh(int32_t model);
  // The model field, and the model it shows (kNoModel before the first).
  void ShowModel(int32_t model);
  int32_t ShownModel() const { return m_shownModel; }
  // The execution and recording state field 3 shows ("Running", "Paused",
  // "Rec/Paused", "Play/Paused", "Playback n%", " Rec. " and the
  // recording's length, then " Rec." and a letter per media recording).
  static std::string StateText(const MachineHost& host);

 private:
  wxStatusBar& m_bar;
  HostHandle m_host;
  MachineRunThread* const& m_runner;
  const MainWinPicture& m_picture;
  int32_t m_shownModel = kNoModel;
  std::atomic<uint8_t> m_pending{0};
};
