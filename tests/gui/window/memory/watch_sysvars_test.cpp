// The watch window, the system-variables window and the hex dump dialog on
// the real main window's 48K: watches added through the main window show
// their values and follow memory, "Delete all watches?" answered and
// suppressed, the variables listed with their current values and turned
// into watches, and the rows of a dump.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stc/stc.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "core/database/config.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "machine_run_thread.h"
#include "memory/hex_dump_dlg.h"
#include "memory/sys_vars_win.h"
#include "memory/watch_win.h"
#include "tool_windows.h"

namespace {

using namespace guitest;

std::vector<std::string> Column(wxListCtrl* list, int column) {
  std::vector<std::string> texts;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    texts.push_back(list->GetItemText(row, column).utf8_string());
  }
  return texts;
}

void Select(wxListCtrl* list, long row) {
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

class WatchWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    m_saved = config.watches;
    m_shown = config.messages_shown;
    m_hex = config.DebuggerResolveInHex;
    m_lastSysVar = config.LastSysVarSelected;
    m_expose = config.DebuggerExposeSysVars;
    // The system variables' names are symbols here, whatever earlier tests left.
    config.DebuggerExposeSysVars = true;
    config.watches = WatchList();
    config.messages_shown.erase(WatchWin::kDeleteAllMessageId);
    config.LastSysVarSelected.clear();
    config.DebuggerResolveInHex = true;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
    ASSERT_NE(w, nullptr);
    Pause();
  }
  void TearDown() override {
    ViewSysVarsWin::s_shiftHeld = [] { return wxGetKeyState(WXK_SHIFT); };
    if (w != nullptr) CloseMainWindow(w);
    Config& config = Config::Get();
    config.watches = m_saved;
    config.messages_shown = m_shown;
    config.DebuggerResolveInHex = m_hex;
    config.LastSysVarSelected = m_lastSysVar;
    config.DebuggerExposeSysVars = m_expose;
  }
  void Pause() {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(true);
  }
  std::string Rendered(const std::string& watch) {
    HostGuard guard(*w->Runner());
    int64_t value = 0;
    std::string text;
    guard.Host().Debugger().FormatWatch(watch, value, text);
    return text;
  }
  void Poke(uint16_t address, uint8_t value) {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->WriteByte(address, value);
  }
  WatchWin* Watches() { return dynamic_cast<WatchWin*>(w->GetToolWindow(ToolWindowId::WatchWin)); }

  MainWin* w = nullptr;

 private:
  WatchList m_saved;
  std::set<uint32_t> m_shown;
  bool m_hex = true;
  std::string m_lastSysVar;
  bool m_expose = true;
};

TEST_F(WatchWindows, AddedWatchShowsItsValueAndFollowsMemory) {
  Poke(0x8000, 0x12);
  ASSERT_TRUE(w->AddWatch("32768,b2  "));
  WatchWin* watch = Watches();
  ASSERT_NE(watch, nullptr) << "AddWatch opens the window";
  wxListCtrl* list = watch->GetList();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0), "32768,b2  ");
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), Rendered("32768,b2"));
  EXPECT_NE(list->GetItemText(0, 1).utf8_string().find("$12"), std::string::npos);
  EXPECT_EQ(list->GetItemTextColour(0), wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
  EXPECT_EQ(Config::Get().watches.expressions, std::vector<std::string>{"32768,b2"});

  // A poke reaches the row with the next refresh.
  Poke(0x8000, 0x34);
  ASSERT_TRUE(WaitFor([&] { return list->GetItemText(0, 1).utf8_string().rfind("$34", 0) == 0; }, 5))
      << list->GetItemText(0, 1).utf8_string();
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), Rendered("32768,b2"));

  // New watches go below the selection; a bad one is red with its message.
  ASSERT_TRUE(w->AddWatch("HL"));
  Select(list, 0);
  ASSERT_TRUE(w->AddWatch("1+"));
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"32768,b2  ", "1+", "HL"}));
  EXPECT_EQ(Config::Get().watches.expressions, (std::vector<std::string>{"32768,b2", "1+", "HL"}));
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(list->GetItemTextColour(1), wxColour(255, 0, 0));
  EXPECT_EQ(list->GetItemText(1, 1).utf8_string(), Rendered("1+"));

  // Deleting the last row selects the new last one.
  Select(list, 2);
  PostCommand(watch, watch_form_id::kDeleteWatch);
  EXPECT_EQ(Config::Get().watches.expressions, (std::vector<std::string>{"32768,b2", "1+"}));
  EXPECT_EQ(Selected(list), 1);

  // The hexadecimal option renders every value again.
  wxCommandEvent hex(wxEVT_MENU, watch_form_id::kHexadecimal);
  hex.SetInt(0);
  watch->GetEventHandler()->ProcessEvent(hex);
  EXPECT_FALSE(Config::Get().DebuggerResolveInHex);
  ASSERT_TRUE(WaitFor([&] { return list->GetItemText(0, 1).utf8_string() == Rendered("32768,b2"); }, 5));
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string().find('$'), std::string::npos);
}

TEST_F(WatchWindows, DeleteAllAsksUnlessSuppressed) {
  Config::Get().watches.expressions = {"HL", "DE"};
  PostCommand(w, 1036);
  WatchWin* watch = Watches();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->GetList()->GetItemCount(), 2);
  EXPECT_EQ(Selected(watch->GetList()), 0) << "opening selects the first row";
  {
    DialogScript script;
    script.Expect("Delete all watches?", wxID_NO);
    PostCommand(watch, watch_form_id::kDeleteAllWatches);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(watch->GetList()->GetItemCount(), 2);
  EXPECT_EQ(Config::Get().watches.expressions.size(), 2u);
  {
    DialogScript script;
    script.Expect("Delete all watches?", wxID_YES);
    PostCommand(watch, watch_form_id::kDeleteAllWatches);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(watch->GetList()->GetItemCount(), 0);
  EXPECT_TRUE(Config::Get().watches.expressions.empty());
  EXPECT_TRUE(Config::Get().watches.modified);

  // Suppressed, it deletes at once.
  watch->AddWatch("HL");
  Config::Get().messages_shown.insert(WatchWin::kDeleteAllMessageId);
  {
    DialogScript none;
    PostCommand(watch, watch_form_id::kDeleteAllWatches);
    EXPECT_TRUE(none.Shown().empty());
  }
  EXPECT_EQ(watch->GetList()->GetItemCount(), 0);

  // Opening the menus of an empty list disables what needs a row.
  wxMenuBar* bar = watch->GetMenuBar();
  for (int menu : {1, 2}) {
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, bar->GetMenu(static_cast<size_t>(menu)));
    watch->GetEventHandler()->ProcessEvent(open);
  }
  using namespace watch_form_id;
  for (int id : {kCopyValue, kEditWatch, kDeleteWatch, kDeleteAllWatches, kViewInMemoryTab1, kViewInMemoryTab4}) {
    EXPECT_FALSE(bar->IsEnabled(id)) << id;
  }
  EXPECT_TRUE(bar->IsEnabled(kAddWatch));
  EXPECT_EQ(bar->IsChecked(kHexadecimal), Config::Get().DebuggerResolveInHex);

  // The commands that need a row do nothing without one.
  PostCommand(watch, watch_form_id::kDeleteWatch);
  PostCommand(watch, watch_form_id::kEditWatch);
  EXPECT_EQ(watch->GetList()->GetItemCount(), 0);
  PostCommand(watch, wxID_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return Watches() == nullptr; }, 5));
}

TEST_F(WatchWindows, AddWatchDialogTrimsAndIgnoresBlanks) {
  const auto ask = WatchWin::s_askExpression;
  std::string answer;
  WatchWin::s_askExpression = [&answer](wxWindow*, std::string& expression) {
    expression = answer;
    return true;
  };
  PostCommand(w, 1036);
  WatchWin* watch = Watches();
  ASSERT_NE(watch, nullptr);
  answer = "   ";
  PostCommand(watch, watch_form_id::kAddWatch);
  EXPECT_EQ(watch->GetList()->GetItemCount(), 0);
  answer = "  DE \t";
  PostCommand(watch, watch_form_id::kAddWatch);
  WatchWin::s_askExpression = ask;
  ASSERT_EQ(watch->GetList()->GetItemCount(), 1);
  EXPECT_EQ(watch->GetList()->GetItemText(0, 0), "DE");
  EXPECT_EQ(Config::Get().watches.expressions, std::vector<std::string>{"DE"});
}

TEST_F(WatchWindows, SystemVariablesOfThe48KWithTheirValues) {
  PostCommand(w, 1035);
  auto* vars = dynamic_cast<ViewSysVarsWin*>(w->GetToolWindow(ToolWindowId::ViewSysVarsWin));
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(vars->GetTitle(), "System Variables");
  wxListCtrl* list = vars->GetList();
  const auto table = sysvars::Table48K();
  ASSERT_EQ(list->GetItemCount(), static_cast<int>(table.size()));
  EXPECT_EQ(Selected(list), 0) << "a first opening selects the first variable";
  {
    HostGuard guard(*w->Runner());
    const Machine* machine = guard.Host().GetMachine();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const long row = static_cast<long>(i);
      EXPECT_EQ(list->GetItemText(row, 0).utf8_string(), table[i].name);
      EXPECT_EQ(list->GetItemText(row, 1).utf8_string(), utils::HexWord(table[i].address));
      EXPECT_EQ(list->GetItemText(row, 3).utf8_string(), machine->FormatSystemVariable(table[i]));
      EXPECT_EQ(list->GetItemText(row, 4).utf8_string(), table[i].description);
    }
  }
  long chans = -1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == "CHANS") chans = static_cast<long>(i);
  }
  ASSERT_GE(chans, 0);
  EXPECT_EQ(list->GetItemText(chans, 2), "$02");

  // A changed value shows with the next refresh.
  long frames = -1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == "PIP") frames = static_cast<long>(i);
  }
  ASSERT_GE(frames, 0);
  Poke(table[static_cast<std::size_t>(frames)].address, 0x5A);
  ASSERT_TRUE(WaitFor([&] { return list->GetItemText(frames, 3).utf8_string().find("$5A") != std::string::npos; },
                      5));

  // Decimal numbers after the option changes; lengths then take four places.
  Config::Get().DebuggerResolveInHex = false;
  vars->RefreshSystemVariables();
  EXPECT_EQ(list->GetItemText(chans, 1), "23631");
  EXPECT_EQ(list->GetItemText(chans, 2), "2");

  // Add To Watch follows the pointer, and with Shift held it does not.
  ViewSysVarsWin::s_shiftHeld = [] { return false; };
  Select(list, chans);
  PostCommand(vars, sys_vars_form_id::kAddToWatch);
  ViewSysVarsWin::s_shiftHeld = [] { return true; };
  PostCommand(vars, sys_vars_form_id::kAddToWatch);
  ASSERT_NE(Watches(), nullptr);
  EXPECT_EQ(Config::Get().watches.expressions, (std::vector<std::string>{"*CHANS,b", "CHANS,b"}));
  EXPECT_EQ(Config::Get().LastSysVarSelected, "CHANS");

  // Reopened, the window selects the variable chosen last.
  PostCommand(vars, wxID_CLOSE);
  ASSERT_TRUE(WaitFor([&] { return w->GetToolWindow(ToolWindowId::ViewSysVarsWin) == nullptr; }, 5));
  PostCommand(w, 1035);
  vars = dynamic_cast<ViewSysVarsWin*>(w->GetToolWindow(ToolWindowId::ViewSysVarsWin));
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(Selected(vars->GetList()), chans);
}

// Stands in for the memory window: records what it is asked to show, and
// puts back the real window's maker and hook afterwards.
class MemoryStandIn {
 public:
  struct Shown {
    int tab;
    std::string address;
    bool follow;
    std::string name;
  };
  MemoryStandIn() {
    if (const ToolWindowMaker* maker = tool_windows::FindMaker(ToolWindowId::DebuggerMemory)) m_maker = *maker;
    if (const MemoryAddressShower* shower = tool_windows::FindMemoryAddressShower()) m_shower = *shower;
    tool_windows::RegisterMaker(ToolWindowId::DebuggerMemory,
                                [](wxWindow* parent, HostHandle, std::function<void()> onClose) {
                                  auto* frame = new wxFrame(parent, wxID_ANY, "Memory");
                                  frame->Bind(wxEVT_CLOSE_WINDOW, [frame, onClose](wxCloseEvent&) {
                                    onClose();
                                    frame->Destroy();
                                  });
                                  return frame;
                                });
    tool_windows::RegisterMemoryAddressShower(
        [this](wxTopLevelWindow*, int tab, const std::string& address, bool follow, const std::string& name) {
          shown.push_back({tab, address, follow, name});
        });
  }
  ~MemoryStandIn() {
    tool_windows::RegisterMaker(ToolWindowId::DebuggerMemory, m_maker);
    tool_windows::RegisterMemoryAddressShower(m_shower);
  }
  std::vector<Shown> shown;

 private:
  ToolWindowMaker m_maker;
  MemoryAddressShower m_shower;
};

TEST_F(WatchWindows, ViewInMemoryCutsTheFormatAndFollowsPointers) {
  MemoryStandIn memory;
  Config::Get().watches.expressions = {"*E_LINE,e", "32768 + 1,b2", "1+"};
  PostCommand(w, 1036);
  WatchWin* watch = Watches();
  ASSERT_NE(watch, nullptr);
  wxListCtrl* list = watch->GetList();
  PostCommand(watch, watch_form_id::kViewInMemoryTab1 + 1);
  Select(list, 1);
  PostCommand(watch, watch_form_id::kViewInMemoryTab1);
  Select(list, 2);  // does not evaluate: the memory window is left alone
  PostCommand(watch, watch_form_id::kViewInMemoryTab4);
  ASSERT_EQ(memory.shown.size(), 2u);
  EXPECT_EQ(memory.shown[0].tab, 2);
  EXPECT_EQ(memory.shown[0].address, "*E_LINE");
  EXPECT_TRUE(memory.shown[0].follow);
  EXPECT_EQ(memory.shown[0].name, "Watch *E_LINE");
  EXPECT_EQ(memory.shown[1].tab, 1);
  EXPECT_EQ(memory.shown[1].address, "32768 + 1");
  EXPECT_FALSE(memory.shown[1].follow);

  // The system variables: a pointer is followed, its tab named after it.
  ViewSysVarsWin::s_shiftHeld = [] { return false; };
  PostCommand(w, 1035);
  auto* vars = dynamic_cast<ViewSysVarsWin*>(w->GetToolWindow(ToolWindowId::ViewSysVarsWin));
  ASSERT_NE(vars, nullptr);
  const auto& entries = vars->GetEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == "CHANS") Select(vars->GetList(), static_cast<long>(i));
  }
  PostCommand(vars, sys_vars_form_id::kViewInMemoryTab1 + 2);
  ASSERT_EQ(memory.shown.size(), 3u);
  EXPECT_EQ(memory.shown[2].tab, 3);
  EXPECT_EQ(memory.shown[2].address, "*CHANS");
  EXPECT_TRUE(memory.shown[2].follow);
  EXPECT_EQ(memory.shown[2].name, "*CHANS");
  w->CloseToolWindow(ToolWindowId::DebuggerMemory);
}

TEST_F(WatchWindows, EditingInPlaceStoresTheTrimmedText) {
  Config::Get().watches.expressions = {"HL", "DE"};
  PostCommand(w, 1036);
  WatchWin* watch = Watches();
  ASSERT_NE(watch, nullptr);
  wxListCtrl* list = watch->GetList();
  const auto endEdit = [&](long row, const char* text, bool cancelled) {
    wxListEvent event(wxEVT_LIST_END_LABEL_EDIT, watch_form_id::kList);
    event.SetEventObject(list);
    event.SetIndex(row);
    event.m_item.SetText(text);
    event.SetEditCanceled(cancelled);
    list->GetEventHandler()->ProcessEvent(event);
  };
  Config::Get().watches.modified = false;
  endEdit(1, "BC", true);
  EXPECT_EQ(Config::Get().watches.expressions, (std::vector<std::string>{"HL", "DE"}));
  EXPECT_FALSE(Config::Get().watches.modified);
  endEdit(1, "  BC  ", false);
  EXPECT_EQ(Config::Get().watches.expressions, (std::vector<std::string>{"HL", "BC"}));
  EXPECT_EQ(list->GetItemText(1, 1).utf8_string(), Rendered("BC"));
  endEdit(0, " ", false);
  EXPECT_EQ(Config::Get().watches.expressions[0], "");
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), Rendered(""));
  EXPECT_EQ(list->GetItemTextColour(0), wxColour(255, 0, 0));
}

TEST(SysVarsWithoutMachine, ShowsNothingAndDisablesItsCommands) {
  MachineHost host;
  ASSERT_EQ(host.GetMachine(), nullptr);
  auto* vars = new ViewSysVarsWin(nullptr, HostHandle(host), {});
  EXPECT_EQ(vars->GetList()->GetItemCount(), 0);
  wxMenuBar* bar = vars->GetMenuBar();
  EXPECT_FALSE(bar->IsEnabled(sys_vars_form_id::kAddToWatch));
  EXPECT_FALSE(bar->IsEnabled(sys_vars_form_id::kViewInMemoryTab1));
  EXPECT_TRUE(bar->IsEnabled(sys_vars_form_id::kHexadecimal));
  PostCommand(vars, sys_vars_form_id::kAddToWatch);  // nothing selected, nothing to do
  delete vars;
}

TEST(HexDumpDialog, ShowsTheRowsOfTheBytesGiven) {
  std::vector<uint8_t> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
  bytes[17] = 0x07;
  HexDumpDlg dialog(nullptr, "Drive 0, Sector C: 0", memview(bytes));
  EXPECT_EQ(dialog.GetTitle(), "Drive 0, Sector C: 0");
  EXPECT_EQ(dialog.GetSize(), wxSize(563, 386));
  wxStyledTextCtrl* text = dialog.GetTextControl();
  EXPECT_TRUE(text->GetReadOnly());
  ASSERT_EQ(text->GetLineCount(), 3) << "two rows and the empty line after the last line feed";
  EXPECT_EQ(text->GetLine(0).utf8_string(),
            hex_dump::FormatRow(0, bytes.data(), 16) + "\n");
  const std::string second = text->GetLine(1).utf8_string();
  EXPECT_EQ(second, "0010 50 07 52 53" + std::string(53 - 16, ' ') + "P.RS\n");
  // The offset in its own style, the rest in the text style.
  const int start = text->PositionFromLine(1);
  EXPECT_EQ(text->GetStyleAt(start), hex_dump::kOffsetStyle);
  EXPECT_EQ(text->GetStyleAt(start + 3), hex_dump::kOffsetStyle);
  EXPECT_EQ(text->GetStyleAt(start + 4), hex_dump::kTextStyle);
  EXPECT_EQ(text->GetStyleAt(start + 57), hex_dump::kTextStyle);

  HexDumpDlg empty(nullptr, "Empty", memview());
  EXPECT_EQ(empty.GetTextControl()->GetLength(), 0);
  EXPECT_TRUE(empty.GetTextControl()->GetReadOnly());
}

}  // namespace
