// The debugger window's File, Edit and View commands on a real main window:
// Save Disassembly offers the rows on screen, the copies reach the
// clipboard, the view switches change the settings and the view, the
// registers window opens or is raised, Go To Address and the navigation
// history move the view, the stack list moves it to a stack word, and
// "Debugger Options..." opens the options at the Debugger page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/debugger_goto_dlg.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "debugger/save_disasm_dlg.h"
#include "layouts/debugger_goto_form.h"
#include "options/options_dialog.h"
#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"

namespace {

using namespace guitest;

// Runs the script on the modal dialog of type T that the next command
// shows, inside its modal loop; a dialog left open fails and is closed.
template <typename T>
void WhenShown(std::function<void(T&)> script, int tries = 200) {
  wxTheApp->CallAfter([script, tries] {
    T* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* candidate = dynamic_cast<T*>(window);
      if (candidate != nullptr && candidate->IsModal()) dialog = candidate;
    }
    if (dialog == nullptr) {
      if (tries > 0) {
        WhenShown<T>(script, tries - 1);
      } else {
        ADD_FAILURE() << "The dialog was not shown";
      }
      return;
    }
    {
      DialogScript none;
      script(*dialog);
    }
    if (dialog->IsModal()) {
      ADD_FAILURE() << "The dialog stayed open";
      dialog->EndModal(wxID_CANCEL);
    }
  });
}

// A check item's command as the menu sends it.
void Check(wxWindow* window, int id, bool on) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  event.SetInt(on ? 1 : 0);
  window->GetEventHandler()->ProcessEvent(event);
  RunPendingEvents();
}

class DebuggerViewCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.ReopenToolsOnStartup = false;
    config.DebuggerShowCallStack = true;
    config.DebuggerShowBreakpointHitMsg = false;
    config.DebuggerResolveInHex = true;
    config.DebuggerShowFullAddress = false;
    m_expose = config.DebuggerExposeSysVars;
    config.DebuggerExposeSysVars = false;
    config.DebuggerShowSingleStepTimes = true;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
    PostCommand(m_window, 1032);  // "Debugger"
    EXPECT_TRUE(WaitFor([this] { return Debugger() != nullptr; }, 10));
    d = Debugger();
    ASSERT_NE(d, nullptr);
    WaitForShown(d);
    view = d->GetDisassemblyView();
  }
  void TearDown() override {
    MainWin::s_ctrlHeld = [] { return false; };
    CloseMainWindow(m_window);
    Config::Get().DebuggerExposeSysVars = m_expose;
  }
  bool m_expose = true;

  DebuggerWin* Debugger() {
    return dynamic_cast<DebuggerWin*>(m_window->GetToolWindow(ToolWindowId::DebuggerWin));
  }
  MachineRunThread& Runner() { return *m_window->Runner(); }

  PageDescriptor At(uint16_t address) {
    HostGuard guard(Runner());
    const Machine& m = *guard.Host().GetMachine();
    return PageDescriptor{address, m.Memory().GetSlotRAMPage(address >> 10u), m.Memory().GetSlotROMPage(address >> 10u)};
  }

  // Go To Address to the text, through the dialog.
  void GoTo(const std::string& text) {
    WhenShown<DebuggerGotoDlg>([text](DebuggerGotoDlg& g) {
      dynamic_cast<wxComboBox*>(g.FindWindow(DebuggerGotoForm::kAddressComboId))->SetValue(text);
      Click(g, wxID_OK);
    });
    PostCommand(d, 1015);
  }

  MainWin* m_window = nullptr;
  DebuggerWin* d = nullptr;
  wxDisassemblerWindow* view = nullptr;
};

TEST_F(DebuggerViewCommands, SaveDisassemblyOffersTheRowsOnScreen) {
  const std::vector<PageDescriptor> rows = view->GetVisibleLocations();
  ASSERT_GT(rows.size(), 2u);
  bool shown = false;
  WhenShown<SaveDisasmDlg>([&](SaveDisasmDlg& s) {
    shown = true;
    EXPECT_EQ(s.GetStart(), rows.front());
    EXPECT_EQ(s.GetEnd().address, rows.back().address);
    EXPECT_EQ(s.GetStartPreview(), wxString::FromUTF8("= " + utils::HexWord(rows.front().address)));
    Click(s, wxID_CANCEL);
  });
  PostCommand(d, 1001);
  EXPECT_TRUE(shown);
  HostGuard guard(Runner());
  EXPECT_TRUE(guard.Host().IsPaused()) << "the debugger's pause stays";
}

TEST_F(DebuggerViewCommands, EditCommandsCopyTheirText) {
  const PageDescriptor cursor = d->GetViewCursor();
  std::string bare;
  std::string prefixed;
  FormatPageDescriptor(bare, cursor, false);
  FormatPageDescriptor(prefixed, cursor, true);
  ASSERT_NE(bare, prefixed);
  // "Full Address" and Ctrl: the prefix when exactly one of them is on.
  struct Case {
    bool full;
    bool ctrl;
    const std::string* expected;
  };
  for (const Case c : {Case{false, false, &bare}, Case{false, true, &prefixed}, Case{true, false, &prefixed},
                       Case{true, true, &bare}}) {
    SCOPED_TRACE(::testing::Message() << "full " << c.full << " ctrl " << c.ctrl);
    Config::Get().DebuggerShowFullAddress = c.full;
    MainWin::s_ctrlHeld = [c] { return c.ctrl; };
    PostCommand(d, 1003);
    std::string text;
    ASSERT_TRUE(GetClipboardText("Test", text, d));
    EXPECT_EQ(text, *c.expected);
  }
  MainWin::s_ctrlHeld = [] { return false; };
  Config::Get().DebuggerShowFullAddress = false;

  PostCommand(d, 1004);
  std::string text;
  ASSERT_TRUE(GetClipboardText("Test", text, d));
  EXPECT_EQ(text, view->GetVisibleText());
  EXPECT_NE(text.find('\n'), std::string::npos);
}

TEST_F(DebuggerViewCommands, ViewSwitchesChangeTheSettingsAndTheView) {
  Config& config = Config::Get();
  HostEventRecorder recorder(Runner().Host());
  // Symbols and source code: a notification only for a change, and the
  // tool follows the setting.
  struct Switch {
    int id;
    bool* setting;
  };
  for (const Switch s : {Switch{1011, &config.DebuggerShowSymbols}, Switch{1012, &config.DebuggerShowSource}}) {
    const bool was = *s.setting;
    const int before = recorder.Count(ObserverEvent::DebuggerViewOptionChanged);
    Check(d, s.id, !was);
    EXPECT_EQ(*s.setting, !was);
    EXPECT_EQ(recorder.Count(ObserverEvent::DebuggerViewOptionChanged), before + 1);
    EXPECT_TRUE(WaitFor([&] { return d->ToolBar()->GetToolState(s.id) == !was; }, 5));
    Check(d, s.id, !was);
    EXPECT_EQ(recorder.Count(ObserverEvent::DebuggerViewOptionChanged), before + 1) << "no change, no notice";
    Check(d, s.id, was);
  }

  // Full Address and Hexadecimal go through the host, which tells the
  // views; the rows then show the new form.
  const int displayBefore = recorder.Count(ObserverEvent::DebuggerDisplayOptionChanged);
  const std::string plain = view->GetVisibleText();
  Check(d, 1009, true);
  EXPECT_TRUE(config.DebuggerShowFullAddress);
  EXPECT_NE(view->GetVisibleText(), plain);
  Check(d, 1009, false);
  Check(d, 1018, false);
  EXPECT_FALSE(config.DebuggerResolveInHex);
  EXPECT_EQ(recorder.Count(ObserverEvent::DebuggerDisplayOptionChanged), displayBefore + 3);
  Check(d, 1018, true);

  // Opcodes and peek are settings the view reads as it draws.
  const bool opcodes = config.DebuggerShowOpcodes;
  Check(d, 1010, !opcodes);
  EXPECT_EQ(config.DebuggerShowOpcodes, !opcodes);
  Check(d, 1013, false);
  EXPECT_FALSE(config.DebuggerPeekDisasm);
  Check(d, 1013, true);
  EXPECT_TRUE(config.DebuggerPeekDisasm);
  // The View menu reports them when it opens.
  d->UpdateMenu(d->ViewMenu());
  EXPECT_TRUE(d->ViewMenu()->IsChecked(1013));
  EXPECT_EQ(d->ViewMenu()->IsChecked(1010), config.DebuggerShowOpcodes);
}

TEST_F(DebuggerViewCommands, StackAndBreakpointsHideTogetherWithoutMovingTheView) {
  GoTo("$9000");
  const PageDescriptor top = view->GetTop();
  Check(d, 1017, false);
  EXPECT_FALSE(Config::Get().DebuggerShowCallStack);
  EXPECT_FALSE(d->StackList()->IsShown());
  EXPECT_FALSE(d->BreakpointList()->IsShown());
  EXPECT_EQ(view->GetTop(), top);
  Check(d, 1017, true);
  EXPECT_TRUE(d->StackList()->IsShown() && d->BreakpointList()->IsShown());
  EXPECT_EQ(view->GetTop(), top);
}

TEST_F(DebuggerViewCommands, RegistersCommandOpensOrRaisesTheWindow) {
  ASSERT_EQ(m_window->GetToolWindow(ToolWindowId::DebuggerRegWin), nullptr);
  Check(d, 1014, true);
  ASSERT_TRUE(WaitFor([&] { return m_window->GetToolWindow(ToolWindowId::DebuggerRegWin) != nullptr; }, 10));
  wxTopLevelWindow* regs = m_window->GetToolWindow(ToolWindowId::DebuggerRegWin);
  // Unchecking does not close it.
  Check(d, 1014, false);  // a close it brought has run
  EXPECT_EQ(m_window->GetToolWindow(ToolWindowId::DebuggerRegWin), regs);
  d->UpdateMenu(d->ViewMenu());
  EXPECT_TRUE(d->ViewMenu()->IsChecked(1014));
}

TEST_F(DebuggerViewCommands, GoToAddressStartsAtTheCursorAndMovesTheView) {
  // The dialog starts from the cursor row.
  const PageDescriptor cursor = d->GetViewCursor();
  WhenShown<DebuggerGotoDlg>([&](DebuggerGotoDlg& g) {
    auto* combo = dynamic_cast<wxComboBox*>(g.FindWindow(DebuggerGotoForm::kAddressComboId));
    EXPECT_EQ(combo->GetValue(), wxString::FromUTF8(utils::HexWord(cursor.address)));
    Click(g, wxID_CANCEL);
  });
  PostCommand(d, 1015);
  EXPECT_EQ(d->GetViewCursor(), cursor) << "Cancel leaves the view";

  // The view takes a new location at its next paint.
  GoTo("$9000");
  EXPECT_TRUE(WaitFor([&] { return d->GetViewCursor() == At(0x9000); }, 10)) << "cursor "
                                                                             << d->GetViewCursor().address;
  GoTo("$A000");
  EXPECT_TRUE(WaitFor([&] { return d->GetViewCursor() == At(0xA000); }, 10)) << "cursor "
                                                                             << d->GetViewCursor().address;
  // Walking the history is the view model's (its tests cover it).
}

TEST_F(DebuggerViewCommands, StackRowMovesTheViewToItsWord) {
  {
    HostGuard guard(Runner());
    Machine& m = *guard.Host().GetMachine();
    m.GetZ80().SP = 0xF000;
    m.WriteByte(0xF000, 0x34);
    m.WriteByte(0xF001, 0x12);
  }
  PostCommand(d, 5123);  // Refresh
  ASSERT_EQ(d->StackList()->GetItemCount(), 8);
  wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, debugger_id::kStackList);
  event.SetEventObject(d->StackList());
  event.m_itemIndex = 4;  // the row at SP
  d->StackList()->GetEventHandler()->ProcessEvent(event);
  WaitFor([&] { return d->GetViewCursor() == At(0x1234); }, 10, "the view at the address on the stack");
  EXPECT_EQ(d->GetViewCursor(), At(0x1234));
}

TEST_F(DebuggerViewCommands, SmallerCommands) {
  // Go To Symbol only with symbols.
  d->UpdateMenu(d->ViewMenu());
  EXPECT_FALSE(d->ViewMenu()->IsEnabled(1016));
  Config::Get().DebuggerExposeSysVars = true;
  HandSettingsToHost(m_window);
  d->UpdateMenu(d->ViewMenu());
  EXPECT_TRUE(d->ViewMenu()->IsEnabled(1016));

  // Clear Single Step Times forgets the recorded steps.
  PostCommand(d, 1025);
  ASSERT_TRUE(WaitFor([&] {
    HostGuard guard(Runner());
    return !guard.Host().Debugger().GetStepTimes().empty();
  }, 5));
  PostCommand(d, 1022);
  {
    HostGuard guard(Runner());
    EXPECT_TRUE(guard.Host().Debugger().GetStepTimes().empty());
    EXPECT_EQ(guard.Host().Debugger().GetLastStepDuration(), 0u);
  }

  // Poke Memory, from the menu and from the view's context menu.
  for (int id : {1008, 16502}) {
    DialogScript script;
    script.Expect("Poke Memory", wxID_CANCEL);
    PostCommand(d, id);
    EXPECT_TRUE(script.AllAnswered()) << id;
  }

  // Debugger Options... at the Debugger page.
  unsigned page = 0;
  WhenShown<Options>([&](Options& o) {
    page = o.requestedPage;
    Click(o, wxID_CANCEL);
  });
  PostCommand(d, 1021);
  EXPECT_EQ(page, 16u);
}

}  // namespace
