// The snippet editor: showing and storing the ten snippets, the syntax
// check that guards saving and closing, renaming, resetting, running a
// snippet in the main host and the start-up snippet.

#include <gtest/gtest.h>

#include <string>

#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "../gui_fixture.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "machine_run_thread.h"
#include "media/code_editor.h"
#include "media/snippet_editor_win.h"
#include "tool_windows.h"

namespace {

using namespace guitest;

// Answers the rename box with a name.
class RenameAnswer : public wxModalDialogHook {
 public:
  explicit RenameAnswer(std::string name) : m_name(std::move(name)) { Register(); }
  ~RenameAnswer() override { Unregister(); }
  int asked = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog);
    if (entry == nullptr) {
      ADD_FAILURE() << "Unexpected dialog: " << dialog->GetTitle().utf8_string();
      return wxID_CANCEL;
    }
    ++asked;
    EXPECT_EQ(entry->GetTitle(), "Rename Snippet");
    entry->SetValue(wxString::FromUTF8(m_name));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string m_name;
};

class SnippetEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    Config::SetDefaultSnippets(config.snippets);
    config.AutorunSnippetNum = 0;
    config.LastSnippetViewed = 0;
    SnippetEditorWin::s_isControlDown = [] { return false; };
    m_main = OpenMainWindow(Options48());
  }
  void TearDown() override {
    Config& config = Config::Get();
    Config::SetDefaultSnippets(config.snippets);
    if (m_main) CloseMainWindow(m_main);
    SnippetEditorWin::s_isControlDown = [] { return false; };
    config.AutorunSnippetNum = 0;
    config.LastSnippetViewed = 0;
  }

  SnippetEditorWin* Open() {
    PostCommand(m_main, tool_windows::CommandOfWindow(ToolWindowId::SnippetEditorWin));
    auto* window = dynamic_cast<SnippetEditorWin*>(m_main->GetToolWindow(ToolWindowId::SnippetEditorWin));
    if (window == nullptr) ADD_FAILURE() << "The snippet editor did not open";
    return window;
  }
  static CodeEditor* Editor(SnippetEditorWin* window) {
    return dynamic_cast<CodeEditor*>(window->FindWindow(snippet_form_id::kEditor));
  }
  static wxChoice* Choice(SnippetEditorWin* window) {
    return dynamic_cast<wxChoice*>(window->FindWindow(snippet_form_id::kSnippetChoice));
  }
  static void Choose(SnippetEditorWin* window, int slot) {
    wxChoice* choice = Choice(window);
    choice->SetSelection(slot);
    wxCommandEvent event(wxEVT_CHOICE, snippet_form_id::kSnippetChoice);
    event.SetEventObject(choice);
    event.SetInt(slot);
    choice->GetEventHandler()->ProcessEvent(event);
  }
  static void Check(SnippetEditorWin* window, bool on) {
    wxCommandEvent event(wxEVT_MENU, snippet_form_id::kRunAtStartup);
    event.SetEventObject(window);
    event.SetInt(on ? 1 : 0);
    window->GetEventHandler()->ProcessEvent(event);
  }
  static std::string Code(int slot) { return Config::Get().snippets.slots[static_cast<std::size_t>(slot)].code; }
  // The snippets as the database holds them.
  static SnippetTable Stored() {
    Config fresh;
    ConfigSerialiser serialiser(fresh, &Config::Get().database->GetDatabase());
    serialiser.ReadSnippets();
    return fresh.snippets;
  }

  MainWin* m_main = nullptr;
};

// The window opens on the snippet viewed last; choosing another stores the
// edited text of the one shown, and loading a snippet leaves nothing to
// undo.
TEST_F(SnippetEditorTest, ShowsTheLastViewedSnippetAndStoresEditsOnSwitching) {
  Config::Get().LastSnippetViewed = 2;
  SnippetEditorWin* window = Open();
  ASSERT_NE(window, nullptr);
  wxChoice* choice = Choice(window);
  ASSERT_EQ(choice->GetCount(), 10u);
  EXPECT_EQ(choice->GetSelection(), 2);
  EXPECT_EQ(choice->GetString(0).utf8_string().rfind("#1 ", 0), 0u);
  EXPECT_EQ(choice->GetString(9).utf8_string().rfind("#10 ", 0), 0u);
  CodeEditor* editor = Editor(window);
  EXPECT_EQ(editor->GetText().utf8_string(), Code(2));
  EXPECT_FALSE(editor->CanUndo());

  Config::Get().snippets.modified = false;
  editor->SetText("-- edited");
  EXPECT_TRUE(editor->CanUndo());
  Choose(window, 5);
  EXPECT_EQ(Code(2), "-- edited");
  EXPECT_TRUE(Config::Get().snippets.modified);
  EXPECT_EQ(Config::Get().LastSnippetViewed, 5u);
  EXPECT_EQ(editor->GetText().utf8_string(), Code(5));
  EXPECT_FALSE(editor->CanUndo());
}

// A snippet that does not compile stops Save All at its line and keeps the
// window open when it closes; with Ctrl held the same save goes through and
// reaches the database.
TEST_F(SnippetEditorTest, ASyntaxErrorStopsSavingAndClosingUnlessCtrlIsHeld) {
  Config::Get().snippets.slots[3].code = "local a = 1\nx = = 1\n";
  SnippetEditorWin* window = Open();
  ASSERT_NE(window, nullptr);
  {
    DialogScript script;
    script.Expect("There's a problem with the snippet:\n[string \"(snippet)\"]:2:", wxID_OK);
    PostCommand(window, snippet_form_id::kSaveAll);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(Choice(window)->GetSelection(), 3);
  EXPECT_EQ(window->CurrentSlot(), 3);
  EXPECT_EQ(Editor(window)->GetCurrentLine(), 1);
  EXPECT_NE(Stored().slots[3].code, Code(3));
  {
    DialogScript script;
    script.Expect("There's a problem with the snippet", wxID_OK);
    window->Close(false);
    RunPendingEvents();
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_EQ(m_main->GetToolWindow(ToolWindowId::SnippetEditorWin), window);

  SnippetEditorWin::s_isControlDown = [] { return true; };
  {
    DialogScript script;
    PostCommand(window, snippet_form_id::kSaveAll);
    EXPECT_TRUE(script.Shown().empty());
  }
  EXPECT_EQ(Stored().slots[3].code, "local a = 1\nx = = 1\n");

  // Fixed, the window closes and the main window forgets it.
  SnippetEditorWin::s_isControlDown = [] { return false; };
  Editor(window)->SetText("local a = 1\nx = 1\n");
  window->Close(false);
  WaitFor([&] { return m_main->GetToolWindow(ToolWindowId::SnippetEditorWin) == nullptr; }, 10,
          "the editor closed to be forgotten");
  EXPECT_EQ(m_main->GetToolWindow(ToolWindowId::SnippetEditorWin), nullptr);
  EXPECT_EQ(Stored().slots[3].code, "local a = 1\nx = 1\n");

  // The main window's shutdown closes the editor even with a broken snippet,
  // without asking (the closing script expects only the exit question).
  window = Open();
  ASSERT_NE(window, nullptr);
  Editor(window)->SetText("x = = 1");
  CloseMainWindow(m_main);
  m_main = nullptr;
  EXPECT_EQ(Code(3), "x = = 1");
}

// A new name is stored and makes the main window rebuild its snippet menu;
// the same name changes nothing. Reset answered No keeps everything, Yes
// brings back the built-in snippets and clears the start-up snippet.
TEST_F(SnippetEditorTest, RenamesAndResetsTheSnippets) {
  SnippetEditorWin* window = Open();
  ASSERT_NE(window, nullptr);
  Choose(window, 4);
  SnippetTable& table = Config::Get().snippets;
  const std::string original = table.slots[4].name;
  table.menus_built = {1, 2};
  table.modified = false;
  {
    RenameAnswer answer(original);
    PostCommand(window, snippet_form_id::kRename);
    EXPECT_EQ(answer.asked, 1);
  }
  EXPECT_FALSE(table.modified);
  EXPECT_FALSE(table.menus_built.empty());
  {
    RenameAnswer answer("My \xC3\xA9 snippet");
    PostCommand(window, snippet_form_id::kRename);
  }
  EXPECT_EQ(table.slots[4].name, "My \xC3\xA9 snippet");
  EXPECT_TRUE(table.modified);
  EXPECT_TRUE(table.menus_built.empty());
  EXPECT_EQ(Choice(window)->GetString(4).utf8_string(), "#5 My \xC3\xA9 snippet");
  PostCommand(window, snippet_form_id::kSaveAll);
  EXPECT_EQ(Stored().slots[4].name, "My \xC3\xA9 snippet");

  Config::Get().AutorunSnippetNum = 5;
  {
    DialogScript script;
    script.Expect("Do you wish to reset all snippets back to their factory versions?", wxID_NO);
    PostCommand(window, snippet_form_id::kResetSnippets);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(table.slots[4].name, "My \xC3\xA9 snippet");
  EXPECT_EQ(Config::Get().AutorunSnippetNum, 5u);
  {
    DialogScript script;
    script.Expect("Do you wish to reset all snippets back to their factory versions?", wxID_YES);
    PostCommand(window, snippet_form_id::kResetSnippets);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(table.slots[4].name, original);
  EXPECT_EQ(Config::Get().AutorunSnippetNum, 0u);
  EXPECT_EQ(Choice(window)->GetSelection(), 4);
  EXPECT_EQ(Editor(window)->GetText().utf8_string(), Code(4));
}

// Running the shown text pokes the main machine's memory and reports in the
// status bar; a run-time error shows its text there.
TEST_F(SnippetEditorTest, RunsTheShownSnippetInTheMainHost) {
  SnippetEditorWin* window = Open();
  ASSERT_NE(window, nullptr);
  // Paused, so that the ROM's start-up clearing of the memory cannot
  // overwrite the byte afterwards.
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().SetPaused(true);
  }
  Choose(window, 7);
  Editor(window)->SetText("velv.poke(30000, 123)");
  PostCommand(window, snippet_form_id::kRun);
  wxStatusBar* status = window->GetStatusBar();
  EXPECT_EQ(status->GetStatusText(1), "0 OK, 0:1");
  wxRect first;
  wxRect second;
  ASSERT_TRUE(status->GetFieldRect(0, first) && status->GetFieldRect(1, second));
  EXPECT_GT(second.width, first.width);
  EXPECT_EQ(Code(7), "velv.poke(30000, 123)");
  {
    HostGuard guard(*m_main->Runner());
    ASSERT_NE(guard.Host().GetMachine(), nullptr);
    EXPECT_EQ(guard.Host().GetMachine()->ReadByte(30000), 123);
  }
  Editor(window)->SetText("no_such_function()");
  PostCommand(window, snippet_form_id::kRun);
  EXPECT_NE(status->GetStatusText(1).Find("no_such_function"), wxNOT_FOUND) << status->GetStatusText(1);
}

// The start-up choice is stored for the snippet shown (slot 9 is snippet
// 10) and cleared again; a change made elsewhere reaches the tool at the
// next idle time after the options change.
TEST_F(SnippetEditorTest, StoresTheStartupSnippet) {
  SnippetEditorWin* window = Open();
  ASSERT_NE(window, nullptr);
  wxToolBar* tools = window->GetToolBar();
  Choose(window, 9);
  Check(window, true);
  EXPECT_EQ(Config::Get().AutorunSnippetNum, 10u);
  EXPECT_TRUE(tools->GetToolState(snippet_form_id::kRunAtStartup));
  Check(window, false);
  EXPECT_EQ(Config::Get().AutorunSnippetNum, 0u);
  EXPECT_FALSE(tools->GetToolState(snippet_form_id::kRunAtStartup));

  Config::Get().AutorunSnippetNum = 10;
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().NotifyObservers(ObserverEvent::OptionsChanged, 0);
  }
  EXPECT_TRUE(WaitFor([tools] { return tools->GetToolState(snippet_form_id::kRunAtStartup); }, 5));
}

}  // namespace
