// The calculator and the keyboard-assist dialog on the real main window's
// 48K: the calculator's fields, status and size limits, its re-evaluation
// on the host's notifications and its input kept over a reopening; the
// dialog's preview and refusals, and a sent line arriving in the
// machine's program.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/z80_registers.h"
#include "debugger/select_symbol_dlg.h"
#include "test_support.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "tool_windows.h"
#include "tools/calculator_win.h"
#include "tools/keyboard_assist_dlg.h"
#include "tools/keyboard_assist_logic.h"

namespace {

using namespace guitest;

// Reaches the layout's controls by id and by their order.
struct CalculatorView {
  explicit CalculatorView(CalculatorWin* w) : window(w) {
    input = dynamic_cast<wxTextCtrl*>(w->FindWindow(CalculatorForm::kInputTextId));
    int found = 0;
    for (wxWindow* child : w->GetChildren()) {
      auto* text = dynamic_cast<wxTextCtrl*>(child);
      if (text == nullptr || text == input || found >= 3) continue;
      results[found++] = text;
    }
  }
  std::string Dec() const { return results[0]->GetValue().utf8_string(); }
  std::string Hex() const { return results[1]->GetValue().utf8_string(); }
  std::string Bin() const { return results[2]->GetValue().utf8_string(); }
  std::string Status() const { return window->GetStatusBar()->GetStatusText(0).utf8_string(); }
  // Types the text and waits for the idle-time evaluation.
  void Type(const std::string& text) const {
    input->SetValue(wxString::FromUTF8(text));
    WaitFor([this] { return !window->RecalculationPending(); }, 5);
    RunPendingEvents();
  }

  CalculatorWin* window;
  wxTextCtrl* input = nullptr;
  wxTextCtrl* results[3] = {nullptr, nullptr, nullptr};
};

class CalculatorAndAssist : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.WindowsOpenAtShutdown = 0;
    m_main = OpenMainWindow(Options48());
  }
  void TearDown() override {
    if (m_main) CloseMainWindow(m_main);
  }
  CalculatorWin* OpenCalculator() {
    PostCommand(m_main, tool_windows::CommandOfWindow(ToolWindowId::CalculatorWin));
    return dynamic_cast<CalculatorWin*>(m_main->GetToolWindow(ToolWindowId::CalculatorWin));
  }

  MainWin* m_main = nullptr;
};

TEST_F(CalculatorAndAssist, CalculatorFollowsItsInputAndTheMachine) {
  Config::Get().CalculatorInput = "$4000 + 6912";
  CalculatorWin* window = OpenCalculator();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "Calculator");
  CalculatorView view(window);
  ASSERT_NE(view.input, nullptr);
  ASSERT_NE(view.results[2], nullptr);
  for (wxTextCtrl* result : view.results) EXPECT_FALSE(result->IsEditable());

  // The saved input is evaluated at the first idle time.
  EXPECT_TRUE(WaitFor([&] { return view.Dec() == "23,296"; }, 5));
  EXPECT_EQ(view.Hex(), "0000 0000 0000 5B00");
  EXPECT_EQ(view.Bin(), "1011011 00000000");
  EXPECT_EQ(view.Status(), "OK");

  view.Type("1 + nowhere");
  EXPECT_EQ(view.Dec(), "");
  EXPECT_EQ(view.Hex(), "");
  EXPECT_EQ(view.Bin(), "");
  EXPECT_EQ(view.Status(), "Unknown symbol: 1 + <?>nowhere");
  view.Type("");
  EXPECT_EQ(view.Status(), "No number");
  view.Type("-1");
  EXPECT_EQ(view.Dec(), "-1");
  EXPECT_EQ(view.Hex(), "FFFF FFFF FFFF FFFF");

  // A register changed behind the window's back shows only after one of
  // the notifications that the machine's state may have changed.
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().SetPaused(true);
  }
  view.Type("hl");
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().Debugger().SetRegister(static_cast<uint32_t>(Z80RegisterId::hl), 0x1234);
  }
  // What the machine's next tick sends has come, and nothing shows it.
  FinishHostJobs(m_main);
  RunPendingEvents();
  EXPECT_NE(view.Dec(), "4,660");
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().NotifyObservers(ObserverEvent::MemoryEdited, 0);
  }
  EXPECT_TRUE(WaitFor([&] { return view.Dec() == "4,660"; }, 5));
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().Debugger().SetRegister(static_cast<uint32_t>(Z80RegisterId::hl), 0x4321);
    guard.Host().NotifyObservers(ObserverEvent::TapeStateChanged, 0);
  }
  FinishHostJobs(m_main);
  RunPendingEvents();
  EXPECT_EQ(view.Dec(), "4,660");
  {
    HostGuard guard(*m_main->Runner());
    guard.Host().NotifyObservers(ObserverEvent::MachineStateChanged, 0);
  }
  EXPECT_TRUE(WaitFor([&] { return view.Dec() == "17,185"; }, 5));

  // Only wider, up to double the width; never taller or shorter.
  const wxSize size = window->GetSize();
  EXPECT_EQ(window->GetMinSize().GetWidth(), size.GetWidth());
  EXPECT_EQ(window->GetMaxSize(), wxSize(size.GetWidth() * 2, size.GetHeight()));

  // The input comes back with the window.
  view.Type("hl + 1");
  window->Close(false);
  WaitFor([&] { return m_main->GetToolWindow(ToolWindowId::CalculatorWin) == nullptr; }, 10,
          "the calculator closed to be forgotten");
  EXPECT_EQ(m_main->GetToolWindow(ToolWindowId::CalculatorWin), nullptr);
  EXPECT_EQ(Config::Get().CalculatorInput, "hl + 1");
  window = OpenCalculator();
  ASSERT_NE(window, nullptr);
  CalculatorView again(window);
  EXPECT_EQ(again.input->GetValue(), "hl + 1");
  EXPECT_TRUE(WaitFor([&] { return again.Dec() == "17,186"; }, 5));
}

TEST_F(CalculatorAndAssist, CalculatorInsertsAChosenSymbolAtTheCursor) {
  const auto dir = velvtest::MakeTempDir("calcsym");
  velvtest::WriteFileText(dir / "p.sym", "screen: EQU 0x00004000\n");
  {
    HostGuard guard(*m_main->Runner());
    ASSERT_TRUE(guard.Host().Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot,
                                                      AssemblerImportType::automatic, dir / "p.sym"));
  }
  Config::Get().CalculatorInput = "1 + ";
  CalculatorWin* window = OpenCalculator();
  ASSERT_NE(window, nullptr);
  CalculatorView view(window);
  view.input->SetInsertionPointEnd();

  // The selector picks the symbol; a cancelled one changes nothing.
  const auto choose = [](bool take) {
    wxTheApp->CallAfter([take] {
      SelectSymbolDlg* dialog = nullptr;
      for (wxWindow* top : wxTopLevelWindows) {
        if ((dialog = dynamic_cast<SelectSymbolDlg*>(top)) != nullptr) break;
      }
      ASSERT_NE(dialog, nullptr);
      auto* list = dynamic_cast<wxListBox*>(dialog->FindWindow(1001));
      ASSERT_NE(list, nullptr);
      for (unsigned row = 0; row < list->GetCount(); ++row) {
        if (list->GetString(row).StartsWith("screen ")) list->SetSelection(static_cast<int>(row));
      }
      wxCommandEvent click(wxEVT_BUTTON, take ? 1005 : wxID_CANCEL);
      dialog->GetEventHandler()->ProcessEvent(click);
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
  };
  choose(false);
  PostCommand(window, CalculatorForm::kInsertSymbolId);
  EXPECT_EQ(view.input->GetValue(), "1 + ");
  choose(true);
  PostCommand(window, CalculatorForm::kInsertSymbolId);
  EXPECT_EQ(view.input->GetValue(), "1 + screen");
  EXPECT_TRUE(WaitFor([&] { return view.Dec() == "16,385"; }, 5));
}

// Runs the dialog that the command opens and the script inside its modal
// loop; a script that leaves it open fails the test and cancels it.
void RunAssist(MainWin* main, const std::function<void(KeyboardAssistDlg&)>& script) {
  bool ran = false;
  wxTheApp->CallAfter([&] {
    KeyboardAssistDlg* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if ((dialog = dynamic_cast<KeyboardAssistDlg*>(window)) != nullptr) break;
    }
    ASSERT_NE(dialog, nullptr);
    ran = true;
    script(*dialog);
    if (dialog->IsModal()) {
      ADD_FAILURE() << "The dialog stayed open";
      dialog->EndModal(wxID_CANCEL);
    }
  });
  PostCommand(main, 1059);
  EXPECT_TRUE(ran);
}

std::string ProgramText(MainWin* main) {
  HostGuard guard(*main->Runner());
  BasicProgramListing listing;
  Machine* machine = guard.Host().GetMachine();
  if (machine == nullptr || machine->ListBASICInMemory(listing, false) != Status::ok) return {};
  return listing.ToText(true, false);
}

TEST_F(CalculatorAndAssist, AssistPreviewsAndTypesIntoThe48K) {
  HistoryList& history = keyboard_assist::HistoryOf(static_cast<int32_t>(Model::spectrum_48k));
  history.Clear();
  history.Add("print 1");
  // The ROM must be at its prompt before the command is enabled.
  ASSERT_TRUE(WaitFor(
      [&] {
        HostGuard guard(*m_main->Runner());
        const Machine* machine = guard.Host().GetMachine();
        return machine != nullptr && machine->Spooler().CanStartKeyboardAssist();
      },
      30));

  const auto combo = [](wxDialog& d) { return dynamic_cast<wxComboBox*>(d.FindWindow(1001)); };
  const auto preview = [](wxDialog& d) {
    return dynamic_cast<wxTextCtrl*>(d.FindWindow(1002))->GetValue().utf8_string();
  };
  const auto sendEnabled = [](wxDialog& d) { return d.FindWindow(1004)->IsEnabled(); };

  // Opened: the family's last line and its preview; Cancel changes nothing.
  RunAssist(m_main, [&](KeyboardAssistDlg& d) {
    EXPECT_EQ(d.GetTitle(), "Keyboard Assist");
    EXPECT_EQ(combo(d)->GetValue(), "print 1");
    EXPECT_EQ(preview(d), "PRINT 1");
    EXPECT_TRUE(sendEnabled(d));
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d.FindWindow(1003))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxTextCtrl*>(d.FindWindow(1002))->IsEditable());
    // The line holds at most 1000 characters.
    combo(d)->SetValue("");
    combo(d)->WriteText(wxString('a', 1000));
    combo(d)->WriteText("b");
    EXPECT_EQ(combo(d)->GetValue(), wxString('a', 1000));
    combo(d)->SetValue("   ");
    EXPECT_EQ(preview(d), "");
    EXPECT_FALSE(sendEnabled(d));
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    d.GetEventHandler()->ProcessEvent(cancel);
  });
  EXPECT_EQ(keyboard_assist::RecentLines(static_cast<int32_t>(Model::spectrum_48k)),
            (std::vector<std::string>{"print 1"}));

  // Sent: typed into the editor with ENTER, kept trimmed in the history.
  RunAssist(m_main, [&](KeyboardAssistDlg& d) {
    combo(d)->SetValue(" 10 print \"velvane\" ");
    EXPECT_EQ(preview(d), "10 PRINT \"velvane\"");
    ASSERT_TRUE(sendEnabled(d));
    wxCommandEvent send(wxEVT_BUTTON, 1004);
    d.GetEventHandler()->ProcessEvent(send);
    EXPECT_FALSE(d.IsModal());
  });
  EXPECT_EQ(keyboard_assist::RecentLines(static_cast<int32_t>(Model::spectrum_48k)),
            (std::vector<std::string>{"10 print \"velvane\"", "print 1"}));
  EXPECT_TRUE(WaitFor([&] { return ProgramText(m_main).find("10 PRINT \"velvane\"") != std::string::npos; }, 30))
      << ProgramText(m_main);
}

}  // namespace
