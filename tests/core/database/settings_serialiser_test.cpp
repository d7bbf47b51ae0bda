/*
 * Drives ConfigSerialiser against a test database and checks both the Config it fills and the rows
 * it leaves, the latter through raw SQL. Most tests read into one Config, change it, write it, and
 * then read into a second Config so that nothing can survive in memory alone. Read returns false
 * when it found no stored keys or could not read them, and several tests turn on that difference.
 * Messages are checked by attaching a capturing emitter to the shared log hub, which has to be
 * removed again before the test ends. The last test uses two connections to one file to show what
 * a locked read does to later writes.
 */
#include "core/database/config_keys.h"
#include "core/foundations/velvy_log.h"
#include "settings_test_db.h"

#include <algorithm>

namespace {

using SettingsSerialiser = SettingsDbTest;

// The first read returns false because no key was found, and it stores the defaults itself; no
// separate write is made here. The second read returns true because it finds them.
TEST_F(SettingsSerialiser, FirstReadWritesDefaultsAndSecondReadFindsThem) {
  Config first;
  EXPECT_FALSE(ReadInto(first));
  // Every keyed setting is stored, ImportedFromVL1 included, and the three
  // selected profile names, so that later starts find every key.
  EXPECT_EQ(Int("SELECT count(*) FROM guiconfig;"), static_cast<int32_t>(GetConfigKeys().size()) + 3);
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='ControllerP1Profile';"), "Default");
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='EmulationSpeedPercent';"), "100");
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='DebuggerResolveInHex';"), "1");
  // The windowed program keeps its keys in guiconfig, so the other key table holds nothing beyond
  // its 'created by' row.
  EXPECT_EQ(Int("SELECT count(*) FROM configuration WHERE cfg_key<>'created by';"), 0);
  // The empty shared tables get their non-empty defaults.
  EXPECT_EQ(Int("SELECT count(*) FROM snippet;"), 10);
  EXPECT_EQ(Int("SELECT count(*) FROM snapcustom;"), 2);
  // The defaults went to the tables during the read, so nothing may stay pending. A flag left set
  // would make the next write replace these tables needlessly.
  EXPECT_FALSE(first.snippets.modified);
  EXPECT_FALSE(first.snapshot_customisations_modified);

  auto& hub = VelvyLog::Get();
  // The emitter takes only the CSBS channel, so other log output cannot disturb the check.
  // Capturing is switched on before the move, because afterwards the hub owns the emitter and the
  // test has only its handle.
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"CSBS"});
  capture->SetCapture(true);
  const uint64_t handle = hub.AddEmitter(std::move(capture));
  Config second;
  EXPECT_TRUE(ReadInto(second));
  // A key missing from the table would log a line, so an empty capture shows that the first read
  // stored every key the second one looks for.
  EXPECT_TRUE(hub.GetCapturedText(handle, false, true, true).empty());
  hub.RemoveEmitter(handle);
  EXPECT_EQ(second.snippets.Slot(4).code, first.snippets.Slot(4).code);
  EXPECT_EQ(second.snapshot_customisations, first.snapshot_customisations);
}

TEST_F(SettingsSerialiser, EveryKeyTypeRoundTrips) {
  Config c;
  ReadInto(c);
  // Each value lies inside the range its reader accepts, because a clamped value would not compare
  // equal. AutorunSnippetNum, for example, stops at 10 and DisplayScale at 4.0, as the clamping
  // test shows.
  c.PauseWhenMinimised = false;                                  // bool
  c.EmulationSpeedPercent = 250;                                 // int32
  c.JupiterRAMSize = 51;                                         // uint16
  c.AutorunSnippetNum = 7;                                       // uint64
  c.LastOptionsPage = 5;                                         // uint64 read as int32
  c.DisplayScale = 3.25;                                         // double
  c.SrchFilter = "ext:tzx manic";                                // narrow string
  c.ArchiveFolder = std::filesystem::path(u8"/home/ü/Spiele 日本");  // path
  c.AsmOnErrorProgramArgs = "";
  c.ImportedFromVL1 = true;
  c.JupiterShowSystemErrors = false;
  ASSERT_TRUE(WriteFrom(c));
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='PauseWhenMinimised';"), "0");
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='ImportedFromVL1';"), "1");

  Config r;
  ASSERT_TRUE(ReadInto(r));
  EXPECT_FALSE(r.PauseWhenMinimised);
  EXPECT_EQ(r.EmulationSpeedPercent, 250);
  EXPECT_EQ(r.JupiterRAMSize, 51);
  EXPECT_EQ(r.AutorunSnippetNum, 7u);
  EXPECT_EQ(r.LastOptionsPage, 5u);
  EXPECT_DOUBLE_EQ(r.DisplayScale, 3.25);
  EXPECT_EQ(r.SrchFilter, "ext:tzx manic");
  // The path holds non-ASCII characters, so equality here needs the conversion to stored text and
  // the conversion back to agree.
  EXPECT_EQ(r.ArchiveFolder, c.ArchiveFolder);
  EXPECT_FALSE(r.ImportedFromVL1);  // written, never read back
  EXPECT_FALSE(r.JupiterShowSystemErrors);
}

TEST_F(SettingsSerialiser, StoredValuesAreClampedOrIgnoredOnReading) {
  struct Case {
    const char* key;
    const char* stored;
  };
  // The rows go in before any read, so the values reach the reader exactly as written here,
  // without passing through the writer.
  const Case cases[] = {
      {"EmulationSpeedPercent", "0"},       {"DisplayBorder", "-1"},          {"IF1Microdrives", "9"},
      {"AVAACAverageBytesPerSecond", "13000"}, {"DisplayScale", "9.5"},       {"AutorunSnippetNum", "12"},
      {"ShiftKeys", "12abc"},               {"TapeVolume", "abc"},            {"PlayMode", "3"},
      {"AVVideoOverrideEncodeWidth", "100"},
  };
  for (const Case& k : cases) {
    Exec(std::string("INSERT INTO guiconfig VALUES('") + k.key + "','" + k.stored + "');");
  }
  Config c;
  EXPECT_TRUE(ReadInto(c));
  // Numbers beyond a limit move to that limit or to an accepted value: speed 0 becomes 1, scale
  // 9.5 becomes 4.0, snippet 12 becomes 10 and width 100 becomes 128. DisplayBorder is a different
  // case, as -1 turns into 100.
  EXPECT_EQ(c.EmulationSpeedPercent, 1);
  EXPECT_EQ(c.DisplayBorder, 100);
  EXPECT_EQ(c.IF1Microdrives, 2);  // outside the accepted range: unchanged
  EXPECT_EQ(c.AVAACAverageBytesPerSecond, 12000);
  EXPECT_DOUBLE_EQ(c.DisplayScale, 4.0);
  EXPECT_EQ(c.AutorunSnippetNum, 10u);
  // Leading digits count and the rest is dropped, so "12abc" gives 12. Text without leading
  // digits, such as "abc", gives 0.
  EXPECT_EQ(c.ShiftKeys, 12);
  EXPECT_EQ(c.TapeVolume, 0);
  EXPECT_EQ(c.PlayMode, 1);
  EXPECT_EQ(c.AVVideoOverrideEncodeWidth, 128);
  EXPECT_EQ(c.BeeperVolume, 100);  // absent: default
  // Keys were found, so nothing was written.
  EXPECT_EQ(Int("SELECT count(*) FROM guiconfig;"), 10);
  // Default snippets belong to a first start only. Ten stored keys are enough for this database
  // not to count as new, so the empty table stays empty.
  EXPECT_EQ(Int("SELECT count(*) FROM snippet;"), 0);
}

// A fresh database holds no keys: that is one line, not one per key. A
// database that lost some keys names each lost one.
TEST_F(SettingsSerialiser, MissingKeysOfAFreshDatabaseAreOneLine) {
  auto& hub = VelvyLog::Get();
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"CSBS"});
  capture->SetCapture(true);
  const uint64_t handle = hub.AddEmitter(std::move(capture));
  ASSERT_NE(handle, 0u);

  Config fresh;
  EXPECT_FALSE(ReadInto(fresh));
  // This fetch also empties the capture. The exact comparison after the second read relies on it,
  // since the line about the fresh database would otherwise still be there.
  auto lines = hub.GetCapturedText(handle, false, true, true);
  // Every keyed setting and the three selected profile names.
  const std::string one = "[CSBS] No settings stored yet: " +
                          std::to_string(std::count_if(GetConfigKeys().begin(),
                                                       GetConfigKeys().end(),
                                                       [](const ConfigKey& k) { return k.read_back; }) +
                                         3) +
                          " keys take their defaults";
  // The number in the message covers only keys that are read back, plus the three profile names.
  // It is therefore lower than the row count after a first start, which includes the write-only
  // ImportedFromVL1.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), one), 1);
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("Couldn't query config key"), std::string::npos) << line;
  }

  Exec("DELETE FROM guiconfig WHERE cfg_key IN ('EmulationSpeedPercent','BeeperVolume');");
  Config lost;
  EXPECT_TRUE(ReadInto(lost));
  lines = hub.GetCapturedText(handle, false, true, true);
  hub.RemoveEmitter(handle);
  // Comparing whole vectors fixes the order of the messages as well as their number.
  EXPECT_EQ(lines, (std::vector<std::string>{"[CSBS] Couldn't query config key: EmulationSpeedPercent",
                                             "[CSBS] Couldn't query config key: BeeperVolume"}));
}

TEST_F(SettingsSerialiser, MissingKeyIsLoggedAndLeavesTheValue) {
  auto& hub = VelvyLog::Get();
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"CSBS"});
  capture->SetCapture(true);
  const uint64_t handle = hub.AddEmitter(std::move(capture));
  ASSERT_NE(handle, 0u);

  Config c;
  // ReadKey is called directly, without Read. The summary line for a fresh database belongs to
  // Read, so a single missing key is named even though the table is empty.
  ConfigSerialiser s(c, &Db());
  // 42 is a marker: a failed ReadKey has to leave the caller's variable alone, which is how
  // defaults survive a missing key.
  int32_t v = 42;
  EXPECT_FALSE(s.ReadKey("EmulationSpeedPercent", v));
  EXPECT_EQ(v, 42);
  const auto lines = hub.GetCapturedText(handle, false, true, true);
  hub.RemoveEmitter(handle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[CSBS] Couldn't query config key: EmulationSpeedPercent");

  // NULL text reads as absent, a number in text reads as a number.
  Exec("INSERT INTO guiconfig VALUES('SrchFilter', NULL);");
  std::string text = "x";
  EXPECT_FALSE(s.ReadKey("SrchFilter", text));
  EXPECT_EQ(text, "x");
  ASSERT_TRUE(s.WriteKey("HotKey", int32_t{12}));
  EXPECT_TRUE(s.ReadKey("HotKey", text));  // the same statement serves both
}

TEST_F(SettingsSerialiser, VerboseWriteIsTimed) {
  auto& hub = VelvyLog::Get();
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"TIMR"});
  capture->SetCapture(true);
  const uint64_t handle = hub.AddEmitter(std::move(capture));
  Config c;
  c.VerboseInformation = true;
  EXPECT_TRUE(WriteFrom(c, -3));
  const auto lines = hub.GetCapturedText(handle, false, true, true);
  hub.RemoveEmitter(handle);
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 tests for a prefix. The elapsed time that follows differs from run to
  // run, so only the text before it, with the reason number in brackets, can be compared.
  EXPECT_EQ(lines[0].rfind("[TIMR] ConfigSerialiser::Write (-3) took ", 0), 0u) << lines[0];
}

TEST_F(SettingsSerialiser, EditionChoosesTheKeyTable) {
  Config saver;
  saver.edition = edition::kScreenSaver;
  EXPECT_FALSE(ReadInto(saver));
  EXPECT_GT(Int("SELECT count(*) FROM configuration;"), 100);
  EXPECT_EQ(Int("SELECT count(*) FROM guiconfig;"), 0);

  // The saver's rows are in the configuration table and do not count for the console, which looks
  // in guiconfig. Its first read therefore also returns false and stores its own defaults.
  Config console;
  console.edition = edition::kConsole;
  EXPECT_FALSE(ReadInto(console));
  EXPECT_GT(Int("SELECT count(*) FROM guiconfig;"), 100);
}

// A second program's first start must not wipe what the first one stored in
// the shared tables.
TEST_F(SettingsSerialiser, SecondProgramFirstStartKeepsSharedTables) {
  Config gui;
  ASSERT_FALSE(ReadInto(gui));
  gui.recent_snapshots.Add("/games/a.szx");
  gui.history_keys_48k.Add("LOAD \"\"");
  gui.snippets.Slot(9).name = "Mine";
  // Fields edited directly need their flag set by hand, or the write skips them. Add,
  // MarkMessageShown and SetModelPeripheral mark the change themselves.
  gui.snippets.modified = true;
  gui.watches.expressions = {"hl", "(sp)"};
  gui.watches.modified = true;
  gui.SetModelPeripheral(Model::spectrum_48k, 5);
  gui.MarkMessageShown(12);
  // Removing one of the two default customisations makes a refill visible: a saver that stored the
  // defaults again would bring the count back to two.
  gui.snapshot_customisations.pop_back();
  gui.snapshot_customisations_modified = true;
  gui.memory_tabs.Set(2, MemoryTabSettings{"pc", "", "", "", "code", 0x8000, 1});
  gui.rom_slots[0].use_custom_rom = true;
  gui.rom_slots[0].custom_rom_file = "/roms/mine.rom";
  gui.rom_slots[0].modified = true;
  ASSERT_TRUE(WriteFrom(gui));

  const char* shared[] = {"recent", "snippet", "watch", "peripherals", "messages_shown",
                          "snapcustom", "dbgmemorytab", "rom"};
  std::vector<std::string> before;
  for (const char* t : shared) before.push_back(Dump(t));

  Config saver;
  saver.edition = edition::kScreenSaver;
  // The saver finds no keys of its own, so this is a first start for it although the shared tables
  // are filled. Only tables that are empty may receive defaults.
  EXPECT_FALSE(ReadInto(saver));
  for (std::size_t i = 0; i < std::size(shared); ++i) EXPECT_EQ(Dump(shared[i]), before[i]) << shared[i];
  EXPECT_GT(Int("SELECT count(*) FROM configuration;"), 100);

  // The saver sees what the windowed program stored.
  EXPECT_EQ(saver.recent_snapshots.Items().front(), "/games/a.szx");
  EXPECT_EQ(saver.snippets.Slot(9).name, "Mine");
  EXPECT_EQ(saver.watches.expressions.size(), 2u);
  EXPECT_EQ(saver.model_peripherals.at(Model::spectrum_48k), 5u);
  EXPECT_EQ(saver.snapshot_customisations.size(), 1u);
  EXPECT_TRUE(saver.messages_shown.count(12));
}

TEST_F(SettingsSerialiser, UnreadableSettingsWriteNothing) {
  Config gui;
  ASSERT_FALSE(ReadInto(gui));
  gui.snippets.Slot(1).name = "Kept";
  gui.snippets.modified = true;
  ASSERT_TRUE(WriteFrom(gui));
  const std::string snippets = Dump("snippet");
  const std::string custom = Dump("snapcustom");

  // The key table cannot be read: this is not a new database.
  Exec("ALTER TABLE guiconfig RENAME TO guiconfig_old;");
  Config c;
  // False is also what a new database returns, but here the query itself failed instead of finding
  // no rows. Taking the two for the same would overwrite the user's snippets with defaults.
  EXPECT_FALSE(ReadInto(c));
  EXPECT_EQ(Dump("snippet"), snippets);
  EXPECT_EQ(Dump("snapcustom"), custom);
  EXPECT_EQ(c.snippets.Slot(1).name, "Kept");
  // Nothing is pending either, so a later full write keeps the tables too.
  EXPECT_FALSE(c.snippets.modified);
  EXPECT_FALSE(c.snapshot_customisations_modified);
  EXPECT_FALSE(c.model_peripherals_modified);
}

TEST_F(SettingsSerialiser, WriteReasonsLimitWhatIsWritten) {
  Config c;
  ReadInto(c);
  const std::string keys = Dump("guiconfig");
  // This change stays unsaved throughout the test. The later comparisons with the first dump show
  // that the narrower reasons leave the keys alone.
  c.EmulationSpeedPercent = 400;
  c.recent_tapes.Add("/t.tzx");
  c.watches.expressions = {"a"};
  c.watches.modified = true;
  c.snippets.Slot(10).name = "ten";
  c.snippets.modified = true;

  ASSERT_TRUE(WriteFrom(c, 7));  // no such reason: BEGIN and COMMIT only
  EXPECT_TRUE(c.recent_tapes.modified);
  EXPECT_EQ(Int("SELECT count(*) FROM recent;"), 0);

  ASSERT_TRUE(WriteFrom(c, write_reason::kRecentLists));
  EXPECT_EQ(Int("SELECT count(*) FROM recent;"), 1);
  EXPECT_FALSE(c.recent_tapes.modified);
  EXPECT_EQ(Dump("guiconfig"), keys);
  EXPECT_EQ(Int("SELECT count(*) FROM watch;"), 0);
  // A write clears the flags of the lists it stored and no others, so the snippets are still
  // waiting for their own reason.
  EXPECT_TRUE(c.snippets.modified);

  ASSERT_TRUE(WriteFrom(c, write_reason::kWatches));
  EXPECT_EQ(Int("SELECT count(*) FROM watch;"), 1);
  ASSERT_TRUE(WriteFrom(c, write_reason::kSnippets));
  EXPECT_EQ(Text("SELECT snp_name FROM snippet WHERE snp_num=10;"), "ten");
  EXPECT_EQ(Dump("guiconfig"), keys);
}

}  // namespace

namespace {

// Another program holds the file locked while this one starts: the read
// fails, and nothing this program writes later may replace what is stored.
TEST(SettingsSerialiserBusy, LockedReadLeavesSharedTablesToTheirOwner) {
  // Two separate connections have to meet at the same database, so this test makes its own file
  // instead of using the fixture.
  const auto path = velvtest::MakeTempDir("busy") / "Velvane.sqlite";
  Trevix3 owner;
  owner.SetStorageMode(Trevix3::kStorageFile);
  owner.SetDatabasePath(path);
  owner.SetUseWAL(false);  // without the write-ahead log a writer locks readers out
  ASSERT_TRUE(owner.OpenDatabase());
  {
    Config c;
    ConfigSerialiser s(c, &owner.GetDatabase());
    s.Read();
    c.snippets.Slot(2).name = "Owner's";
    c.snippets.modified = true;
    c.SetModelPeripheral(Model::spectrum_plus2, 9);
    c.recent_tapes.Add("/owner.tzx");
    ASSERT_TRUE(s.Write(write_reason::kEverything));
  }

  Database other;
  ASSERT_EQ(other.Open(path), 0);
  // One millisecond keeps the test quick: the read below gives up almost at once instead of
  // waiting for the lock.
  other.SetBusyTimeout(1);
  ASSERT_EQ(owner.GetDatabase().Execute("BEGIN EXCLUSIVE;"), 0);

  Config late;
  {
    ConfigSerialiser s(late, &other);
    EXPECT_FALSE(s.Read());
  }
  // The lock is released before the late program writes, so its write can reach the tables. What
  // keeps the owner's rows is that the failed read left no default marked as changed.
  ASSERT_EQ(owner.GetDatabase().Execute("COMMIT;"), 0);

  // At its exit the late program writes; the shared tables keep the owner's rows.
  ConfigSerialiser s(late, &other);
  s.Write(write_reason::kEverything);
  std::string name;
  ASSERT_TRUE(other.QueryString("SELECT snp_name FROM snippet WHERE snp_num=2;", name));
  EXPECT_EQ(name, "Owner's");
  int32_t count = 0;
  ASSERT_TRUE(other.QueryInt("SELECT count(*) FROM peripherals;", count));
  EXPECT_EQ(count, 1);
  ASSERT_TRUE(other.QueryInt("SELECT count(*) FROM snapcustom;", count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(other.QueryInt("SELECT count(*) FROM recent;", count));
  EXPECT_EQ(count, 1);
}

}  // namespace
