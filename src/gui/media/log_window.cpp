/*
 * Turns log records from any thread into coloured text, and typed lines into Lua runs. A record
 * goes from the hub through the emitter to AddRecord, which formats it and queues it under a
 * mutex; idle and timer events then drain the queue into the text control. The logging side shares
 * only that queue and two atomic format flags with the GUI side. A typed line goes the other way,
 * as a job on the host, and enters the history once it has run without an error. The emitter holds
 * a bare pointer to the window, so it must leave the hub before the window goes.
 */
#include "media/log_window.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app.h"
#include "clipboard.h"
#include "file_dialogs.h"
#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "main_win.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr int kFlushTimerId = 16385;
constexpr int kFlushIntervalMs = 2000;
constexpr uint32_t kAskSaveFirst = 6;
// The tag is cut by length, not parsed: "[MSGW] Unable" loses its first seven characters and
// becomes "Unable".
constexpr std::size_t kTagLength = 7;  // "[TAG ] "

// Two invalid colours count as equal, and an invalid one never equals a valid one, so the channels
// are read only when both are valid.
bool SameColour(const wxColour& a, const wxColour& b) {
  if (a.IsOk() != b.IsOk()) return false;
  if (!a.IsOk()) return true;
  return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha();
}

}  // namespace

// ---- The emitter ---------------------------------------------------------------------

VelvyLogEmitterWindow::VelvyLogEmitterWindow(LogWindow* window)
    : VelvyLogEmitter(VelvyLogEmitterType::Window), m_window(window) {}

VelvyLogEmitterWindow::~VelvyLogEmitterWindow() = default;

void VelvyLogEmitterWindow::Emit(int32_t severity, const std::string& time, const std::string& text) {
  m_window->AddRecord(severity, time, text);
}

// ---- The window ------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(LogWindow, LogFrame)
  EVT_IDLE(LogWindow::OnIdle)
  EVT_TIMER(kFlushTimerId, LogWindow::OnTimer)
  EVT_MENU_OPEN(LogWindow::OnMenuOpen)
  EVT_MENU(wxID_SAVE, LogWindow::OnSave)
  EVT_MENU(wxID_CLEAR, LogWindow::OnClear)
  EVT_MENU(wxID_COPY, LogWindow::OnCopy)
  EVT_MENU(wxID_CLOSE, LogWindow::OnCloseCommand)
  EVT_BUTTON(log_form_id::kLuaClear, LogWindow::OnLuaClear)
  EVT_MENU(log_form_id::kShowTimestamps, LogWindow::OnShowTimestamps)
  EVT_MENU(log_form_id::kShowHeaders, LogWindow::OnShowHeaders)
  EVT_MENU(log_form_id::kLuaBar, LogWindow::OnLuaBar)
  EVT_CLOSE(LogWindow::OnClose)
  EVT_TEXT_ENTER(log_form_id::kLuaCommand, LogWindow::OnLuaEnter)
wxEND_EVENT_TABLE()

LogWindow::LogWindow(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : LogFrame(parent, wxID_ANY, wxGetTranslation("Velvane Messages"), wxDefaultPosition, wxSize(500, 300)),
      m_host(host),
      m_onClose(std::move(onClose)),
      m_flushTimer(this, kFlushTimerId) {
  const Config& config = Config::Get();
  // The flags are set before the emitter is registered, so even the first record is formatted by
  // the user's settings.
  m_showTimestamps.store(config.MsgWinShowTimestamps);
  m_showHeaders.store(config.MsgWinShowHeaders);

  KeepRoomForContents(this, kListRoom);  // a few lines and the Lua bar's
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::LogWindow);

  GetFixedWidthFont(m_viewFont);
  m_textCtrlMessages->SetFont(m_viewFont);
  m_defaultColour = m_textCtrlMessages->GetForegroundColour();
  // The control starts in its default colour, so a first run of that colour needs no style change.
  m_styleColour = m_defaultColour;

  const auto* app = dynamic_cast<MyApp*>(wxTheApp);
  if (app != nullptr && app->AppliedTheme() == 2) {
    m_textCtrlMessages->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_textCtrlMessages->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  }

  ShowLuaBar();
  FillLuaHistory();
  if (config.MsgWinShowLuaBar) m_textCtrlMessages->SetFocus();

  // Registered only after the controls, flags and queue exist, because another thread may deliver
  // a record as soon as the hub knows the emitter.
  m_emitter = VelvyLog::Get().AddEmitter(std::make_unique<VelvyLogEmitterWindow>(this));
  // A handle of 0 stands for no emitter: the window still opens, but no record reaches it, and the
  // removal at close is skipped.
  if (m_emitter == 0) VelvyLog::Get().Log(2, "[MSGW] Unable to add VelvyLogEmitterWindow");

  m_flushTimer.Start(kFlushIntervalMs, wxTIMER_CONTINUOUS);
}

LogWindow::~LogWindow() {
  m_flushTimer.Stop();
  // A window destroyed without its close sequence still leaves the hub.
  if (m_emitter != 0) VelvyLog::Get().RemoveEmitter(m_emitter);
  m_emitter = 0;
}

wxColour LogWindow::ColourOfSeverity(int32_t severity) const {
  switch (severity) {
    case 2: return wxColour(255, 0, 0);
    case 1: return wxColour(0, 0, 255);
    case 3: return wxColour(0, 255, 0);
    default: return m_defaultColour;
  }
}

// Builds the whole line before it takes the lock. With time "10:15" and text "[MSGW] Ready" the
// line is "10:15 [MSGW] Ready"; without headers it is "10:15 Ready". A changed setting affects
// later records only, as queued lines are already formatted.
void LogWindow::AddRecord(int32_t severity, const std::string& time, const std::string& text) {
  std::string line;
  line.reserve(time.size() + text.size() + 2);
  // Relaxed order is enough: each flag stands alone and announces no other data.
  if (m_showTimestamps.load(std::memory_order_relaxed)) {
    line += time;
    line += ' ';
  }
  if (m_showHeaders.load(std::memory_order_relaxed)) {
    line += text;
  } else if (text.size() > kTagLength) {
    // A text of seven bytes or fewer never gets here, as nothing would be left of it; its line
    // then holds the time, if shown, and the line end.
    line.append(text, kTagLength, std::string::npos);
  }
  line += kLineEnd;
  std::lock_guard<std::mutex> lock(m_pendingLock);
  m_pending.push_back(PendingRecord{severity, std::move(line)});
}

void LogWindow::FlushPending() {
  std::vector<PendingRecord> records;
  {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // The swap keeps the lock short. The slow text control work runs outside it, so logging
    // threads don't wait for the view, and a record logged during the append lands in the emptied
    // queue instead of locking the mutex twice.
    records.swap(m_pending);
  }
  if (records.empty()) return;
  std::string run;
  const auto appendRun = [this, &run] {
    if (run.empty()) return;
    m_textCtrlMessages->AppendText(Utf8ToWxString(run));
    run.clear();
  };
  for (PendingRecord& record : records) {
    const wxColour colour = ColourOfSeverity(record.severity);
    // The gathered text must go out before the style changes, since AppendText uses the style then
    // in force. Severities 1, 1, 2 give two appends, one blue and one red. The last colour is kept
    // between flushes, so a queue that goes on in it sets no style.
    if (!m_styleColour || !SameColour(*m_styleColour, colour)) {
      appendRun();
      m_textCtrlMessages->SetDefaultStyle(wxTextAttr(colour));
      m_styleColour = colour;
    }
    run += record.line;
  }
  // The last run has no colour change after it to push it out.
  appendRun();
}

bool LogWindow::SaveMessages() {
  wxFileDialog dialog(this, wxGetTranslation("Save Messages"), wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(MainWin::ToolFileFilter("Text Files (*.txt)|*.txt")),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(dialog);
  // A cancelled dialog returns false just like a failed write; OnClear relies on this to keep the
  // messages in both cases.
  if (path.empty()) return false;
  const std::string text = WxStringToUtf8(m_textCtrlMessages->GetValue());
  const bool written =
      utils::WriteFileBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()) == Status::ok;
  if (!written) {
    ShowMessageBox(wxGetTranslation("Unable to save messages").utf8_string(),
                   wxGetTranslation("Save Messages").utf8_string(), wxOK | wxICON_ERROR, this);
    return false;
  }
  return true;
}

void LogWindow::ShowLuaBar() {
  const bool show = Config::Get().MsgWinShowLuaBar;
  ShowSizerContents(m_sizerLuaBar, show);
  m_toolBar->ToggleTool(log_form_id::kLuaBar, show);
}

// Rebuilds the box from the settings, so a history of a, b shows b, a with b selected. The box is
// frozen meanwhile to avoid a repaint for each entry.
void LogWindow::FillLuaHistory() {
  m_comboBoxLua->Freeze();
  m_comboBoxLua->Clear();
  m_comboBoxLua->SetValue(wxEmptyString);
  const auto& items = Config::Get().history_script_bar.Items();
  // The list keeps its newest entry last; the box shows it first.
  for (auto it = items.rbegin(); it != items.rend(); ++it) m_comboBoxLua->Append(Utf8ToWxString(*it));
  if (m_comboBoxLua->GetCount() > 0) m_comboBoxLua->SetSelection(0);
  m_comboBoxLua->Thaw();
}

// A command enters the history only if it ended with LUA_OK or LUA_YIELD; one that failed, or
// found no Lua state, leaves the history and the typed text as they are.
void LogWindow::RunLuaCommand(const wxString& text) {
  const std::string chunk = WxStringToUtf8(text);
  if (m_host == nullptr) return;
  // The script engine is the host's: the chunk runs on its thread.
  const std::optional<int> status = OnHost(m_host, [&chunk](MachineHost& host) -> std::optional<int> {
    LuaInterface* lua = host.Scripting().GetLuaInterface();
    LuaState* state = lua != nullptr ? lua->GetState() : nullptr;
    if (state == nullptr) return std::nullopt;
    return state->RunBuffer(chunk);
  });
  if (!status) return;
  if (*status != LUA_OK && *status != LUA_YIELD) return;
  Config::Get().history_script_bar.Add(chunk);
  FillLuaHistory();
}

// ---- Events ------------------------------------------------------------------------------

void LogWindow::OnIdle(wxIdleEvent& event) {
  FlushPending();
  // Skip lets the toolkit go on with its own idle work.
  event.Skip();
}

void LogWindow::OnTimer(wxTimerEvent&) { FlushPending(); }

void LogWindow::OnMenuOpen(wxMenuEvent& event) {
  // The event comes for other menus too; only the view menu has check marks to bring in line with
  // the settings.
  if (event.GetMenu() != m_menuView) return;
  const Config& config = Config::Get();
  m_menuView->Check(log_form_id::kShowTimestamps, config.MsgWinShowTimestamps);
  m_menuView->Check(log_form_id::kShowHeaders, config.MsgWinShowHeaders);
  m_menuView->Check(log_form_id::kLuaBar, config.MsgWinShowLuaBar);
}

void LogWindow::OnSave(wxCommandEvent&) {
  if (!m_textCtrlMessages->IsEmpty()) SaveMessages();
}

void LogWindow::OnClear(wxCommandEvent&) {
  if (m_textCtrlMessages->IsEmpty()) return;
  // Cancel (Escape) keeps the messages: only a No clears them unsaved.
  const int answer = ShowSuppressibleMessage(this, kAskSaveFirst, "Do you want to save the messages first?",
                                             wxID_NO, wxYES_NO | wxCANCEL | wxICON_QUESTION);
  if (answer != wxID_YES && answer != wxID_NO) return;
  if (answer == wxID_YES && !SaveMessages()) return;
  // Empties only the view: records still in the queue appear with the next flush.
  m_textCtrlMessages->Clear();
}

void LogWindow::OnCopy(wxCommandEvent&) {
  long from = 0;
  long to = 0;
  m_textCtrlMessages->GetSelection(&from, &to);
  // Without a selection both ends are equal, and the whole log is copied.
  const wxString text = from < to ? m_textCtrlMessages->GetStringSelection() : m_textCtrlMessages->GetValue();
  CopyTextToClipboard(WxStringToUtf8(text), GetTitle().utf8_string(), this);
}

void LogWindow::OnCloseCommand(wxCommandEvent&) { Close(false); }

void LogWindow::OnLuaClear(wxCommandEvent&) {
  m_comboBoxLua->Clear();
  m_comboBoxLua->SetValue(wxEmptyString);
  m_comboBoxLua->SetFocus();
}

void LogWindow::OnShowTimestamps(wxCommandEvent& event) {
  Config::Get().MsgWinShowTimestamps = event.IsChecked();
  // The setting serves the menu and the next window, the atomic copy the logging threads; both
  // must change together.
  m_showTimestamps.store(event.IsChecked());
}

void LogWindow::OnShowHeaders(wxCommandEvent& event) {
  Config::Get().MsgWinShowHeaders = event.IsChecked();
  m_showHeaders.store(event.IsChecked());
}

void LogWindow::OnLuaBar(wxCommandEvent& event) {
  Config::Get().MsgWinShowLuaBar = event.IsChecked();
  ShowLuaBar();
  Layout();
}

// Destroy on a frame is deferred, so the timer and the emitter are stopped first and can't reach a
// window that is on its way out. The zeroed handle keeps the destructor from removing the emitter
// again, and the emptied callback can't run twice.
void LogWindow::OnClose(wxCloseEvent&) {
  m_flushTimer.Stop();
  if (m_emitter != 0) VelvyLog::Get().RemoveEmitter(m_emitter);
  m_emitter = 0;
  if (m_onClose) m_onClose();
  m_onClose = nullptr;
  Destroy();
}

void LogWindow::OnLuaEnter(wxCommandEvent& event) { RunLuaCommand(event.GetString()); }

void RegisterLogWindow() {
  tool_windows::RegisterMaker(ToolWindowId::LogWindow,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                // The registry gets a bare pointer; the window ends its own life
                                // through Destroy in OnClose.
                                return new LogWindow(parent, host, std::move(onClose));
                              });
}
