// The "Z80 Registers" window, the "Poke Memory" dialog and the "Go To
// Address" dialog on the real main window's host: showing, editing and
// highlighting registers, the warning while the machine runs, poking
// assembled statements, and the page "Current" stands for.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/z80_registers.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/rzx/rzx_generator.h"
#include "debugger/assembler_memory_dlg.h"
#include "debugger/debugger_goto_dlg.h"
#include "debugger/debugger_reg_win.h"
#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"

namespace {

using namespace guitest;

// The debugger interface and FieldOf take a register as a plain uint8_t, and the same number
// indexes the values array of a register snapshot, so this one cast serves both.
constexpr auto Id(Z80RegisterId id) { return static_cast<uint8_t>(id); }

// Shows the dialog modally and runs the script inside its modal loop, the
// script answering any message box itself; a script that leaves the dialog
// open fails the test and closes it.
int RunModalUnguarded(wxDialog& dialog, const std::function<void(wxDialog&)>& script) {
  // The call is queued before ShowModal blocks, and the modal loop picks it up. The dialog is
  // captured by reference, which holds because the caller owns it for as long as ShowModal runs;
  // the script is copied.
  wxTheApp->CallAfter([&dialog, script] {
    script(dialog);
    if (dialog.IsModal()) {
      ADD_FAILURE() << "The dialog stayed open";
      // Without this the test would hang in ShowModal. The -1 differs from wxID_OK, so a caller
      // that compares the result fails as well.
      dialog.EndModal(-1);
    }
  });
  return dialog.ShowModal();
}

// Types a text into a register's field and presses Enter. ChangeValue sends no text event, so the
// hand-made Enter event alone drives the edit. It is processed before the helper returns, so the
// register can be read straight after. A missing field makes ASSERT_NE return from this helper,
// not from the calling test.
void Enter(DebuggerRegWin& window, uint8_t id, const wxString& text) {
  wxTextCtrl* field = window.FieldOf(id);
  ASSERT_NE(field, nullptr);
  field->ChangeValue(text);
  wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
  event.SetEventObject(field);
  window.GetEventHandler()->ProcessEvent(event);
}

bool IsRed(wxWindow* window) { return window->GetForegroundColour() == wxColour(255, 0, 0); }

// Each test gets its own main window with a paused 48K machine: w is the window, host the handle
// that the windows and dialogs under test take. The helpers reach the machine through a HostGuard
// on the window's runner and return plain values, so no guard is left when the caller goes on to
// drive the GUI.
class DebuggerTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Config is shared by the whole process, so the number style and the set of silenced messages
    // are saved here and put back in TearDown; otherwise one test's choice would reach the next.
    m_hex = Config::Get().DebuggerResolveInHex;
    m_shown = Config::Get().messages_shown;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
    host = w->Host();
    // Registers and memory have to stand still between reading and comparing. A test that needs a
    // running machine unpauses it itself.
    SetPaused(true);
  }
  void TearDown() override {
    // The window goes first, so whatever closing it does to these two settings is overwritten by
    // the saved values.
    CloseMainWindow(w);
    Config::Get().DebuggerResolveInHex = m_hex;
    Config::Get().messages_shown = m_shown;
  }
  void SetPaused(bool paused) {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(paused);
  }
  // Reads the machine itself, not the window's snapshot, so a check shows that an edit reached the
  // Z80 and not just the display.
  uint16_t Register(Z80RegisterId id) {
    HostGuard guard(*w->Runner());
    return guard.Host().Debugger().GetRegister(Id(id));
  }
  uint8_t Byte(uint16_t address) {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->ReadByte(address);
  }
  // Looks the window up right after the command, without waiting. The result is null if there is
  // no such window or it has another type, so callers assert on it before use.
  DebuggerRegWin* OpenRegisters() {
    PostCommand(w, 1034);
    return dynamic_cast<DebuggerRegWin*>(w->GetToolWindow(ToolWindowId::DebuggerRegWin));
  }

  MainWin* w = nullptr;
  HostHandle host;

 private:
  bool m_hex = true;
  std::set<uint32_t> m_shown;
};

TEST_F(DebuggerTools, RegistersWindowShowsEditsAndWarns) {
  // Fixed to hexadecimal because the expected PC text below is formatted with true for that
  // argument.
  Config::Get().DebuggerResolveInHex = true;
  DebuggerRegWin* regs = OpenRegisters();
  ASSERT_NE(regs, nullptr);
  EXPECT_EQ(regs->GetTitle(), "Z80 Registers");
  Z80Registers now;
  {
    HostGuard guard(*w->Runner());
    guard.Host().Debugger().GetRegisters(now);
  }
  EXPECT_EQ(regs->GetShown().values, now.values);
  EXPECT_EQ(regs->FieldOf(Id(Z80RegisterId::pc))->GetValue(),
            debugger_regs::FormatRegister(Id(Z80RegisterId::pc), now.values[0], true));
  // Keeps the comparison of the two snapshots from passing on arrays that are both all zero.
  EXPECT_NE(now.values[Id(Z80RegisterId::sp)], 0) << "a booted 48K has its stack set";

  HostEventRecorder recorder(*host);
  Enter(*regs, Id(Z80RegisterId::pc), "$8000");
  EXPECT_EQ(Register(Z80RegisterId::pc), 0x8000);
  EXPECT_EQ(recorder.Count(ObserverEvent::MachineStateChanged), 1);
  Enter(*regs, Id(Z80RegisterId::i), "300");
  EXPECT_EQ(Register(Z80RegisterId::i), 255);
  // 65537 is 0x10001, whose low 16 bits are 1. Limiting the full number would give 255 as for I,
  // so the two results together fit a wrap to 16 bits before the limit applies.
  Enter(*regs, Id(Z80RegisterId::r), "65537");
  EXPECT_EQ(Register(Z80RegisterId::r), 1);
  EXPECT_EQ(recorder.Count(ObserverEvent::MachineStateChanged), 1) << "only PC notifies";

  // A text the evaluator refuses turns grey and writes nothing.
  const uint16_t de = Register(Z80RegisterId::de);
  Enter(*regs, Id(Z80RegisterId::de), "1+");
  EXPECT_EQ(Register(Z80RegisterId::de), de);
  EXPECT_EQ(regs->FieldOf(Id(Z80RegisterId::de))->GetForegroundColour(), wxColour(192, 192, 192));
  EXPECT_EQ(regs->FieldOf(Id(Z80RegisterId::de))->GetValue(), "1+");

  // While running, the warning (message 9) comes up until it is silenced.
  SetPaused(false);
  {
    // The script has to exist before Enter: the message box is modal and comes up inside
    // ProcessEvent, so nothing after that call could answer it.
    DialogScript script;
    script.Expect("Changes may be overwritten while the machine is running.", wxID_OK);
    Enter(*regs, Id(Z80RegisterId::bc), "");
    EXPECT_TRUE(script.AllAnswered());
  }
  // A number in messages_shown marks that message as silenced. TearDown restores the set.
  Config::Get().messages_shown.insert(9);
  {
    DialogScript none;
    Enter(*regs, Id(Z80RegisterId::bc), "");
    EXPECT_TRUE(none.Shown().empty());
  }
  // Closing takes effect through the event loop, so the test polls until the main window no longer
  // knows the tool window.
  PostCommand(regs, wxID_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return w->GetToolWindow(ToolWindowId::DebuggerRegWin) == nullptr; }, 5));
}

TEST_F(DebuggerTools, RegistersChangedByAStepAreRed) {
  {
    HostGuard guard(*w->Runner());
    guard.Host().Debugger().SetRegister(Id(Z80RegisterId::pc), 0x8000);
    // One opcode of one byte: a step moves PC from 0x8000 to 0x8001, adds 1 to BC, advances R
    // through the opcode fetch and leaves the flags alone. That fixes which fields may turn red
    // below.
    guard.Host().GetMachine()->WriteByte(0x8000, 0x03);  // inc bc
  }
  DebuggerRegWin* regs = OpenRegisters();
  ASSERT_NE(regs, nullptr);
  // Makes the present values the baseline for highlighting. PC was set by hand just before, and
  // the next check shows that this does not count as a change.
  regs->Reload(true);
  EXPECT_FALSE(IsRed(regs->FieldOf(Id(Z80RegisterId::pc))));
  const uint16_t bc = Register(Z80RegisterId::bc);
  {
    HostGuard guard(*w->Runner());
    guard.Host().SingleStep();
  }
  // The window follows the step through its event loop, so the test waits for the new PC in the
  // window's own snapshot before it looks at values or colours.
  ASSERT_TRUE(WaitFor([&] { return regs->GetShown().values[Id(Z80RegisterId::pc)] == 0x8001; }, 5));
  // The sum is an int, so a BC of 0xFFFF would give 0x10000 here while the register wraps to 0.
  // The cast makes the two agree.
  EXPECT_EQ(regs->GetShown().values[Id(Z80RegisterId::bc)], static_cast<uint16_t>(bc + 1));
  for (Z80RegisterId id : {Z80RegisterId::pc, Z80RegisterId::bc, Z80RegisterId::r}) {
    EXPECT_TRUE(IsRed(regs->FieldOf(Id(id)))) << int(id);
  }
  for (Z80RegisterId id : {Z80RegisterId::af, Z80RegisterId::de, Z80RegisterId::hl,
                           Z80RegisterId::sp, Z80RegisterId::ix, Z80RegisterId::i}) {
    EXPECT_FALSE(IsRed(regs->FieldOf(Id(id)))) << int(id);
  }
  // The number style switches without losing the highlights of the step.
  const wxString shown = regs->FieldOf(Id(Z80RegisterId::bc))->GetValue();
  {
    HostGuard guard(*w->Runner());
    // Flips whatever style is set, so the test does not depend on the starting value. It goes
    // through the debugger, not the window, which has to notice by itself.
    guard.Host().Debugger().SetResolveInHex(!Config::Get().DebuggerResolveInHex);
  }
  WaitFor([&] { return regs->FieldOf(Id(Z80RegisterId::bc))->GetValue() != shown; }, 10,
          "the registers in the other number style");
  EXPECT_TRUE(IsRed(regs->FieldOf(Id(Z80RegisterId::bc))));
  EXPECT_FALSE(IsRed(regs->FieldOf(Id(Z80RegisterId::de))));
}

// Toggles one flag and then IFF1, checking after each that the machine changed in that place alone
// and that the highlights name the same place.
TEST_F(DebuggerTools, FlagAndIff1BoxesWriteTheirBitsOnly) {
  DebuggerRegWin* regs = OpenRegisters();
  ASSERT_NE(regs, nullptr);
  // Sets the baseline, so that anything red below comes from the two toggles.
  regs->Reload(true);
  const uint16_t af = Register(Z80RegisterId::af);
  auto* zero = dynamic_cast<wxCheckBox*>(regs->FindWindow(1017));
  ASSERT_NE(zero, nullptr);
  // 0x40 is bit 6 of F, the zero flag; F is the low byte of AF.
  const bool wasSet = (af & 0x40) != 0;
  // SetValue sends no event, so the click is imitated in two parts: the box takes its new state,
  // then an event carrying that state goes to the window.
  zero->SetValue(!wasSet);
  wxCommandEvent toggle(wxEVT_CHECKBOX, 1017);
  toggle.SetEventObject(zero);
  toggle.SetInt(wasSet ? 0 : 1);
  regs->GetEventHandler()->ProcessEvent(toggle);
  // The XOR compares all 16 bits: an AF of 0x0044 has to become 0x0004, with A and the other flags
  // as they were.
  EXPECT_EQ(Register(Z80RegisterId::af), af ^ 0x40);
  EXPECT_EQ(regs->GetShown().values[Id(Z80RegisterId::af)], af ^ 0x40);
  // Labels count down from the top bit, so index 1 is bit 6. Indexes 0 and 7 are the two ends,
  // bits 7 and 0, and have to stay black.
  EXPECT_TRUE(IsRed(regs->FlagLabel(1)));
  EXPECT_FALSE(IsRed(regs->FlagLabel(0)));
  EXPECT_FALSE(IsRed(regs->FlagLabel(7)));
  EXPECT_TRUE(IsRed(regs->FieldOf(Id(Z80RegisterId::af))));

  auto* iff1 = dynamic_cast<wxCheckBox*>(regs->FindWindow(1024));
  ASSERT_NE(iff1, nullptr);
  const bool enabled = Register(Z80RegisterId::iff1) != 0;
  iff1->SetValue(!enabled);
  wxCommandEvent flip(wxEVT_CHECKBOX, 1024);
  flip.SetEventObject(iff1);
  flip.SetInt(enabled ? 0 : 1);
  regs->GetEventHandler()->ProcessEvent(flip);
  EXPECT_EQ(Register(Z80RegisterId::iff1), enabled ? 0 : 1);
  // The box's label follows the new state: interrupts that were enabled now read "0 (DI)".
  EXPECT_EQ(iff1->GetLabel(), enabled ? "0 (DI)" : "1 (EI)");
  EXPECT_TRUE(IsRed(regs->Iff1Label()));
  EXPECT_EQ(Register(Z80RegisterId::af), af ^ 0x40);
}

// Destroy sends no close event, so the window has to leave the observers when it is destroyed, not
// when it is closed. There is nothing to compare: the test passes by getting through the
// notification.
TEST_F(DebuggerTools, RegistersWindowDestroyedWithoutCloseLeavesTheObservers) {
  auto* regs = new DebuggerRegWin(w, *host, {});
  regs->Destroy();
  RunPendingEvents();  // destroyed at idle time
  // A dangling observer would be called here.
  HostGuard guard(*w->Runner());
  guard.Host().NotifyObservers(ObserverEvent::MachineStateChanged, 0);
}

TEST_F(DebuggerTools, PokeWritesWholeStatementsOnly) {
  Config& config = Config::Get();
  config.DebuggerProdMode = 0;
  // The dialog takes its first address and text from these settings, so they are written before it
  // is built.
  config.DebuggerLastPokeAddress = 0x8000;
  config.DebuggerLastAssembly = "ld a,1:ret";
  config.DebuggerAssemblyAutoIncrement = true;
  {
    HostGuard guard(*w->Runner());
    // Zeroes the target, so that a 0 at 0x8003 or 0x8004 later means that nothing was poked there.
    for (uint16_t a = 0x8000; a < 0x8008; ++a) guard.Host().GetMachine()->WriteByte(a, 0);
  }
  HostEventRecorder recorder(*host);
  {
    AssemblerMemoryDlg dialog(w, *host, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Poke Memory");
    auto* address = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(AssemblerForm::kAddressSpinId));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->GetValue(), 0x8000);
    // Switching the number base keeps the address.
    auto* hex = dynamic_cast<wxCheckBox*>(dialog.FindWindow(AssemblerForm::kHexadecimalId));
    ASSERT_NE(hex, nullptr);
    // Two rounds switch the base there and back, with the address read after each.
    for (int i = 0; i < 2; ++i) {
      hex->SetValue(!hex->GetValue());
      wxCommandEvent toggle(wxEVT_CHECKBOX, AssemblerForm::kHexadecimalId);
      toggle.SetEventObject(hex);
      dialog.GetEventHandler()->ProcessEvent(toggle);
      EXPECT_EQ(address->GetValue(), 0x8000);
    }
    // The colon separates statements: ld a,1 gives 3E 01 and ret gives C9.
    EXPECT_EQ(dialog.GetPendingBytes(), (std::vector<uint8_t>{0x3E, 0x01, 0xC9}));
    Click(dialog, AssemblerForm::kPokeButtonId);
    EXPECT_EQ(Byte(0x8000), 0x3E);
    EXPECT_EQ(Byte(0x8001), 0x01);
    EXPECT_EQ(Byte(0x8002), 0xC9);
    EXPECT_EQ(Byte(0x8003), 0x00);
    // Three bytes were written but observers are told once, for the whole poke.
    EXPECT_EQ(recorder.Count(ObserverEvent::MemoryEdited), 1);

    // Auto increment moved the address on; a text that does not assemble
    // previews the error and pokes nothing.
    auto* mnemonic = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(AssemblerForm::kMnemonicTextId));
    ASSERT_NE(mnemonic, nullptr);
    // The first statement is valid and the second is not. Poking what does assemble would put 3E
    // at 0x8003, the address after the three bytes above.
    mnemonic->SetValue("ld a,1:foo");
    EXPECT_TRUE(dialog.GetPendingBytes().empty());
    Click(dialog, AssemblerForm::kPokeButtonId);
    EXPECT_EQ(Byte(0x8003), 0x00);
    EXPECT_EQ(Byte(0x8004), 0x00);
  }
  // Read after the dialog is gone. The address is 0x8000 + 3, and the text is the last one typed,
  // even though it did not assemble.
  EXPECT_EQ(config.DebuggerLastPokeAddress, 0x8003);
  EXPECT_EQ(config.DebuggerLastAssembly, "ld a,1:foo");
}

TEST_F(DebuggerTools, PokeIsDisabledDuringAnRZXRecording) {
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartNewRecording(), Status::ok);
  }
  {
    // A new dialog is built for each state of the recording, so the test covers what the button
    // looks like on opening, not a change while the dialog is up.
    AssemblerMemoryDlg dialog(w, *host, nullptr);
    EXPECT_FALSE(dialog.FindWindow(AssemblerForm::kPokeButtonId)->IsEnabled());
  }
  {
    HostGuard guard(*w->Runner());
    guard.Host().Recording().GetRZXGenerator().DeleteRecording();
  }
  AssemblerMemoryDlg dialog(w, *host, nullptr);
  EXPECT_TRUE(dialog.FindWindow(AssemblerForm::kPokeButtonId)->IsEnabled());
}

TEST_F(DebuggerTools, GotoCurrentFollowsTheTypedAddress) {
  Config::Get().DebuggerResolveInHex = true;
  // The dialog writes its answer into target, which therefore has to outlive it. Both pages start
  // as "any", leaving them for the dialog to find from the address.
  PageDescriptor target{0, RAMPage::any, ROMType::any};
  DebuggerGotoDlg dialog(w, *host, target);
  EXPECT_EQ(dialog.GetTitle(), "Go To Address");
  auto* combo = dynamic_cast<wxComboBox*>(dialog.FindWindow(DebuggerGotoForm::kAddressComboId));
  auto* pages = dynamic_cast<wxChoice*>(dialog.FindWindow(DebuggerGotoForm::kPageChoiceId));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(dialog.GetPreviewText(), "= $0000");
  ASSERT_GE(pages->GetSelection(), 0);
  // The choice and GetPages share their index, so the selection leads straight to the descriptor
  // behind it.
  EXPECT_TRUE(dialog.GetPages()[pages->GetSelection()].IsROMSet()) << "address 0 is ROM";

  // SetSelection sends no event. The new address set next is what makes the dialog work out the
  // page anew.
  pages->SetSelection(0);  // "Current"
  combo->SetValue("$8000");
  EXPECT_EQ(dialog.GetPreviewText(), "= $8000");
  EXPECT_FALSE(dialog.GetPages()[pages->GetSelection()].IsROMSet())
      << "the page is the one at $8000, not at 0";
  combo->SetValue("1+");
  EXPECT_EQ(dialog.GetPreviewText(), "?");

  // The field still holds "1+", so the first OK brings up the error and must leave the dialog open
  // for the second try.
  const int result = RunModalUnguarded(dialog, [](wxDialog& d) {
    {
      DialogScript script;
      script.Expect("Syntax error", wxID_OK);
      Click(d, wxID_OK);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_TRUE(d.IsModal());
    auto* combo = dynamic_cast<wxComboBox*>(d.FindWindow(DebuggerGotoForm::kAddressComboId));
    auto* pages = dynamic_cast<wxChoice*>(d.FindWindow(DebuggerGotoForm::kPageChoiceId));
    pages->SetSelection(0);
    // The spaces around the number have to be accepted on OK and be gone from the history entry
    // checked at the end.
    combo->SetValue(" $8000 ");
    Click(d, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  PageDescriptor expected{0x8000, RAMPage::any, ROMType::any};
  {
    HostGuard guard(*w->Runner());
    // PeekMemory fills in the page now mapped at the address, so the comparison covers the page as
    // well as the number.
    guard.Host().GetMachine()->Memory().PeekMemory(expected);
  }
  EXPECT_EQ(target, expected);
  EXPECT_FALSE(target.IsROMSet());
  ASSERT_FALSE(Config::Get().history_goto_address.Empty());
  EXPECT_EQ(Config::Get().history_goto_address.Items().back(), "$8000");
}

}  // namespace

namespace {

// On a 128K the address 0xC000 does not tell which RAM bank is meant, since banks are switched in
// there. This test opens its own window because the fixture's machine is a 48K.
TEST(DebuggerGoto128, CurrentTakesTheBankAtTheTypedAddress) {
  StartupOptions options;
  options.machine = Model::spectrum_128k;
  MainWin* w = OpenMainWindow(options);
  const HostHandle host = w->Host();
  PageDescriptor mapped{0xC000, RAMPage::any, ROMType::any};
  {
    HostGuard guard(*w->Runner());
    // Paused before the look at memory, so that the running program cannot page in another bank
    // between this reading and the dialog's.
    guard.Host().SetPaused(true);
    guard.Host().GetMachine()->Memory().PeekMemory(mapped);
  }
  ASSERT_TRUE(mapped.IsRAMPageSet());
  PageDescriptor target{0, RAMPage::any, ROMType::any};
  {
    // The block ends the dialog's life before CloseMainWindow, as the main window is its parent.
    DebuggerGotoDlg dialog(w, host, target);
    auto* combo = dynamic_cast<wxComboBox*>(dialog.FindWindow(DebuggerGotoForm::kAddressComboId));
    auto* pages = dynamic_cast<wxChoice*>(dialog.FindWindow(DebuggerGotoForm::kPageChoiceId));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(pages, nullptr);
    pages->SetSelection(0);
    combo->SetValue("$C000");
    const PageDescriptor& chosen = dialog.GetPages()[pages->GetSelection()];
    EXPECT_EQ(chosen.ramPage, mapped.ramPage) << "the bank paged in at $C000";
    EXPECT_FALSE(chosen.IsROMSet());
    const int result = RunModalUnguarded(dialog, [](wxDialog& d) {
      auto* pages = dynamic_cast<wxChoice*>(d.FindWindow(DebuggerGotoForm::kPageChoiceId));
      // "$C000" is still in the address field from above; picking "Current" again and pressing OK
      // has to return the same bank.
      pages->SetSelection(0);
      Click(d, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
  }
  EXPECT_EQ(target, mapped);
  CloseMainWindow(w);
}

}  // namespace
