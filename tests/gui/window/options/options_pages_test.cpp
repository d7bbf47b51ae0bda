// The options pages' own behaviour on the real main window: the controls
// that enable others, the buttons that set values, values outside a
// control's range, and the Peripherals page's per-model sets and per-file
// customisations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages.h"
#include "test_support.h"

namespace guitest {
// Opens the real dialog, works one or several of its pages, and checks the controls, then the
// configuration, and for peripherals also the running machine and the stored database. One open
// dialog serves for several pages, since PageOf reaches a page by number whether or not the dialog
// opened on it. Values without a matching control are planted before the dialog opens, because the
// pages load them then. On the Peripherals page the entries for machines come first and the
// customised files follow from entry 9, a layout on which several index sums rest.
Trevix3& TestDb();
}

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// The position in the result is the row number that IsChecked and TogglePeripheralRow take.
std::vector<std::string> CheckListRows(const wxCheckListBox* list) {
  std::vector<std::string> rows;
  for (unsigned i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetString(i).utf8_string());
  return rows;
}

// A 48K snapshot in the SNA form: the registers, then the RAM from 16384;
// the stack at 0x8000 holds the program counter.
fs::path WriteFilledSnapshot(const fs::path& dir, const std::string& name, uint8_t fill) {
  // 27 bytes of registers and 49152 of RAM. An address a lies at 27 + a - 16384, so the stack at
  // 0x8000 is at 27 + 0x4000; the bytes there stay 0, giving a program counter of 0.
  std::vector<char> bytes(27 + 49152, 0);
  bytes[0] = 0x3F;        // I
  bytes[23] = 0x00;       // SP low
  bytes[24] = static_cast<char>(0x80);
  bytes[25] = 1;          // interrupt mode
  // This is address 0x6000, well away from the stack, so the fill value changes the digest and not
  // the program counter.
  bytes[27 + 0x2000] = static_cast<char>(fill);  // makes each file's digest its own
  const fs::path path = dir / name;
  // Written by length, as the data is full of zero bytes. The unnamed stream closes at the end of
  // the statement, so the path can be read as soon as it is returned.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Works out the digest apart from the page, so the tests can compare the page's own result with
// it.
std::string DigestOf(const fs::path& path) {
  DataSource source(path.string());
  EXPECT_EQ(source.Load(0), Status::ok);
  return source.GetSHA1();
}

// Adds nothing to the base class; settings that must return to their old values are saved and
// restored in the test bodies.
class OptionsPagesTest : public OptionsWindowTest {};


TEST_F(OptionsPagesTest, StartupGeneralAndAdvancedControls) {
  Config& config = Config::Get();
  const bool loadState = config.AutomaticLoadState;
  config.AutomaticLoadState = true;
  // There is no entry for 11, so the page shows entry 0, "None", and the OK at the end of the test
  // turns the 11 into 0.
  config.AutorunSnippetNum = 11;
  config.gen_show_hidden_numbers = false;
  config.gen_show_hidden_numbers_only_when_different = true;
  // Two suppressed messages, so that the button for bringing them back starts enabled.
  config.messages_shown = {7, 9};
  {
    // The emulation thread reads the speed on every tick: it is changed as
    // the options dialog changes it, with the host held.
    HostLock lock(s_window->Host());
    config.EmulationSpeedPercent = 100;
  }
  {
    auto dialog = Open(0);
    auto* startup = PageOf<OptionsPageStartup>(*dialog, 0);
    // Loading the saved state decides the machine, so the startup choice is enabled only once that
    // box is cleared.
    EXPECT_FALSE(startup->m_choiceStartupMachine->IsEnabled());
    ClickCheck(startup->m_checkLoadAutoSave, false);
    EXPECT_TRUE(startup->m_choiceStartupMachine->IsEnabled());
    EXPECT_EQ(startup->m_choiceRunSnippet->GetSelection(), 0);
    EXPECT_EQ(startup->m_choiceRunSnippet->GetString(0), "None");
    EXPECT_EQ(startup->m_choiceStartupMachine->GetString(9), "Machine Last Used");
    EXPECT_EQ(startup->m_choiceStartupMachine->GetString(1), "ZX Spectrum 48k");

    auto* advanced = PageOf<OptionsPageAdvanced>(*dialog, 19);
    EXPECT_FALSE(advanced->m_checkHiddenNumbersWhenDifferent->IsEnabled());
    ClickCheck(advanced->m_checkHiddenNumbers, true);
    EXPECT_TRUE(advanced->m_checkHiddenNumbersWhenDifferent->IsEnabled());
    ClickCheck(advanced->m_checkHiddenNumbers, false);
    EXPECT_FALSE(advanced->m_checkHiddenNumbersWhenDifferent->IsEnabled());

    auto* general = PageOf<OptionsPageGeneral>(*dialog, 17);
    struct Step {
      int from;
      wxButton* button;
      int to;
    };
    // Down goes one ten below the ten the speed lies in: 95 lies in the nineties and gives 80,
    // while 15 would give 0 and stops at 1. Up goes to the next ten: 1 gives 10 and 995 gives
    // 1000. Normal gives 100 from anywhere.
    const Step steps[] = {{100, general->m_buttonSpeedDown, 90}, {95, general->m_buttonSpeedDown, 80},
                          {15, general->m_buttonSpeedDown, 1},   {1, general->m_buttonSpeedDown, 1},
                          {1, general->m_buttonSpeedUp, 10},     {95, general->m_buttonSpeedUp, 100},
                          {995, general->m_buttonSpeedUp, 1000}, {437, general->m_buttonSpeedNormal, 100}};
    for (const Step& step : steps) {
      // Each step sets its own start, so one wrong result does not spoil the next.
      general->m_sliderSpeed->SetValue(step.from);
      Click(step.button);
      EXPECT_EQ(general->m_sliderSpeed->GetValue(), step.to) << step.from;
    }
    // Leaves a speed in the slider that differs from the stored 100, so that Cancel has something
    // to discard.
    general->m_sliderSpeed->SetValue(300);
    // Bringing the messages back acts at once, and Cancel does not undo it.
    ASSERT_TRUE(general->m_buttonBringBack->IsEnabled());
    DialogScript script;
    script.Expect("Bring back all suppressed messages?", wxID_YES);
    Click(general->m_buttonBringBack);
    EXPECT_TRUE(config.messages_shown.empty());
    EXPECT_TRUE(config.messages_shown_modified);
    // Nothing is left to bring back, so the button disables itself while the dialog is still open.
    EXPECT_FALSE(general->m_buttonBringBack->IsEnabled());
    Click(dialog->cancelButton);
  }
  EXPECT_TRUE(config.messages_shown.empty());
  // The 300 in the slider was dropped by Cancel, unlike the messages.
  EXPECT_EQ(config.EmulationSpeedPercent, 100);
  EXPECT_TRUE(config.gen_show_hidden_numbers_only_when_different);
  {
    auto dialog = Open(17);
    EXPECT_FALSE(PageOf<OptionsPageGeneral>(*dialog, 17)->m_buttonBringBack->IsEnabled());
    // The disabled box keeps and stores its value; "None" stores 0.
    Click(dialog->okButton);
  }
  EXPECT_TRUE(config.gen_show_hidden_numbers_only_when_different);
  EXPECT_EQ(config.AutorunSnippetNum, 0u);
  config.AutomaticLoadState = loadState;
}

// Values no control can show select the first entry or the nearer end, and
// OK stores what the control shows.
TEST_F(OptionsPagesTest, OutOfRangeValuesAndValueButtons) {
  Config& config = Config::Get();
  // What the dialog stores here goes back as it was for the tests after this
  // one (the machine a tape chooses among them).
  const auto tapeLoadModel = config.TapeLoadModel;
  const auto beeperVolume = config.BeeperVolume;
  const auto tapeVolume = config.TapeVolume;
  const auto aacRate = config.AVAACAverageBytesPerSecond;
  const auto videoProfile = config.AVVideoProfile;
  const auto videoRate = config.AVVideoBitsPerSecond;
  const auto rollbacks = config.RZXAutoRollbacks;
  const auto widthOverride = config.AVVideoApplyEncodeWidthOverride;
  const auto heightOverride = config.AVVideoApplyEncodeHeightOverride;
  // None of these has an exact place in its control. The rate 22050 falls back to the first entry,
  // 12000, and profile 7, load model 12 and the two RAM sizes to their first entries. Volume 150
  // is cut to the slider's top, 100, and 100 bits per second is raised to the spin control's lower
  // end, 65536.
  config.AVAACAverageBytesPerSecond = 22050;
  config.AVVideoProfile = 7;
  config.TapeLoadModel = 12;
  config.JupiterRAMSize = 20;
  config.ZX80RAMSize = 32;
  config.BeeperVolume = 150;
  config.AVVideoBitsPerSecond = 100;
  // The three switches start as off, off and on, so flipping each one below tests both enabling
  // and disabling.
  config.RZXAutoRollbacks = false;
  config.AVVideoApplyEncodeWidthOverride = false;
  config.AVVideoApplyEncodeHeightOverride = true;
  {
    DialogScript script;
    auto dialog = Open(13);
    auto* recordings = PageOf<OptionsPageRecordings>(*dialog, 13);
    EXPECT_EQ(recordings->m_choiceAACRate->GetStringSelection(), "12000");
    EXPECT_EQ(recordings->m_choiceVideoProfile->GetSelection(), 0);
    EXPECT_EQ(recordings->m_spinVideoBitRate->GetValue(), 65536);
    EXPECT_EQ(recordings->m_spinVideoBitRate->GetMax(), 32000000);
    EXPECT_EQ(recordings->m_spinDestWidth->GetMin(), 128);
    EXPECT_FALSE(recordings->m_spinRollbackMinutes->IsEnabled());
    EXPECT_FALSE(recordings->m_spinDestWidth->IsEnabled());
    EXPECT_TRUE(recordings->m_spinDestHeight->IsEnabled());
    ClickCheck(recordings->m_checkRZXRollbacks, true);
    ClickCheck(recordings->m_checkDestWidth, true);
    ClickCheck(recordings->m_checkDestHeight, false);
    EXPECT_TRUE(recordings->m_spinRollbackMinutes->IsEnabled());
    EXPECT_TRUE(recordings->m_spinDestWidth->IsEnabled());
    EXPECT_FALSE(recordings->m_spinDestHeight->IsEnabled());
    // Both lists are moved off their first entry to show what the default button touches: the
    // audio rate returns to entry 0 and the video rate becomes 800000, but the profile stays at 2.
    recordings->m_choiceAACRate->SetSelection(3);
    recordings->m_choiceVideoProfile->SetSelection(2);
    Click(recordings->m_buttonDefaultBitRates);
    EXPECT_EQ(recordings->m_choiceAACRate->GetSelection(), 0);
    EXPECT_EQ(recordings->m_spinVideoBitRate->GetValue(), 800000);
    EXPECT_EQ(recordings->m_choiceVideoProfile->GetSelection(), 2);

    EXPECT_EQ(PageOf<OptionsPageTapes>(*dialog, 12)->m_choiceLoadModel->GetSelection(), 0);
    EXPECT_EQ(PageOf<OptionsPageTapes>(*dialog, 12)->m_choiceLoadModel->GetString(9), "Current Machine");
    EXPECT_EQ(PageOf<OptionsPageZX80>(*dialog, 1)->m_choiceJupiterRAM->GetStringSelection(), "3k (standard)");
    EXPECT_EQ(PageOf<OptionsPageZX80>(*dialog, 1)->m_choiceZX80RAM->GetStringSelection(), "1k (unexpanded)");

    auto* audio = PageOf<OptionsPageAudio>(*dialog, 10);
    EXPECT_EQ(audio->m_sliderBeeper->GetValue(), 100);
    for (wxSlider* slider : {audio->m_sliderBeeper, audio->m_sliderAY, audio->m_sliderTapeNoise,
                             audio->m_sliderSpeech, audio->m_sliderSamples}) {
      // Zeroed first, because the beeper already stands at 100 and would pass without the button
      // doing anything.
      slider->SetValue(0);
    }
    // The button resets the levels and not the switches, so AY must stay off, and OK stores it as
    // off.
    audio->m_checkAY->SetValue(false);
    Click(audio->m_buttonDefaultVolumes);
    EXPECT_EQ(audio->m_sliderBeeper->GetValue(), 100);
    EXPECT_EQ(audio->m_sliderAY->GetValue(), 100);
    EXPECT_EQ(audio->m_sliderTapeNoise->GetValue(), 20);
    EXPECT_EQ(audio->m_sliderSpeech->GetValue(), 100);
    EXPECT_EQ(audio->m_sliderSamples->GetValue(), 100);
    EXPECT_FALSE(audio->m_checkAY->GetValue());
    Click(dialog->okButton);
  }
  EXPECT_EQ(config.AVAACAverageBytesPerSecond, 12000);
  EXPECT_EQ(config.AVVideoBitsPerSecond, 800000);
  EXPECT_EQ(config.AVVideoProfile, 2);
  EXPECT_EQ(config.TapeLoadModel, 0);
  // The RAM settings hold the size in kilobytes and not the entry's position: the first entries,
  // "3k (standard)" and "1k (unexpanded)", are stored as 3 and 1.
  EXPECT_EQ(config.JupiterRAMSize, 3);
  EXPECT_EQ(config.ZX80RAMSize, 1);
  EXPECT_EQ(config.TapeVolume, 20);
  EXPECT_FALSE(config.EmulateAY);
  EXPECT_TRUE(config.RZXAutoRollbacks);
  config.EmulateAY = true;
  config.ZX80RAMSize = 16;
  config.JupiterRAMSize = 19;
  config.TapeLoadModel = tapeLoadModel;
  config.BeeperVolume = beeperVolume;
  config.TapeVolume = tapeVolume;
  config.AVAACAverageBytesPerSecond = aacRate;
  config.AVVideoProfile = videoProfile;
  config.AVVideoBitsPerSecond = videoRate;
  config.RZXAutoRollbacks = rollbacks;
  config.AVVideoApplyEncodeWidthOverride = widthOverride;
  config.AVVideoApplyEncodeHeightOverride = heightOverride;
}

// Layouts as they are built, before a page loads anything.
TEST_F(OptionsPagesTest, FreshLayouts) {
  // The forms are built bare on a frame, without the page classes that load settings, so the
  // checks see the layout's own starting values. The frame owns the forms and takes them with it
  // when destroyed.
  auto* frame = new wxFrame(s_window, wxID_ANY, "layouts");
  auto* spectrum = new OptionsSpectrumForm(frame);
  EXPECT_TRUE(spectrum->m_checkLateTimings->GetValue());
  EXPECT_TRUE(spectrum->m_radioMultiface1->GetValue());
  EXPECT_FALSE(spectrum->m_radioMultiface128->GetValue());
  EXPECT_FALSE(spectrum->m_radioIssue3->GetValue());
  EXPECT_FALSE(spectrum->m_checkGenuineKempston->GetValue());
  auto* zx80 = new OptionsZX80Form(frame);
  // The lists are empty at this stage; their entries are added by the pages.
  EXPECT_EQ(zx80->m_choiceZX80RAM->GetCount(), 0u);
  EXPECT_TRUE(zx80->m_checkZX80BASICErrors->GetValue());
  EXPECT_TRUE(zx80->m_checkZX81BASICErrors->GetValue());
  EXPECT_FALSE(zx80->m_checkJupiterSystemErrors->GetValue());
  auto* recordings = new OptionsRecordingsForm(frame);
  // The layout's limit is 50, whereas the loaded page in the test above has 32000000, so the page
  // must set the range before it sets a value.
  EXPECT_EQ(recordings->m_spinVideoBitRate->GetMax(), 50);
  EXPECT_EQ(recordings->m_choiceAACRate->GetSelection(), wxNOT_FOUND);
  auto* audio = new OptionsAudioForm(frame);
  EXPECT_EQ(audio->m_sliderTapeNoise->GetValue(), 50);
  EXPECT_FALSE(audio->m_checkBeeper->GetValue());
  auto* debugger = new OptionsDebuggerForm(frame);
  EXPECT_TRUE(debugger->m_checkExposeSysVars->GetValue());
  EXPECT_FALSE(debugger->m_checkResolveInHex->GetValue());
  EXPECT_EQ(debugger->m_choiceSymbolProducer->GetCount(), 0u);
  auto* peripherals = new OptionsPeripheralsForm(frame);
  EXPECT_EQ(peripherals->m_checkListPeripherals->GetCount(), 0u);
  EXPECT_TRUE(peripherals->m_textSnapshotDigest->GetLabel().empty());
  // A frame is not deleted during Destroy but later, from the event loop, so pending events are
  // run before the test ends.
  frame->Destroy();
  RunPendingEvents();
}

// ---- Peripherals ---------------------------------------------------------------

TEST_F(OptionsPagesTest, PeripheralSetsPerModelSurviveOkAndARestart) {
  Config& config = Config::Get();
  const auto saved = config.model_peripherals;
  // A set is a bit mask in which bit n stands for peripheral n. Here the 48K has peripheral 0, the
  // ZX81 has peripheral 6, and the 128K has no entry at all.
  config.model_peripherals[Model::spectrum_48k] = 1 << 0;  // Kempston joystick
  config.model_peripherals[Model::zx81] = 1 << 6;          // ZX Printer
  config.model_peripherals.erase(Model::spectrum_128k);
  {
    DialogScript script;
    auto dialog = Open(6);
    auto* page = PageOf<OptionsPagePeripherals>(*dialog, 6);
    EXPECT_EQ(page->selection, 1);
    EXPECT_EQ(page->m_choiceMachineOrSnapshot->GetSelection(), 1);
    const std::vector<std::string> rows = CheckListRows(page->m_checkListPeripherals);
    // Checked with ASSERT because the next line reads row 0.
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0], "Kempston Joystick Interface");
    EXPECT_TRUE(page->m_checkListPeripherals->IsChecked(0));
    EXPECT_FALSE(page->m_checkListPeripherals->IsChecked(1));
    EXPECT_EQ(page->m_choiceControllerProfile->GetStringSelection(), "<None>");
    // A controller profile and Forget belong to customised files, so both are disabled while a
    // machine is selected.
    EXPECT_FALSE(page->m_choiceControllerProfile->IsEnabled());
    EXPECT_FALSE(page->m_buttonForget->IsEnabled());

    page->SelectEntry(6);
    EXPECT_EQ(CheckListRows(page->m_checkListPeripherals),
              (std::vector<std::string>{"ZX Printer", "QuickSilva QS SoundBoard"}));
    page->SelectEntry(8);
    ASSERT_EQ(page->m_checkListPeripherals->GetCount(), 6u);
    EXPECT_EQ(page->m_checkListPeripherals->GetString(0), "EME Soundbox");

    page->SelectEntry(2);  // 128K: Fuller Box on
    // A row number is not a peripheral number: on the 128K row 2 happens to hold peripheral 2, but
    // on the ZX81 row 0 holds peripheral 6. The mapping is checked before each of these rows is
    // toggled.
    ASSERT_EQ(page->listedPeripherals[2], 2);
    page->TogglePeripheralRow(2, true);
    page->SelectEntry(7);  // ZX81: everything off
    ASSERT_EQ(page->listedPeripherals[0], 6);
    page->TogglePeripheralRow(0, false);
    // Moving between entries must not lose the earlier toggles, as the dialog keeps the set of
    // each model until OK.
    page->SelectEntry(1);  // 48K: the Fuller Box too, attached by OK
    page->TogglePeripheralRow(2, true);
    Click(dialog->okButton);
  }
  EXPECT_EQ(config.model_peripherals[Model::spectrum_128k], 1u << 2);
  // An empty set is removed and not stored as 0. It is tested with count because the index
  // operator would itself insert an entry.
  EXPECT_EQ(config.model_peripherals.count(Model::zx81), 0u);
  // The Kempston joystick that was there stays, and the Fuller Box joins it: 1 + 4 = 5.
  EXPECT_EQ(config.model_peripherals[Model::spectrum_48k], (1u << 0) | (1u << 2));
  {
    // The machine pointer is fetched and used inside this block, while the guard exists.
    HostGuard guard(*s_window->Runner());
    const Machine* machine = guard.Host().GetMachine();
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(machine->GetPeripheral(2), nullptr);
    const uint32_t joysticks = machine->GetJoystickPeripheralsForControllers();
    // The mask keeps only the joystick bits; equality means that every one of them is attached,
    // whatever else is.
    EXPECT_EQ(machine->GetAttachedPeripheralMask() & joysticks, joysticks);
  }
  // A second configuration read from the same database stands for the restart and shows that OK
  // wrote the sets, not just changed them in memory.
  Config stored;
  stored.database = &TestDb();
  ConfigSerialiser(stored, &TestDb().GetDatabase()).Read();
  EXPECT_EQ(stored.model_peripherals[Model::spectrum_128k], 1u << 2);
  EXPECT_EQ(stored.model_peripherals.count(Model::zx81), 0u);
  EXPECT_EQ(stored.model_peripherals[Model::spectrum_48k], (1u << 0) | (1u << 2));
  config.model_peripherals = saved;
  // The database still holds this test's sets, so the restored map is marked as changed too.
  config.model_peripherals_modified = true;
}

// A file added with Browse is keyed by its SHA-1; its peripherals are
// attached when that file loads.
TEST_F(OptionsPagesTest, CustomisationsAreKeyedByDigestAndAppliedOnLoad) {
  Config& config = Config::Get();
  const auto savedSets = config.model_peripherals;
  const std::vector<SnapshotCustomisation> savedList = config.snapshot_customisations;
  // No peripherals for the plain 48K, so a mouse found later can only come from the file's
  // customisation.
  config.model_peripherals[Model::spectrum_48k] = 0;
  const fs::path dir = velvtest::MakeTempDir("options");
  const fs::path game = WriteFilledSnapshot(dir, "game.sna", 1);
  const fs::path other = WriteFilledSnapshot(dir, "other.sna", 2);
  const fs::path bad = dir / "bad.sna";
  std::ofstream(bad, std::ios::binary) << "not a snapshot";
  // Serves as the index of the first file added here, and 9 + before as its entry in the page's
  // list.
  const std::size_t before = config.snapshot_customisations.size();
  const auto chooseFiles = OptionsPagePeripherals::s_chooseFiles;
  {
    DialogScript script;
    auto dialog = Open(6);
    auto* page = PageOf<OptionsPagePeripherals>(*dialog, 6);
    ASSERT_TRUE(page->AddSnapshot(game.string(), "Select Snapshots", true));
    ASSERT_EQ(page->customisations.size(), before + 1);
    // A reference into the page's list, used before Browse adds to that list, since growing it may
    // move the elements.
    const SnapshotCustomisation& added = page->customisations.back();
    EXPECT_EQ(added.uuid, DigestOf(game));
    EXPECT_EQ(added.display_name, "game.sna");
    EXPECT_EQ(added.model, Model::spectrum_48k);
    // The nine machines take entries 0 to 8, so with no earlier customisations the file lands on
    // entry 9.
    EXPECT_EQ(page->selection, static_cast<int32_t>(9 + before));
    EXPECT_EQ(page->m_choiceMachineOrSnapshot->GetStringSelection(), "<game.sna>");
    EXPECT_EQ(page->m_textSnapshotDigest->GetLabel(), "SHA-1: " + DigestOf(game));
    EXPECT_TRUE(page->m_buttonForget->IsEnabled());
    EXPECT_TRUE(page->m_choiceControllerProfile->IsEnabled());

    // Browse with three files: one known, one new, one that cannot load.
    OptionsPagePeripherals::s_chooseFiles = [&](wxWindow*, const wxString&) {
      return std::vector<std::string>{game.string(), bad.string(), other.string()};
    };
    // The boxes are queued in the order they appear: the error for bad.sna during the run, then
    // the summary.
    script.Expect("There was an error loading the snapshot", wxID_OK);
    script.Expect("3 files processed. 2 were added successfully.1 were unable to be added.", wxID_OK);
    Click(page->m_buttonBrowse);
    EXPECT_TRUE(script.AllAnswered());
    // The known file counts as added in the summary but gets no second entry, so the list grows by
    // one and not by two.
    ASSERT_EQ(page->customisations.size(), before + 2);
    EXPECT_EQ(page->m_choiceMachineOrSnapshot->GetStringSelection(), "<other.sna>");

    // The Kempston mouse for game.sna only.
    page->SelectEntry(static_cast<int>(9 + before));
    // Starts one past the last row to mean "not found", which the ASSERT after the loop catches.
    // The row of peripheral 1, the mouse, is searched for because it depends on what the machine
    // lists.
    std::size_t mouseRow = page->listedPeripherals.size();
    for (std::size_t row = 0; row < page->listedPeripherals.size(); ++row) {
      if (page->listedPeripherals[row] == 1) mouseRow = row;
    }
    ASSERT_LT(mouseRow, page->listedPeripherals.size());
    page->TogglePeripheralRow(static_cast<unsigned>(mouseRow), true);
    Click(dialog->okButton);
  }
  OptionsPagePeripherals::s_chooseFiles = chooseFiles;
  ASSERT_EQ(config.snapshot_customisations.size(), before + 2);
  EXPECT_EQ(config.snapshot_customisations[before].uuid, DigestOf(game));
  // Bit 1 alone, as the mouse was the one peripheral ticked for this file.
  EXPECT_EQ(config.snapshot_customisations[before].peripherals, 1u << 1);
  {
    HostGuard guard(*s_window->Runner());
    // OK changes nothing on the running machine here, because game.sna has not been loaded yet.
    EXPECT_EQ(guard.Host().GetMachine()->GetPeripheral(1), nullptr);
  }
  ASSERT_TRUE(s_window->Files().LoadFile(game.string(), false, false));
  {
    HostGuard guard(*s_window->Runner());
    EXPECT_NE(guard.Host().GetMachine()->GetPeripheral(1), nullptr);
  }

  // The profile choice holds the dialog's profiles and the names the
  // customisations give, gone or not; "<None>" stores no profile.
  config.snapshot_customisations[before].profile = "Gone Profile";
  {
    // OK detaches the file's mouse again, which may ask for a reset.
    DialogScript script;
    // The load attached the mouse, and OK applies the machine's own empty set. Answering No keeps
    // the machine from being reset.
    script.Expect("Do you wish to reset the machine", wxID_NO);
    auto dialog = Open(6);
    auto* page = PageOf<OptionsPagePeripherals>(*dialog, 6);
    page->SelectEntry(static_cast<int>(9 + before));
    EXPECT_EQ(page->m_choiceControllerProfile->GetStringSelection(), "Gone Profile");
    page->m_choiceControllerProfile->SetSelection(0);
    // Selecting an entry from code sends no event, so the page's handler is called with one made
    // by hand.
    wxCommandEvent chosen(wxEVT_CHOICE, page->m_choiceControllerProfile->GetId());
    chosen.SetEventObject(page->m_choiceControllerProfile);
    chosen.SetInt(0);
    page->m_choiceControllerProfile->GetEventHandler()->ProcessEvent(chosen);
    Click(dialog->okButton);
  }
  EXPECT_TRUE(config.snapshot_customisations[before].profile.empty());

  // Forget, then Cancel: the stored list stays as it was.
  {
    DialogScript script;
    auto dialog = Open(6);
    auto* page = PageOf<OptionsPagePeripherals>(*dialog, 6);
    // Entry 9 is the first customised file, whether it was added here or was in the list before.
    page->SelectEntry(9);
    Click(page->m_buttonForget);
    // Forgetting the first file moves the selection one up, to entry 8, the last of the machines.
    EXPECT_EQ(page->selection, 8);
    EXPECT_EQ(page->m_choiceMachineOrSnapshot->GetStringSelection(), "Jupiter ACE");
    EXPECT_EQ(page->customisations.size(), before + 1);
    Click(dialog->cancelButton);
  }
  EXPECT_EQ(config.snapshot_customisations.size(), before + 2);
  config.snapshot_customisations = savedList;
  // As with the peripheral sets, the dialog's OK may have stored the test's entries, so the
  // restored list is marked as changed.
  config.snapshot_customisations_modified = true;
  config.model_peripherals = savedSets;
  config.model_peripherals_modified = true;
  // Comes after the sets and the list are restored, so the machine selected for later tests does
  // not pick up this test's peripherals.
  s_window->SelectMachine(1);
}

}  // namespace
