// Two programs share one settings database: each reads at its start and
// writes at its end, and neither may undo what the other stored meanwhile.

#include "settings_test_db.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SharedSettings : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    Config first;
    ReadInto(first);  // a first start stores the defaults
    other_ = OpenTrevix();
  }

  // The second program's connection.
  Database& Other() { return other_->GetDatabase(); }
  bool ReadOther(Config& c) { return ConfigSerialiser(c, &Other()).Read(); }
  bool WriteOther(Config& c) { return ConfigSerialiser(c, &Other()).Write(write_reason::kEverything); }

  std::string Key(const std::string& key) {
    return Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='" + key + "';");
  }
  std::vector<std::string> Rows(int32_t type) {
    std::vector<std::string> rows;
    auto t = Db().GetTable(("SELECT rec_filename FROM recent WHERE rec_type=" + std::to_string(type) +
                            " ORDER BY rec_order;")
                               .c_str());
    for (int32_t r = 0; t && r < t->rowCount; ++r) rows.emplace_back(t->cells[r + 1]);
    return rows;
  }

  std::unique_ptr<Trevix3> other_;
};

TEST_F(SharedSettings, EachProgramStoresOnlyTheKeysItChanged) {
  Exec("UPDATE guiconfig SET cfg_value='40' WHERE cfg_key='EmulationSpeedPercent';");
  Exec("DELETE FROM guiconfig WHERE cfg_key='TapeVolume';");
  Config gui;
  Config console;
  console.edition = edition::kConsole;
  ASSERT_TRUE(ReadInto(gui));
  ASSERT_TRUE(ReadOther(console));
  EXPECT_EQ(gui.EmulationSpeedPercent, 40);

  // The console run changes the speed and stores the key that was missing.
  console.EmulationSpeedPercent = 30;
  console.TapeVolume = 12;
  ASSERT_TRUE(WriteOther(console));

  // The windowed program ends later, having changed something else.
  gui.BeeperVolume = 7;
  ASSERT_TRUE(WriteFrom(gui));
  EXPECT_EQ(Key("EmulationSpeedPercent"), "30");
  EXPECT_EQ(Key("TapeVolume"), "12");
  EXPECT_EQ(Key("BeeperVolume"), "7");

  // With nothing changed since, a write touches no row at all.
  Exec("CREATE TRIGGER untouched BEFORE INSERT ON guiconfig BEGIN SELECT RAISE(ABORT, 'touched'); END;");
  EXPECT_TRUE(WriteFrom(gui));
  EXPECT_TRUE(ConfigSerialiser(gui, &Db()).PendingChanges(write_reason::kEverything).empty());
}

// A value the reader could not use is replaced with the one used instead,
// so that the next start does not warn again.
TEST_F(SharedSettings, UnusableStoredValueIsMendedAtTheNextWrite) {
  Exec("UPDATE guiconfig SET cfg_value='abc' WHERE cfg_key='StartupModel';");
  Exec("UPDATE guiconfig SET cfg_value='0' WHERE cfg_key='EmulationSpeedPercent';");
  Config c;
  ASSERT_TRUE(ReadInto(c));
  EXPECT_EQ(ConfigSerialiser(c, &Db()).PendingChanges(write_reason::kEverything),
            (std::vector<std::string>{"EmulationSpeedPercent", "StartupModel"}));
  ASSERT_TRUE(WriteFrom(c));
  EXPECT_EQ(Key("StartupModel"), "9");
  EXPECT_EQ(Key("EmulationSpeedPercent"), "1");
}

TEST_F(SharedSettings, ListsMergeWithWhatTheOtherProgramStored) {
  {
    Config c;
    ReadInto(c);
    c.recent_tapes.Add("/t/y.tzx");
    c.recent_tapes.Add("/t/x.tzx");
    c.recent_library_folders.Add("/lib/old");
    ASSERT_TRUE(WriteFrom(c));
  }
  Config gui;
  Config console;
  ReadInto(gui);
  ReadOther(console);

  // The console adds one tape, forgets another, adds a text and a folder.
  console.recent_tapes.Add("/t/b.tzx");
  console.recent_tapes.Remove("/t/y.tzx");
  console.history_keys_48k.Add("PRINT 2");
  console.recent_library_folders.Add("/lib/console");
  ASSERT_TRUE(WriteOther(console));
  EXPECT_EQ(Rows(8), (std::vector<std::string>{"/t/b.tzx", "/t/x.tzx"}));

  // The windowed program made its own changes from what it read.
  gui.recent_tapes.Add("/t/a.tzx");
  gui.recent_tapes.Remove("/t/x.tzx");
  gui.history_keys_48k.Add("  PRINT 1 ");
  // The options page replaces the folder list as a whole.
  gui.recent_library_folders.Clear();
  gui.recent_library_folders.Append("/lib/mine");
  ASSERT_TRUE(WriteFrom(gui));
  EXPECT_EQ(Rows(8), (std::vector<std::string>{"/t/a.tzx", "/t/b.tzx"}));
  EXPECT_EQ(Rows(12), (std::vector<std::string>{"PRINT 2", "PRINT 1"}));
  EXPECT_EQ(Rows(15), (std::vector<std::string>{"/lib/mine"}));

  // The program's lists now show what is stored.
  ASSERT_EQ(gui.recent_tapes.Size(), 2u);
  EXPECT_EQ(gui.recent_tapes.Items()[1], fs::path("/t/b.tzx"));
  EXPECT_FALSE(gui.recent_tapes.modified);
  EXPECT_TRUE(gui.recent_tapes.Changes().empty());
  ASSERT_EQ(gui.history_keys_48k.Size(), 2u);
  EXPECT_EQ(gui.history_keys_48k.Items()[0], "PRINT 2");

  // A full list stays at ten entries with this program's newest first.
  for (int i = 0; i < 12; ++i) console.recent_tapes.Add("/c/" + std::to_string(i) + ".tzx");
  ASSERT_TRUE(WriteOther(console));
  gui.recent_tapes.Add("/t/last.tzx");
  ASSERT_TRUE(WriteFrom(gui));
  const auto rows = Rows(8);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "/t/last.tzx");
  EXPECT_EQ(rows[1], "/c/11.tzx");
}

// At its end a program waits once, and briefly, for another that holds the
// database; what it could not store stays pending and is named.
TEST_F(SharedSettings, ExitWriteWaitsOnceAndNamesWhatWasNotSaved) {
  Config c;
  ReadInto(c);
  ASSERT_EQ(Other().Execute("BEGIN IMMEDIATE;"), 0);

  // Nothing changed: nothing to wait for.
  const auto start = std::chrono::steady_clock::now();
  ExitWriteResult idle = ConfigSerialiser(c, &Db()).WriteAtExit(5000);
  EXPECT_TRUE(idle.saved);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  c.EmulationSpeedPercent = 250;
  c.recent_tapes.Add("/t/late.tzx");
  c.watches.expressions = {"hl"};
  c.watches.modified = true;
  const auto before = std::chrono::steady_clock::now();
  ExitWriteResult busy = ConfigSerialiser(c, &Db()).WriteAtExit(300);
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_FALSE(busy.saved);
  EXPECT_TRUE(busy.busy);
  EXPECT_EQ(busy.unsaved,
            (std::vector<std::string>{"EmulationSpeedPercent", "the watches", "the recent tape files"}));
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_TRUE(c.recent_tapes.modified);
  // The wait is spent: what else the program writes as it ends gives up at once.
  const auto next = std::chrono::steady_clock::now();
  EXPECT_EQ(Db().Execute("DELETE FROM watch;"), 5);
  EXPECT_LT(std::chrono::steady_clock::now() - next, std::chrono::seconds(1));

  // Once the other program is done, the next write stores what was pending.
  ASSERT_EQ(Other().Execute("COMMIT;"), 0);
  ExitWriteResult later = ConfigSerialiser(c, &Db()).WriteAtExit();
  EXPECT_TRUE(later.saved);
  EXPECT_EQ(Key("EmulationSpeedPercent"), "250");
  EXPECT_EQ(Rows(8), (std::vector<std::string>{"/t/late.tzx"}));
}

}  // namespace
