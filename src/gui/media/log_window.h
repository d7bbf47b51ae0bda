#pragma once

// LogWindow: "Velvane Messages", the log shown while it is produced. Lines
// are coloured by severity, may carry their time and tag, and can be saved,
// copied and cleared; the Lua bar runs a typed line in the main host's Lua
// state.
//
// Log lines reach the window through an emitter of its own, registered with
// the log hub while the window is open. The emitter runs on whatever thread
// logs and only queues the formatted line; the GUI thread shows the queue at
// idle time and on a timer, one append per run of equal colour.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/timer.h>

#include "core/foundations/velvy_log.h"
#include "layouts/log_form.h"
#include "win_capture.h"
#include "host_access.h"

class MachineHost;
class LogWindow;
class wxCommandEvent;
class wxCloseEvent;
class wxIdleEvent;
class wxMenuEvent;
class wxTimerEvent;

class VelvyLogEmitterWindow : public VelvyLogEmitter {
 public:
  explicit VelvyLogEmitterWindow(LogWindow* window);
  ~VelvyLogEmitterWindow() override;
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

 private:
  LogWindow* m_window;
};

class LogWindow : public LogFrame {
 public:
  struct PendingRecord {
    int32_t severity;
    std::string line;
  };

  LogWindow(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~LogWindow() override;

  // Any thread: formats one line and queues it.
  void AddRecord(int32_t severity, const std::string& time, const std::string& text);
  // GUI thread: shows every queued line.
  void FlushPending();
  // True only when the text was written.
  bool SaveMessages();
  void ShowLuaBar();
  void FillLuaHistory();
  void RunLuaCommand(const wxString& text);

  // The colour of a line of that severity.
  wxColour ColourOfSeverity(int32_t severity) const;
  uint64_t EmitterHandle() const { return m_emitter; }

  // The end of each line in the view. GTK's text view ends a line only at a
  // line feed, so that is what the view gets.
  static constexpr char kLineEnd = '\n';

 private:
  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnLuaClear(wxCommandEvent& event);
  void OnShowTimestamps(wxCommandEvent& event);
  void OnShowHeaders(wxCommandEvent& event);
  void OnLuaBar(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnLuaEnter(wxCommandEvent& event);

  HostHandle m_host;
  std::unique_ptr<WinCapture> m_placement;
  std::function<void()> m_onClose;
  uint64_t m_emitter = 0;
  wxTimer m_flushTimer;
  std::mutex m_pendingLock;
  std::vector<PendingRecord> m_pending;
  wxFont m_viewFont;
  wxColour m_defaultColour;
  std::optional<wxColour> m_styleColour;
  // Copies of the two line-format settings that logging threads read.
  std::atomic<bool> m_showTimestamps{false};
  std::atomic<bool> m_showHeaders{true};

  wxDECLARE_EVENT_TABLE();
};

// Installs the messages window's maker in the tool-window registry.
void RegisterLogWindow();
