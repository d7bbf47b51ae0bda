// The options dialog on the real main window: the page list and the page
// shown first, OK, Cancel, Escape and the close box, the reset question
// with its reasons, the machine reset, and every page's settings loaded
// into its controls and stored back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_settings.h"
#include "core/machine/observer.h"
#include "core/peripherals/controller_profiles.h"
#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Runs the options dialog against one live main window and checks what OK, Cancel and the reset
// question leave behind. A test typically prepares the program's settings, opens the dialog on a
// page number, changes controls through PageOf, clicks a button, and then reads the settings, the
// host or the observer's counts. The settings, the controller profiles and the window are shared
// by the tests, so values saved at the start are put back at the end. The host works from its own
// copy of the settings, so a test that writes Config directly must hand it on before the host can
// act on it. Host state is read under a guard or lock, because the emulation thread runs
// alongside. SettingRows supplies the table that the last test walks for all its settings.
class OptionsDialogTest : public OptionsWindowTest {
 protected:
  // Keep48K comes after the base class has done its part. The first case of the reset question
  // test relies on it: it expects a question about the issue without selecting a machine itself.
  void SetUp() override {
    OptionsWindowTest::SetUp();
    Keep48K();
  }
  // The program's settings, changed by the test, handed to the window's
  // host as the options' OK does.
  static void HandOnSettings() {
    // The settings are turned into a MachineSettings while the guard is held, and the host gets
    // them as they are at that moment. A later write to Config needs another call.
    HostGuard guard(*s_window->Runner());
    guard.Host().ApplySettings(MachineSettings(Config::Get()));
  }
  // The guard ends with the return, so the pointer may already be stale when the caller gets it.
  // Use it for comparing identity, not for reaching into the machine.
  static const Machine* RunningMachine() {
    HostGuard guard(*s_window->Runner());
    return guard.Host().GetMachine();
  }
};


// ---- The dialog ----------------------------------------------------------------

TEST_F(OptionsDialogTest, PageListFirstPageAndShowing) {
  Config& config = Config::Get();
  // With 21 pages the valid numbers are 0 to 20, so 25 stands for a stored page that does not
  // exist. The dialog must fall back to page 0 and store that 0 in place of the 25.
  config.LastOptionsPage = 25;
  {
    // kLastPage asks for the stored page, where a plain number such as 17 below asks for that page
    // whatever is stored.
    auto dialog = Open(options::kLastPage);
    ASSERT_EQ(dialog->PageCount(), 21u);
    EXPECT_EQ(dialog->GetTitle(), "Velvane Options");
    EXPECT_EQ(dialog->CurrentPageIndex(), 0);
    EXPECT_EQ(dialog->pageTree->GetItemText(dialog->pageTree->GetSelection()), "Start-up and Shut Down");
    EXPECT_EQ(config.LastOptionsPage, 0u);
    // The position in this list is the page number used throughout the tests: 2 is ZX Spectrum, 6
    // Peripherals, 10 Audio, 17 General. Inserting or moving a page shifts those numbers, and the
    // PageOf calls and the setting rows must follow.
    std::vector<std::string> titles;
    for (const auto& entry : dialog->pages) titles.push_back(dialog->pageTree->GetItemText(entry.first).utf8_string());
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Start-up and Shut Down", "ZX80, ZX81, Jupiter ACE", "ZX Spectrum", "ZX Printer",
                          "ZX Interface 1", "Floppy Disks", "Peripherals", "Keyboard", "Joysticks", "Display",
                          "Audio", "Snapshots", "Tapes", "Recordings", "ROM Management", "Assembler",
                          "Debugger", "General", "Library", "Advanced", "Logging"}));
    // Only the page shown is visible.
    for (std::size_t i = 0; i < dialog->PageCount(); ++i) EXPECT_EQ(dialog->Page(i)->IsShown(), i == 0) << i;
    Click(dialog->cancelButton);
  }
  // A value other than 17, so that the check below proves that opening a page stores its number.
  config.LastOptionsPage = 3;
  {
    auto dialog = Open(17);
    EXPECT_EQ(dialog->CurrentPageIndex(), 17);
    EXPECT_EQ(config.LastOptionsPage, 17u);
    ASSERT_EQ(dialog->ShownLog().size(), 1u);
    // An entry pairs the page number with whether this is its first showing. Going 17, 2, 17
    // therefore logs (17, true), (2, true), (17, false).
    EXPECT_EQ(dialog->ShownLog()[0], std::make_pair(std::size_t{17}, true));
    dialog->SelectPage(17);  // the page shown: nothing is called
    EXPECT_EQ(dialog->ShownLog().size(), 1u);
    dialog->SelectPage(2);
    dialog->SelectPage(17);
    ASSERT_EQ(dialog->ShownLog().size(), 3u);
    EXPECT_EQ(dialog->ShownLog()[1], std::make_pair(std::size_t{2}, true));
    EXPECT_EQ(dialog->ShownLog()[2], std::make_pair(std::size_t{17}, false));
    EXPECT_TRUE(dialog->Page(17)->IsShown());
    EXPECT_FALSE(dialog->Page(2)->IsShown());
    Click(dialog->cancelButton);
    EXPECT_EQ(dialog->Result(), wxID_CANCEL);
  }
  // The page shown last is remembered at once and survives Cancel, unlike the settings held in the
  // controls.
  EXPECT_EQ(config.LastOptionsPage, 17u);
}

// "Options..." opens the page shown last and "Set Speed" the General page;
// both commands are enabled.
TEST_F(OptionsDialogTest, CommandsOpenTheDialog) {
  Config& config = Config::Get();
  for (int command : {1079, 1043}) {
    wxMenuItem* item = s_window->GetMenuBar()->FindItem(command);
    ASSERT_NE(item, nullptr) << command;
    EXPECT_TRUE(item->IsEnabled()) << command;
  }
  config.LastOptionsPage = 12;
  {
    // The script answers a dialog by its title, so it has to exist before the command that opens
    // the dialog is posted.
    DialogScript script;
    script.Expect("Velvane Options", wxID_CANCEL);
    PostCommand(s_window, 1079);
    EXPECT_TRUE(script.AllAnswered());
  }
  // Opening by the first command keeps the stored 12, which shows that it went to the stored page.
  // The second command, further down, replaces it with 17.
  EXPECT_EQ(config.LastOptionsPage, 12u);
  {
    DialogScript script;
    script.Expect("Velvane Options", wxID_CANCEL);
    PostCommand(s_window, 1043);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(config.LastOptionsPage, 17u);
}

// OK counts as a change of options even if no control was touched: the settings are written and
// observers are told once, but no machine is made.
TEST_F(OptionsDialogTest, OkWithoutChangesWritesAndNotifiesWithoutQuestions) {
  Config& config = Config::Get();
  const std::string before = config.SrchFilter;
  // A marker put straight into the settings in memory. Finding it in the stored settings
  // afterwards proves that OK wrote them out, as no control was changed here.
  config.SrchFilter = "options-written";
  CountingObserver observer(Host());
  DialogScript script;  // any box fails the test
  {
    auto dialog = Open(0);
    Click(dialog->okButton);
    EXPECT_EQ(dialog->Result(), wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
  }
  EXPECT_EQ(observer.counts[static_cast<std::size_t>(ObserverEvent::OptionsChanged)].load(), 1);
  EXPECT_EQ(observer.counts[static_cast<std::size_t>(ObserverEvent::MachineCreated)].load(), 0);
  EXPECT_TRUE(script.Shown().empty());
  // Read back from the store rather than from Config, which held the marker before the dialog
  // opened.
  EXPECT_EQ(StoredSettings()->SrchFilter, "options-written");
  config.SrchFilter = before;
}

// OK hands the host the new settings in one go: the emulation thread paces
// by them at once, and by the host's own value from then on, whatever the
// program's settings say afterwards.
TEST_F(OptionsDialogTest, OkSetsTheSpeedTheHostPacesBy) {
  CountingObserver observer(Host());
  DialogScript script;  // any box fails the test
  // One full round through the dialog: open the General page, move the slider, press OK. Each call
  // should give exactly one OptionsChanged.
  const auto setSpeed = [](int speed) {
    auto dialog = Open(17);
    PageOf<OptionsPageGeneral>(*dialog, 17)->m_sliderSpeed->SetValue(speed);
    Click(dialog->okButton);
    EXPECT_EQ(dialog->Result(), wxID_OK);
  };
  setSpeed(300);
  EXPECT_EQ(observer.Count(ObserverEvent::OptionsChanged), 1);
  EXPECT_EQ(Config::Get().EmulationSpeedPercent, 300);
  // The lock is a temporary that lives until the return expression is done, so the period is read
  // under it and the emulation thread is free again between calls.
  const auto period = [] { return HostLock(Host()).Host().FramePeriodNanoseconds(); };
  // At 100 percent a frame lasts 20000 microseconds, as checked further down. At 300 percent that
  // is 20000 / 3 = 6666 whole microseconds, hence 6666000 nanoseconds and not 6666666.
  EXPECT_EQ(period(), 6666000);
  // The emulation thread runs at the new pace: frames come due a third of a
  // frame apart.
  EXPECT_TRUE(WaitFor([] {
    // The lock is taken anew for each try, so the emulation thread can run on between tries and
    // reach a frame paced by the new speed. Holding it around the wait would stop the very change
    // waited for.
    HostLock lock(Host());
    const std::optional<int64_t> due = lock.Host().GetNextFrameDue();
    const std::optional<int64_t> start = lock.Host().GetLastFrameStart();
    // Both times are optional, so they are tested before use. The distance must be above zero and
    // at most one new period; a frame still paced at 100 percent would be due up to 20000000 after
    // its start, and the wait goes on.
    return due && start && *due > *start && *due - *start <= 6666000;
  }, 10));

  // The program's value changed behind the host's back is not the host's.
  Config::Get().EmulationSpeedPercent = 50;
  // Config now says 50, yet the host still uses the 300 percent it was handed by OK.
  EXPECT_EQ(period(), 6666000);
  setSpeed(100);
  EXPECT_EQ(period(), 20000000);
  // Two OKs, two notifications: writing Config directly in between told nobody.
  EXPECT_EQ(observer.Count(ObserverEvent::OptionsChanged), 2);
  EXPECT_TRUE(script.Shown().empty());
}

// Escape and the title bar's close box cancel: nothing is stored.
TEST_F(OptionsDialogTest, EscapeAndCloseBoxStoreNothing) {
  m_noBoxes.reset();  // the dialog itself is shown modally here
  Config& config = Config::Get();
  {
    // The starting speed is written while the machine is held, and the hold ends with this block,
    // before any dialog opens.
    const auto held = HoldMachine(s_window);
    config.EmulationSpeedPercent = 100;
  }
  CountingObserver observer(Host());
  for (int way = 0; way < 2; ++way) {
    auto dialog = Open(17);
    auto* general = PageOf<OptionsPageGeneral>(*dialog, 17);
    general->m_sliderSpeed->SetValue(300);
    // Shown modally, as the commands show it; the key or the close box
    // comes from inside the modal loop.
    Options* shown = dialog.get();
    // CallAfter queues the work until events are processed, which here happens inside ShowModal.
    // Done directly, the key or the close would come before the modal loop existed. The plain
    // pointer is good for that long, since the dialog's owner outlives the ShowModal call.
    dialog->CallAfter([shown, way] {
      // Way 0 sends Escape as a key event to the dialog, way 1 closes it as the title bar would.
      if (way == 0) {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(shown);
        shown->GetEventHandler()->ProcessEvent(escape);
      } else {
        shown->Close();
      }
    });
    // Both the modal return value and the dialog's own result must say Cancel, because other
    // tests, which never call ShowModal, rely on Result alone.
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << way;
    EXPECT_EQ(dialog->Result(), wxID_CANCEL) << way;
    // The slider stood at 300 when the dialog closed, so an unchanged 100 shows that the control's
    // value was dropped.
    EXPECT_EQ(config.EmulationSpeedPercent, 100) << way;
  }
  EXPECT_EQ(observer.counts[static_cast<std::size_t>(ObserverEvent::OptionsChanged)].load(), 0);
}

// The dialog edits a copy of the controller profiles: Cancel drops it, OK
// copies it back and marks the global profiles changed.
TEST_F(OptionsDialogTest, ProfilesCopyBackOnlyOnOk) {
  ProfileManager& global = ProfileManager::Get();
  ProfileManager saved;
  {
    const auto held = HoldMachine(s_window);
    saved.CopyFrom(global);
    // The mark is cleared first, so that a set mark later can be put down to the dialog.
    global.SetChanged(false);
  }
  const std::string selected = global.GetSelection(1).profileName;
  {
    auto dialog = Open(0);
    // This edits the dialog's own set of profiles, not the global one.
    dialog->profiles->SetSelectedProfileName(1, "Edited in the dialog");
    Click(dialog->cancelButton);
  }
  EXPECT_EQ(global.GetSelection(1).profileName, selected);
  EXPECT_FALSE(global.IsChanged());
  {
    auto dialog = Open(0);
    Click(dialog->okButton);  // unchanged: left alone
  }
  // OK with an untouched copy must not raise the mark, or a plain OK would look like an edit of
  // the profiles.
  EXPECT_FALSE(global.IsChanged());
  {
    auto dialog = Open(0);
    dialog->profiles->SetSelectedProfileName(1, "Edited in the dialog");
    Click(dialog->okButton);
  }
  EXPECT_EQ(global.GetSelection(1).profileName, "Edited in the dialog");
  EXPECT_TRUE(global.IsChanged());
  // Held to the end of the test, so the restored profiles and the cleared mark go in together. The
  // mark is cleared after the copy, so it ends clear whatever the copy did to it.
  const auto held = HoldMachine(s_window);
  global.CopyFrom(saved);
  global.SetChanged(false);
}

// ---- Reset reasons and the reset ------------------------------------------------------

TEST_F(OptionsDialogTest, ResetQuestionOnlyForTheRunningMachine) {
  Config& config = Config::Get();
  {
    const auto held = HoldMachine(s_window);
    // Starting from issue 3 makes the pick of issue 2 below a real change; without a change there
    // would be no reason to ask.
    config.Issue2 = false;
  }
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_NO);
    auto dialog = Open(2);
    PageOf<OptionsPageSpectrum>(*dialog, 2)->m_radioIssue2->SetValue(true);
    Click(dialog->okButton);
    ASSERT_EQ(script.Shown().size(), 1u);
    // The text must name the machine's configuration as its one reason. The RAM case below gets
    // its own text in the same way.
    EXPECT_EQ(script.Shown()[0], options::ResetPromptText(options::MachineConfig));
  }
  // Answering No declines the reset, not the settings: the new issue is stored all the same.
  EXPECT_TRUE(config.Issue2);
  // Menu machine 2 is a 128K, for which the same radio buttons must store their value without a
  // question.
  ASSERT_TRUE(s_window->SelectMachine(2));
  {
    DialogScript script;  // a 128K is not concerned by the issue
    auto dialog = Open(2);
    PageOf<OptionsPageSpectrum>(*dialog, 2)->m_radioIssue3->SetValue(true);
    Click(dialog->okButton);
  }
  EXPECT_FALSE(config.Issue2);

  // Machine 7 is the ZX81, so of the two RAM sizes on page 1 just one concerns the running
  // machine.
  ASSERT_TRUE(s_window->SelectMachine(7));
  const uint16_t zx80Ram = config.ZX80RAMSize;
  const uint16_t zx81Ram = config.ZX81RAMSize;
  {
    DialogScript script;  // the ZX80's RAM does not concern a ZX81
    auto dialog = Open(1);
    auto* page = PageOf<OptionsPageZX80>(*dialog, 1);
    // The list has two entries, so 1 minus the selection picks the other one: 0 becomes 1 and 1
    // becomes 0. This makes a change whatever size was configured before.
    page->m_choiceZX80RAM->SetSelection(1 - page->m_choiceZX80RAM->GetSelection());
    Click(dialog->okButton);
  }
  EXPECT_NE(config.ZX80RAMSize, zx80Ram);
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_NO);
    auto dialog = Open(1);
    auto* page = PageOf<OptionsPageZX80>(*dialog, 1);
    page->m_choiceZX81RAM->SetSelection(1 - page->m_choiceZX81RAM->GetSelection());
    Click(dialog->okButton);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0], options::ResetPromptText(options::RamSize));
  }
  EXPECT_NE(config.ZX81RAMSize, zx81Ram);
  EXPECT_EQ(HostLock(Host()).Host().GetModel(), Model::zx81);  // No keeps the machine
  // The sizes go back into Config directly, without a dialog that would ask about a reset again.
  config.ZX80RAMSize = zx80Ram;
  config.ZX81RAMSize = zx81Ram;
}

// Yes builds a new machine of the same model with its configured
// peripherals; while the host refuses new machines the old one stays.
TEST_F(OptionsDialogTest, ResetRecreatesTheModelOrKeepsTheMachineWhenRefused) {
  Config& config = Config::Get();
  const auto savedSets = config.model_peripherals;
  // A model's peripherals are a set of bits, with the bit number being the peripheral's number.
  // Bit 2 gives 4, and the same 2 is passed to GetPeripheral below.
  config.model_peripherals[Model::spectrum_48k] |= 1 << 2;  // Fuller Box
  // The host must have the new set before the machine is selected, since it builds from its own
  // settings. In the other order the 48K would be made without the added peripheral.
  HandOnSettings();
  ASSERT_TRUE(s_window->SelectMachine(1));
  // Created after the machine was selected, so the count of new machines starts at zero and covers
  // the resets alone.
  CountingObserver observer(Host());
  // Picks whichever issue is not set now, so each call is a change and brings up the question,
  // whatever the previous one left.
  auto flipIssue = [](Options& dialog) {
    auto* page = PageOf<OptionsPageSpectrum>(dialog, 2);
    (page->m_radioIssue2->GetValue() ? page->m_radioIssue3 : page->m_radioIssue2)->SetValue(true);
  };
  {
    HostGuard guard(*s_window->Runner());
    // Recording is started so that the reset has something to end; the block then gives up the
    // guard before the dialog is used.
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartNewRecording(), Status::ok);
    ASSERT_TRUE(guard.Host().IsRZXRecording());
  }
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_YES);
    auto dialog = Open(2);
    flipIssue(*dialog);
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered());
  }
  // Exactly one machine for one Yes. The check repeated at the end must still find one, as the
  // refused reset makes none.
  EXPECT_EQ(observer.counts[static_cast<std::size_t>(ObserverEvent::MachineCreated)].load(), 1);
  // The recording was stopped and reported, as on any change of machine.
  EXPECT_TRUE(WaitFor([] { return s_window->InfoBarText().Contains("RZX recording has been stopped"); }, 5))
      << s_window->InfoBarText();
  {
    HostGuard guard(*s_window->Runner());
    EXPECT_FALSE(guard.Host().IsRZXRecording());
    ASSERT_NE(guard.Host().GetMachine(), nullptr);
    EXPECT_EQ(guard.Host().GetModel(), Model::spectrum_48k);
    // The rebuilt machine has the peripheral from the configured set, so the reset went through
    // the full set-up for the model.
    EXPECT_NE(guard.Host().GetMachine()->GetPeripheral(2), nullptr);
  }

  // Taken after the first reset, as the identity that the refused reset must preserve.
  const Machine* before = RunningMachine();
  {
    HostGuard guard(*s_window->Runner());
    // An open snippet is what makes the host refuse a new machine here. It has to stay open over
    // the whole dialog and be ended afterwards, or later tests would be refused too.
    guard.Host().BeginSnippet();
  }
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_YES);
    auto dialog = Open(2);
    flipIssue(*dialog);
    Click(dialog->okButton);
  }
  {
    HostGuard guard(*s_window->Runner());
    guard.Host().EndSnippet();
    // Comparing the model alone would not do, as a rebuilt machine would also be a 48K; the same
    // pointer shows that nothing was replaced.
    EXPECT_EQ(guard.Host().GetMachine(), before);
    EXPECT_EQ(guard.Host().GetModel(), Model::spectrum_48k);
  }
  EXPECT_EQ(observer.counts[static_cast<std::size_t>(ObserverEvent::MachineCreated)].load(), 1);
  config.model_peripherals = savedSets;
  // Config and the host's copy are separate, so both have to be put back.
  HandOnSettings();
}

// While an input recording is made the peripherals stay as they are (the
// recording holds the machine it started with); the new set is stored.
TEST_F(OptionsDialogTest, PeripheralsStayWhileRecording) {
  Config& config = Config::Get();
  const auto savedSets = config.model_peripherals;
  // An empty set makes the outcome exact: ticking one row must store 4 and nothing else, and the
  // running machine starts without that peripheral.
  config.model_peripherals[Model::spectrum_48k] = 0;
  HandOnSettings();
  s_window->SelectMachine(1);
  PostCommand(s_window, 1040);  // earlier messages out of the way
  {
    HostGuard guard(*s_window->Runner());
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartNewRecording(), Status::ok);
  }
  {
    auto dialog = Open(6);
    auto* page = PageOf<OptionsPagePeripherals>(*dialog, 6);
    // The toggle takes a row of the list and the settings use the peripheral's number. This makes
    // sure that row 2 really is peripheral 2 before both are used as one.
    ASSERT_EQ(page->listedPeripherals[2], 2);
    page->TogglePeripheralRow(2, true);  // Fuller Box
    Click(dialog->okButton);
  }
  EXPECT_EQ(config.model_peripherals[Model::spectrum_48k], 1u << 2);
  // The message may reach the bar after OK has returned, so the test waits for it instead of
  // reading it once.
  EXPECT_TRUE(WaitFor([] { return s_window->InfoBarText().Contains("while recording is in progress"); }, 5))
      << s_window->InfoBarText();
  {
    HostGuard guard(*s_window->Runner());
    // The stored set and the running machine now differ on purpose: the peripheral is in the
    // settings but not in the machine.
    EXPECT_EQ(guard.Host().GetMachine()->GetPeripheral(2), nullptr);
    // Ends the recording, which would otherwise go on blocking changes in the tests that follow.
    guard.Host().Recording().GetRZXGenerator().DeleteRecording();
    EXPECT_FALSE(guard.Host().IsRZXRecording());
  }
  config.model_peripherals = savedSets;
  config.model_peripherals_modified = true;
  HandOnSettings();
}

// After OK the main window makes or releases the sound output by the five
// sound switches.
TEST_F(OptionsDialogTest, AudioSwitchesReachTheMainWindow) {
  // Off comes first, so the second round has to make the output anew and not merely keep one that
  // was there. It also leaves the sound switched on.
  for (bool on : {false, true}) {
    auto dialog = Open(10);
    auto* audio = PageOf<OptionsPageAudio>(*dialog, 10);
    Click(on ? audio->m_buttonAll : audio->m_buttonNone);
    Click(dialog->okButton);
    // The main window may act after the dialog is done, so the stream is waited for; the settings
    // themselves can be read at once.
    EXPECT_TRUE(WaitFor([on] { return (s_window->GetAudioStream() != nullptr) == on; }, 5)) << on;
    EXPECT_EQ(Config::Get().EmulateBeeper, on);
    EXPECT_EQ(Config::Get().HearSamples, on);
  }
}

// ---- Every page's settings ------------------------------------------------------------

// One setting: how to read and write it in a settings object, how to read
// and set its control, and the value loaded (a) and the value the user
// then picks (b).
struct SettingRow {
  // Printed with a failed check, as the line number is the same for all rows.
  const char* name;
  std::size_t page;
  // Values of all kinds travel as int64_t, so that switches, numbers and list positions can share
  // one loop; a switch is 0 or 1.
  std::function<int64_t(const Config&)> get;
  std::function<void(Config&, int64_t)> set;
  std::function<int64_t(Options&)> shown;
  std::function<void(Options&, int64_t)> pick;
  // A negative value marks a switch, and the test then works out 0 and 1 by itself. A row for a
  // number must therefore not use a negative value here.
  int64_t a;
  int64_t b;
};

// For a switch shown by a check box. The page and the member are pasted in as text, so the
// functions need no captures, and #Field makes the setting's name the row's name. The closing pair
// of -1 marks the row as a switch.
#define CHECK_ROW(Page, PageIndex, Field, member)                                                 \
  SettingRow{#Field, PageIndex,                                                                    \
             [](const Config& c) { return static_cast<int64_t>(c.Field); },                         \
             [](Config& c, int64_t v) { c.Field = v != 0; },                                         \
             [](Options& d) { return static_cast<int64_t>(PageOf<Page>(d, PageIndex)->member->GetValue()); }, \
             [](Options& d, int64_t v) { PageOf<Page>(d, PageIndex)->member->SetValue(v != 0); }, -1, -1}

// For a number held by a slider or spin control. A and B must differ, or storing could not be told
// from doing nothing, and both must fit the control's range, since a value it limits would come
// back changed.
#define VALUE_ROW(Page, PageIndex, Field, member, A, B)                                           \
  SettingRow{#Field, PageIndex,                                                                    \
             [](const Config& c) { return static_cast<int64_t>(c.Field); },                         \
             [](Config& c, int64_t v) { c.Field = static_cast<decltype(c.Field)>(v); },              \
             [](Options& d) { return static_cast<int64_t>(PageOf<Page>(d, PageIndex)->member->GetValue()); }, \
             [](Options& d, int64_t v) { PageOf<Page>(d, PageIndex)->member->SetValue(static_cast<int>(v)); }, A, B}

// For a choice whose list position is itself the stored number: position 3 is stored as 3. Where
// the two differ, as with RAM sizes, ListRow is the one to use.
#define CHOICE_ROW(Page, PageIndex, Field, member, A, B)                                          \
  SettingRow{#Field, PageIndex,                                                                    \
             [](const Config& c) { return static_cast<int64_t>(c.Field); },                         \
             [](Config& c, int64_t v) { c.Field = static_cast<decltype(c.Field)>(v); },              \
             [](Options& d) { return static_cast<int64_t>(PageOf<Page>(d, PageIndex)->member->GetSelection()); }, \
             [](Options& d, int64_t v) { PageOf<Page>(d, PageIndex)->member->SetSelection(static_cast<int>(v)); }, A, B}

// A choice that shows a value through a list of values.
template <std::size_t N>
SettingRow ListRow(const char* name, std::size_t page, std::function<int64_t(const Config&)> get,
                   std::function<void(Config&, int64_t)> set, std::function<wxChoice*(Options&)> choice,
                   std::array<int64_t, N> values, int64_t a, int64_t b) {
  // The list and the function finding the control are captured by copy, because the row lives on
  // after this call returns. With the values 3, 19, 35, 51, position 2 reads as 35. No selection,
  // or a position past the list, reads as -1 and so fails the comparison with a listed value.
  auto shown = [choice, values](Options& d) -> int64_t {
    const int index = choice(d)->GetSelection();
    return index >= 0 && static_cast<std::size_t>(index) < N ? values[static_cast<std::size_t>(index)] : -1;
  };
  // The way back: 51 is found at position 3, which is then selected. A value that is not in the
  // list leaves the selection alone, and the check after OK would show it.
  auto pick = [choice, values](Options& d, int64_t v) {
    for (std::size_t i = 0; i < N; ++i) {
      if (values[i] == v) choice(d)->SetSelection(static_cast<int>(i));
    }
  };
  return SettingRow{name, page, std::move(get), std::move(set), shown, pick, a, b};
}

// Builds the table that the last test loads, shows, picks and stores. A new setting needs a row
// here, with its page number as in the page list. The order of the rows matters little: a switch's
// first value depends on its position, but the second pass uses the opposite one.
std::vector<SettingRow> SettingRows() {
  using S = OptionsPageStartup;
  using G = OptionsPageGeneral;
  using A = OptionsPageAdvanced;
  using Z = OptionsPageZX80;
  using P = OptionsPageZXPrinter;
  using U = OptionsPageAudio;
  using N = OptionsPageSnapshots;
  using T = OptionsPageTapes;
  using R = OptionsPageRecordings;
  std::vector<SettingRow> rows{
      CHECK_ROW(S, 0, AutomaticLoadState, m_checkLoadAutoSave),
      CHOICE_ROW(S, 0, StartupModel, m_choiceStartupMachine, 3, 9),
      CHECK_ROW(S, 0, ShowLogOnStartup, m_checkShowMessagesWindow),
      CHECK_ROW(S, 0, ReopenToolsOnStartup, m_checkReopenTools),
      CHOICE_ROW(S, 0, AutorunSnippetNum, m_choiceRunSnippet, 2, 10),
      CHECK_ROW(S, 0, AutomaticSaveState, m_checkSaveState),
      CHECK_ROW(G, 17, LoadSnapshotPreview, m_checkPreviewLoad),
      CHECK_ROW(G, 17, SaveSnapshotPreview, m_checkPreviewSave),
      CHECK_ROW(G, 17, PreviewShowBASIC, m_checkPreviewBASIC),
      CHECK_ROW(G, 17, PreviewShowUserVars, m_checkPreviewUserVars),
      CHECK_ROW(G, 17, PreviewAssembly, m_checkPreviewAssembly),
      VALUE_ROW(G, 17, EmulationSpeedPercent, m_sliderSpeed, 250, 40),
      CHECK_ROW(G, 17, PauseWhenMinimised, m_checkPauseWhenMinimised),
      CHECK_ROW(G, 17, ShowInformationBarMessages, m_checkShowInfoMessages),
      VALUE_ROW(G, 17, InformationBarMessageDuration, m_spinMessageSeconds, 7, 30),
      CHECK_ROW(G, 17, gen_spool_at_max_speed, m_checkSpoolMaxSpeed),
      CHECK_ROW(A, 19, VerboseInformation, m_checkVerboseInformation),
      CHECK_ROW(A, 19, gen_show_hidden_numbers, m_checkHiddenNumbers),
      CHECK_ROW(A, 19, gen_show_hidden_numbers_only_when_different, m_checkHiddenNumbersWhenDifferent),
      CHECK_ROW(A, 19, gen_show_basic_lines_containing_code, m_checkHideMachineCodeLines),
      CHECK_ROW(A, 19, gen_show_version_num, m_checkShowVersion),
      CHECK_ROW(A, 19, gen_show_manifest_version, m_checkShowManifestVersion),
      CHECK_ROW(OptionsPageSpectrum, 2, LateTimings, m_checkLateTimings),
      SettingRow{"Issue2", 2, [](const Config& c) -> int64_t { return c.Issue2; },
                 [](Config& c, int64_t v) { c.Issue2 = v != 0; },
                 [](Options& d) -> int64_t {
                   auto* p = PageOf<OptionsPageSpectrum>(d, 2);
                   // Reads as set only if one button is on and the other off, so a page that
                   // turned on both would not pass as issue 2.
                   return p->m_radioIssue2->GetValue() && !p->m_radioIssue3->GetValue();
                 },
                 [](Options& d, int64_t v) {
                   // Turning a radio button on clears the others of its group, whereas turning one
                   // off selects nothing. So the button that stands for the value is switched on
                   // in both cases.
                   auto* p = PageOf<OptionsPageSpectrum>(d, 2);
                   (v ? p->m_radioIssue2 : p->m_radioIssue3)->SetValue(true);
                 },
                 -1, -1},
      SettingRow{"Multiface128For48kSpectrum", 2,
                 [](const Config& c) -> int64_t { return c.Multiface128For48kSpectrum; },
                 [](Config& c, int64_t v) { c.Multiface128For48kSpectrum = v != 0; },
                 [](Options& d) -> int64_t {
                   auto* p = PageOf<OptionsPageSpectrum>(d, 2);
                   // As for the issue, both buttons are read, so that two buttons on at once do
                   // not count as a valid state.
                   return p->m_radioMultiface128->GetValue() && !p->m_radioMultiface1->GetValue();
                 },
                 [](Options& d, int64_t v) {
                   auto* p = PageOf<OptionsPageSpectrum>(d, 2);
                   (v ? p->m_radioMultiface128 : p->m_radioMultiface1)->SetValue(true);
                 },
                 -1, -1},
      CHECK_ROW(OptionsPageSpectrum, 2, Multiface1Visible, m_checkMultiface1Visible),
      CHECK_ROW(OptionsPageSpectrum, 2, SubstitutePentagon128K, m_checkPentagon),
      CHECK_ROW(OptionsPageSpectrum, 2, EnablePlus3DriveB, m_checkPlus3DriveB),
      CHECK_ROW(OptionsPageSpectrum, 2, GenuineKempstonJoystickInterface, m_checkGenuineKempston),
      ListRow<2>("ZX80RAMSize", 1, [](const Config& c) -> int64_t { return c.ZX80RAMSize; },
                 [](Config& c, int64_t v) { c.ZX80RAMSize = static_cast<uint16_t>(v); },
                 [](Options& d) { return PageOf<Z>(d, 1)->m_choiceZX80RAM; }, {1, 16}, 1, 16),
      CHECK_ROW(Z, 1, ZX80ShowBASICErrors, m_checkZX80BASICErrors),
      CHECK_ROW(Z, 1, ZX80UseZX81ROM, m_checkZX80UseZX81ROM),
      ListRow<2>("ZX81RAMSize", 1, [](const Config& c) -> int64_t { return c.ZX81RAMSize; },
                 [](Config& c, int64_t v) { c.ZX81RAMSize = static_cast<uint16_t>(v); },
                 [](Options& d) { return PageOf<Z>(d, 1)->m_choiceZX81RAM; }, {1, 16}, 16, 1),
      CHECK_ROW(Z, 1, ZX81ShowBASICErrors, m_checkZX81BASICErrors),
      ListRow<4>("JupiterRAMSize", 1, [](const Config& c) -> int64_t { return c.JupiterRAMSize; },
                 [](Config& c, int64_t v) { c.JupiterRAMSize = static_cast<uint16_t>(v); },
                 [](Options& d) { return PageOf<Z>(d, 1)->m_choiceJupiterRAM; }, {3, 19, 35, 51}, 35, 51),
      CHECK_ROW(Z, 1, JupiterShowSystemErrors, m_checkJupiterSystemErrors),
      CHECK_ROW(P, 3, ShowZXPrinterWhenPresent, m_checkShowWhenPresent),
      CHECK_ROW(P, 3, ShowZXPrinterWhenAccessed, m_checkShowWhenInUse),
      VALUE_ROW(P, 3, ZXPrinterExportLines, m_spinExportLines, 1234, 65535),
      CHECK_ROW(P, 3, ZXPrinterSaveRollInSZX, m_checkSaveRollInSZX),
      CHECK_ROW(U, 10, EmulateBeeper, m_checkBeeper),
      CHECK_ROW(U, 10, EmulateAY, m_checkAY),
      CHECK_ROW(U, 10, TapeHearNoises, m_checkTapeNoise),
      CHECK_ROW(U, 10, HearSpeech, m_checkSpeech),
      CHECK_ROW(U, 10, HearSamples, m_checkSamples),
      CHECK_ROW(U, 10, FilteredBeeper, m_checkBeeperFiltering),
      CHECK_ROW(U, 10, LogSpeech, m_checkSpeechSubtitles),
      VALUE_ROW(U, 10, BeeperVolume, m_sliderBeeper, 11, 12),
      VALUE_ROW(U, 10, AYVolume, m_sliderAY, 21, 22),
      VALUE_ROW(U, 10, TapeVolume, m_sliderTapeNoise, 31, 32),
      VALUE_ROW(U, 10, SpeechVolume, m_sliderSpeech, 41, 42),
      VALUE_ROW(U, 10, SamplesVolume, m_sliderSamples, 51, 52),
      CHECK_ROW(N, 11, AllowControllerOverrides, m_checkControllerOverrides),
      CHECK_ROW(N, 11, ShowMachineStateOnLoad, m_checkShowMachineState),
      CHECK_ROW(N, 11, CompressSZXSnapshot, m_checkCompressSZX),
      CHECK_ROW(N, 11, EmbedSZXTapeImages, m_checkEmbedTapes),
      CHECK_ROW(N, 11, CompressZ80Snapshot, m_checkCompressZ80),
      CHOICE_ROW(T, 12, TapeLoadModel, m_choiceLoadModel, 9, 1),
      CHECK_ROW(T, 12, TapeAutoLoad, m_checkAutoLoad),
      CHECK_ROW(T, 12, TapeFlashLoad, m_checkFlashLoad),
      CHECK_ROW(T, 12, TapeUnthrottledLoad, m_checkUnthrottledLoad),
      CHECK_ROW(T, 12, TapeAutoStopStart, m_checkAutoStopStart),
      CHECK_ROW(T, 12, TapeAutoShowBrowser, m_checkShowBrowser),
      CHECK_ROW(R, 13, GIFIncludeBorder, m_checkGIFBorder),
      CHECK_ROW(R, 13, GIFOptimiseTransparency, m_checkGIFTransparency),
      CHECK_ROW(R, 13, GIFOptimiseSubWindow, m_checkGIFSubWindow),
      VALUE_ROW(R, 13, GIFTargetFPS, m_spinGIFRate, 12, 50),
      CHECK_ROW(R, 13, CompressRZXPlaybackData, m_checkRZXCompress),
      CHECK_ROW(R, 13, RZXLastFrameOptimisation, m_checkRZXLastFrame),
      CHECK_ROW(R, 13, RZXRebuildSnapshotsOnImport, m_checkRZXRebuild),
      CHECK_ROW(R, 13, RZXAutoRollbacks, m_checkRZXRollbacks),
      VALUE_ROW(R, 13, RZXAutoRollbackMinutes, m_spinRollbackMinutes, 5, 60),
      ListRow<4>("AVAACAverageBytesPerSecond", 13,
                 [](const Config& c) -> int64_t { return c.AVAACAverageBytesPerSecond; },
                 [](Config& c, int64_t v) { c.AVAACAverageBytesPerSecond = static_cast<int32_t>(v); },
                 [](Options& d) { return PageOf<R>(d, 13)->m_choiceAACRate; }, {12000, 16000, 20000, 24000},
                 16000, 24000),
      VALUE_ROW(R, 13, AVVideoBitsPerSecond, m_spinVideoBitRate, 1000000, 65536),
      CHOICE_ROW(R, 13, AVVideoProfile, m_choiceVideoProfile, 2, 0),
      CHECK_ROW(R, 13, AVVideoIncludeBorder, m_checkAVBorder),
      CHECK_ROW(R, 13, AVVideoApplyEncodeWidthOverride, m_checkDestWidth),
      VALUE_ROW(R, 13, AVVideoOverrideEncodeWidth, m_spinDestWidth, 640, 4096),
      CHECK_ROW(R, 13, AVVideoApplyEncodeHeightOverride, m_checkDestHeight),
      VALUE_ROW(R, 13, AVVideoOverrideEncodeHeight, m_spinDestHeight, 480, 64),
  };
  return rows;
}

// Each control shows its setting when the dialog opens, and OK stores what
// the user picked: two passes with every switch set the other way, and the
// settings' own defaults stored back unchanged.
TEST_F(OptionsDialogTest, EveryPageLoadsAndStoresItsSettings) {
  Config& config = Config::Get();
  const std::vector<SettingRow> rows = SettingRows();
  std::vector<int64_t> saved;
  // Kept in the order of the rows, since the values are put back by index at the end.
  for (const SettingRow& row : rows) saved.push_back(row.get(config));

  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int64_t> loaded;
    std::vector<int64_t> picked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool flag = rows[i].a < 0;
      // The loaded value of a switch alternates by row and pass: row 0 loads 0 in pass 0 and 1 in
      // pass 1, row 1 the reverse. Neighbouring switches thus differ, which exposes a control tied
      // to the wrong setting. A number loads its first value and then its second: the speed goes
      // from 250 to 40, then from 40 to 250.
      const int64_t a = flag ? static_cast<int64_t>((i + pass) % 2) : (pass == 0 ? rows[i].a : rows[i].b);
      // Always the opposite of what was loaded, so every row is a change that OK has to store.
      const int64_t b = flag ? 1 - a : (pass == 0 ? rows[i].b : rows[i].a);
      loaded.push_back(a);
      picked.push_back(b);
    }
    {
      const auto held = HoldMachine(s_window);
      // Written to the settings before the dialog opens, because the controls are filled from them
      // on opening.
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i].set(config, loaded[i]);
    }
    DialogScript script;
    // No keeps the same 48K for the next pass, and the settings must be stored regardless of that
    // answer.
    script.Expect(kResetQuestion, wxID_NO);  // the 48K's timings and issue change
    auto dialog = Open(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Rows are compared and picked in turn in one loop. If picking one control altered another
      // that comes later, the later row would fail here.
      EXPECT_EQ(rows[i].shown(*dialog), loaded[i]) << rows[i].name << " pass " << pass;
      rows[i].pick(*dialog, picked[i]);
    }
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The check runs after all pages have stored, so a page that overwrote another's setting
      // would be noticed.
      EXPECT_EQ(rows[i].get(config), picked[i]) << rows[i].name << " pass " << pass;
    }
  }

  // The defaults, shown and stored as they are.
  const Config defaults;
  {
    const auto held = HoldMachine(s_window);
    // The defaults are copied for the rows of the table alone; other settings keep what they had.
    for (const SettingRow& row : rows) row.set(config, row.get(defaults));
  }
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_NO);
    auto dialog = Open(0);
    // No control is touched this time, so whatever OK stores comes from loading alone.
    for (const SettingRow& row : rows) EXPECT_EQ(row.shown(*dialog), row.get(defaults)) << row.name;
    Click(dialog->okButton);
  }
  // Loading a default and storing it must give the same value. A control that limits or rounds its
  // setting would change it by merely opening the dialog and pressing OK.
  for (const SettingRow& row : rows) EXPECT_EQ(row.get(config), row.get(defaults)) << row.name;
  // Held to the end of the test while the saved values go back, so the machine does not run on a
  // half restored set.
  const auto held = HoldMachine(s_window);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].set(config, saved[i]);
}

}  // namespace

#undef CHECK_ROW
#undef VALUE_ROW
#undef CHOICE_ROW
