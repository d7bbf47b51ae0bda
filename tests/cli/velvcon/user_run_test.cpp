// What a user meets in a console run: stored settings that cannot be used, a
// damaged settings database, input files through links, files this build
// cannot load, short time limits and greedy scripts.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::DatabaseIn;

namespace {

// Runs one statement on the settings database of a configuration folder;
// a query's first number comes back.
int32_t Sql(const fs::path& config, const std::string& sql) {
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(DatabaseIn(config));
  EXPECT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  int32_t value = -1;
  if (sql.rfind("SELECT", 0) == 0 || sql.rfind("PRAGMA", 0) == 0) {
    EXPECT_TRUE(db.GetDatabase().QueryInt(sql.c_str(), value)) << sql;
  } else {
    EXPECT_EQ(db.GetDatabase().Execute(sql), 0) << sql;
  }
  return value;
}

// A configuration folder holding the settings of one plain run.
fs::path StoredSettingsIn(const fs::path& dir) {
  auto config = velvtest::MakeTempDir("config");
  EXPECT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  return config;
}

TEST(VelvconSettings, UnusableStartupModelFallsBackWithAWarning) {
  auto dir = velvtest::MakeTempDir("settings");
  auto config = StoredSettingsIn(dir);
  struct Case {
    const char* stored;
    const char* warning;
  } cases[] = {
      {"'abc'", "[CSBS] The stored value \"abc\" of StartupModel cannot be used; the default 9 is "
                "used instead"},
      {"'1x'", "[CSBS] The stored value \"1x\" of StartupModel cannot be used"},
      {"42", "[CSBS] The stored value 42 of StartupModel is out of range; it is not used"},
  };
  for (const auto& c : cases) {
    Sql(config, "INSERT OR REPLACE INTO guiconfig VALUES ('StartupModel', " +
                    std::string(c.stored) + ");");
    Sql(config, "INSERT OR REPLACE INTO guiconfig VALUES ('LastModel', 1);");
    auto run = RunVelvcon({"--state"}, dir, config);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.warning)) << run.output;
    // The last model is used, never the 16K that "abc" reads as.
    EXPECT_TRUE(Contains(run.output, "[CLI ] Creating ZX Spectrum 48k")) << run.output;
  }
  // A stored number still counts.
  Sql(config, "INSERT OR REPLACE INTO guiconfig VALUES ('StartupModel', '0');");
  auto run = RunVelvcon({"--state"}, dir, config);
  EXPECT_TRUE(Contains(run.output, "[CLI ] Creating ZX Spectrum 16k")) << run.output;
  EXPECT_FALSE(Contains(run.output, "of StartupModel")) << run.output;
}

TEST(VelvconSettings, DamagedDatabaseIsReportedAndWhereItWent) {
  auto dir = velvtest::MakeTempDir("settings");
  auto config = StoredSettingsIn(dir);
  // Only the page of the settings table is damaged: the file opens and the
  // damage shows when the settings are read.
  const int32_t page = Sql(config, "SELECT rootpage FROM sqlite_master WHERE name='guiconfig'");
  const int32_t pageSize = Sql(config, "PRAGMA page_size;");
  ASSERT_GT(page, 1);
  auto bytes = velvtest::ReadFileBytes(DatabaseIn(config));
  const std::size_t start = static_cast<std::size_t>(page - 1) * pageSize;
  ASSERT_LE(start + pageSize, bytes.size());
  for (std::size_t i = start + 8; i < start + pageSize; ++i) bytes[i] = 0xA5;
  velvtest::WriteFileBytes(DatabaseIn(config), bytes);

  auto run = RunVelvcon({"--machine", "48k", "--state"}, dir, config);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string path = DatabaseIn(config).string();
  EXPECT_TRUE(Contains(run.output, "[TRV3] The database \"" + path +
                                       "\" is damaged or is not a database; it will be moved "
                                       "aside when the program ends"))
      << run.output;
  const std::string moved = path + "_corrupted_1.sqlite";
  EXPECT_TRUE(Contains(run.output, "[TRV3] Moved the damaged database \"" + path + "\" to \"" +
                                       moved + "\""))
      << run.output;
  EXPECT_TRUE(fs::exists(moved));
  EXPECT_FALSE(fs::exists(DatabaseIn(config)));
}

TEST(VelvconLoad, LinkedFileIsJudgedByTheNameGiven) {
  auto dir = velvtest::MakeTempDir("load");
  fs::copy_file(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"), dir / "blob");
  fs::create_symlink("blob", dir / "game.tap");
  fs::create_directory(dir / "sub");
  for (const char* given : {"game.tap", "sub/../game.tap"}) {
    auto run = RunVelvcon({"--machine", "48k", given}, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[HOST] Loading " + (dir / "game.tap").string()))
        << run.output;
  }
}

TEST(VelvconRunLimits, TimeoutShorterThanAFrameIsOneFrame) {
  auto dir = velvtest::MakeTempDir("limits");
  velvtest::WriteFileText(dir / "wait.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  for (const char* value : {"0.001", "-0.5"}) {
    auto run = RunVelvcon({"--machine", "48k", "--timeout", value, "wait.lua"}, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "[CLI ] Abandoning operation having reached timeout value of 1 frames"))
        << value << "\n" << run.output;
  }
}

// A time limit with nothing else to do runs the machine that long: the 48K
// has booted (its RAM test set P_RAMT to 0xFFFF and FRAMES counts) by the
// time the snapshot is written.
TEST(VelvconRunLimits, ATimeLimitAloneRunsTheMachine) {
  VELV_REQUIRE_SHARED();
  auto dir = velvtest::MakeTempDir("limits");
  auto run = RunVelvcon({"--timeout", "-150", "--postscript", "velv.throttle(false)", "--save",
                         "after.sna"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Creating ZX Spectrum 48k")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Running the machine for 150 frames")) << run.output;
  const auto sna = velvtest::ReadFileBytes(dir / "after.sna");
  ASSERT_EQ(sna.size(), 27u + 49152u);
  auto word = [&](uint16_t address) {
    const std::size_t at = 27 + address - 16384u;  // the header, then RAM from 16384
    return sna[at] | sna[at + 1] << 8;
  };
  EXPECT_EQ(word(23732), 0xFFFF);  // P_RAMT
  EXPECT_GT(word(23672), 0);       // FRAMES
  EXPECT_LT(word(23672), 150);

  // Given alone, it is something to do.
  auto alone = RunVelvcon({"--timeout", "-5"}, dir);
  EXPECT_EQ(alone.status, 0) << alone.output;
  EXPECT_TRUE(Contains(alone.output, "[CLI ] Running the machine for 5 frames")) << alone.output;
}

// A post-script may wait: it runs as a script of its own, and the program
// waits for it as for a loaded script.
TEST(VelvconRun, PostScriptMayWait) {
  VELV_REQUIRE_SHARED();
  auto dir = velvtest::MakeTempDir("limits");
  auto run = RunVelvcon({"--machine", "48k", "--postscript",
                         "velv.throttle(false) velv.sleep(2) print('frames', "
                         "velv.get_num_frames_executed() > 50)"},
                        dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Waiting for script to complete...")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] frames\ttrue")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Unable to execute post-script")) << run.output;
}

TEST(VelvconRunLimits, ScriptMemoryIsCappedAndTheRunGoesOn) {
  auto dir = velvtest::MakeTempDir("limits");
  auto run = RunVelvcon({"--machine", "48k", "--postscript",
                         "print(pcall(string.rep, 'x', 2^30)) print('after', velv.peek(0))",
                         "--state"},
                        dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] false\tnot enough memory")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] after\t243")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Z80")) << run.output;

  // Uncaught, the error fails the script, not the program.
  auto uncaught = RunVelvcon({"--machine", "48k", "--postscript", "s = string.rep('x', 2^30)",
                              "--state"},
                             dir);
  EXPECT_EQ(uncaught.status, 1) << uncaught.output;
  EXPECT_TRUE(Contains(uncaught.output, "Unable to execute post-script")) << uncaught.output;
  EXPECT_TRUE(Contains(uncaught.output, "[USER] Z80")) << uncaught.output;
}

}  // namespace
