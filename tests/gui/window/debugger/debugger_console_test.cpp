// The debugger's command line on a real main window: a line typed and
// evaluated with "=" shows its result and colours the input, an assignment
// reaches the processor, and the inline assembler stores at the
// disassembly cursor and moves it on.

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"

namespace {

using namespace guitest;

class DebuggerConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.ReopenToolsOnStartup = false;
    config.DebuggerResolveInHex = true;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
  }
  void TearDown() override { CloseMainWindow(m_window); }

  DebuggerWin* Open() {
    PostCommand(m_window, 1032);  // "Debugger"
    EXPECT_TRUE(WaitFor([this] { return m_window->GetToolWindow(ToolWindowId::DebuggerWin) != nullptr; }, 10));
    if (wxWindow* debugger = m_window->GetToolWindow(ToolWindowId::DebuggerWin)) WaitForShown(debugger);
    return dynamic_cast<DebuggerWin*>(m_window->GetToolWindow(ToolWindowId::DebuggerWin));
  }

  // Types a line and presses "=": the result field afterwards.
  static std::string Enter(DebuggerWin* d, const std::string& line) {
    d->CommandText()->SetValue(wxString::FromUTF8(line));
    wxCommandEvent press(wxEVT_BUTTON, 1042);
    press.SetEventObject(d);
    d->GetEventHandler()->ProcessEvent(press);
    return d->ResultText()->GetValue().utf8_string();
  }

  static wxColour InputColour(DebuggerWin* d) { return d->CommandText()->GetForegroundColour(); }

  MainWin* m_window = nullptr;
};

TEST_F(DebuggerConsoleTest, LineShowsItsResultAndColoursTheInput) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ResultText()->GetValue(), "Result");
  {
    HostGuard guard(*m_window->Runner());
    guard.Host().GetMachine()->GetZ80().AF.W = 0x0042;
  }

  EXPECT_EQ(Enter(d, "a=$12"), "a=$12");
  EXPECT_EQ(InputColour(d), wxColour(0, 0, 0));
  EXPECT_EQ(d->CommandText()->GetValue(), "a=$12") << "the line stays";
  {
    HostGuard guard(*m_window->Runner());
    EXPECT_EQ(guard.Host().GetMachine()->GetZ80().AF.W, 0x1242);
  }

  EXPECT_EQ(Enter(d, "nosuch").rfind("Bad expression: ", 0), 0u);
  EXPECT_EQ(InputColour(d), wxColour(255, 0, 0));
  EXPECT_EQ(Enter(d, "2*3,d"), "2*3=6");
  EXPECT_EQ(InputColour(d), wxColour(0, 0, 0));
  // An empty line fails without turning the input red.
  EXPECT_EQ(Enter(d, "").rfind("Bad expression: ", 0), 0u);
  EXPECT_EQ(InputColour(d), wxColour(0, 0, 0));

  // Assembled at the cursor, which moves past the bytes. The view places
  // its cursor when it lays its rows out again; the assignment's refresh
  // (back to the PC) goes first: the machine's news of it sent, and run.
  FinishHostJobs(m_window);
  RunPendingEvents();
  EXPECT_EQ(Enter(d, ".g $8000"), "OK 0:1");
  ASSERT_TRUE(WaitFor([d] { return d->GetViewCursor().address == 0x8000; }, 5));
  EXPECT_EQ(Enter(d, ".l ld a,5"), "ld a,5=3E05");
  EXPECT_EQ(Enter(d, ".a ld a,5").rfind("Assembled 2 bytes to ", 0), 0u);
  EXPECT_TRUE(WaitFor([d] { return d->GetViewCursor().address == 0x8002; }, 5));
  {
    HostGuard guard(*m_window->Runner());
    const Machine& m = *guard.Host().GetMachine();
    EXPECT_EQ(m.ReadByte(0x8000), 0x3E);
    EXPECT_EQ(m.ReadByte(0x8001), 0x05);
  }
}

}  // namespace
