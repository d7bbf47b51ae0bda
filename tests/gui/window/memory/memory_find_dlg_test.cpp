// The find, replace and write memory dialog on the real main window's host:
// over the debugger's disassembly view from its Edit menu (the view moves
// to the match, a search asked for by the console runs at once, a
// replacement changes memory and tells the observers), and over a view of
// the test's own: the modes, bad fields, the 64 KB write limit, writing
// round the end of memory and the texts kept per view.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "debugger/find_replace_host.h"
#include "machine_run_thread.h"
#include "memory/memory_find_dlg.h"
#include "../dialog_test_util.h"
#include "../gui_fixture.h"

namespace {

using namespace guitest;

// The id of the dialog's one action button, whose label follows the mode: "Find Next" when
// finding, "Write" when writing. Tests click it by this id in each mode.
constexpr int kAction = 1010;

// SetValue on a radio button sends no event, so the event a real click would send is made by hand
// and processed before the function returns. A failed ASSERT leaves this helper, not the test that
// called it.
void ChooseRadio(wxWindow& dialog, int radioId) {
  auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(radioId));
  ASSERT_NE(radio, nullptr);
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radioId);
  event.SetEventObject(radio);
  dialog.GetEventHandler()->ProcessEvent(event);
}

// Runs the script inside the modal loop of each find dialog shown while it
// lives; other dialogs are left to the hooks of the script itself.
class FindDialogHook : public wxModalDialogHook {
 public:
  // Registering here puts the hook in place before the dialog opens, so create it before the call
  // or command that shows the dialog.
  explicit FindDialogHook(std::function<void(DebuggerMemoryFind&)> script) : m_script(std::move(script)) {
    Register();
  }
  ~FindDialogHook() override { Unregister(); }
  int Shown() const { return m_shown; }
  // Dialogs whose script has run.
  int Done() const { return m_done; }

 protected:
  // Called just before a dialog goes modal. The script is queued with CallAfter rather than run
  // here, because the modal loop has not started yet; the loop then picks the queued call up while
  // the dialog is on the screen. The queued call uses this hook, so the hook has to live until
  // Done() has risen.
  int Enter(wxDialog* dialog) override {
    auto* find = dynamic_cast<DebuggerMemoryFind*>(dialog);
    if (find == nullptr) return wxID_NONE;
    ++m_shown;
    wxTheApp->CallAfter([find, this] {
      {
        DialogScript none;  // a box the script does not expect fails
        m_script(*find);
      }
      // A script that forgets to close the dialog would leave the test hanging in the modal loop,
      // so this reports a failure and ends the loop itself.
      if (find->IsModal()) {
        ADD_FAILURE() << "The find dialog stayed open";
        find->EndModal(wxID_CANCEL);
      }
      // Counted last, still inside the modal loop. Done() == 1 therefore says that the script has
      // finished, not that the code after the modal call has run.
      ++m_done;
    });
    // wxID_NONE tells wxWidgets to go on and show the dialog; another value would be taken as its
    // result without showing it.
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(DebuggerMemoryFind&)> m_script;
  int m_shown = 0;
  int m_done = 0;
};

// Counts the MemoryEdited notifications that carry the value 0 and ignores other ones. The count
// is atomic, so it may be read on one thread while Notify runs on another.
class MemoryEditCounter : public IObserver {
 public:
  void Notify(int code, int value) override {
    if (code == ToCode(ObserverEvent::MemoryEdited) && value == 0) ++count;
  }
  std::atomic<int> count{0};
};

// A view of the test's own, in a frame of its own.
class FakeView : public wxPanel, public IFindReplaceHost {
 public:
  explicit FakeView(wxWindow* parent) : wxPanel(parent) {}
  wxWindow* GetWindow() override { return this; }
  PageDescriptor GetCursorAddress() override { return cursor; }
  // The key under which the dialog keeps this view's texts in Config's memory_tabs. The write test
  // reads them back from tabs[3]; the debugger's disassembly view uses 99.
  int GetSettingsTab() override { return 3; }
  // Records the request and leaves the cursor alone, so a second dialog over the same view starts
  // from the same address.
  void SetCursorAddress(const PageDescriptor& where) override { moves.push_back(where); }
  PageDescriptor cursor{0x8000, RAMPage::any, ROMType::any};
  std::vector<PageDescriptor> moves;
};

class MemoryFindDialog : public ::testing::Test {
 protected:
  // The settings are saved and changed before the main window opens, so that it starts with them.
  // Hexadecimal display is on because the tests expect texts such as "$C123", and the system
  // variables are off so that the symbol button starts without symbols.
  void SetUp() override {
    Config& config = Config::Get();
    // TearDown restores these by index, so the order here must match the order there.
    m_saved = {config.ReopenToolsOnStartup, config.DebuggerResolveInHex, config.DebuggerExposeSysVars};
    config.ReopenToolsOnStartup = false;
    config.DebuggerResolveInHex = true;
    config.DebuggerExposeSysVars = false;
    config.memory_tabs.Clear();
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
    host = m_window->Host();
    host.AddObserver(&edits);
  }
  // The observer goes first, while the host still exists, and the view's frame goes before its
  // parent, the main window. The settings come last, so that nothing the windows store while
  // closing is left for the next test.
  void TearDown() override {
    host.RemoveObserver(&edits);
    if (m_frame != nullptr) m_frame->Destroy();
    CloseMainWindow(m_window);
    Config& config = Config::Get();
    config.memory_tabs.Clear();
    config.ReopenToolsOnStartup = m_saved[0];
    config.DebuggerResolveInHex = m_saved[1];
    config.DebuggerExposeSysVars = m_saved[2];
  }

  // Keeps the emulated program from changing poked bytes between the steps of a test. The guard
  // ends with the call, so it is not held while a dialog is open.
  void Pause() {
    HostGuard guard(*m_window->Runner());
    guard.Host().SetPaused(true);
  }
  void Poke(uint16_t at, const std::vector<uint8_t>& bytes) {
    HostGuard guard(*m_window->Runner());
    Machine& m = *guard.Host().GetMachine();
    // The cast wraps the address at 64 KB: the second byte of a block at 0xFFFF goes to 0x0000.
    for (std::size_t i = 0; i < bytes.size(); ++i) m.WriteByte(static_cast<uint16_t>(at + i), bytes[i]);
  }
  uint8_t Peek(uint16_t at) {
    HostGuard guard(*m_window->Runner());
    return guard.Host().GetMachine()->ReadByte(at);
  }
  // Returns null when the window does not appear or is of another type. The failed EXPECT does not
  // stop the function, so callers need an ASSERT of their own.
  DebuggerWin* OpenDebugger() {
    PostCommand(m_window, 1032);  // "Debugger"
    EXPECT_TRUE(WaitFor([this] { return m_window->GetToolWindow(ToolWindowId::DebuggerWin) != nullptr; }, 10));
    if (wxWindow* debugger = m_window->GetToolWindow(ToolWindowId::DebuggerWin)) WaitForShown(debugger);
    return dynamic_cast<DebuggerWin*>(m_window->GetToolWindow(ToolWindowId::DebuggerWin));
  }
  // The frame owns the view, and the reference is good until TearDown destroys the frame. Call
  // this once per test, as m_frame remembers a single frame.
  FakeView& View() {
    m_frame = new wxFrame(m_window, wxID_ANY, "Fake view");
    auto* view = new FakeView(m_frame);
    m_frame->Show();
    return *view;
  }
  // Opens the dialog over the view in the mode and runs the script in it.
  void Run(IFindReplaceHost& view, int mode, const std::function<void(DebuggerMemoryFind&)>& script) {
    // The mode is 0 for find, 1 for find and replace, 2 for write. Opening the dialog blocks until
    // it closes, so scripts may capture the test's locals by reference.
    FindDialogHook hook(script);
    OpenMemoryFindDialog(view, host, mode);
    // Without a dialog the script would not run and its checks would be skipped in silence; this
    // turns that into a failure.
    EXPECT_EQ(hook.Shown(), 1);
  }
  static std::string Message(DebuggerMemoryFind& d) { return d.GetMessage().utf8_string(); }

  std::array<bool, 3> m_saved{};
  MainWin* m_window = nullptr;
  wxFrame* m_frame = nullptr;
  HostHandle host;
  MemoryEditCounter edits;
};

TEST_F(MemoryFindDialog, FindFromTheDebuggerMovesTheDisassemblyToTheMatch) {
  DebuggerWin* d = OpenDebugger();
  ASSERT_NE(d, nullptr);
  // Laid out for two searches: $ED,$B0,$ED,$B8 starts at 0xC123, and $B8,$3E starts three bytes
  // later at 0xC126.
  Poke(0xC123, {0xED, 0xB0, 0xED, 0xB8, 0x3E});
  wxDisassemblerWindow* view = d->GetDisassemblyView();
  {
    FindDialogHook hook([](DebuggerMemoryFind& f) {
      EXPECT_EQ(f.GetTitle(), "Find Memory");
      EXPECT_EQ(f.GetMode(), DebuggerMemoryFind::Find);
      EXPECT_EQ(f.CountField()->GetValue(), "1") << "an empty count becomes 1";
      f.AddressField()->ChangeValue("$C000");
      f.DataField()->ChangeValue("$ED,$B0,$ED,$B8");
      Click(f, kAction);
      EXPECT_EQ(Message(f), "Found at $C123");
      EXPECT_EQ(f.AddressField()->GetValue(), "$C123");
      Click(f, wxID_CANCEL);
    });
    PostCommand(d, 1005);  // Edit "Find Memory"
    // The wait keeps events going while the dialog is open, and keeps the hook alive until its
    // script is done.
    ASSERT_TRUE(WaitFor([&] { return hook.Done() == 1; }, 10));
    WaitFor([&] { return view->GetCursor().address == 0xC123; }, 10, "the view at the match");
  }
  EXPECT_EQ(view->GetCursor().address, 0xC123);
  const MemoryTabSettings& entry = Config::Get().memory_tabs.tabs[99];
  EXPECT_EQ(entry.find_data, "$ED,$B0,$ED,$B8");
  EXPECT_EQ(entry.count, "1");
  EXPECT_TRUE(entry.modified);
  // A search alone must not report an edit.
  EXPECT_EQ(edits.count.load(), 0);

  // The console's way: the text is stored with the search-at-once flag and
  // the search runs as the dialog opens, from the view's cursor.
  MemoryTabSettings& stored = Config::Get().memory_tabs.Entry(99);
  stored.find_data = "$B8,$3E";
  stored.search_at_once = true;
  {
    // The script does not click the action button: a message that appears anyway proves that the
    // search started by itself.
    FindDialogHook hook([](DebuggerMemoryFind& f) {
      EXPECT_TRUE(WaitFor([&] { return !f.GetMessage().empty(); }, 5));
      EXPECT_EQ(Message(f), "Found at $C126");
      Click(f, wxID_CANCEL);
    });
    d->QueueDisassemblyFind(0);
    ASSERT_TRUE(WaitFor([&] { return hook.Done() == 1; }, 10));
    WaitFor([&] { return view->GetCursor().address == 0xC126; }, 10, "the view at the match");
  }
  // The flag works once. Left set, it would make the next opening of the dialog search again
  // unasked.
  EXPECT_FALSE(stored.search_at_once);
  EXPECT_EQ(view->GetCursor().address, 0xC126);
}

TEST_F(MemoryFindDialog, ReplaceWritesEachMatchAndTellsTheObservers) {
  Pause();
  Poke(0xD000, {'A', 'B', 'C', 'D'});
  FakeView& view = View();
  view.cursor.address = 0xC000;
  Run(view, 1, [&](DebuggerMemoryFind& f) {
    EXPECT_EQ(f.GetTitle(), "Find and Replace Memory");
    EXPECT_TRUE(f.ReplaceField()->IsShown());
    EXPECT_FALSE(f.CountField()->IsShown());
    // Lower-case text finds the upper-case bytes, with the dialog's options left as they open.
    f.DataField()->ChangeValue("'abc'");
    f.ReplaceField()->ChangeValue("1,2");  // shorter than what it replaces
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Replaced at $D000");
    Click(f, wxID_CANCEL);
  });
  // Two bytes replace a match of three: 0xD000 and 0xD001 become 1 and 2, while 0xD002 keeps its
  // 'C'. Nothing is filled up or moved.
  EXPECT_EQ(Peek(0xD000), 1);
  EXPECT_EQ(Peek(0xD001), 2);
  EXPECT_EQ(Peek(0xD002), 'C');
  // One notification for the whole replacement, not one per byte.
  EXPECT_EQ(edits.count.load(), 1);
  ASSERT_EQ(view.moves.size(), 1u);
  EXPECT_EQ(view.moves[0].address, 0xD000);
  EXPECT_TRUE(view.moves[0].IsRAMPageSet()) << "the match is shown in the page mapped there";
}

TEST_F(MemoryFindDialog, NotFoundTellsAndForgetsTheMatch) {
  Pause();
  Poke(0xD000, {0xFD, 0xCB, 0x11, 0xFD, 0xCB});
  FakeView& view = View();
  Run(view, 0, [&](DebuggerMemoryFind& f) {
    f.DataField()->ChangeValue("$FD,$CB,$11,$FD");
    Click(f, kAction);
    EXPECT_EQ(f.LastMatch(), std::optional<uint16_t>(0xD000));
    // The next search starts behind the match, whatever the address says.
    f.AddressField()->ChangeValue("$D000");
    {
      DialogScript boxes;
      boxes.Expect("Not Found: $FD,$CB,$11,$FD", wxID_OK);
      Click(f, kAction);
      EXPECT_TRUE(boxes.AllAnswered());
    }
    EXPECT_EQ(Message(f), "Not Found: $FD,$CB,$11,$FD");
    EXPECT_EQ(f.LastMatch(), std::nullopt);
    // With the match forgotten, the search starts from the address field again. That still says
    // $D000, and the start address itself is included, so the same match is found once more.
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Found at $D000");
    Click(f, wxID_CANCEL);
  });
}

TEST_F(MemoryFindDialog, BadFieldsAreRedAndNothingRuns) {
  Pause();
  Poke(0xE000, {0});
  FakeView& view = View();
  Run(view, 2, [&](DebuggerMemoryFind& f) {
    EXPECT_EQ(f.GetTitle(), "Write Memory");
    EXPECT_FALSE(f.ReplaceField()->IsShown());
    EXPECT_TRUE(f.CountField()->IsShown());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(f.FindWindow(1009))->IsEnabled());
    EXPECT_EQ(dynamic_cast<wxButton*>(f.FindWindow(kAction))->GetLabel(), "Write");
    f.AddressField()->ChangeValue("$E000");
    f.DataField()->ChangeValue("7");
    // One more than 16 bits can hold, so the field itself is refused. A count such as 32769 passes
    // this check and can fail later on the total number of bytes.
    f.CountField()->ChangeValue("65536");
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Invalid value in selected field");
    EXPECT_EQ(f.CountField()->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_NE(f.DataField()->GetForegroundColour(), wxColour(255, 0, 0));
    // The empty item between the commas makes the data bad, while the count is now good. The red
    // must move from one field to the other on the next click.
    f.DataField()->ChangeValue("1,,2");
    f.CountField()->ChangeValue("2");
    Click(f, kAction);
    EXPECT_EQ(f.DataField()->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_NE(f.CountField()->GetForegroundColour(), wxColour(255, 0, 0));

    // Switching the mode relabels and shows the mode's rows.
    ChooseRadio(f, 1006);
    EXPECT_EQ(f.GetTitle(), "Find Memory");
    EXPECT_EQ(dynamic_cast<wxButton*>(f.FindWindow(kAction))->GetLabel(), "Find Next");
    EXPECT_FALSE(f.CountField()->IsShown());
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(f.FindWindow(1009))->IsEnabled());
    Click(f, wxID_CANCEL);
  });
  EXPECT_EQ(Peek(0xE000), 0) << "nothing was written";
  EXPECT_EQ(edits.count.load(), 0);
}

TEST_F(MemoryFindDialog, WritesAreLimitedTo64KAndContinueBehindTheBlock) {
  Pause();
  Poke(0xFFFF, {0});
  Poke(0xE000, {0});
  FakeView& view = View();
  Run(view, 2, [&](DebuggerMemoryFind& f) {
    // -1 is taken as a 16-bit address, 0xFFFF, so a block of two bytes runs round the end of
    // memory.
    f.AddressField()->ChangeValue("-1");
    f.DataField()->ChangeValue("1,2");
    // 2 bytes * 32769 = 65538, two above the limit of 65536.
    f.CountField()->ChangeValue("32769");
    {
      DialogScript boxes;
      boxes.Expect("The number of bytes to write exceeds 16-bit (2 * 32769)", wxID_OK);
      Click(f, kAction);
      EXPECT_TRUE(boxes.AllAnswered());
    }
    EXPECT_EQ(Message(f), "");
    EXPECT_EQ(edits.count.load(), 0);

    f.CountField()->ChangeValue("1");
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Written 2 bytes to -1");
    // The address moves on by the bytes written and wraps: 0xFFFF + 2 = 0x10001, which leaves
    // $0001. The message above keeps the address as it was typed.
    EXPECT_EQ(f.AddressField()->GetValue(), "$0001");
    EXPECT_EQ(edits.count.load(), 1);

    f.AddressField()->ChangeValue("$E000");
    // A count of 0 is valid: it writes nothing and the address stays where it is.
    f.CountField()->ChangeValue("0");
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Written 0 bytes to $E000");
    EXPECT_EQ(f.AddressField()->GetValue(), "$E000");
    Click(f, wxID_CANCEL);
  });
  EXPECT_EQ(Peek(0xFFFF), 1);
  EXPECT_EQ(Peek(0xE000), 0);

  // The texts went back to the view's entry when the dialog closed.
  const MemoryTabSettings& entry = Config::Get().memory_tabs.tabs[3];
  EXPECT_EQ(entry.find_data, "1,2");
  EXPECT_EQ(entry.count, "0");

  // 65536 bytes in one go are allowed.
  Run(view, 2, [&](DebuggerMemoryFind& f) {
    EXPECT_EQ(f.DataField()->GetValue(), "1,2");
    f.AddressField()->ChangeValue("$4000");
    f.CountField()->ChangeValue("32768");
    Click(f, kAction);
    EXPECT_EQ(Message(f), "Written 65536 bytes to $4000");
    Click(f, wxID_CANCEL);
  });
  // The pair 1,2 repeated from $4000 puts 1 on even and 2 on odd addresses. 0xFFFF held 1 from the
  // earlier write, so the 2 shows that this one reached the top.
  EXPECT_EQ(Peek(0xFFFE), 1);
  EXPECT_EQ(Peek(0xFFFF), 2);
}

TEST_F(MemoryFindDialog, SymbolButtonPutsTheChosenAddressInTheField) {
  FakeView& view = View();
  Run(view, 0, [&](DebuggerMemoryFind& f) {
    EXPECT_FALSE(f.FindWindow(1002)->IsEnabled()) << "no symbols";
    Click(f, wxID_CANCEL);
  });
  Config::Get().DebuggerExposeSysVars = true;
  // Changing Config alone does not reach the running host; the setting has to be handed over
  // before the next dialog looks for symbols.
  HandSettingsToHost(m_window);
  Run(view, 0, [&](DebuggerMemoryFind& f) {
    ASSERT_TRUE(f.FindWindow(1002)->IsEnabled());
    // The selector starts at the symbol the field names and is answered
    // with its pre-selection.
    f.AddressField()->ChangeValue("CHARS");
    // Must exist before the click, which does not return until the selector has been answered.
    DialogScript selector;
    selector.Expect("Select Symbol", wxID_OK);
    Click(f, 1002);
    EXPECT_TRUE(selector.AllAnswered());
    EXPECT_EQ(f.AddressField()->GetValue(), "$5C36");
    Click(f, wxID_CANCEL);
  });
}

}  // namespace
