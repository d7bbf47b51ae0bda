// The pages "ZX Interface 1", "Floppy Disks", "Debugger", "Assembler",
// "ROM Management" and "Logging" on the real main window: every control
// loaded from its setting and stored back, Cancel storing nothing, the
// controls that enable others, the reset each page may ask for, the ROM
// settings' symbol reloads and ROM cache, and the stored log's Info, Clear
// and Export.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/symbol_reader_cache.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/machine/rom_cache.h"
#include "machine_run_thread.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages_tools.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Drives the options pages through the real dialog and checks what reaches the settings in memory,
// the database and the machine. A table of rows pairs settings with controls, and one test takes
// the whole table through Cancel and OK; the other tests cover what needs more than that, such as
// reset questions, symbol reloads, the ROM cache and the stored log. The tests share one Config
// and one main window, so a value changed by one is seen by the next unless it is put back.
// Answers to message and file dialogs are queued before the click that brings them up.
constexpr std::size_t kIF1 = 4, kFloppy = 5, kROMs = 14, kAssembler = 15, kDebugger = 16, kLogging = 20;

// The lines logged under one tag while it lives.
class TagLog {
 public:
  // The emitter captures the lines of this one tag. Its ownership moves to the log, so the handle
  // is the only way back to it afterwards.
  explicit TagLog(const std::string& tag) {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{tag});
    emitter->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  // Takes the emitter out of the log again, so that lines logged by later tests are not captured
  // for an object that is gone.
  ~TagLog() { VelvyLog::Get().RemoveEmitter(m_handle); }
  // The Cancel test calls this twice and expects the second call to hold just the lines logged
  // since the first.
  std::vector<std::string> Take() { return VelvyLog::Get().GetCapturedText(m_handle, false, true, true); }

 private:
  uint64_t m_handle = 0;
};

// Compares two slots by the user's choices. The modified mark is left out, so two slots with the
// same choices count as equal even when only one of them has been edited.
bool SameRomSlot(const RomSlotSettings& a, const RomSlotSettings& b) {
  return a.use_custom_rom == b.use_custom_rom && a.custom_rom_file == b.custom_rom_file &&
         a.use_symbol_file == b.use_symbol_file && a.symbol_file == b.symbol_file &&
         a.use_listing_file == b.use_listing_file && a.listing_file == b.listing_file &&
         a.symbol_file_type == b.symbol_file_type;
}

// Starts every test here on the 48K machine. The tests count on it: the ROM page is expected to
// open at the 16k/48k entry, and the Interface 1 is attached through the settings of that model.
class OptionsToolsPagesTest : public OptionsWindowTest {
 protected:
  void SetUp() override {
    OptionsWindowTest::SetUp();
    Keep48K();
  }
};


// ---- Every control's setting ---------------------------------------------------------------

struct ToolsPageRow {
  // Printed when a comparison fails, since the same loop checks every row.
  const char* name;
  // The settings object is a parameter, so one row can read the settings in memory, a copy read
  // back from the database, or a fresh object holding the defaults.
  std::function<int64_t(const Config&)> get;
  std::function<void(Config&, int64_t)> set;
  std::function<int64_t(Options&)> shown;
  // Sets the control without sending its event. Handlers that enable other controls therefore do
  // not run, and the value has to be collected from the control when OK is clicked.
  std::function<void(Options&, int64_t)> pick;
  int64_t a;  // -1: a switch, loaded both ways
  // The value picked in the first pass while a is loaded; the second pass swaps the two. They must
  // differ, or storing the pick could not be told from leaving the setting alone.
  int64_t b;
};

// A row for a check box. The setting is written as v != 0, which suits an integer field as well as
// a bool: DebuggerShowSingleStepTimesPosition becomes 0 or 1. The two -1 values mark the row as a
// switch, for which the test makes up its own values.
#define CHECK_ROW(Page, PageIndex, Field, member)                                                      \
  ToolsPageRow{#Field, [](const Config& c) { return static_cast<int64_t>(c.Field); },                  \
               [](Config& c, int64_t v) { c.Field = v != 0; },                                         \
               [](Options& d) { return static_cast<int64_t>(PageOf<Page>(d, PageIndex)->member->GetValue()); }, \
               [](Options& d, int64_t v) { PageOf<Page>(d, PageIndex)->member->SetValue(v != 0); }, -1, -1}

// A row for a choice whose entry number is the stored value itself. A and B must be entries the
// list really has, and the cast to the field's own type lets enumerations and integers share the
// macro.
#define CHOICE_ROW(Page, PageIndex, Field, member, A, B)                                               \
  ToolsPageRow{#Field, [](const Config& c) { return static_cast<int64_t>(c.Field); },                  \
               [](Config& c, int64_t v) { c.Field = static_cast<decltype(c.Field)>(v); },              \
               [](Options& d) { return static_cast<int64_t>(PageOf<Page>(d, PageIndex)->member->GetSelection()); }, \
               [](Options& d, int64_t v) { PageOf<Page>(d, PageIndex)->member->SetSelection(static_cast<int>(v)); }, \
               A, B}

// Builds the table afresh on each call. Two rows are written out by hand because neither macro
// fits them: the cartridge model is not its entry number, and the cold time sits in a spin control
// rather than a list.
std::vector<ToolsPageRow> ToolsPageRows() {
  using I = OptionsPageIF1;
  using F = OptionsPageFloppyDisk;
  using D = OptionsPageDebugger;
  using A = OptionsPageAssembler;
  using R = OptionsPageROMs;
  using L = OptionsPageLogging;
  // The cartridge model is shown through the rows' models.
  ToolsPageRow cartridgeModel{
      "MicrodriveCartridgeLoadModel",
      [](const Config& c) -> int64_t { return c.MicrodriveCartridgeLoadModel; },
      [](Config& c, int64_t v) { c.MicrodriveCartridgeLoadModel = static_cast<int32_t>(v); },
      [](Options& d) -> int64_t {
        auto* page = PageOf<I>(d, kIF1);
        const int row = page->m_choiceCartridgeLoadModel->GetSelection();
        // No selection is -1, which would turn into a huge index if it were used on the vector, so
        // it is passed on as -1 before the lookup.
        return row < 0 ? -1 : static_cast<int64_t>(page->cartridgeModelRows[static_cast<std::size_t>(row)]);
      },
      [](Options& d, int64_t v) {
        auto* page = PageOf<I>(d, kIF1);
        // Searches the other way round, from the model to its entry. A model that has no entry
        // leaves the selection as it was, and the comparison after OK would then show the
        // difference.
        for (std::size_t row = 0; row < page->cartridgeModelRows.size(); ++row) {
          if (static_cast<int64_t>(page->cartridgeModelRows[row]) == v) {
            page->m_choiceCartridgeLoadModel->SetSelection(static_cast<int>(row));
          }
        }
      },
      9, 1};
  // Both test values lie within the spin control's range of 5 to 999, the second at its upper end.
  // A value outside the range could not be shown as it is stored.
  ToolsPageRow coldTime{
      "FloppyDiskMapSectorAccessColdTime",
      [](const Config& c) -> int64_t { return c.FloppyDiskMapSectorAccessColdTime; },
      [](Config& c, int64_t v) { c.FloppyDiskMapSectorAccessColdTime = static_cast<int32_t>(v); },
      [](Options& d) -> int64_t { return PageOf<F>(d, kFloppy)->m_spinColdTime->GetValue(); },
      [](Options& d, int64_t v) { PageOf<F>(d, kFloppy)->m_spinColdTime->SetValue(static_cast<int>(v)); },
      10, 999};
  // The position of a row decides which way a switch is loaded first, so switches next to each
  // other start in opposite states and a control wired to its neighbour's setting shows up.
  // Inserting a row shifts this but loses nothing, as the second pass turns every switch round.
  std::vector<ToolsPageRow> rows{
      cartridgeModel,
      CHOICE_ROW(I, kIF1, IF1Microdrives, m_choiceMicrodriveCount, 2, 8),
      CHECK_ROW(I, kIF1, ShowMicrodriveWhenPresent, m_checkShowMicrodriveWhenPresent),
      CHECK_ROW(I, kIF1, ShowMicrodriveWhenAccessed, m_checkShowMicrodriveWhenAccessed),
      CHECK_ROW(I, kIF1, ShowMicrodriveMapToo, m_checkShowMicrodriveMap),
      CHECK_ROW(F, kFloppy, FloppyAutoBoot, m_checkFloppyAutoBoot),
      CHECK_ROW(F, kFloppy, ShowFloppyWhenPresent, m_checkShowFloppyWhenPresent),
      CHECK_ROW(F, kFloppy, ShowFloppyWhenAccessed, m_checkShowFloppyWhenAccessed),
      CHECK_ROW(F, kFloppy, ShowFloppyDiskMapSectorAccess, m_checkHighlightSectorAccess),
      coldTime,
      CHECK_ROW(D, kDebugger, DebuggerExposeSysVars, m_checkExposeSysVars),
      CHECK_ROW(D, kDebugger, DebuggerAutoLoadSource, m_checkAutoLoadSource),
      CHECK_ROW(D, kDebugger, DebuggerAutoLoadSymbols, m_checkAutoLoadSymbols),
      CHOICE_ROW(D, kDebugger, DebuggerAssemblerType, m_choiceSymbolProducer, 0, 4),
      CHECK_ROW(D, kDebugger, DebuggerResolveInHex, m_checkResolveInHex),
      CHECK_ROW(D, kDebugger, DebuggerUnderlineHyperlinks, m_checkUnderlineHyperlink),
      CHECK_ROW(D, kDebugger, DebuggerUppercaseDisassembly, m_checkUppercaseDisassembly),
      CHECK_ROW(D, kDebugger, DebuggerBlankLineAfterBranch, m_checkBlankLineAfterBranch),
      CHECK_ROW(D, kDebugger, DebuggerShowSingleStepTimes, m_checkShowStepTimes),
      CHECK_ROW(D, kDebugger, DebuggerShowSingleStepTimesPosition, m_checkStepTimesAtLineEnd),
      CHECK_ROW(D, kDebugger, DebuggerSaveBreakpoints, m_checkSaveBreakpoints),
      CHECK_ROW(D, kDebugger, DebuggerShowBreakpointHitMsg, m_checkBreakpointHitMessage),
      CHECK_ROW(D, kDebugger, DebuggerShowAllDisplayWritesImmediately, m_checkShowAllDisplayWrites),
      CHECK_ROW(A, kAssembler, AsmShowSuccessfulMessage, m_checkShowSuccess),
      CHECK_ROW(A, kAssembler, AsmOnErrorRunProgram, m_checkRunOnError),
      CHECK_ROW(A, kAssembler, UseAuxSnapshotFiles, m_checkUseAuxFiles),
      CHECK_ROW(R, kROMs, DebuggerAutoLoadROMSymbols, m_checkLoadRomSymbols),
      CHECK_ROW(R, kROMs, DebuggerUseAsmCache, m_checkUseSymbolCache),
      CHECK_ROW(L, kLogging, LogToDebugOutput, m_checkDebugOutput),
      CHECK_ROW(L, kLogging, LogToDatabase, m_checkRecordToDatabase),
      CHOICE_ROW(L, kLogging, HardwareLogLevel, m_choiceHardwareLevel, 1, 4),
      CHOICE_ROW(L, kLogging, AssemblerLogLevel, m_choiceAssemblerLevel, 2, 0),
      CHOICE_ROW(L, kLogging, TapeLogLevel, m_choiceTapeLevel, 3, 1),
      CHOICE_ROW(L, kLogging, FloppyLogLevel, m_choiceFloppyLevel, 4, 2),
      CHOICE_ROW(L, kLogging, AYLogLevel, m_choiceAYLevel, 0, 3),
      CHOICE_ROW(L, kLogging, EventLogLevel, m_choiceEventLevel, 1, 2),
      CHOICE_ROW(L, kLogging, DebuggerLogLevel, m_choiceDebuggerLevel, 2, 4),
      CHOICE_ROW(L, kLogging, ZXInterface1LogLevel, m_choiceIF1Level, 3, 0),
      CHOICE_ROW(L, kLogging, GameControllerLogLevel, m_choiceControllerLevel, 4, 1),
      CHOICE_ROW(L, kLogging, SnapshotProcessingLogLevel, m_choiceSnapshotLevel, 0, 4),
  };
  return rows;
}

// Each control shows its setting when the dialog opens; Cancel stores
// nothing and OK stores what the user picked, with every switch tried both
// ways; the settings' own defaults are shown and stored back unchanged.
TEST_F(OptionsToolsPagesTest, EveryControlLoadsAndStoresItsSetting) {
  Config& config = Config::Get();
  const std::vector<ToolsPageRow> rows = ToolsPageRows();
  std::vector<int64_t> saved;
  // The settings are shared with the other tests, so their values are noted here and put back at
  // the very end.
  for (const ToolsPageRow& row : rows) saved.push_back(row.get(config));

  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int64_t> loaded;
    std::vector<int64_t> picked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool flag = rows[i].a < 0;
      // Row 2, a switch, is loaded as (2 + 0) % 2 = 0 and picked as 1 in the first pass, then
      // loaded as 1 and picked as 0 in the second. Row 1, the microdrive count, goes from 2 to 8
      // and then from 8 to 2.
      const int64_t a = flag ? static_cast<int64_t>((i + pass) % 2) : (pass == 0 ? rows[i].a : rows[i].b);
      const int64_t b = flag ? 1 - a : (pass == 0 ? rows[i].b : rows[i].a);
      loaded.push_back(a);
      picked.push_back(b);
    }
    {
      // The hold belongs to this block, so it has ended by the time the dialog opens and works
      // with the machine itself.
      const auto held = HoldMachine(s_window);
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i].set(config, loaded[i]);
    }
    // Cancel has to come first. It leaves the loaded values in place, so the second dialog can be
    // checked against them again before OK replaces them.
    for (int button = 0; button < 2; ++button) {
      // Opened at page 0, yet the rows read and set controls on many other pages. Pages that were
      // not brought to the front must therefore be loaded, and stored by OK, as well.
      auto dialog = Open(0);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].shown(*dialog), loaded[i]) << rows[i].name << " pass " << pass;
        rows[i].pick(*dialog, picked[i]);
      }
      Click(button == 0 ? dialog->cancelButton : dialog->okButton);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // After Cancel the setting must still be the loaded value, after OK the picked one. The
        // picked value always differs from the loaded one, so each outcome rules out the other.
        EXPECT_EQ(rows[i].get(config), button == 0 ? loaded[i] : picked[i])
            << rows[i].name << " pass " << pass << (button == 0 ? " Cancel" : " OK");
      }
    }
  }
  // Reads the database into a separate object, which shows that the last OK wrote the values and
  // did not just change them in memory.
  std::unique_ptr<Config> stored = StoredSettings();
  for (const ToolsPageRow& row : rows) EXPECT_EQ(row.get(*stored), row.get(config)) << row.name << " written";

  // A newly built Config supplies the defaults. A default that its control cannot show, such as a
  // choice past the end of its list, would fail in the checks that follow.
  const Config defaults;
  {
    const auto held = HoldMachine(s_window);
    for (const ToolsPageRow& row : rows) row.set(config, row.get(defaults));
  }
  {
    auto dialog = Open(0);
    for (const ToolsPageRow& row : rows) EXPECT_EQ(row.shown(*dialog), row.get(defaults)) << row.name;
    Click(dialog->okButton);
  }
  for (const ToolsPageRow& row : rows) EXPECT_EQ(row.get(config), row.get(defaults)) << row.name;
  // Puts back the settings in memory only; nothing after this stores them again within the test.
  const auto held = HoldMachine(s_window);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].set(config, saved[i]);
}

// Values no entry stands for show no selection and are kept on OK; the
// step-time position other than 1 shows unticked and is stored as 0.
TEST_F(OptionsToolsPagesTest, StoredValuesWithoutAnEntryAreKept) {
  Config& config = Config::Get();
  {
    const auto held = HoldMachine(s_window);
    // None of these has an entry of its own: 5 is not among the cartridge models offered, the
    // drive list ends at 8, the assembler list at 4, and the tape level lies beyond its list too.
    config.MicrodriveCartridgeLoadModel = 5;
    config.IF1Microdrives = 9;
    config.DebuggerAssemblerType = 7;
    config.DebuggerShowSingleStepTimesPosition = 2;
    config.TapeLogLevel = 12;
  }
  {
    auto dialog = Open(kIF1);
    auto* if1 = PageOf<OptionsPageIF1>(*dialog, kIF1);
    EXPECT_EQ(if1->m_choiceCartridgeLoadModel->GetCount(), 5u);
    EXPECT_EQ(if1->m_choiceCartridgeLoadModel->GetString(1), "ZX Spectrum 48k");
    EXPECT_EQ(if1->m_choiceCartridgeLoadModel->GetString(4), "Current Machine");
    EXPECT_EQ(if1->m_choiceCartridgeLoadModel->GetSelection(), wxNOT_FOUND);
    // One entry for each count from 0 to 8, so the stored 9 is the first value past the end.
    EXPECT_EQ(if1->m_choiceMicrodriveCount->GetCount(), 9u);
    EXPECT_EQ(if1->m_choiceMicrodriveCount->GetSelection(), wxNOT_FOUND);
    auto* debugger = PageOf<OptionsPageDebugger>(*dialog, kDebugger);
    EXPECT_EQ(debugger->m_choiceSymbolProducer->GetCount(), 5u);
    EXPECT_EQ(debugger->m_choiceSymbolProducer->GetString(4), "TASM (Semi-Colon Labels)");
    EXPECT_EQ(debugger->m_choiceSymbolProducer->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(debugger->m_checkStepTimesAtLineEnd->GetValue());
    auto* logging = PageOf<OptionsPageLogging>(*dialog, kLogging);
    EXPECT_EQ(logging->m_choiceTapeLevel->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(logging->m_choiceTapeLevel->GetString(4), "Diagnostic");
    Click(dialog->okButton);
  }
  // No selection reads as wxNOT_FOUND, which is -1. Storing that would replace the 5 with -1, so
  // OK has to leave such a setting alone; the same goes for the drive count, the assembler type
  // and the tape level.
  EXPECT_EQ(config.MicrodriveCartridgeLoadModel, 5);
  EXPECT_EQ(config.IF1Microdrives, 9);
  EXPECT_EQ(config.DebuggerAssemblerType, 7);
  EXPECT_EQ(config.DebuggerShowSingleStepTimesPosition, 0);
  EXPECT_EQ(config.TapeLogLevel, 12);
  const auto held = HoldMachine(s_window);
  // The odd values would otherwise stay in the shared settings and be loaded by the next dialog
  // that opens.
  config.MicrodriveCartridgeLoadModel = 9;
  config.IF1Microdrives = 2;
  config.DebuggerAssemblerType = 0;
  config.DebuggerShowSingleStepTimesPosition = 1;
  config.TapeLogLevel = 0;
}

// A new microdrive count asks for a reset only while a running machine has
// the Interface 1 attached.
TEST_F(OptionsToolsPagesTest, MicrodriveCountAsksForAResetOnlyWithTheInterface) {
  Config& config = Config::Get();
  // A copy of the whole map, since the test changes an entry and may even create it.
  const auto savedSets = config.model_peripherals;
  config.IF1Microdrives = 2;
  {
    auto dialog = Open(kIF1);
    // The entry number is the count, so this picks four drives. No answer is scripted here because
    // the machine has no Interface 1 and no question should come.
    PageOf<OptionsPageIF1>(*dialog, kIF1)->m_choiceMicrodriveCount->SetSelection(4);
    Click(dialog->okButton);
  }
  EXPECT_EQ(config.IF1Microdrives, 4);

  // Bit 4 of the set stands for the peripheral that GetPeripheral(4) returns, so this adds 16 and
  // keeps the others. Indexing creates the entry if the model had none.
  config.model_peripherals[Model::spectrum_48k] |= 1 << 4;
  {
    HostGuard guard(*s_window->Runner());
    // Changing the settings does not touch the machine that is already running, so the set is
    // handed to it as well. The question depends on what the running machine has attached.
    guard.Host().SetPeripherals(config.model_peripherals[Model::spectrum_48k], false, false);
    // Without the interface in the machine the question below would never come, and the test would
    // fail for a misleading reason.
    ASSERT_NE(guard.Host().GetMachine()->GetPeripheral(4), nullptr);
  }
  {
    auto dialog = Open(kIF1);  // the count unchanged: nothing asked
    Click(dialog->okButton);
  }
  {
    DialogScript script;
    // The answer is No, so no reset takes place, yet the new count is still expected in the
    // settings afterwards: the question is about the reset, not about storing the change.
    script.Expect(kResetQuestion, wxID_NO);
    auto dialog = Open(kIF1);
    PageOf<OptionsPageIF1>(*dialog, kIF1)->m_choiceMicrodriveCount->SetSelection(1);
    Click(dialog->okButton);
    // An ASSERT, because the next line reads the first entry and must not do so when nothing was
    // shown.
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0], options::ResetPromptText(options::Interface1Config));
  }
  EXPECT_EQ(config.IF1Microdrives, 1);
  // Assigning the saved map also removes an entry that the indexing above may have created.
  config.model_peripherals = savedSets;
  config.IF1Microdrives = 2;
  {
    HostGuard guard(*s_window->Runner());
    const auto found = savedSets.find(Model::spectrum_48k);
    // A model without an entry had no peripherals set, so 0 stands in for it. The machine is
    // changed along with the settings, or it would keep the interface for the tests that follow.
    guard.Host().SetPeripherals(found == savedSets.end() ? 0 : found->second, false, false);
  }
}

// The check boxes that enable other controls, and the debugger's one
// notification when the system variables' symbols come or go.
TEST_F(OptionsToolsPagesTest, SwitchesEnableTheirControlsAndExposingNotifiesOnce) {
  Config& config = Config::Get();
  // Both switches start off, so that the controls they govern can be seen going from disabled to
  // enabled.
  config.ShowFloppyDiskMapSectorAccess = false;
  config.DebuggerAutoLoadSymbols = false;
  // The value at the start may be either one, so the test works with its opposite and returns to
  // it at the end.
  const bool expose = config.DebuggerExposeSysVars;
  // Counting starts from zero here, and the observer lives through all three dialogs below, so its
  // count adds up over them.
  CountingObserver observer(Host());
  {
    auto dialog = Open(kFloppy);
    auto* floppy = PageOf<OptionsPageFloppyDisk>(*dialog, kFloppy);
    EXPECT_FALSE(floppy->m_spinColdTime->IsEnabled());
    EXPECT_FALSE(floppy->m_labelColdAfter->IsEnabled());
    EXPECT_FALSE(floppy->m_labelColdUnit->IsEnabled());
    // ClickCheck and not SetValue: the dependent controls are enabled by the event's handler, and
    // SetValue sends no event.
    ClickCheck(floppy->m_checkHighlightSectorAccess, true);
    EXPECT_TRUE(floppy->m_spinColdTime->IsEnabled());
    EXPECT_TRUE(floppy->m_labelColdAfter->IsEnabled());
    EXPECT_TRUE(floppy->m_labelColdUnit->IsEnabled());

    auto* debugger = PageOf<OptionsPageDebugger>(*dialog, kDebugger);
    EXPECT_FALSE(debugger->m_choiceSymbolProducer->IsEnabled());
    ClickCheck(debugger->m_checkAutoLoadSymbols, true);
    EXPECT_TRUE(debugger->m_choiceSymbolProducer->IsEnabled());
    // The position box does not depend on this switch. With the step times turned off it must stay
    // enabled, unlike the symbol producer, which follows its switch.
    ClickCheck(debugger->m_checkShowStepTimes, false);
    EXPECT_TRUE(debugger->m_checkStepTimesAtLineEnd->IsEnabled());
    ClickCheck(debugger->m_checkAutoLoadSymbols, false);
    EXPECT_FALSE(debugger->m_choiceSymbolProducer->IsEnabled());
    // Set without an event, so the one notification expected below has to come from OK finding a
    // changed value, not from the click on the box.
    debugger->m_checkExposeSysVars->SetValue(!expose);
    Click(dialog->okButton);
  }
  EXPECT_EQ(observer.Count(ObserverEvent::RomSymbolsChanged), 1);
  EXPECT_EQ(config.DebuggerExposeSysVars, !expose);
  {
    auto dialog = Open(kDebugger);
    Click(dialog->okButton);
  }
  // Still 1: an OK that changes nothing must not announce new symbols.
  EXPECT_EQ(observer.Count(ObserverEvent::RomSymbolsChanged), 1);
  // Put the symbols back through the dialog, so that the machine's symbols
  // follow the setting again for the tests after this one.
  {
    auto dialog = Open(kDebugger);
    PageOf<OptionsPageDebugger>(*dialog, kDebugger)->m_checkExposeSysVars->SetValue(expose);
    Click(dialog->okButton);
  }
  EXPECT_EQ(config.DebuggerExposeSysVars, expose);
}

// ---- Assembler ------------------------------------------------------------------------

TEST_F(OptionsToolsPagesTest, ErrorProgramGroupAndBrowse) {
  Config& config = Config::Get();
  config.AsmOnErrorRunProgram = false;
  config.AsmOnErrorProgramPath = "/opt/tools/editor";
  config.AsmOnErrorProgramArgs = "$(PATH) +$(LINE)";
  {
    DialogScript script;
    auto dialog = Open(kAssembler);
    auto* page = PageOf<OptionsPageAssembler>(*dialog, kAssembler);
    // The labels belong to the group too. The controls are of several types, so they are kept as
    // plain windows, which is enough to ask whether they are enabled.
    const std::vector<wxWindow*> group{page->m_textProgramPath, page->m_buttonBrowseProgram,
                                       page->m_labelCommandLine, page->m_textArguments,
                                       page->m_labelPlaceholders};
    for (wxWindow* control : group) EXPECT_FALSE(control->IsEnabled());
    // Disabled controls still show what is stored, so the user sees the program that ticking the
    // box would bring back.
    EXPECT_EQ(page->m_textProgramPath->GetValue(), "/opt/tools/editor");
    EXPECT_EQ(page->m_textArguments->GetValue(), "$(PATH) +$(LINE)");
    ClickCheck(page->m_checkRunOnError, true);
    for (wxWindow* control : group) EXPECT_TRUE(control->IsEnabled());

    // A file dialog that is cancelled must change neither the path nor the arguments.
    script.Expect("Browse Program To Run", wxID_CANCEL);
    Click(page->m_buttonBrowseProgram);
    EXPECT_EQ(page->m_textProgramPath->GetValue(), "/opt/tools/editor");
    EXPECT_EQ(page->m_textArguments->GetValue(), "$(PATH) +$(LINE)");
    struct Pick {
      const char* path;
      const char* arguments;
    };
    // The program's file name decides the arguments that are filled in. SciTE.EXE and scite both
    // get the -goto form, so neither letter case nor the extension matters, while notepad.exe gets
    // the path alone. With notepad between the two, every pick has to replace the arguments left
    // by the one before it.
    const Pick picks[] = {{"/usr/local/bin/SciTE.EXE", "$(PATH) -goto:$(LINE),$(COL)"},
                          {"/usr/local/bin/notepad.exe", "$(PATH)"},
                          {"/usr/bin/scite", "$(PATH) -goto:$(LINE),$(COL)"}};
    for (const Pick& pick : picks) {
      script.ExpectFile("Browse Program To Run", pick.path);
      Click(page->m_buttonBrowseProgram);
      EXPECT_EQ(page->m_textProgramPath->GetValue(), pick.path);
      EXPECT_EQ(page->m_textArguments->GetValue(), pick.arguments) << pick.path;
    }
    EXPECT_TRUE(script.AllAnswered());
    // Arguments typed by the user. They must survive unticking the box, which disables the field
    // but does not clear it, and OK stores them although the group is disabled.
    page->m_textArguments->ChangeValue("--line=$(LINE) $(PATH)");
    ClickCheck(page->m_checkRunOnError, false);
    EXPECT_EQ(page->m_textArguments->GetValue(), "--line=$(LINE) $(PATH)");
    Click(dialog->okButton);
  }
  EXPECT_FALSE(config.AsmOnErrorRunProgram);
  // The last program picked in the loop, stored even though running it is switched off.
  EXPECT_EQ(config.AsmOnErrorProgramPath, fs::path("/usr/bin/scite"));
  EXPECT_EQ(config.AsmOnErrorProgramArgs, "--line=$(LINE) $(PATH)");
  EXPECT_EQ(StoredSettings()->AsmOnErrorProgramArgs, "--line=$(LINE) $(PATH)");
  // The switch itself is already off after OK, so only the two texts are left to clear.
  config.AsmOnErrorProgramPath.clear();
  config.AsmOnErrorProgramArgs.clear();
}

// ---- ROM Management -----------------------------------------------------------------------

class RomSettingsGuard {
 public:
  // Copies the ROM settings when the test begins. The destructor puts them back even when a failed
  // ASSERT leaves the test early, which clean-up lines at the end of a test would not do.
  RomSettingsGuard() : m_slots(Config::Get().rom_slots), m_loading(Config::Get().DebuggerAutoLoadROMSymbols) {}
  ~RomSettingsGuard() {
    Config& config = Config::Get();
    config.rom_slots = m_slots;
    // The assignment above also brings back the modified marks as they were at the start, so the
    // slots are marked after it, not before.
    for (RomSlotSettings& slot : config.rom_slots) slot.modified = true;
    config.DebuggerAutoLoadROMSymbols = m_loading;
    // The cache may hold an image from a test's temporary file and would go on giving it, so it is
    // emptied once the old choices are back.
    ROMCache::Get().Invalidate();
  }

 private:
  std::array<RomSlotSettings, kRomSlotCount> m_slots;
  bool m_loading;
};

// Binary mode keeps the line ends exactly as given on every platform. The stream is a temporary
// that closes at the end of its statement, so the file is complete when the path is returned.
fs::path WriteTextFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The first byte of the image the ROM cache gives for the program's
// settings (a kept one while the choice stays the same).
uint8_t CachedRomFirstByte(ROMType type) {
  ROMImage image;
  // The settings are taken anew from the Config on each call, so a change made just before is
  // already seen by the lookup.
  ROMCache::Get().GetROM(type, MachineSettings(Config::Get()), image);
  // 0 stands for an image that could not be had. The tests therefore use other values for the byte
  // they replace.
  return image.bytes.empty() ? 0 : image.bytes[0];
}

// Writes the 48K ROM to the path with its first byte replaced.
void WriteOwn48(const fs::path& path, uint8_t first) {
  // Everything after the first byte stays that of the real ROM, so the file keeps its valid size
  // and two versions of it can still be told apart. The source file must not be empty.
  std::vector<unsigned char> bytes = velvtest::ReadFileBytes(velvtest::SharedDir() / "roms" / "48.rom");
  bytes[0] = first;
  velvtest::WriteFileBytes(path, bytes);
}

// Looks a name up in the symbols the debugger holds for one ROM slot, with the host guarded for as
// long as the reader is in use. A slot without a reader counts as not having the symbol.
bool RomHasSymbol(MainWin* window, uint8_t slot, const char* name) {
  HostGuard guard(*window->Runner());
  const SymbolCollection::SymbolSlot& symbols = guard.Host().Debugger().GetSymbols().GetSlot(slot);
  PageDescriptor where;
  return symbols.reader != nullptr && symbols.reader->FindAddress(name, where);
}

TEST_F(OptionsToolsPagesTest, RomListDefaultFileAndPathColours) {
  RomSettingsGuard restore;
  Config& config = Config::Get();
  const fs::path dir = velvtest::MakeTempDir("roms");
  const fs::path kept = WriteTextFile(dir / "kept.sym", "x: EQU 0x00000001\n");
  const fs::path deleted = WriteTextFile(dir / "deleted.lst", "");
  RomSlotSettings& plus2 = config.rom_slots[3];
  // Starts from a default slot, so that nothing an earlier test left there has a say in the
  // result.
  plus2 = RomSlotSettings{};
  plus2.use_custom_rom = true;
  plus2.custom_rom_file = dir;  // a folder
  plus2.use_symbol_file = true;
  plus2.symbol_file = kept;
  plus2.use_listing_file = true;
  plus2.listing_file = deleted;
  plus2.symbol_file_type = 2;
  RomSlotSettings& ace = config.rom_slots[13];
  ace = RomSlotSettings{};
  ace.custom_rom_file = dir / "missing.rom";  // not in use: black
  {
    auto dialog = Open(kROMs);
    auto* page = PageOf<OptionsPageROMs>(*dialog, kROMs);
    ASSERT_EQ(page->m_choiceRom->GetCount(), 18u);
    EXPECT_EQ(page->romChoiceTypes.size(), 18u);
    // The list opens at the ROM of the running machine, which is the 48K here.
    EXPECT_EQ(page->m_choiceRom->GetStringSelection(), "ZX Spectrum 16k/48k");
    EXPECT_EQ(page->m_textDefaultFile->GetLabel(), "48.rom");
    EXPECT_EQ(page->m_choiceAssembler->GetCount(), 5u);

    fs::remove(deleted);  // deleted after it was chosen
    // The listing file still existed when the dialog opened and is gone by now. Its path is
    // expected in red, so the files have to be looked at when an entry is shown, not once at the
    // start.
    Choose(page->m_choiceRom, 3);
    EXPECT_EQ(page->m_choiceRom->GetStringSelection(), "ZX Spectrum +2 ROM 0");
    EXPECT_EQ(page->m_textDefaultFile->GetLabel(), "plus2-0.rom");
    EXPECT_TRUE(page->m_checkUseCustomRom->GetValue());
    EXPECT_EQ(page->m_textCustomRomPath->GetValue(), dir.string());
    // Red marks a path that is in use but does not lead to a file. A folder exists, but it is no
    // ROM file, so it gets the same colour as the deleted listing.
    EXPECT_EQ(page->m_textCustomRomPath->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(page->m_textSymbolFilePath->GetForegroundColour(), wxColour(0, 0, 0));
    EXPECT_EQ(page->m_textListingFilePath->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(page->m_textListingFilePath->IsEnabled());
    EXPECT_TRUE(page->m_choiceAssembler->IsEnabled());
    EXPECT_EQ(page->m_choiceAssembler->GetSelection(), 2);

    // Entry 12 of the list is slot 13 of the settings, whereas entry 3 was slot 3. Code that goes
    // from the list to the slots has to translate the position and cannot use it directly.
    Choose(page->m_choiceRom, 12);
    EXPECT_EQ(page->m_choiceRom->GetStringSelection(), "Jupiter ACE");
    EXPECT_FALSE(page->m_checkUseCustomRom->GetValue());
    EXPECT_FALSE(page->m_textCustomRomPath->IsEnabled());
    EXPECT_EQ(page->m_textCustomRomPath->GetForegroundColour(), wxColour(0, 0, 0));
    // The assembler type matters only to symbol and listing files. This slot uses neither, so the
    // choice is disabled until one of the two boxes is ticked.
    EXPECT_FALSE(page->m_choiceAssembler->IsEnabled());
    ClickCheck(page->m_checkUseListingFile, true);
    EXPECT_TRUE(page->m_choiceAssembler->IsEnabled());
    EXPECT_TRUE(page->m_textListingFilePath->IsEnabled());
    // The edit lands in the page's own copy of the slots. The settings stay untouched, as the
    // check after Cancel confirms.
    EXPECT_TRUE(page->romSlots[13].modified);
    Click(dialog->cancelButton);
  }
  EXPECT_FALSE(config.rom_slots[13].use_listing_file);
  ASSERT_TRUE(s_window->SelectMachine(2));
  {
    // The 128K pages its ROMs while it starts: paused, the page the dialog
    // shows and the one read here are the same.
    ROMType expected;
    {
      HostGuard guard(*s_window->Runner());
      guard.Host().SetPaused(true);
      expected = guard.Host().GetMachine()->Memory().GetLastROMPageMapped();
    }
    auto dialog = Open(kROMs);
    auto* page = PageOf<OptionsPageROMs>(*dialog, kROMs);
    // Which of the two it is depends on how far the machine had started when it was paused, so
    // both are accepted here and the page is compared with the one actually read.
    EXPECT_TRUE(expected == ROMType::zx_128k_0 || expected == ROMType::zx_128k_1);
    EXPECT_EQ(page->SelectedRom(), expected);
    Click(dialog->cancelButton);
    // The pause outlasts the guard that set it, so the machine has to be set running again
    // explicitly.
    HostGuard guard(*s_window->Runner());
    guard.Host().SetPaused(false);
  }
}

// A custom ROM chosen with Browse asks for the reset; Yes builds the
// machine from the new image, and the setting reaches the database.
TEST_F(OptionsToolsPagesTest, NewCustomRomOffersTheResetAndTheMachineUsesIt) {
  RomSettingsGuard restore;
  Config& config = Config::Get();
  config.rom_slots[0] = RomSlotSettings{};
  const fs::path dir = velvtest::MakeTempDir("customrom");
  const fs::path own = dir / "own48.rom";
  // An exact copy, so the machine runs as before and the image can be told from the built-in one
  // by its custom mark, not by its bytes.
  fs::copy_file(velvtest::SharedDir() / "roms" / "48.rom", own);
  {
    DialogScript script;
    auto dialog = Open(kROMs);
    auto* page = PageOf<OptionsPageROMs>(*dialog, kROMs);
    script.ExpectFile("Browse Custom ROM File", own.string());
    Click(page->m_buttonBrowseRom);
    // Choosing a file ticks the box by itself; the test does not click it.
    EXPECT_TRUE(page->m_checkUseCustomRom->GetValue());
    EXPECT_EQ(page->m_textCustomRomPath->GetValue(), own.string());
    EXPECT_EQ(page->m_textCustomRomPath->GetForegroundColour(), wxColour(0, 0, 0));
    script.Expect(kResetQuestion, wxID_YES);
    Click(dialog->okButton);
    // Two dialogs in order: the file dialog from Browse, then the reset question from OK. The size
    // is asserted because the second entry is read next.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1], options::ResetPromptText(options::RomConfig));
  }
  EXPECT_TRUE(config.rom_slots[0].use_custom_rom);
  EXPECT_EQ(config.rom_slots[0].custom_rom_file, own);
  // The reset must not be all that happens: the slot read back from the database has to match the
  // one in memory.
  EXPECT_TRUE(SameRomSlot(StoredSettings()->rom_slots[0], config.rom_slots[0]));
  {
    HostGuard guard(*s_window->Runner());
    ASSERT_FALSE(guard.Host().GetMachine()->GetROMImages().empty());
    // Yes has rebuilt the machine by now, so its first ROM image comes from the user's file.
    EXPECT_TRUE(guard.Host().GetMachine()->GetROMImages()[0].custom);
  }
  // Unticking it again asks once more and brings the built-in image back.
  {
    DialogScript script;
    script.Expect(kResetQuestion, wxID_YES);
    auto dialog = Open(kROMs);
    ClickCheck(PageOf<OptionsPageROMs>(*dialog, kROMs)->m_checkUseCustomRom, false);
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered());
  }
  {
    HostGuard guard(*s_window->Runner());
    EXPECT_FALSE(guard.Host().GetMachine()->GetROMImages()[0].custom);
  }
}

// A symbol file alone reloads that ROM's symbols and empties the ROM cache
// without a reset; the symbol-loading switch alone reloads every ROM's
// symbols and leaves the cache alone. The cache is left out of date on
// purpose (the user's ROM file rewritten behind its back) to see whether it
// is emptied.
TEST_F(OptionsToolsPagesTest, SymbolChangesReloadSymbolsAndEmptyTheRomCacheWithoutAReset) {
  RomSettingsGuard restore;
  Config& config = Config::Get();
  const fs::path dir = velvtest::MakeTempDir("romsyms");
  const fs::path own = dir / "own48.rom";
  WriteOwn48(own, 0x11);
  const fs::path symbols = WriteTextFile(dir / "48.sym", "rom_restart: EQU 0x00000000\n");
  // Written straight into the settings, not through the dialog, so no reset is involved and the
  // symbol file is the one change the dialog will find.
  config.rom_slots[0] = RomSlotSettings{};
  config.rom_slots[0].use_custom_rom = true;
  config.rom_slots[0].custom_rom_file = own;
  config.DebuggerAutoLoadROMSymbols = true;
  // The first lookup fills the cache from the file.
  ASSERT_EQ(CachedRomFirstByte(ROMType::zx_48k), 0x11);
  WriteOwn48(own, 0x22);
  // The file now starts with 0x22, but the choice is the same, so the kept image is returned. If
  // this did not hold, reading 0x22 later would prove nothing about the cache being emptied.
  ASSERT_EQ(CachedRomFirstByte(ROMType::zx_48k), 0x11) << "kept";
  {
    DialogScript script;
    auto dialog = Open(kROMs);
    auto* page = PageOf<OptionsPageROMs>(*dialog, kROMs);
    script.ExpectFile("Browse ROM Symbols File", symbols.string());
    Click(page->m_buttonBrowseSymbolFile);
    EXPECT_TRUE(page->m_checkUseSymbolFile->GetValue());
    EXPECT_TRUE(page->m_choiceAssembler->IsEnabled());
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered());  // no reset question
  }
  // 0x22 can only come from reading the file again, so OK has emptied the cache.
  EXPECT_EQ(CachedRomFirstByte(ROMType::zx_48k), 0x22) << "emptied";
  EXPECT_TRUE(RomHasSymbol(s_window, 0, "rom_restart"));

  // Out of date again: the file rewritten behind the cache's back, the
  // symbols cleared with loading off.
  WriteOwn48(own, 0x33);
  config.DebuggerAutoLoadROMSymbols = false;
  {
    HostGuard guard(*s_window->Runner());
    // The host gets the settings with loading off first; the reload after it works by them and so
    // leaves the slot without its symbols.
    guard.Host().ApplySettings(MachineSettings(config));
    guard.Host().Debugger().ReloadRomSymbols(0);
  }
  // The symbol must really be gone, or finding it after the dialog would not show that the switch
  // reloaded it.
  ASSERT_FALSE(RomHasSymbol(s_window, 0, "rom_restart"));
  {
    auto dialog = Open(kROMs);
    ClickCheck(PageOf<OptionsPageROMs>(*dialog, kROMs)->m_checkLoadRomSymbols, true);
    Click(dialog->okButton);
  }
  EXPECT_TRUE(config.DebuggerAutoLoadROMSymbols);
  EXPECT_TRUE(RomHasSymbol(s_window, 0, "rom_restart"));
  // The file holds 0x33 by now. The image read earlier is still returned, so this change has left
  // the cache alone.
  EXPECT_EQ(CachedRomFirstByte(ROMType::zx_48k), 0x22) << "not emptied";
  // Leaves the machine without the test's symbols. The guard at the top of the test puts the
  // settings themselves back after this, as it was created first and is destroyed last.
  config.rom_slots[0] = RomSlotSettings{};
  config.DebuggerAutoLoadROMSymbols = false;
  HostGuard guard(*s_window->Runner());
  guard.Host().ApplySettings(MachineSettings(config));
  guard.Host().Debugger().ReloadRomSymbols(0);
}

// Cancel after editing several ROMs leaves the settings and the rom table
// as they were, but Clear Cache acts at once; View Cache lists the cache in
// the log.
TEST_F(OptionsToolsPagesTest, CancelKeepsRomSettingsButClearCacheStaysDone) {
  RomSettingsGuard restore;
  Config& config = Config::Get();
  const fs::path dir = velvtest::MakeTempDir("symcache");
  const fs::path symbols = WriteTextFile(dir / "cached.sym", "a: EQU 0x00000038\nb: EQU 0x00000066\n");
  SymbolReaderCache cache(&TestDb());
  {
    SymbolReader reader;
    // Reads the two symbols from the file, so that the cache can be given one entry without going
    // through the dialog.
    ASSERT_TRUE(reader.LoadSymbolFile(0, AssemblerImportType::automatic, symbols));
    cache.StoreContainer(symbols, reader, SymbolReader::kSymbols);
  }
  std::vector<CachedSymbolFile> listed;
  ASSERT_TRUE(cache.ListCached(listed));
  // The texts expected below name exactly one file, so the cache must have held nothing before
  // this test.
  ASSERT_EQ(listed.size(), 1u);
  const std::array<RomSlotSettings, kRomSlotCount> before = config.rom_slots;
  // The database is compared as well as the settings in memory, since a page could write to it
  // without touching them.
  const std::unique_ptr<Config> storedBefore = StoredSettings();
  TagLog log("OPRM");
  {
    DialogScript script;
    auto dialog = Open(kROMs);
    auto* page = PageOf<OptionsPageROMs>(*dialog, kROMs);
    EXPECT_EQ(page->m_textCacheStatus->GetLabel(), "1 Symbol And Listing Files Are Cached");
    EXPECT_TRUE(page->m_buttonClearCache->IsEnabled());
    Click(page->m_buttonViewCache);
    std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[OPRM] There are 1 cached symbol and listing files.");
    // rfind with position 0 matches only at the start of the line, so this checks the beginning
    // and leaves out the timestamp, which changes from run to run.
    EXPECT_EQ(lines[1].rfind("[OPRM]   entry #1: " + symbols.string() + ". Timestamp: ", 0), 0u) << lines[1];

    // The first entry, one from the middle and the last. Going from one to the next makes the page
    // keep the edits of several ROMs at once, and Cancel has to drop them all.
    for (int entry : {0, 5, 17}) {
      Choose(page->m_choiceRom, entry);
      ClickCheck(page->m_checkUseCustomRom, true);
      script.ExpectFile("Browse ROM Listing File", symbols.string());
      Click(page->m_buttonBrowseListingFile);
      // Browse has just ticked the listing file's box, so the assembler choice is enabled by this
      // point.
      Choose(page->m_choiceAssembler, 3);
    }
    ClickCheck(page->m_checkLoadRomSymbols, !config.DebuggerAutoLoadROMSymbols);
    Click(page->m_buttonClearCache);
    EXPECT_EQ(page->m_textCacheStatus->GetLabel(), "0 Symbol And Listing Files Are Cached");
    EXPECT_FALSE(page->m_buttonClearCache->IsEnabled());
    Click(page->m_buttonViewCache);
    lines = log.Take();
    // Just one line: the two from the first View Cache were taken already, and an empty cache
    // lists no entries.
    EXPECT_EQ(lines, std::vector<std::string>{"[OPRM] There are 0 cached symbol and listing files."});
    Click(dialog->cancelButton);
  }
  const std::unique_ptr<Config> storedAfter = StoredSettings();
  for (std::size_t t = 0; t < kRomSlotCount; ++t) {
    EXPECT_TRUE(SameRomSlot(config.rom_slots[t], before[t])) << t;
    EXPECT_TRUE(SameRomSlot(storedAfter->rom_slots[t], storedBefore->rom_slots[t])) << t;
  }
  // Asked again after Cancel, which must not bring the cleared entry back.
  ASSERT_TRUE(cache.ListCached(listed));
  EXPECT_TRUE(listed.empty());
}

// ---- Logging ---------------------------------------------------------------------------

void StoreLogRow(const char* time, const char* text) {
  // The texts are put into the statement as they are, so they must not contain a single quote. A
  // failed ASSERT ends this helper alone, not the test that called it.
  Database& db = TestDb().GetDatabase();
  const std::string sql = std::string("INSERT INTO log VALUES(2,'") + time + "','" + text + "');";
  ASSERT_EQ(db.Execute(sql), 0) << sql;
}

TEST_F(OptionsToolsPagesTest, StoredLogInfoClearAndExport) {
  Config& config = Config::Get();
  // The messages shown later contain exact counts, so the log has to start empty.
  TestDb().GetDatabase().Execute("DELETE FROM log;");
  {
    const auto held = HoldMachine(s_window);
    // Levels other than 0 give the All/None button something to change and Cancel something to
    // keep.
    config.TapeLogLevel = 2;
    config.EventLogLevel = 4;
  }
  const fs::path dir = velvtest::MakeTempDir("logexport");
  // A plain file that is used as a folder further down. Nothing can be created beneath it, so the
  // export is sure to fail.
  const fs::path blocker = WriteTextFile(dir / "plain.txt", "a file, not a folder");
  DialogScript script;
  auto dialog = Open(kLogging);
  auto* page = PageOf<OptionsPageLogging>(*dialog, kLogging);
  // Info works with an empty log, while Clear and Export need at least one message.
  EXPECT_TRUE(page->m_buttonLogInfo->IsEnabled());
  EXPECT_FALSE(page->m_buttonLogClear->IsEnabled());
  EXPECT_FALSE(page->m_buttonLogExport->IsEnabled());
  script.Expect("There are currently 0 messages stored in the database.", wxID_OK);
  Click(page->m_buttonLogInfo);

  // The ten o'clock row is stored before the nine o'clock one.
  StoreLogRow("2026-03-01T10:00:00.000001Z", "[TEST] ten");
  StoreLogRow("2026-03-01T09:00:00.000001Z", "[TEST] nine");
  dialog->SelectPage(0);
  dialog->SelectPage(kLogging);  // shown again: probed again
  EXPECT_TRUE(page->m_buttonLogClear->IsEnabled());
  EXPECT_TRUE(page->m_buttonLogExport->IsEnabled());
  script.Expect("There are currently 2 messages stored in the database.", wxID_OK);
  Click(page->m_buttonLogInfo);
  script.Expect("Are you sure you wish to delete all recorded log messages (2 messages)", wxID_NO);
  Click(page->m_buttonLogClear);
  // No has to leave both messages and keep the button ready for the next try.
  EXPECT_EQ(TestDb().GetLogCount(), 2);
  EXPECT_TRUE(page->m_buttonLogClear->IsEnabled());

  const fs::path exported = dir / "log.txt";
  script.ExpectFile("Export Messages From Database", exported.string());
  Click(page->m_buttonLogExport);
  // The export runs in order of time, not in the order the rows were stored, and writes each
  // message as its time, a space and its text on a line of its own.
  EXPECT_EQ(ReadText(exported), "2026-03-01T09:00:00.000001Z [TEST] nine\n2026-03-01T10:00:00.000001Z [TEST] ten\n");

  script.ExpectFile("Export Messages From Database", (blocker / "log.txt").string());
  // Gives only the beginning of the message; the whole text, with the path and the reason, is
  // compared below.
  script.Expect("There was an error saving the exported messages", wxID_OK);
  Click(page->m_buttonLogExport);
  // Info twice, the question answered No, the two file dialogs and the error make six.
  ASSERT_EQ(script.Shown().size(), 6u);
  const std::string error = script.Shown().back();
  EXPECT_EQ(error, "There was an error saving the exported messages\n\r" + (blocker / "log.txt").string() +
                       "\n\r\n\rError while saving file");

  script.Expect("Are you sure you wish to delete all recorded log messages (2 messages)", wxID_YES);
  Click(page->m_buttonLogClear);
  EXPECT_EQ(TestDb().GetLogCount(), 0);
  // The page disables both buttons itself after clearing, without being left and shown again.
  EXPECT_FALSE(page->m_buttonLogClear->IsEnabled());
  EXPECT_FALSE(page->m_buttonLogExport->IsEnabled());
  script.Expect("There are currently 0 messages stored in the database.", wxID_OK);
  Click(page->m_buttonLogInfo);
  EXPECT_TRUE(script.AllAnswered());

  Click(page->m_buttonAllNone);
  // Two levels were not 0 before, so one click has to bring a mixed set to 0 and not just toggle
  // each list.
  for (wxChoice* choice : page->LevelChoices()) EXPECT_EQ(choice->GetSelection(), 0);
  Click(dialog->cancelButton);
  // The button changed the lists alone; after Cancel the stored levels are what they were.
  EXPECT_EQ(config.TapeLogLevel, 2);
  EXPECT_EQ(config.EventLogLevel, 4);
  const auto held = HoldMachine(s_window);
  config.TapeLogLevel = 0;
  config.EventLogLevel = 0;
}

// Layouts as they are built, before a page loads anything.
TEST_F(OptionsToolsPagesTest, FreshLayouts) {
  // The forms are built directly, without the page classes that fill them, so the lists are empty
  // and the boxes show the layout's own state, not the settings. The frame is their parent and
  // deletes them with it.
  auto* frame = new wxFrame(s_window, wxID_ANY, "layouts");
  auto* if1 = new OptionsIF1Form(frame);
  EXPECT_EQ(if1->m_choiceCartridgeLoadModel->GetCount(), 0u);
  EXPECT_EQ(if1->m_choiceMicrodriveCount->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(if1->m_checkShowMicrodriveMap->GetValue());
  EXPECT_FALSE(if1->m_checkShowMicrodriveWhenAccessed->GetValue());
  auto* floppy = new OptionsFloppyDiskForm(frame);
  EXPECT_TRUE(floppy->m_checkFloppyAutoBoot->GetValue());
  EXPECT_FALSE(floppy->m_checkHighlightSectorAccess->GetValue());
  EXPECT_EQ(floppy->m_spinColdTime->GetMin(), 5);
  EXPECT_EQ(floppy->m_spinColdTime->GetMax(), 999);
  auto* roms = new OptionsROMsForm(frame);
  EXPECT_TRUE(roms->m_checkUseSymbolCache->GetValue());
  EXPECT_TRUE(roms->m_checkUseListingFile->GetValue());
  EXPECT_FALSE(roms->m_checkLoadRomSymbols->GetValue());
  EXPECT_EQ(roms->m_choiceRom->GetCount(), 0u);
  auto* logging = new OptionsLoggingForm(frame);
  EXPECT_EQ(logging->m_choiceSnapshotLevel->GetCount(), 0u);
  EXPECT_EQ(logging->m_choiceSnapshotLevel->GetId(), 1014);
  EXPECT_EQ(logging->m_buttonAllNone->GetId(), 1015);
  auto* assembler = new OptionsAssemblerForm(frame);
  EXPECT_FALSE(assembler->m_checkShowSuccess->GetValue());
  EXPECT_FALSE(assembler->m_textArguments->HasFlag(wxTE_READONLY));
  // The path cannot be typed, only set by Browse, while the arguments are free to edit.
  EXPECT_TRUE(assembler->m_textProgramPath->HasFlag(wxTE_READONLY));
  // Destroying a frame only schedules its deletion, so the pending events are run to have it gone
  // before the test ends.
  frame->Destroy();
  RunPendingEvents();
}

}  // namespace

#undef CHECK_ROW
#undef CHOICE_ROW
