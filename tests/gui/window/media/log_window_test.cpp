// The messages window: the log shown live and coloured by severity, the
// history of the start-up, saving, clearing, copying and the Lua bar.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "../gui_fixture.h"
#include "media/log_window.h"
#include "test_support.h"
#include "tool_windows.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// The settings every test starts from.
void ResetSettings() {
  Config& config = Config::Get();
  config.MsgWinShowTimestamps = false;
  config.MsgWinShowHeaders = true;
  config.MsgWinShowLuaBar = true;
  config.ReopenToolsOnStartup = false;
  config.ShowLogOnStartup = false;
  config.WindowsOpenAtShutdown = 0;
  config.messages_shown.erase(6);
  config.history_script_bar.Clear();
}

class MessagesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    m_main = OpenMainWindow(Options48());
  }
  void TearDown() override {
    if (m_main) CloseMainWindow(m_main);
    ResetSettings();
  }

  LogWindow* Open() {
    PostCommand(m_main, tool_windows::CommandOfWindow(ToolWindowId::LogWindow));
    auto* window = dynamic_cast<LogWindow*>(m_main->GetToolWindow(ToolWindowId::LogWindow));
    if (window == nullptr) ADD_FAILURE() << "The messages window did not open";
    return window;
  }
  static wxTextCtrl* View(LogWindow* window) {
    return dynamic_cast<wxTextCtrl*>(window->FindWindow(log_form_id::kMessages));
  }
  static wxComboBox* LuaBox(LogWindow* window) {
    return dynamic_cast<wxComboBox*>(window->FindWindow(log_form_id::kLuaCommand));
  }
  static bool Shows(LogWindow* window, const std::string& text) {
    return View(window)->GetValue().utf8_string().find(text) != std::string::npos;
  }
  static void Toggle(wxWindow* window, int id, bool on) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    event.SetInt(on ? 1 : 0);
    window->GetEventHandler()->ProcessEvent(event);
  }
  static void Enter(LogWindow* window, const std::string& command) {
    wxComboBox* box = LuaBox(window);
    box->SetValue(wxString::FromUTF8(command));
    wxCommandEvent event(wxEVT_TEXT_ENTER, log_form_id::kLuaCommand);
    event.SetEventObject(box);
    event.SetString(wxString::FromUTF8(command));
    box->GetEventHandler()->ProcessEvent(event);
  }
  // The text colour at the start of the view's line that holds the text.
  static wxColour ColourOfLine(LogWindow* window, const std::string& text) {
    wxTextCtrl* view = View(window);
    const wxString value = view->GetValue();
    const int found = value.Find(wxString::FromUTF8(text));
    if (found == wxNOT_FOUND) return wxNullColour;
    wxTextAttr attr;
    if (!view->GetStyle(found + 1, attr)) return wxNullColour;
    return attr.GetTextColour();
  }

  MainWin* m_main = nullptr;
};

// Lines logged on the emulation thread and on the GUI thread appear in the
// order they were logged, red, blue and green by severity, each ending with
// a line feed and, with headers on, carrying their tag.
TEST_F(MessagesWindowTest, ShowsLinesOfBothThreadsInOrderColouredBySeverity) {
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  HostHandle host = m_main->Host();
  std::atomic<int> step{0};
  PostToHost(host, [&step](MachineHost&) {
    VelvyLog::Get().Log(2, "[TEST] one from the emulation thread");
    step.store(1);
  });
  ASSERT_TRUE(WaitFor([&] { return step.load() == 1; }, 10));
  VelvyLog::Get().Log(1, "[TEST] two from the GUI thread");
  PostToHost(host, [&step](MachineHost&) {
    VelvyLog::Get().Log(3, "[TEST] three from the emulation thread");
    step.store(2);
  });
  ASSERT_TRUE(WaitFor([&] { return step.load() == 2; }, 10));
  VelvyLog::Get().Log(0, "[TEST] four from the GUI thread");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "four from"); }, 5));

  const std::string text = View(window)->GetValue().utf8_string();
  const std::size_t one = text.find("[TEST] one from");
  const std::size_t two = text.find("[TEST] two from");
  const std::size_t three = text.find("[TEST] three from");
  const std::size_t four = text.find("[TEST] four from");
  ASSERT_NE(one, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_LT(three, four);
  EXPECT_NE(text.find("one from the emulation thread\n[TEST] two"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  EXPECT_EQ(ColourOfLine(window, "one from"), wxColour(255, 0, 0));
  EXPECT_EQ(ColourOfLine(window, "two from"), wxColour(0, 0, 255));
  EXPECT_EQ(ColourOfLine(window, "three from"), wxColour(0, 255, 0));
  const wxColour plain = ColourOfLine(window, "four from");
  EXPECT_NE(plain, wxColour(255, 0, 0));
  EXPECT_NE(plain, wxColour(0, 255, 0));
  EXPECT_NE(plain, wxColour(0, 0, 255));
}

// The View switches change the lines of records logged after them: no tag
// with headers off (a 7-character text gives an empty line), the hub's time
// first with timestamps on.
TEST_F(MessagesWindowTest, TimestampAndHeaderSwitchesApplyToLaterLines) {
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  VelvyLog::Get().Log(0, "[TEST] before the switches");
  Toggle(window, log_form_id::kShowHeaders, false);
  Toggle(window, log_form_id::kShowTimestamps, true);
  EXPECT_FALSE(Config::Get().MsgWinShowHeaders);
  EXPECT_TRUE(Config::Get().MsgWinShowTimestamps);
  VelvyLog::Get().Log(0, "[TEST] after the switches");
  VelvyLog::Get().Log(0, "[TEST] ");
  VelvyLog::Get().Log(0, "[TEST] last");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "last"); }, 5));
  std::istringstream lines(View(window)->GetValue().utf8_string());
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_GE(shown.size(), 4u);
  const std::size_t n = shown.size();
  EXPECT_EQ(shown[n - 4], "[TEST] before the switches");
  // "2026-12-17T19:41:02.123456 after the switches"
  const std::string& stamped = shown[n - 3];
  ASSERT_GT(stamped.size(), 20u);
  EXPECT_EQ(stamped[4], '-');
  EXPECT_EQ(stamped[10], 'T');
  EXPECT_EQ(stamped.substr(stamped.find(' ') + 1), "after the switches");
  EXPECT_EQ(shown[n - 2].back(), ' ');  // the time and its blank, nothing after
  EXPECT_EQ(shown[n - 1].substr(shown[n - 1].find(' ') + 1), "last");
}

// Lines logged before the window opened at start-up are replayed into it.
TEST(MessagesWindowStartup, ShowsTheLinesLoggedBeforeItOpened) {
  ResetSettings();
  Config& config = Config::Get();
  config.ShowLogOnStartup = true;
  VelvyLog::Get().EnableHistory();
  VelvyLog::Get().LimitHistory(VelvyLog::kDefaultHistoryLimit);
  VelvyLog::Get().Log(1, "[TEST] logged before the messages window");
  MainWin* w = OpenMainWindow(Options48());
  ASSERT_TRUE(WaitFor([w] { return w->GetToolWindow(ToolWindowId::LogWindow) != nullptr; }, 10));
  auto* window = dynamic_cast<LogWindow*>(w->GetToolWindow(ToolWindowId::LogWindow));
  ASSERT_NE(window, nullptr);
  auto* view = dynamic_cast<wxTextCtrl*>(window->FindWindow(log_form_id::kMessages));
  EXPECT_TRUE(WaitFor(
      [view] { return view->GetValue().utf8_string().find("logged before the messages window") != std::string::npos; },
      5));
  VelvyLog::Get().LimitHistory(0);
  CloseMainWindow(w);
  ResetSettings();
}

// Save writes the text as shown; a write that fails says so; Clear asks
// first (message 6) and a save that is cancelled keeps the text; an empty
// view asks nothing.
TEST_F(MessagesWindowTest, SavesAndClearsAfterAsking) {
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  VelvyLog::Get().Log(2, "[TEST] a line to keep \xC3\xA9");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "a line to keep"); }, 5));
  const fs::path file = velvtest::MakeTempDir("msg") / "messages.txt";
  {
    DialogScript script;
    script.ExpectFile("Save Messages", file.string());
    PostCommand(window, wxID_SAVE);
    EXPECT_TRUE(script.AllAnswered());
  }
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, View(window)->GetValue().utf8_string());
  EXPECT_NE(saved.find("[TEST] a line to keep \xC3\xA9\n"), std::string::npos);
  {
    DialogScript script;
    script.ExpectFile("Save Messages", "/dev/full");
    script.Expect("Unable to save messages", wxID_OK);
    PostCommand(window, wxID_SAVE);
    EXPECT_TRUE(script.AllAnswered());
  }
  {
    // Yes, then a cancelled file dialog: nothing is cleared.
    DialogScript script;
    script.Expect("Do you want to save the messages first?", wxID_YES);
    script.Expect("Save Messages", wxID_CANCEL);
    PostCommand(window, wxID_CLEAR);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(Shows(window, "a line to keep"));
  {
    DialogScript script;
    script.Expect("Do you want to save the messages first?", wxID_NO);
    PostCommand(window, wxID_CLEAR);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(View(window)->IsEmpty());
  {
    // Nothing to clear or save: no question, no dialog.
    DialogScript script;
    PostCommand(window, wxID_CLEAR);
    PostCommand(window, wxID_SAVE);
    EXPECT_TRUE(script.Shown().empty());
  }
  // With the question suppressed, Clear empties the view at once.
  VelvyLog::Get().Log(0, "[TEST] another line");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "another line"); }, 5));
  Config::Get().MarkMessageShown(6);
  {
    DialogScript script;
    PostCommand(window, wxID_CLEAR);
    EXPECT_TRUE(script.Shown().empty());
  }
  EXPECT_TRUE(View(window)->IsEmpty());
}

// Copy puts the whole text on the clipboard when nothing is selected, the
// selection otherwise.
TEST_F(MessagesWindowTest, CopiesTheTextOrTheSelection) {
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  VelvyLog::Get().Log(0, "[TEST] copy me");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "copy me"); }, 5));
  const auto clipboardText = [] {
    wxTextDataObject data;
    if (!wxTheClipboard->Open()) return std::string();
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return data.GetText().utf8_string();
  };
  PostCommand(window, wxID_COPY);
  EXPECT_EQ(clipboardText(), View(window)->GetValue().utf8_string());
  const int at = View(window)->GetValue().Find("copy me");
  View(window)->SetSelection(at, at + 4);
  PostCommand(window, wxID_COPY);
  EXPECT_EQ(clipboardText(), "copy");
}

// A typed command runs in the main host and prints there; it is kept at
// the top of the history. A failing one is not kept; the bar's "Clear"
// empties the list, and hiding the bar hides its controls.
TEST_F(MessagesWindowTest, RunsTypedLuaCommandsInTheMainHost) {
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Enter(window, "print(velv.peek(0))");
  // The 48K ROM starts with DI (243).
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "[LUA ] 243"); }, 5));
  wxComboBox* box = LuaBox(window);
  ASSERT_EQ(box->GetCount(), 1u);
  EXPECT_EQ(box->GetString(0), "print(velv.peek(0))");
  Enter(window, "print(1 +)");
  Enter(window, "print('second')");
  ASSERT_TRUE(WaitFor([&] { return Shows(window, "second"); }, 5));
  ASSERT_EQ(box->GetCount(), 2u);
  EXPECT_EQ(box->GetString(0), "print('second')");
  EXPECT_EQ(box->GetValue(), "print('second')");
  Enter(window, "  print(velv.peek(0))  ");
  ASSERT_EQ(box->GetCount(), 2u);
  EXPECT_EQ(box->GetString(0), "print(velv.peek(0))");

  wxCommandEvent clear(wxEVT_BUTTON, log_form_id::kLuaClear);
  clear.SetEventObject(window->FindWindow(log_form_id::kLuaClear));
  window->GetEventHandler()->ProcessEvent(clear);
  EXPECT_EQ(box->GetCount(), 0u);
  EXPECT_EQ(Config::Get().history_script_bar.Size(), 2u);

  Toggle(window, log_form_id::kLuaBar, false);
  EXPECT_FALSE(Config::Get().MsgWinShowLuaBar);
  EXPECT_FALSE(box->IsShown());
  EXPECT_FALSE(window->GetToolBar()->GetToolState(log_form_id::kLuaBar));
  Toggle(window, log_form_id::kLuaBar, true);
  EXPECT_TRUE(box->IsShown());
  EXPECT_TRUE(window->GetToolBar()->GetToolState(log_form_id::kLuaBar));
}

// Closing leaves the hub: the emitter is gone and the main window forgets
// the window; reopened, it shows the program's history of lines afresh, and
// what the closed window had queued never reaches it besides.
TEST_F(MessagesWindowTest, ClosingRemovesItsEmitter) {
  const std::size_t before = VelvyLog::Get().EmitterCount();
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(VelvyLog::Get().EmitterCount(), before + 1);
  VelvyLog::Get().Log(0, "[TEST] queued and never shown");
  window->Close(false);
  WaitFor([&] { return m_main->GetToolWindow(ToolWindowId::LogWindow) == nullptr; }, 10,
          "the window closed to be forgotten");
  EXPECT_EQ(m_main->GetToolWindow(ToolWindowId::LogWindow), nullptr);
  EXPECT_EQ(VelvyLog::Get().EmitterCount(), before);
  window = Open();
  ASSERT_NE(window, nullptr);
  RunPendingEvents();
  window->FlushPending();  // what reached the window shows now
  const std::string text = View(window)->GetValue().utf8_string();
  const std::size_t first = text.find("queued and never shown");
  EXPECT_EQ(first == std::string::npos ? first : text.find("queued and never shown", first + 1), std::string::npos)
      << text;
}

// With the hub full, the window logs that it has no emitter and stays
// empty; closing it removes nothing.
TEST_F(MessagesWindowTest, WorksWithoutAnEmitterWhenTheHubIsFull) {
  VelvyLog& hub = VelvyLog::Get();
  std::vector<uint64_t> fillers;
  while (hub.EmitterCount() + 1 < VelvyLog::kMaxEmitters) {
    fillers.push_back(hub.AddEmitter(std::make_unique<VelvyLogEmitterNull>(VelvyLogEmitterType::None)));
  }
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"MSGW"});
  capture->SetCapture(true);
  const uint64_t captured = hub.AddEmitter(std::move(capture));
  ASSERT_NE(captured, 0u);
  LogWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->EmitterHandle(), 0u);
  const std::vector<std::string> lines = hub.GetCapturedText(captured, false, true, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[MSGW] Unable to add VelvyLogEmitterWindow");
  hub.Log(0, "[TEST] not for this window");
  RunPendingEvents();
  window->FlushPending();  // what reached the window shows now
  EXPECT_TRUE(View(window)->IsEmpty());
  window->Close(false);
  RunPendingEvents();
  EXPECT_EQ(hub.EmitterCount(), VelvyLog::kMaxEmitters);
  hub.RemoveEmitter(captured);
  for (uint64_t handle : fillers) hub.RemoveEmitter(handle);
}

// A listing command opens the window and the listing shows in it.
TEST_F(MessagesWindowTest, ListingCommandsOpenIt) {
  ASSERT_EQ(m_main->GetToolWindow(ToolWindowId::LogWindow), nullptr);
  PostCommand(m_main, 1064);  // View BASIC Program
  auto* window = dynamic_cast<LogWindow*>(m_main->GetToolWindow(ToolWindowId::LogWindow));
  ASSERT_NE(window, nullptr);
  // The listing, or the line saying that there is none to show.
  EXPECT_TRUE(WaitFor(
      [&] {
        return Shows(window, "[GUI ] <<< BASIC Program End") || Shows(window, "[GUI ] Unable to show BASIC program");
      },
      5))
      << View(window)->GetValue().utf8_string();
}

}  // namespace
