/*
 * Pins down the defaults of Config, the limits applied to stored values and the rules by which
 * settings note that they changed. Most tests build their own Config or list, clear a modified
 * flag, make one change and see whether the flag comes back. Only two touch the shared object from
 * Config::Get: one fetches it from several threads, the other changes a value through the utils
 * functions and puts it back.
 */
#include "core/database/config.h"
#include "core/database/config_keys.h"
#include "core/foundations/settings_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(SettingsConfig, GetConstructsOnceAcrossThreads) {
  std::vector<Config*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes its own slot of a vector that already has its full size, so no lock is
  // needed. The index is captured by value because the loop variable moves on.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &Config::Get(); });
  for (auto& t : threads) t.join();
  for (Config* c : seen) EXPECT_EQ(c, seen[0]);
}

TEST(SettingsConfig, ConstructionGivesDefaults) {
  Config c;
  EXPECT_EQ(c.edition, 0);
  EXPECT_EQ(c.database, nullptr);
  EXPECT_EQ(c.EmulationSpeedPercent, 100);
  EXPECT_EQ(c.StartupModel, 9);
  EXPECT_DOUBLE_EQ(c.DisplayScale, 2.0);
  EXPECT_EQ(c.DisplayBorder, 50);
  EXPECT_EQ(c.JupiterRAMSize, 19);
  EXPECT_EQ(c.DebuggerLastPokeAddress, 16384);
  EXPECT_TRUE(c.DebuggerResolveInHex);
  EXPECT_FALSE(c.ImportedFromVL1);
  EXPECT_TRUE(c.gen_show_basic_lines_containing_code);
  EXPECT_EQ(c.AVAACAverageBytesPerSecond, 12000);
  EXPECT_EQ(c.HotKey, 112);
  EXPECT_TRUE(c.ArchiveFolder.empty());
  EXPECT_EQ(c.history_goto_address.Capacity(), 100u);
  EXPECT_EQ(c.history_script_bar.Capacity(), 20u);
  for (const auto& w : c.windows) {
    EXPECT_EQ(w.state, 1);
    EXPECT_FALSE(w.stored);
  }

  // Eight built-in snippets and two empty slots.
  EXPECT_EQ(c.snippets.Slot(1).name, "Select A Random Game From The Library");
  EXPECT_EQ(c.snippets.Slot(2).code.substr(0, 14), "-- Snippet 2\n-");
  EXPECT_EQ(c.snippets.Slot(2).code.back(), 'd');  // "end" without a line end
  EXPECT_EQ(c.snippets.Slot(9).name, "<Empty>");
  EXPECT_EQ(c.snippets.Slot(9).code, "-- Snippet 9\n");
  EXPECT_EQ(c.snippets.Slot(10).code, "-- Snippet 10\n");
  // Only the first call reports true, so a caller can tell whether the menu still has to be built.
  EXPECT_TRUE(c.snippets.MarkMenuBuilt());
  EXPECT_FALSE(c.snippets.MarkMenuBuilt());

  ASSERT_EQ(c.snapshot_customisations.size(), 2u);
  EXPECT_EQ(c.snapshot_customisations[0].display_name, "Junglefever.rzx");
  EXPECT_EQ(c.snapshot_customisations[1].display_name, "Chuckie.rzx");
  EXPECT_EQ(c.snapshot_customisations[1].model, Model::spectrum_48k);
  EXPECT_EQ(c.snapshot_customisations[1].peripherals, 8u);
  EXPECT_EQ(c.snapshot_customisations[0].uuid.size(), 40u);
  EXPECT_NE(c.snapshot_customisations[0].uuid, c.snapshot_customisations[1].uuid);
}

TEST(SettingsConfig, KeyNamesAreUnique) {
  std::set<std::string_view> names;
  // insert reports false in second for a name already in the set, so a duplicate fails with its
  // own name as the message.
  for (const ConfigKey& k : GetConfigKeys()) EXPECT_TRUE(names.insert(k.key).second) << k.key;
  EXPECT_EQ(names.count("JupiterShowSystemErrors"), 1u);
  EXPECT_EQ(names.count(kControllerP1ProfileKey), 0u);
}

// Every container is changed and its flag then cleared, so a flag that is up after SetDefaults was
// raised by that call.
TEST(SettingsConfig, SetDefaultsResetsContainersAndFlags) {
  Config c;
  c.EmulationSpeedPercent = 300;
  c.recent_tapes.Add("/a/b.tzx");
  c.recent_tapes.modified = false;
  c.history_keys_48k.Add("PRINT 1");
  c.history_keys_48k.modified = false;
  c.watches.expressions = {"hl"};
  c.watches.modified = false;
  c.MarkMessageShown(4);
  c.messages_shown_modified = false;
  c.rom_slots[3].use_custom_rom = true;
  c.windows[2].x = 50;
  c.memory_tabs.Set(1, {});
  c.snippets.modified = false;

  c.SetDefaults();
  EXPECT_EQ(c.EmulationSpeedPercent, 100);
  EXPECT_TRUE(c.recent_tapes.Empty());
  // A list that had entries is emptied and flagged, while one that was already empty stays
  // unflagged, as recent_disks shows.
  EXPECT_TRUE(c.recent_tapes.modified);
  EXPECT_FALSE(c.recent_disks.modified);  // was empty
  EXPECT_EQ(c.history_keys_48k.Size(), 1u);  // histories keep their entries
  // The flag goes up for a history with entries even though they are kept; the empty zx80 history
  // is left unflagged.
  EXPECT_TRUE(c.history_keys_48k.modified);
  EXPECT_FALSE(c.history_keys_zx80.modified);
  EXPECT_TRUE(c.watches.expressions.empty());
  EXPECT_TRUE(c.watches.modified);
  EXPECT_TRUE(c.messages_shown.empty());
  EXPECT_TRUE(c.messages_shown_modified);
  EXPECT_FALSE(c.rom_slots[3].use_custom_rom);
  EXPECT_EQ(c.windows[2].x, 0);
  EXPECT_TRUE(c.memory_tabs.tabs.empty());
  EXPECT_TRUE(c.snippets.modified);
  EXPECT_TRUE(c.model_peripherals_modified);
  EXPECT_TRUE(c.snapshot_customisations_modified);
}

TEST(SettingsConfig, MemoryTabEntryIsMadeOnceAndMarkedForWriting) {
  MemoryTabList list;
  MemoryTabSettings& made = list.Entry(99);
  EXPECT_TRUE(made.modified);
  EXPECT_TRUE(made.find_data.empty() && made.count.empty());
  EXPECT_FALSE(made.search_at_once);
  made.find_data = "'abc'";
  made.modified = 0;
  // The second call must return the same object, not a copy or a fresh entry: the address, the
  // text set above and the cleared flag all have to survive.
  MemoryTabSettings& again = list.Entry(99);
  EXPECT_EQ(&again, &made);
  EXPECT_EQ(again.find_data, "'abc'");
  EXPECT_FALSE(again.modified) << "an existing entry is left as it is";
  EXPECT_EQ(list.tabs.size(), 1u);
}

TEST(SettingsConfig, MessagesAndPeripheralsOnlyFlagRealChanges) {
  Config c;
  c.MarkMessageShown(7);
  EXPECT_TRUE(c.messages_shown_modified);
  c.messages_shown_modified = false;
  // Marking a message that is already in the set changes nothing and so must not raise the flag.
  c.MarkMessageShown(7);
  EXPECT_FALSE(c.messages_shown_modified);

  c.model_peripherals_modified = false;
  c.SetModelPeripherals({{Model::spectrum_128k, 0}});  // zero for a model without an entry
  EXPECT_FALSE(c.model_peripherals_modified);
  // The argument is merged into the stored map model by model. A nonzero value is stored, zero
  // removes the entry, and models that are not named keep theirs.
  c.SetModelPeripherals({{Model::spectrum_128k, 5}, {Model::spectrum_plus2, 1}});
  EXPECT_TRUE(c.model_peripherals_modified);
  c.model_peripherals_modified = false;
  c.SetModelPeripherals({{Model::spectrum_128k, 5}});  // already stored
  EXPECT_FALSE(c.model_peripherals_modified);
  c.SetModelPeripherals({{Model::spectrum_128k, 0}});
  EXPECT_TRUE(c.model_peripherals_modified);
  EXPECT_EQ(c.model_peripherals.count(Model::spectrum_128k), 0u);
  EXPECT_EQ(c.model_peripherals.at(Model::spectrum_plus2), 1u);  // not in the argument: kept

  c.snapshot_customisations_modified = false;
  c.SetSnapshotCustomisation(c.snapshot_customisations[0]);
  EXPECT_FALSE(c.snapshot_customisations_modified);
  SnapshotCustomisation changed = c.snapshot_customisations[0];
  changed.profile = "p";
  // The changed copy replaces the existing entry in place, so the count stays at 2 and the first
  // position holds the new profile.
  c.SetSnapshotCustomisation(changed);
  EXPECT_TRUE(c.snapshot_customisations_modified);
  EXPECT_EQ(c.snapshot_customisations.size(), 2u);
  EXPECT_EQ(c.snapshot_customisations[0].profile, "p");
}

TEST(SettingsConfig, RecentListKeepsTenMostRecentFirst) {
  RecentList r;
  // Eleven paths go in, /f/0 to /f/10. The newest stands first and the limit of ten pushes out
  // /f/0.
  for (int i = 0; i < 11; ++i) r.Add("/f/" + std::to_string(i));
  ASSERT_EQ(r.Size(), 10u);
  EXPECT_EQ(r.Items().front(), "/f/10");
  EXPECT_EQ(r.Items().back(), "/f/1");  // /f/0 dropped
  r.Add("/f//5");                       // same file as /f/5, at position 5
  EXPECT_EQ(r.Size(), 10u);
  EXPECT_EQ(r.Items().front(), "/f//5");
  // Path comparison ignores the doubled slash, so /f//5 and /f/5 count as equal; a result of 2
  // would mean that the old entry had stayed.
  EXPECT_EQ(std::count(r.Items().begin(), r.Items().end(), std::filesystem::path("/f/5")), 1);

  RecentList a;
  a.Append("/x");
  a.Append("/x");
  EXPECT_EQ(a.Size(), 1u);
}

// Unlike the recent list, a history keeps its newest entry last. "  a " is trimmed to "a", and
// adding "a" again moves it behind "b". With a capacity of 3, "c" fills the list (b, a, c) and "d"
// pushes out "b", leaving a, c, d.
TEST(SettingsConfig, HistoryListTrimsDeduplicatesAndDropsOldest) {
  HistoryList h(3);
  h.Add("  a ");
  h.Add("b");
  h.Add("a");
  ASSERT_EQ(h.Size(), 2u);
  EXPECT_EQ(h.Items()[0], "b");
  EXPECT_EQ(h.Items()[1], "a");
  h.Add("c");
  h.Add("d");
  EXPECT_EQ(h.Size(), 3u);
  EXPECT_EQ(h.Items()[0], "a");
}

TEST(SettingsConfig, KeyRanges) {
  auto find = [](std::string_view name) -> const ConfigKey& {
    for (const ConfigKey& k : GetConfigKeys())
      if (k.key == name) return k;
    // A misspelt key name in the cases makes the test fail here, as gtest reports the exception.
    throw std::runtime_error("no key");
  };
  struct Case {
    const char* key;
    int64_t stored;
    bool accepted;
    int64_t result;
  };
  // Out-of-range values are treated differently by key. Some go to the nearest limit (speed 0
  // becomes 1), and negative ones go to the upper limit (speed -5 becomes 100000, border -1
  // becomes 100). The AAC rate falls back to its default, so 16001 becomes 12000. IF1Microdrives 9
  // and PlayMode 2 are refused outright.
  const Case cases[] = {
      {"EmulationSpeedPercent", 0, true, 1},
      {"EmulationSpeedPercent", -5, true, 100000},
      {"EmulationSpeedPercent", 250, true, 250},
      {"DisplayBorder", -1, true, 100},
      {"DisplayBorder", 101, true, 100},
      {"IF1Microdrives", 9, false, 9},
      {"IF1Microdrives", 8, true, 8},
      {"AVAACAverageBytesPerSecond", 16000, true, 16000},
      {"AVAACAverageBytesPerSecond", 16001, true, 12000},
      {"AVVideoBitsPerSecond", 1, true, 65536},
      {"AVVideoOverrideEncodeHeight", 5000, true, 2048},
      {"AutorunSnippetNum", 11, true, 10},
      {"LastSnippetViewed", -1, true, 9},
      {"PlayMode", 2, false, 2},
  };
  for (const Case& c : cases) {
    int64_t v = c.stored;
    EXPECT_EQ(ApplyKeyRange(find(c.key), v), c.accepted) << c.key << " " << c.stored;
    // For a refused value only the false return counts; what is left in v is not checked.
    if (c.accepted) {
      EXPECT_EQ(v, c.result) << c.key << " " << c.stored;
    }
  }
  double d = 7.5;
  // Floating-point settings have their own limits: 7.5 is cut to 4.0.
  ApplyKeyRange(find("DisplayScale"), d);
  EXPECT_DOUBLE_EQ(d, 4.0);
}

TEST(SettingsConfig, FoundationsReadTheSettingsObject) {
  Config& c = Config::Get();
  // The shared object outlives this test, so the old value is kept and restored at the end. The
  // checks between are EXPECTs, which do not leave the function, so the restoring line is still
  // reached when one fails.
  const bool was = c.DebuggerResolveInHex;
  c.DebuggerResolveInHex = false;
  EXPECT_FALSE(utils::DebuggerResolveInHex());
  utils::SetDebuggerResolveInHex(true);
  EXPECT_TRUE(c.DebuggerResolveInHex);
  c.DebuggerResolveInHex = was;
}

TEST(SettingsConfig, EqualsNoCase) {
  EXPECT_TRUE(utils::EqualsNoCase("Snapshot", "sNAPSHOT"));
  // A common beginning is not enough: the lengths must match too, and the next case differs only
  // in its last letter.
  EXPECT_FALSE(utils::EqualsNoCase("tape", "tapes"));
  EXPECT_FALSE(utils::EqualsNoCase("tape", "tapf"));
  EXPECT_TRUE(utils::EqualsNoCase("", ""));
}

}  // namespace
