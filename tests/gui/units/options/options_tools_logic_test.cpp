// The arithmetic of the ZX Interface 1, Assembler, ROM Management pages,
// without a display: the error program's arguments, the ROM shown first,
// what storing the ROM settings asks for, and the symbol cache's texts.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/devtools/symbol_reader_cache.h"
#include "options/options_tools_logic.h"

namespace {

using namespace options;
using RomArray = std::array<RomSlotSettings, kRomSlotCount>;

// Only the last part of the path decides, split at either kind of slash and compared without
// regard to case. It must be exactly "scite" or "scite.exe": a folder of that name, a longer name
// or a further extension gets the plain "$(PATH)".
TEST(OptionsToolsLogicTest, ErrorProgramArgumentsRecogniseTheEditorByName) {
  struct Case {
    const char* path;
    const char* arguments;
  };
  const Case cases[] = {
      {"C:\\Tools\\SciTE.EXE", "$(PATH) -goto:$(LINE),$(COL)"},
      {"/usr/bin/scite", "$(PATH) -goto:$(LINE),$(COL)"},
      {"/opt/x/sCiTe.exe", "$(PATH) -goto:$(LINE),$(COL)"},
      {"scite.exe", "$(PATH) -goto:$(LINE),$(COL)"},
      {"/opt/scite.exe.bak", "$(PATH)"},
      {"/opt/scite/notepad.exe", "$(PATH)"},
      {"/opt/xscite", "$(PATH)"},
      {"/opt/scite.ex", "$(PATH)"},
      {"", "$(PATH)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorProgramArguments(c.path), c.arguments) << c.path;
  // Both separators count within one path, so the backslash after "b" is the last one here.
  EXPECT_EQ(FileNamePart("a/b\\c.exe"), "c.exe");
  EXPECT_EQ(FileNamePart("plain"), "plain");
}

TEST(OptionsToolsLogicTest, RomListAndTheRomShownFirst) {
  ASSERT_EQ(kRomChoiceEntries.size(), 18u);
  // These three types must stay out of the list. RomChoiceIndex therefore finds no entry for
  // zx_if2 below and answers 0, the same as for the first entry.
  for (const RomChoiceEntry& entry : kRomChoiceEntries) {
    EXPECT_NE(entry.type, ROMType::zx_if2);
    EXPECT_NE(entry.type, ROMType::specmate);
    EXPECT_NE(entry.type, ROMType::snapshot);
  }
  EXPECT_EQ(RomChoiceIndex(ROMType::zx_128k_1), 2);
  EXPECT_EQ(RomChoiceIndex(ROMType::zx80), 6);
  EXPECT_EQ(RomChoiceIndex(ROMType::mf3), 17);
  EXPECT_EQ(RomChoiceIndex(ROMType::zx_if2), 0);

  const std::vector<ROMType> spectrum128{ROMType::zx_128k_0, ROMType::zx_128k_1};
  // With false as the first argument the other two are ignored. Otherwise the given type is kept
  // if it can be shown; if not, the first ROM of the machine's list is taken, and zx_48k when that
  // list is empty.
  EXPECT_EQ(InitialRomType(false, ROMType::zx_128k_1, spectrum128), ROMType::zx_48k);
  EXPECT_EQ(InitialRomType(true, ROMType::zx_128k_1, spectrum128), ROMType::zx_128k_1);
  EXPECT_EQ(InitialRomType(true, ROMType::zx_if2, spectrum128), ROMType::zx_128k_0);
  EXPECT_EQ(InitialRomType(true, ROMType::any, spectrum128), ROMType::zx_128k_0);
  EXPECT_EQ(InitialRomType(true, ROMType::any, {}), ROMType::zx_48k);
  // zx_if1 is kept although the machine's list lacks it, so belonging to that list is not what
  // makes a type acceptable.
  EXPECT_EQ(InitialRomType(true, ROMType::zx_if1, spectrum128), ROMType::zx_if1);
}

TEST(OptionsToolsLogicTest, StoringRomSettingsReloadsEmptiesAndAsksForAReset) {
  // The braces clear every slot, so the cases start from known values: slot 0 has a symbol file,
  // slot 2 a custom ROM, and the others are unset.
  RomArray before{};
  before[0].use_symbol_file = true;
  before[0].symbol_file = "/roms/48.sym";
  before[2].use_custom_rom = true;
  before[2].custom_rom_file = "/roms/own1.rom";

  // `toggled` stands for the symbol-loading switch; the last three fields are the actions expected
  // from the plan.
  struct Case {
    const char* name;
    std::function<void(RomArray&)> edit;
    bool toggled;
    std::vector<uint8_t> reload;
    bool empty;
    bool reset;
  };
  // Any real change to a slot below 20 reloads its symbols and empties the ROM cache. A reset is
  // due only if the ROM file in use changes: ticking the box with no path does not ask for one,
  // switching a file off does. A doubled slash still names the same file, and slot 20 is left out
  // altogether.
  const std::vector<Case> cases{
      {"nothing", [](RomArray&) {}, false, {}, false, false},
      {"custom ticked with an empty path", [](RomArray& a) { a[1].use_custom_rom = true; }, false, {1}, true, false},
      {"new custom file", [](RomArray& a) {
         // Tick and path together put a different ROM in use, which is what adds the reset that
         // the tick alone did not ask for.
         a[1].use_custom_rom = true;
         a[1].custom_rom_file = "/roms/own.rom";
       }, false, {1}, true, true},
      {"custom file replaced", [](RomArray& a) { a[2].custom_rom_file = "/roms/own2.rom"; }, false, {2}, true, true},
      {"custom file switched off", [](RomArray& a) { a[2].use_custom_rom = false; }, false, {2}, true, true},
      {"same custom path spelt otherwise", [](RomArray& a) { a[2].custom_rom_file = "/roms//own1.rom"; }, false,
       {}, false, false},
      {"symbol file only", [](RomArray& a) { a[0].symbol_file = "/roms/other.sym"; }, false, {0}, true, false},
      {"producer only", [](RomArray& a) { a[9].symbol_file_type = 3; }, false, {9}, true, false},
      {"listing switch only", [](RomArray& a) { a[13].use_listing_file = true; }, false, {13}, true, false},
      {"snapshot placeholder", [](RomArray& a) { a[20].use_custom_rom = true; a[20].custom_rom_file = "x"; },
       false, {}, false, false},
  };
  std::vector<uint8_t> all;
  for (uint8_t t = 0; t < 20; ++t) all.push_back(t);
  for (const Case& c : cases) {
    // Starting from a copy means that the slots a case leaves alone compare as equal.
    RomArray after = before;
    c.edit(after);
    const RomStoreActions actions = PlanRomStore(before, after, c.toggled);
    EXPECT_EQ(actions.reloadSymbols, c.reload) << c.name;
    EXPECT_EQ(actions.emptyRomCache, c.empty) << c.name;
    EXPECT_EQ(actions.resetDue, c.reset) << c.name;
  }
  // The symbol-loading switch alone reloads ROM types 0 to 19 and nothing else.
  const RomStoreActions toggled = PlanRomStore(before, before, true);
  EXPECT_EQ(toggled.reloadSymbols, all);
  // The slot edits above empty the cache whenever they reload symbols; the switch reloads without
  // doing so.
  EXPECT_FALSE(toggled.emptyRomCache);
  EXPECT_FALSE(toggled.resetDue);
}

TEST(OptionsToolsLogicTest, SymbolCacheTexts) {
  EXPECT_EQ(CacheStatusText(0), "0 Symbol And Listing Files Are Cached");
  EXPECT_EQ(CacheStatusText(12), "12 Symbol And Listing Files Are Cached");
  // False means that the details could not be read, which gives this one line and no count. An
  // empty list with true is a valid answer and reports 0.
  EXPECT_EQ(CacheListingLines(false, {}), std::vector<std::string>{"[OPRM] Unable to retrieve cache details"});
  EXPECT_EQ(CacheListingLines(true, {}),
            std::vector<std::string>{"[OPRM] There are 0 cached symbol and listing files."});
  CachedSymbolFile file;
  file.file = "/work/rom.sym";
  // The expected text is in UTC, so it must come out the same whatever time zone the test runs in.
  file.fileTime = 1752509777;  // 2025-07-14 16:16:17 UTC
  file.uncompressedSize = 4096;
  file.storedSize = 1000;
  const std::vector<std::string> lines = CacheListingLines(true, {file, file});
  // One heading and one line per file, numbered from 1, so lines[2] is entry #2. The assertion
  // stops the test before a shorter list could be indexed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[OPRM] There are 2 cached symbol and listing files.");
  EXPECT_EQ(lines[2],
            "[OPRM]   entry #2: /work/rom.sym. Timestamp: 2025-07-14T16:16:17. Original size: 4096. Stored size: 1000");
}

}  // namespace
