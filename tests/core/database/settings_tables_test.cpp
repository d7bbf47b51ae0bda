/*
 * Checks how each table beside the plain keys is stored and read back: recent lists, snippets,
 * watches, windows, ROM slots, profiles, breakpoints and the rest. Rows are often inserted by raw
 * SQL to show which ones the readers skip, trim or convert. Writing depends on modified flags: a
 * set flag lets a table be rewritten and is cleared on success, while a failure restores the old
 * rows and keeps the flag for the next write. Triggers that raise an error stand in for such
 * failures and also prove that an unchanged table is left alone. Breakpoints have their own read
 * and write calls, made per model, with the flag passed in by the caller.
 */
#include "settings_test_db.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every test starts from a database that already holds its keys, so a read inside a test is not a
// first start. That lets a test empty a table or insert odd rows without defaults being stored
// over them.
class SettingsTables : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    Config c;
    ReadInto(c);  // stores the defaults, as a program's first start does
  }
};

TEST_F(SettingsTables, RecentListsAndHistoriesRoundTripInOrder) {
  Config c;
  ReadInto(c);
  c.recent_snapshots.Add("/a.szx");
  c.recent_snapshots.Add(std::filesystem::path(u8"/ö/b.z80"));
  // Paths and histories run in opposite directions. The list of paths begins with the newest
  // entry, whereas a history begins with the oldest, so label0 gets order 1 and label2 ends up
  // last.
  for (int i = 0; i < 3; ++i) c.history_goto_address.Add("label" + std::to_string(i));
  ASSERT_TRUE(WriteFrom(c));
  EXPECT_FALSE(c.recent_snapshots.modified);
  // rec_order 1 is the most recent path, and the oldest history text.
  EXPECT_EQ(Text("SELECT rec_filename FROM recent WHERE rec_type=1 AND rec_order=1;"), "/ö/b.z80");
  EXPECT_EQ(Text("SELECT rec_filename FROM recent WHERE rec_type=7 AND rec_order=1;"), "label0");

  Config r;
  ReadInto(r);
  ASSERT_EQ(r.recent_snapshots.Size(), 2u);
  EXPECT_EQ(r.recent_snapshots.Items()[0], std::filesystem::path(u8"/ö/b.z80"));
  ASSERT_EQ(r.history_goto_address.Size(), 3u);
  EXPECT_EQ(r.history_goto_address.Items()[2], "label2");
  // Filling the lists from the database must not count as a change, or each program would rewrite
  // them at its next write.
  EXPECT_FALSE(r.recent_snapshots.modified);
  EXPECT_FALSE(r.history_goto_address.modified);
}

TEST_F(SettingsTables, StoredListsAreReadTolerantly) {
  // Duplicates collapse; of twelve distinct paths the ten lowest orders stay.
  Exec("INSERT INTO recent VALUES(8, 1, '/t/dup.tzx'), (8, 2, '/t/dup.tzx'), (8, 3, NULL);");
  // The orders run from 10 to 21, so the ten lowest belong to /s/0 up to /s/9, and the last entry
  // kept is /s/9.
  for (int i = 0; i < 12; ++i)
    Exec("INSERT INTO recent VALUES(1, " + std::to_string(10 + i) + ", '/s/" + std::to_string(i) + "');");
  // 150 rows for the Go To history keep the newest 100; 30 ZX80 rows keep 20.
  for (int i = 1; i <= 150; ++i) Exec("INSERT INTO recent VALUES(7, " + std::to_string(i) + ", 'g" + std::to_string(i) + "');");
  for (int i = 1; i <= 30; ++i) Exec("INSERT INTO recent VALUES(9, " + std::to_string(i) + ", 'k" + std::to_string(i) + "');");
  Exec("INSERT INTO recent VALUES(17, 1, '" + std::string(5000, 'x') + "');");

  Config c;
  ReadInto(c);
  // Three rows leave one entry: the second is a duplicate and the third has a NULL name.
  EXPECT_EQ(c.recent_tapes.Size(), 1u);
  ASSERT_EQ(c.recent_snapshots.Size(), 10u);
  EXPECT_EQ(c.recent_snapshots.Items().back(), "/s/9");
  ASSERT_EQ(c.history_goto_address.Size(), 100u);
  // Of 150 texts the oldest 50 are dropped, which makes g51 the first. For the ZX80 list 30 less
  // 20 drops ten, so it begins at k11.
  EXPECT_EQ(c.history_goto_address.Items().front(), "g51");
  ASSERT_EQ(c.history_keys_zx80.Size(), 20u);
  EXPECT_EQ(c.history_keys_zx80.Items().front(), "k11");
  ASSERT_EQ(c.history_script_bar.Size(), 1u);
  const std::string& t = c.history_script_bar.Items()[0];
  // The notice counts towards the limit. It takes 40 bytes, which leaves 4056 of the original 5000
  // for the text itself.
  EXPECT_EQ(t.size(), 4096u);
  EXPECT_EQ(t.rfind("--Truncated as was 5000 bytes in length:x", 0), 0u);
}

TEST_F(SettingsTables, SnippetsRoundTripAndBadRowsAreIgnored) {
  Exec("DELETE FROM snippet;");
  // Slots run from 1 to 10, so numbers 0 and 11 are ignored, and a NULL name makes the reader skip
  // the whole row. Only slot 3 is taken from the table.
  Exec("INSERT INTO snippet VALUES(0, 0, 'zero', 'x'), (0, 11, 'eleven', 'x'), (0, 3, 'Three', 'print(3)'),"
       " (0, 4, NULL, 'x');");
  Config c;
  ReadInto(c);
  EXPECT_EQ(c.snippets.Slot(3).name, "Three");
  EXPECT_EQ(c.snippets.Slot(3).code, "print(3)");
  EXPECT_EQ(c.snippets.Slot(4).name, "Print Address And r/w Value (Breakpoints)");  // default kept
  EXPECT_FALSE(c.snippets.modified);
  EXPECT_TRUE(c.snippets.MarkMenuBuilt());

  c.snippets.Slot(10) = {"Ten", "velv.poke(1,1)"};
  c.snippets.modified = true;
  ASSERT_TRUE(WriteFrom(c, write_reason::kSnippets));
  // The table held four rows, two of them outside the slot range. The write replaces them with all
  // ten slots, including those that still have their default text.
  EXPECT_EQ(Int("SELECT count(*) FROM snippet;"), 10);  // every slot written
  Config r;
  ReadInto(r);
  EXPECT_EQ(r.snippets.Slot(10).code, "velv.poke(1,1)");
  EXPECT_EQ(r.snippets.Slot(3).name, "Three");
}

TEST_F(SettingsTables, WatchesAndMemoryTabsRoundTrip) {
  Config c;
  ReadInto(c);
  // The blanks around the first expression are deliberate: it has to come back as plain "hl".
  c.watches.expressions = {"  hl ", "(ix+2)"};
  c.watches.modified = true;
  c.memory_tabs.Set(1, MemoryTabSettings{"sp", "3e", "00", "2", "", 0x5B00, 1});
  c.memory_tabs.Set(4, MemoryTabSettings{"", "", "", "", "Screen", 0x4000, 0});
  ASSERT_TRUE(WriteFrom(c));
  EXPECT_EQ(c.memory_tabs.tabs.at(1).modified, 0);
  Exec("INSERT INTO dbgmemorytab VALUES(0, 1, 'x', 0, '', '', '', '');");  // tab 0: ignored

  Config r;
  ReadInto(r);
  EXPECT_EQ(r.watches.expressions, (std::vector<std::string>{"hl", "(ix+2)"}));
  ASSERT_EQ(r.memory_tabs.tabs.size(), 2u);
  const MemoryTabSettings& m = r.memory_tabs.tabs.at(1);
  EXPECT_EQ(m.expression, "sp");
  EXPECT_EQ(m.find_data, "3e");
  EXPECT_EQ(m.replace_data, "00");
  EXPECT_EQ(m.count, "2");
  EXPECT_EQ(m.address, 0x5B00);
  EXPECT_EQ(m.follow, 1);
  EXPECT_EQ(r.memory_tabs.tabs.at(4).tab_name, "Screen");
}

TEST_F(SettingsTables, DeletingTheLastChangedMemoryTabIsSaved) {
  Config c;
  ReadInto(c);
  c.memory_tabs.Set(1, MemoryTabSettings{"pc", "", "", "", "", 0, 1});
  c.memory_tabs.Set(2, MemoryTabSettings{"hl", "", "", "", "", 0, 0});
  ASSERT_TRUE(WriteFrom(c));

  c.memory_tabs.Remove(2);  // no remaining entry is modified
  ASSERT_TRUE(WriteFrom(c));
  // The deletion itself must count as a change. Were only the flags of the remaining tabs looked
  // at, the row of tab 2 would stay and the tab would return at the next start.
  EXPECT_EQ(Int("SELECT count(*) FROM dbgmemorytab;"), 1);

  c.memory_tabs.Remove(1);  // the very last tab
  ASSERT_TRUE(WriteFrom(c));
  Config r;
  ReadInto(r);
  EXPECT_TRUE(r.memory_tabs.tabs.empty());

  // With nothing changed the table is not touched, stale rows included.
  Exec("INSERT INTO dbgmemorytab VALUES(9, 1, 'x', 0, '', '', '', '');");
  ASSERT_TRUE(WriteFrom(r));
  EXPECT_EQ(Int("SELECT count(*) FROM dbgmemorytab;"), 1);
}

TEST_F(SettingsTables, WindowsRomsMessagesPeripheralsAndCustomisationsRoundTrip) {
  Config c;
  ReadInto(c);
  c.windows[6] = WindowPlacement{10, 20, 640, 480, 2, true, true};
  RomSlotSettings& rom = c.rom_slots[13];
  rom.use_custom_rom = true;
  rom.custom_rom_file = std::filesystem::path(u8"/roms/äce.rom");
  rom.use_symbol_file = true;
  rom.symbol_file_type = 3;
  rom.symbol_file = "/roms/ace.sym";
  rom.use_listing_file = false;
  rom.listing_file = "";
  rom.modified = true;
  c.MarkMessageShown(3);
  // This id does not fit a signed 32-bit number. It has to come back unchanged, or the message
  // would be shown again.
  c.MarkMessageShown(0xFFFFFFF0u);
  c.SetModelPeripherals({{Model::spectrum_48k, 0x11}, {Model::spectrum_plus3, 4}});
  c.SetSnapshotCustomisation({std::string(40, 'a'), "Game.tzx", Model::spectrum_128k, 1, "Cursor", true});
  ASSERT_TRUE(WriteFrom(c));
  EXPECT_FALSE(c.windows[6].modified);
  EXPECT_FALSE(c.rom_slots[13].modified);

  // Rows the readers must skip.
  Exec("INSERT INTO windows VALUES(16, 1, 1, 1, 1, 1), (-1, 1, 1, 1, 1, 1);");
  // Slot 21 is out of range. Slot 2 is a valid number, but its last column is NULL, so the row is
  // dropped as a whole and the slot keeps its defaults.
  Exec("INSERT INTO rom VALUES(21, 1, '/x', 0, 0, '', 0, ''), (2, 1, '/y', 0, 0, '', 0, NULL);");

  Config r;
  ReadInto(r);
  const WindowPlacement& w = r.windows[6];
  EXPECT_EQ(w.x, 10);
  EXPECT_EQ(w.height, 480);
  EXPECT_EQ(w.state, 2);
  EXPECT_TRUE(w.stored);
  // A window without a row stays unstored, which tells it apart from one stored at position 0, 0.
  EXPECT_FALSE(r.windows[0].stored);
  EXPECT_TRUE(r.rom_slots[13].use_custom_rom);
  EXPECT_EQ(r.rom_slots[13].custom_rom_file, rom.custom_rom_file);
  EXPECT_EQ(r.rom_slots[13].symbol_file_type, 3);
  EXPECT_EQ(r.rom_slots[13].symbol_file, "/roms/ace.sym");
  EXPECT_FALSE(r.rom_slots[2].use_custom_rom);
  EXPECT_EQ(r.messages_shown, (std::set<uint32_t>{3, 0xFFFFFFF0u}));
  EXPECT_EQ(r.model_peripherals, (std::map<Model, PeripheralSet>{{Model::spectrum_48k, 0x11}, {Model::spectrum_plus3, 4}}));
  // The two customisations stored at the first start are still there, and the new one makes three.
  ASSERT_EQ(r.snapshot_customisations.size(), 3u);
  EXPECT_EQ(r.snapshot_customisations, c.snapshot_customisations);

  // A model whose set becomes 0 loses its row.
  r.SetModelPeripherals({{Model::spectrum_48k, 0}});
  ASSERT_TRUE(WriteFrom(r));
  // Two models had rows. The one set to 0 is deleted, and the one not named in the call keeps its
  // row, so SetModelPeripherals does not replace the whole map.
  EXPECT_EQ(Int("SELECT count(*) FROM peripherals;"), 1);
}

// Sets stored while they were 32 bits wide (a negative number when bit 31 was
// set) read as they did; sets with ids past 31 come back whole, and a set
// written again reads the same.
TEST_F(SettingsTables, PeripheralSetsFromBeforeAndWiderOnesReadAsStored) {
  const std::string oldGame(40, 'b');
  // The second number is a 32-bit set with bit 31 on: -2147479547 plus 2^32 is 2147487749, or
  // 0x80001005. Plain widening to 64 bits would carry the sign upwards and switch on bits 32 to 63
  // as well.
  Exec("INSERT INTO peripherals VALUES(1, 4101), (2, -2147479547);");
  Exec("INSERT INTO snapcustom VALUES('" + oldGame + "', 'Old.z80', 1, -2147467264, 0, '');");
  Config r;
  ReadInto(r);
  EXPECT_EQ(r.model_peripherals.at(Model::spectrum_48k), 0x1005u);
  EXPECT_EQ(r.model_peripherals.at(Model::spectrum_128k), 0x80001005u);
  const auto old = std::find_if(r.snapshot_customisations.begin(), r.snapshot_customisations.end(),
                                [&](const SnapshotCustomisation& c) { return c.uuid == oldGame; });
  ASSERT_NE(old, r.snapshot_customisations.end());
  EXPECT_EQ(old->peripherals, 0x80004000u);

  // Bits 63, 32 and 0 cover the edges. Bit 63 makes the stored 64-bit integer negative, and it
  // must not be mistaken for an old 32-bit set.
  const PeripheralSet wide = (PeripheralSet{1} << 63) | (PeripheralSet{1} << 32) | 1;
  r.SetModelPeripherals({{Model::spectrum_plus3, wide}});
  // The shift gives bits 62 and 31, bit 0 falling off the end. Here bit 31 is on in a wide set,
  // which must not trigger the conversion meant for old ones.
  r.SetSnapshotCustomisation({std::string(40, 'c'), "New.z80", Model::spectrum_48k, wide >> 1, "", false});
  ASSERT_TRUE(WriteFrom(r));
  Config w;
  ReadInto(w);
  EXPECT_EQ(w.model_peripherals, r.model_peripherals);
  EXPECT_EQ(w.snapshot_customisations, r.snapshot_customisations);
}

TEST_F(SettingsTables, ControllerProfilesRoundTrip) {
  StoredControllerProfiles store;
  store.keyboard_profile = "Arcade";
  store.controller1_profile = "Arcade";
  // The map key repeats the record's first two fields, the profile and the device. One profile can
  // thus hold separate keys for the keyboard and for a pad.
  store.records[{"Arcade", "Velvane Keyboard"}] = {"Arcade", "Velvane Keyboard", 1, "2026-01-01T00:00:00Z",
                                                   "Left:O,Right:P,Up:Q,Down:A,B1:M"};
  store.records[{"Arcade", "Pad"}] = {"Arcade", "Pad", 5, "2026-01-02T00:00:00Z",
                                      "Left:O,Right:P,Up:Q,Down:A,B1:Fire,B2:Fire,B3:SPACE"};
  store.modified = true;
  {
    Config c;
    ConfigSerialiser s(c, &Db());
    // The profiles live outside Config, so the store has to be attached before Write or Read is
    // called.
    s.SetProfileStore(&store);
    ASSERT_TRUE(s.Write(write_reason::kProfiles));
  }
  EXPECT_FALSE(store.modified);
  // The selected profile names are stored among the plain keys, yet the profiles reason writes
  // them together with the profile table.
  EXPECT_EQ(Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='ControllerKeyProfile';"), "Arcade");
  // Rows without a creation date or keys are ignored.
  Exec("INSERT INTO profile VALUES('Bad', 'Pad', 0, '', 'Left:O'), ('Bad2', 'Pad', 0, 'x', '');");

  StoredControllerProfiles read;
  Config c;
  ConfigSerialiser s(c, &Db());
  s.SetProfileStore(&read);
  EXPECT_TRUE(s.Read());
  EXPECT_EQ(read.keyboard_profile, "Arcade");
  // This name was never set in the store that was written, so it reads as the default.
  EXPECT_EQ(read.controller2_profile, "Default");
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records.at({"Arcade", "Pad"}).keys, "Left:O,Right:P,Up:Q,Down:A,B1:Fire,B2:Fire,B3:SPACE");
  EXPECT_EQ(read.records.at({"Arcade", "Pad"}).emulated_joystick, 5);
  EXPECT_FALSE(read.modified);
}

TEST_F(SettingsTables, UnchangedCollectionsIssueNoStatement) {
  Config c;
  ReadInto(c);
  // A trigger on every table raises as soon as anything touches it; with no
  // modified flag set, a full write succeeds regardless.
  for (const char* t : {"recent", "snippet", "watch", "windows", "rom", "messages_shown", "peripherals",
                        "snapcustom", "dbgmemorytab", "profile"}) {
    Exec(std::string("CREATE TRIGGER no_ins_") + t + " BEFORE INSERT ON " + t +
         " BEGIN SELECT RAISE(ABORT, 'touched'); END;");
    Exec(std::string("CREATE TRIGGER no_del_") + t + " BEFORE DELETE ON " + t +
         " BEGIN SELECT RAISE(ABORT, 'touched'); END;");
  }
  EXPECT_TRUE(WriteFrom(c));
}

// A statement that fails rolls its table back and keeps the flag set; the
// other tables of the same write are still stored.
TEST_F(SettingsTables, FailedStatementKeepsItsFlagAndLosesNothing) {
  Config c;
  ReadInto(c);
  // Two rows are stored first so that the count further down can tell old rows that were restored
  // from a table left empty or half written.
  c.watches.expressions = {"old1", "old2"};
  c.watches.modified = true;
  c.MarkMessageShown(1);
  ASSERT_TRUE(WriteFrom(c));

  // The insert fails after its DELETE has run.
  Exec("CREATE TRIGGER fail_watch BEFORE INSERT ON watch BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  // The table is gone altogether.
  Exec("ALTER TABLE messages_shown RENAME TO messages_shown_away;");
  c.watches.expressions = {"new"};
  c.watches.modified = true;
  c.MarkMessageShown(2);
  c.recent_disks.Add("/d.dsk");
  // The result covers the whole write: one failed table makes it false even though others, such as
  // the disks, were stored.
  EXPECT_FALSE(WriteFrom(c));
  EXPECT_TRUE(c.watches.modified);
  EXPECT_TRUE(c.messages_shown_modified);
  EXPECT_FALSE(c.recent_disks.modified);  // its own table was fine
  // Both old rows are back, so the DELETE that ran before the refused INSERT was undone.
  EXPECT_EQ(Int("SELECT count(*) FROM watch;"), 2);
  EXPECT_EQ(Int("SELECT count(*) FROM recent WHERE rec_type=6;"), 1);

  // Mended, the next write stores what was pending.
  Exec("DROP TRIGGER fail_watch;");
  Exec("ALTER TABLE messages_shown_away RENAME TO messages_shown;");
  EXPECT_TRUE(WriteFrom(c));
  EXPECT_FALSE(c.watches.modified);
  EXPECT_FALSE(c.messages_shown_modified);
  EXPECT_EQ(Text("SELECT wat_expression FROM watch;"), "new");
  EXPECT_EQ(Int("SELECT count(*) FROM messages_shown;"), 2);
}

TEST_F(SettingsTables, FailedRecentListWriteOutsideAFullWriteRollsBack) {
  Config c;
  ReadInto(c);
  c.recent_tapes.Add("/a.tzx");
  ASSERT_TRUE(WriteFrom(c, write_reason::kRecentLists));
  Exec("CREATE TRIGGER fail_recent BEFORE INSERT ON recent BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  c.recent_tapes.Add("/b.tzx");
  // WriteRecentList is called on its own here, with no full write around it, so it has to open and
  // roll back a transaction itself.
  ConfigSerialiser s(c, &Db());
  EXPECT_FALSE(s.WriteRecentList(c.recent_tapes, recent_type::kTape));
  EXPECT_TRUE(c.recent_tapes.modified);
  // A transaction left open would hold its lock on the database and make the next BEGIN on this
  // connection fail.
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Text("SELECT rec_filename FROM recent WHERE rec_type=8;"), "/a.tzx");
}

// ---------------------------------------------------------------------------
// Breakpoints

std::vector<BreakpointRecord> RoundTrip(SettingsDbTest& t, Database& db, Model model,
                                        const std::vector<BreakpointRecord>& in) {
  // Stores a list for one model and reads it back. The flag starts as true because an unmodified
  // list is not written, and the result starts empty so that it holds only what came from the
  // table.
  Config c;
  ConfigSerialiser s(c, &db);
  bool modified = true;
  EXPECT_TRUE(s.WriteBreakpoints(&db, model, in, modified));
  EXPECT_FALSE(modified);
  std::vector<BreakpointRecord> out;
  EXPECT_TRUE(s.ReadBreakpoints(model, out));
  (void)t;
  return out;
}

TEST_F(SettingsTables, BreakpointsRoundTripPerModel) {
  BreakpointRecord a;
  a.id = 4;
  a.type = 2;
  a.address = 0x5C3A;
  a.mask = 0xFF00;
  a.rom = 255;
  a.ram = 5;
  a.enabled = false;
  a.one_shot = true;
  a.condition = "a==3";
  a.hit_mode = 3;
  a.hit_count = 9;
  a.hit_param = 4;
  a.text = "label";
  a.snippet = 3;
  // Hidden breakpoints and those marked not_saved go through the writer but must not reach the
  // table, so only the first of the three comes back.
  BreakpointRecord hidden;
  hidden.id = 9;
  hidden.hidden = true;
  BreakpointRecord unsaved;
  unsaved.id = 12;
  unsaved.not_saved = true;

  auto out = RoundTrip(*this, Db(), Model::spectrum_48k, {a, hidden, unsaved});
  ASSERT_EQ(out.size(), 1u);
  const BreakpointRecord& b = out[0];
  EXPECT_EQ(b.type, 2u);
  EXPECT_EQ(b.address, 0x5C3A);
  EXPECT_EQ(b.mask, 0xFF00);
  EXPECT_EQ(b.ram, 5);
  EXPECT_FALSE(b.enabled);
  EXPECT_TRUE(b.one_shot);
  EXPECT_EQ(b.condition, "a==3");
  EXPECT_EQ(b.snippet, 3u);
  EXPECT_EQ(b.hit_mode, 3);
  EXPECT_EQ(b.hit_count, 9u);
  EXPECT_EQ(b.hit_param, 4u);
  EXPECT_EQ(b.text, "label");
  // The snippet number travels in the condition column: "a==3" with snippet 3 is stored as
  // "a==3::3", and reading splits it again.
  EXPECT_EQ(Text("SELECT brk_condition FROM breakpoints;"), "a==3::3");

  // Another model's rows are separate; reading keeps the hidden ones held.
  RoundTrip(*this, Db(), Model::spectrum_128k, {BreakpointRecord{}});
  Config c;
  ConfigSerialiser s(c, &Db());
  std::vector<BreakpointRecord> held = {hidden, a};
  ASSERT_TRUE(s.ReadBreakpoints(Model::spectrum_48k, held));
  // The visible entry already held is replaced by the stored one, while the hidden entry stays in
  // front. Three entries would mean the old list was kept as well, or that the other model's row
  // came in.
  ASSERT_EQ(held.size(), 2u);
  EXPECT_TRUE(held[0].hidden);

  // An unchanged list issues nothing.
  Exec("CREATE TRIGGER no_del BEFORE DELETE ON breakpoints BEGIN SELECT RAISE(ABORT, 'touched'); END;");
  // The list passed is empty, so a write that ignored the flag would delete the stored rows, and
  // the trigger would make it fail.
  bool modified = false;
  EXPECT_TRUE(s.WriteBreakpoints(&Db(), Model::spectrum_48k, {}, modified));
}

TEST_F(SettingsTables, BreakpointConditionsWithDoubleColonsSurvive) {
  // The double colon is also the separator for the snippet number. Stored bare, "a::b" would read
  // back as "a", and "lbl::7" as "lbl" with snippet 7, so the writer must mark such conditions
  // even when no snippet is set.
  const struct {
    const char* condition;
    uint64_t snippet;
  } cases[] = {
      {"a::b", 0}, {"a::b", 3}, {"x::", 0}, {"::", 10}, {"hl=1", 0}, {"a:", 2}, {"", 0}, {"lbl::7", 0},
  };
  std::vector<BreakpointRecord> in;
  for (const auto& c : cases) {
    BreakpointRecord b;
    b.condition = c.condition;
    b.snippet = c.snippet;
    in.push_back(b);
  }
  auto out = RoundTrip(*this, Db(), Model::spectrum_48k, in);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Comparing by index also requires the rows to come back in the order in which they were
    // written.
    EXPECT_EQ(out[i].condition, in[i].condition) << i;
    EXPECT_EQ(out[i].snippet, in[i].snippet) << i;
  }
  // A plain condition without a snippet is stored as it is.
  EXPECT_EQ(Int("SELECT count(*) FROM breakpoints WHERE brk_condition='hl=1';"), 1);
}

TEST_F(SettingsTables, StoredConditionsReadAsBefore) {
  // The split happens at the last double colon, so "a::b::4" gives "a::b" and 4. Whatever follows
  // it is cut off even when it is no usable number: 11 is past the last slot, "x" is no digit and
  // the long number overflows, and each gives snippet 0.
  const struct {
    const char* stored;
    const char* condition;
    uint64_t snippet;
  } cases[] = {
      {"pc==1::3", "pc==1", 3},
      {"pc==1::11", "pc==1", 0},
      {"pc==1::x", "pc==1", 0},
      {"a::b::4", "a::b", 4},
      {"a::b", "a", 0},
      {"pc==1::99999999999999999999999", "pc==1", 0},
      {"plain", "plain", 0},
  };
  for (const auto& c : cases) {
    std::string condition = c.stored;
    // Starting from 99 shows that the snippet is set in every case, including "plain", which has
    // no suffix at all.
    uint64_t snippet = 99;
    BreakpointRecord::SplitSnippetSuffix(condition, snippet);
    EXPECT_EQ(condition, c.condition) << c.stored;
    EXPECT_EQ(snippet, c.snippet) << c.stored;
  }
}

TEST_F(SettingsTables, FailedBreakpointWriteKeepsRowsAndFlag) {
  BreakpointRecord a;
  a.address = 100;
  RoundTrip(*this, Db(), Model::spectrum_48k, {a});
  Exec("CREATE TRIGGER fail_brk BEFORE INSERT ON breakpoints BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Config c;
  ConfigSerialiser s(c, &Db());
  BreakpointRecord b;
  b.address = 200;
  bool modified = true;
  EXPECT_FALSE(s.WriteBreakpoints(&Db(), Model::spectrum_48k, {b}, modified));
  EXPECT_TRUE(modified);
  EXPECT_FALSE(Db().InTransaction());
  // The address is still that of the first list, so the old row survived the refused insert and
  // the new one, with 200, left no trace.
  EXPECT_EQ(Int("SELECT brk_address FROM breakpoints;"), 100);
}

}  // namespace
