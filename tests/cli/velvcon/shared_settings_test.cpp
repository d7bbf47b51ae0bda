// The end of a run: settings shared with other programs that run at the
// same time, a database another program holds, and outputs (the log file,
// GIF, WAV and MP4 files) whose writing fails.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunHow;
using velvcontest::RunVelvcon;
using velvcontest::DatabaseIn;
using velvcontest::RunVelvconHow;

namespace {

// A connection of another program to the settings database.
struct OtherProgram {
  explicit OtherProgram(const fs::path& config) {
    db.SetStorageMode(Trevix3::kStorageFile);
    db.SetDatabasePath(DatabaseIn(config));
    EXPECT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
  }
  void Exec(const std::string& sql) { EXPECT_EQ(db.GetDatabase().Execute(sql), 0) << sql; }
  std::string Text(const std::string& sql) {
    std::string value = "<none>";
    db.GetDatabase().QueryString(sql.c_str(), value);
    return value;
  }
  std::vector<std::string> RecentScripts() {
    std::vector<std::string> rows;
    auto t = db.GetDatabase().GetTable("SELECT rec_filename FROM recent WHERE rec_type=2 ORDER BY rec_order;");
    for (int32_t r = 0; t && r < t->rowCount; ++r) rows.emplace_back(t->cells[r + 1]);
    return rows;
  }
  Trevix3 db;
};

// A run that stays in its script until the test lets it go: it says when it
// has started (its settings are read by then) and ends once "go" exists.
class HeldRun {
 public:
  HeldRun(const fs::path& dir, const fs::path& config, bool errorsApart) : m_dir(dir) {
    velvtest::WriteFileText(dir / "held.lua",
                            "io.open('started', 'w'):close()\n"
                            "while not io.open('go') do velv.sleep(0.05) end\n");
    RunHow how;
    how.seconds = 120;
    how.errorsApart = errorsApart;
    m_thread = std::thread(
        [this, how, config] { m_run = RunVelvconHow(how, {"--machine", "48k", "held.lua"}, m_dir, config); });
  }
  ~HeldRun() {
    if (m_thread.joinable()) Finish();
  }
  bool WaitUntilStarted() {
    for (int i = 0; i < 1200 && !fs::exists(m_dir / "started"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return fs::exists(m_dir / "started");
  }
  // Lets the script end; answers the run and how long it took to end.
  velvcontest::Run Finish(std::chrono::milliseconds* ending = nullptr) {
    velvtest::WriteFileText(m_dir / "go", "");
    const auto released = std::chrono::steady_clock::now();
    m_thread.join();
    if (ending) {
      *ending = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - released);
    }
    return m_run;
  }

 private:
  fs::path m_dir;
  std::thread m_thread;
  velvcontest::Run m_run;
};

// A configuration folder holding the settings of one plain run.
fs::path StoredSettings() {
  auto config = velvtest::MakeTempDir("config");
  EXPECT_EQ(RunVelvcon({"--machine", "48k", "--state"}, velvtest::MakeTempDir("first"), config).status, 0);
  return config;
}

TEST(VelvconSharedSettings, ChangesOfOtherProgramsSurviveTheEndOfARun) {
  const fs::path config = StoredSettings();
  OtherProgram other(config);
  other.Exec("UPDATE guiconfig SET cfg_value='40' WHERE cfg_key='EmulationSpeedPercent';");

  const fs::path dir = velvtest::MakeTempDir("held");
  HeldRun held(dir, config, false);
  ASSERT_TRUE(held.WaitUntilStarted());
  // While it runs, the windowed program changes a setting and a second
  // console run loads a script of its own.
  other.Exec("UPDATE guiconfig SET cfg_value='30' WHERE cfg_key='EmulationSpeedPercent';");
  const fs::path second = velvtest::MakeTempDir("second");
  velvtest::WriteFileText(second / "quick.lua", "print('hi')\n");
  auto quick = RunVelvcon({"--machine", "48k", "quick.lua"}, second, config);
  ASSERT_EQ(quick.status, 0) << quick.output;

  auto run = held.Finish();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "not saved")) << run.output;
  EXPECT_EQ(other.Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='EmulationSpeedPercent';"), "30");
  EXPECT_EQ(other.RecentScripts(),
            (std::vector<std::string>{(dir / "held.lua").string(), (second / "quick.lua").string()}));
}

// A snapshot saved under a relative name and loaded again, however its
// name is written, is one entry of the recent list: its absolute name.
TEST(VelvconSharedSettings, ASavedSnapshotIsOneRecentEntry) {
  const fs::path config = velvtest::MakeTempDir("config");
  const fs::path dir = velvtest::MakeTempDir("recent");
  fs::create_directories(dir / "sub");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--timeout", "-1", "--save=x.szx"}, dir, config).status, 0);
  ASSERT_EQ(RunVelvcon({"--state", "x.szx"}, dir, config).status, 0);
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--timeout", "-1", "--save=sub/../x.szx"}, dir, config).status, 0);
  ASSERT_EQ(RunVelvcon({"--state", "./sub/../x.szx"}, dir, config).status, 0);
  OtherProgram other(config);
  std::vector<std::string> rows;
  auto t = other.db.GetDatabase().GetTable("SELECT rec_filename FROM recent WHERE rec_type=1 ORDER BY rec_order;");
  for (int32_t r = 0; t && r < t->rowCount; ++r) rows.emplace_back(t->cells[r + 1]);
  EXPECT_EQ(rows, (std::vector<std::string>{fs::canonical(dir / "x.szx").string()}));
}

TEST(VelvconSharedSettings, HeldDatabaseDelaysTheEndBrieflyAndIsReported) {
  const fs::path config = StoredSettings();
  OtherProgram other(config);
  const fs::path dir = velvtest::MakeTempDir("held");
  HeldRun held(dir, config, true);
  ASSERT_TRUE(held.WaitUntilStarted());
  other.Exec("BEGIN IMMEDIATE;");

  std::chrono::milliseconds ending{};
  auto run = held.Finish(&ending);
  other.Exec("ROLLBACK;");
  // The job succeeded, so the run does; the settings are a warning.
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_TRUE(Contains(run.errors, "Warning: The settings of this run were not saved (another "
                                   "program kept the database busy). Not saved: the recent script "
                                   "files"))
      << run.errors;
  EXPECT_FALSE(Contains(run.output, "not saved")) << run.output;
  // A bounded wait of two seconds, not ten for every statement.
  EXPECT_LT(ending, std::chrono::seconds(20)) << run.output;
  EXPECT_TRUE(other.RecentScripts().empty());
}

// A database whose layout is newer than this version knows (a newer version
// of the programs made it): its settings are used, the user is told, and the
// file stays byte for byte, at the end of the run and at the next one.
TEST(VelvconSharedSettings, ADatabaseOfANewerVersionIsReadButNeverWritten) {
  const fs::path config = StoredSettings();
  {
    OtherProgram newer(config);
    newer.Exec("UPDATE guiconfig SET cfg_value='40' WHERE cfg_key='EmulationSpeedPercent';");
    newer.Exec("PRAGMA user_version=2;");
  }
  const auto before = velvtest::ReadFileBytes(DatabaseIn(config));
  const fs::path dir = velvtest::MakeTempDir("newer");
  velvtest::WriteFileText(dir / "a.lua", "print('speed ' .. velv.get_speed()) velv.set_speed(70)\n");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const auto run = RunVelvcon({"--machine", "48k", "a.lua"}, dir, config);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "was made by a newer version of Velvane (layout 2; this version knows "
                                     "layout 1): its settings are read, but nothing is stored in it"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] speed 40")) << run.output;
    EXPECT_TRUE(Contains(run.output, "not saved (the database was made by a newer version of Velvane")) << run.output;
    EXPECT_EQ(velvtest::ReadFileBytes(DatabaseIn(config)), before);
  }
}

// A database another program holds at the start delays it as long as the
// write at exit would wait (2 s, not the 10 of every statement), the user is
// told, and the run does its job.
TEST(VelvconSharedSettings, HeldDatabaseDelaysTheStartBrieflyAndIsReported) {
  const fs::path config = StoredSettings();
  OtherProgram other(config);
  other.Exec("BEGIN EXCLUSIVE;");
  const auto started = std::chrono::steady_clock::now();
  RunHow how;
  how.seconds = 120;
  auto run = RunVelvconHow(how, {"--machine", "48k", "--state"}, velvtest::MakeTempDir("start"), config);
  const auto took = std::chrono::steady_clock::now() - started;
  other.Exec("ROLLBACK;");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TRV3] The database \"" + DatabaseIn(config).string() +
                                       "\" is held by another program: gave up waiting for it "
                                       "after 2 seconds, as long as the write at exit waits"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "Base Machine - ZX Spectrum 48k")) << run.output;
  // Two seconds at the start (and at most two at the end): the start alone
  // once waited ten.
  EXPECT_LT(took, std::chrono::seconds(10)) << run.output;
}

// A run that changes no setting writes nothing back: loading the script that
// is already the first recent one leaves the database file as it was.
TEST(VelvconSharedSettings, UnchangedSettingsAreNotWrittenBack) {
  const fs::path config = velvtest::MakeTempDir("config");
  const fs::path dir = velvtest::MakeTempDir("unchanged");
  velvtest::WriteFileText(dir / "quick.lua", "print('hi')\n");
  auto first = RunVelvcon({"--machine", "48k", "--load", "quick.lua"}, dir, config);
  ASSERT_EQ(first.status, 0) << first.output;
  const fs::path db = DatabaseIn(config);
  const auto written = fs::last_write_time(db);
  const auto bytes = velvtest::ReadFileBytes(db);

  auto again = RunVelvcon({"--machine", "48k", "--load", "quick.lua"}, dir, config);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(fs::last_write_time(db), written);
  EXPECT_EQ(velvtest::ReadFileBytes(db), bytes);
  EXPECT_FALSE(fs::exists(db.string() + "-wal"));

  // Another script changes the list, and that is stored.
  velvtest::WriteFileText(dir / "other.lua", "print('ho')\n");
  auto other = RunVelvcon({"--machine", "48k", "--load", "other.lua"}, dir, config);
  ASSERT_EQ(other.status, 0) << other.output;
  EXPECT_NE(velvtest::ReadFileBytes(db), bytes);
}

// The log file goes missing (its folder is gone) or fills the disk: the run
// goes on and the user is told.
TEST(VelvconOutputs, LogFileThatCannotBeWrittenIsReported) {
  struct Case {
    const char* before;
    const char* warning;
    bool errorsApart;  // a file size limit would keep standard error out of a file too
  } cases[] = {
      {"rmdir \"$PWD\"", "Warning: unable to create the log file \"velvcon_", true},
      {"trap '' XFSZ; ulimit -f 0", "\" failed: File too large; it holds nothing further", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    RunHow how;
    how.before = c.before;
    how.errorsApart = c.errorsApart;
    auto run = RunVelvconHow(how, {"--machine", "48k", "--noloadconfig", "--log", "--state"},
                             velvtest::MakeTempDir("log"));
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(Contains(c.errorsApart ? run.errors : run.output, c.warning))
        << run.output << run.errors;
    EXPECT_TRUE(Contains(run.output, "[USER] Base Machine - ZX Spectrum 48k")) << run.output;
  }
}

// A recording or picture whose writing fails part way leaves no file behind;
// what was there before is never taken away.
TEST(VelvconOutputs, FailedMediaWritesLeaveNoFile) {
  struct Case {
    const char* option;
    const char* file;
    int blocks;  // the file size limit, in the shell's blocks
  } cases[] = {
      {"--recgif=", "a.gif", 0},   {"--recgif=", "a.gif", 2},   {"--savegif=", "b.gif", 0},
      {"--recaudio=", "c.wav", 0}, {"--recaudio=", "c.wav", 2}, {"--recav=", "d.mp4", 0},
      {"--recav=", "d.mp4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + c.file + " limit " + std::to_string(c.blocks));
    const fs::path dir = velvtest::MakeTempDir("media");
    RunHow how;
    how.before = "trap '' XFSZ; ulimit -f " + std::to_string(c.blocks);
    auto run = RunVelvconHow(how, {"--machine", "48k", "--noloadconfig", "--timeout", "-30",
                                   std::string(c.option) + c.file},
                             dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(fs::exists(dir / c.file)) << run.output;
  }

  // A file that was there before is the user's: it stays as it was.
  const fs::path dir = velvtest::MakeTempDir("media");
  velvtest::WriteFileText(dir / "old.gif", "x");
  RunHow how;
  how.before = "trap '' XFSZ; ulimit -f 0";
  auto run = RunVelvconHow(how, {"--machine", "48k", "--noloadconfig", "--savegif=old.gif"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "old.gif"), std::vector<unsigned char>{'x'});
}

}  // namespace
