/*
 * Runs the folder search against throwaway directory trees and checks which base folder it picks,
 * which mode it reports, and where the configuration and database then live. A fixture test builds
 * its tree, sets the environment or the stored value, and then starts the search on a locator
 * whose program path it has chosen. The tree must be complete before that call, since the results
 * are checked right after it. The environment, the current directory and the log are shared by the
 * whole process, so the fixture sets them up afresh for its tests and takes its log emitter out
 * again afterwards.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "core/foundations/velvy_log.h"
#include "test_support.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// A locator whose program path the test chooses.
class TestFolders : public FoldersWin {
 public:
  explicit TestFolders(fs::path exe) : m_exe(std::move(exe)) {}
  // The search starts from this path, so a test can place the program anywhere in its tree; an
  // empty path stands for a lookup that failed.
  fs::path ReadExecutablePath() const override { return m_exe; }

 private:
  fs::path m_exe;
};

using velvtest::EnvGuard;

// The two EnvGuard members are constructed before SetUp runs, so they exist before Fresh changes
// the variables they name.
class FoldersSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Init can move the whole process to another directory, so the starting one is kept for
    // TearDown.
    m_cwd = fs::current_path();
    Fresh();
    auto e = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"FLDW", "FOLD"});
    e->SetCapture(true);
    // The log takes ownership of the emitter; only the returned id is kept, to read the captured
    // text and to remove the emitter later.
    m_capture = VelvyLog::Get().AddEmitter(std::move(e));
  }
  void TearDown() override {
    VelvyLog::Get().RemoveEmitter(m_capture);
    fs::current_path(m_cwd);
  }

  // A new temporary tree with its own user configuration folder.
  void Fresh() {
    // SearchOrderBelowTheProgramFolder calls this once per case, so no folder or stored value from
    // one case can satisfy the next.
    m_root = velvtest::MakeTempDir("folders");
    m_config = m_root / "config";
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    // Cleared so that there is an environment candidate only in tests that set one.
    unsetenv("VELVANE_BASE");
  }
  // A folder holding "Roms" (and the program file, when it is given).
  fs::path Base(const fs::path& rel) {
    // The "Roms" subfolder is what makes a folder count as a base; the search passes over a
    // candidate without it.
    fs::create_directories(m_root / rel / "Roms");
    return m_root / rel;
  }
  fs::path Exe(const fs::path& rel) {
    fs::create_directories((m_root / rel).parent_path());
    velvtest::WriteFileText(m_root / rel, "");
    return m_root / rel;
  }
  // The stored "Base Folder" value, where the programs look for it.
  void StoreBaseFolder(const std::string& value) {
    fs::create_directories(m_config / "Harrowmere Software" / "Velvane 2");
    // The comment and the blank line ahead of the value make the reader skip both before it finds
    // the entry.
    velvtest::WriteFileText(m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini",
                            "# written by the installer\n\nBase Folder=" + value + "\n");
  }
  std::vector<std::string> LogLines() {
    return VelvyLog::Get().GetCapturedText(m_capture, false, true, true);
  }
  bool Init(FoldersWin& f, bool setCwd = false) {
    // Drops the two output paths, for tests that look only at the result and the locator's state.
    fs::path programFolder, exePath;
    return f.Init(kVelvaneRegistryKey, programFolder, exePath, setCwd);
  }

  EnvGuard m_xdg{"XDG_CONFIG_HOME"};
  EnvGuard m_env{"VELVANE_BASE"};
  fs::path m_cwd, m_root, m_config;
  uint64_t m_capture = 0;
};

TEST_F(FoldersSearch, StoredValueNamingTheProgramFolderIsAnInstalledCopy) {
  fs::path prog = Base("inst");
  TestFolders f(Exe("inst/Velvane64"));
  StoreBaseFolder(prog.string() + "/");  // another spelling of the same folder
  fs::path programFolder, exePath;
  ASSERT_TRUE(f.Init(kVelvaneRegistryKey, programFolder, exePath, false));
  EXPECT_EQ(programFolder, prog);
  EXPECT_EQ(exePath, prog / "Velvane64");
  // The program folder alone would give Portable, as the next test shows. A stored value naming
  // that same folder turns the mode into Installed, and the configuration and database move to the
  // user's folder.
  EXPECT_EQ(f.GetAppMode(), AppMode::Installed);
  EXPECT_EQ(f.GetBaseFolder(), prog);
  EXPECT_EQ(f.GetRomFolder(), prog / "Roms");
  EXPECT_EQ(f.GetScriptFolder(), prog / "Scripts");
  EXPECT_EQ(f.GetSnapshotFolder(), prog / "Snapshots");
  EXPECT_EQ(f.GetStateFolder(), prog / "States");
  EXPECT_EQ(f.GetMakerFolder(), m_config / "Harrowmere");
  EXPECT_EQ(f.GetConfigFolder(), m_config / "Harrowmere");
  // Init has to create this folder: until then the tree holds only its sibling "Harrowmere
  // Software", made by StoreBaseFolder.
  EXPECT_TRUE(fs::is_directory(m_config / "Harrowmere"));
  EXPECT_EQ(f.GetDatabasePath(), m_config / "Harrowmere" / "Velvane.sqlite");
  // ElementsAre also checks order and count: the configuration line comes first, then the base
  // folder line, and nothing else. Mode 1 is Installed.
  EXPECT_THAT(LogLines(),
              ElementsAre("[FOLD] Configuration path: \"" + (m_config / "Harrowmere").string() + "\"",
                          "[FLDW] Base folder: \"" + prog.string() + "\", AppMode:1"));
}

TEST_F(FoldersSearch, ProgramFolderWinsOverAStoredValueNamingAnotherFolder) {
  fs::path prog = Base("portable");
  StoreBaseFolder(Base("elsewhere").string());
  // All three candidates now hold a "Roms" folder, so only their precedence can decide the
  // outcome.
  setenv("VELVANE_BASE", Base("env").c_str(), 1);
  TestFolders f(Exe("portable/velvcon"));
  ASSERT_TRUE(Init(f));
  EXPECT_EQ(f.GetAppMode(), AppMode::Portable);
  EXPECT_EQ(f.GetBaseFolder(), prog);
  // A portable copy keeps its database beside its support files, and leaves
  // the user's configuration folder alone.
  EXPECT_EQ(f.GetConfigFolder(), prog);
  EXPECT_EQ(f.GetDatabasePath(), prog / "Velvane.sqlite");
  EXPECT_FALSE(fs::exists(m_config / "Harrowmere"));
}

TEST_F(FoldersSearch, SearchOrderBelowTheProgramFolder) {
  struct Case {
    const char* name;
    bool env, stored;
    std::vector<const char*> bases;  // folders given a "Roms" folder
    const char* expected;            // relative to the temporary root; "" for none
    AppMode mode;
  };
  // The program lives in a/b/c/d/bin.
  const std::vector<Case> cases = {
      {"environment beats stored value", true, true, {"envbase", "stored"}, "envbase",
       AppMode::Development},
      {"stored value alone", false, true, {"stored"}, "stored", AppMode::Installed},
      {"stored value without Roms, environment", true, true, {"envbase"}, "envbase",
       AppMode::Development},
      {"environment without Roms, stored", true, true, {"stored"}, "stored", AppMode::Installed},
      {"one level up", false, false, {"a/b/c/d"}, "a/b/c/d", AppMode::Development},
      {"two levels up", false, false, {"a/b/c"}, "a/b/c", AppMode::Development},
      {"three levels up", false, false, {"a/b"}, "a/b", AppMode::Development},
      {"nearest first", false, false, {"a/b", "a/b/c"}, "a/b/c", AppMode::Development},
      {"four levels up is too far", false, false, {"a"}, "", AppMode::None},
      {"stored value beats the folders above", false, true, {"a/b/c/d", "stored"}, "stored",
       AppMode::Installed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const char* b : c.bases) Base(b);
    // Both folders exist in every case, so leaving one out of `bases` tests a folder without
    // "Roms" and not a missing folder.
    fs::create_directories(m_root / "envbase");
    fs::create_directories(m_root / "stored");
    if (c.env) setenv("VELVANE_BASE", (m_root / "envbase").c_str(), 1);
    if (c.stored) StoreBaseFolder((m_root / "stored").string());
    // The program's own folder, a/b/c/d/bin, never gets a "Roms" folder, so it is never the answer
    // itself. One level up is a/b/c/d, three levels up is a/b, and a is the fourth, which the
    // search must not reach.
    TestFolders f(Exe("a/b/c/d/bin/Velvane64"));
    EXPECT_EQ(Init(f), c.mode != AppMode::None);
    EXPECT_EQ(f.GetAppMode(), c.mode);
    EXPECT_EQ(f.GetBaseFolder(), *c.expected ? m_root / c.expected : fs::path());
  }
}

TEST_F(FoldersSearch, NothingFoundLogsAnEmptyBaseFolder) {
  fs::create_directories(m_root / "p");
  // The name alone is not enough: a regular file called "Roms" does not make its folder a base.
  velvtest::WriteFileText(m_root / "p" / "Roms", "a file, not a folder");
  setenv("VELVANE_BASE", "", 1);
  TestFolders f(Exe("p/Velvane64"));
  fs::path programFolder, exePath;
  EXPECT_FALSE(f.Init(kVelvaneRegistryKey, programFolder, exePath, true));
  // The program folder is reported even though the search fails.
  EXPECT_EQ(programFolder, m_root / "p");
  EXPECT_EQ(f.GetAppMode(), AppMode::None);
  EXPECT_TRUE(f.GetDatabasePath().empty());
  // The request to change directory has no effect when no base folder is found.
  EXPECT_EQ(fs::current_path(), m_cwd);
  EXPECT_THAT(LogLines(), ElementsAre("[FLDW] Base folder: \"\", AppMode:0"));
}

TEST_F(FoldersSearch, UnreadableProgramPathFailsAtOnce) {
  Base("x");
  // A valid candidate is on offer, so the failure below can come only from the unknown program
  // path.
  setenv("VELVANE_BASE", (m_root / "x").c_str(), 1);
  TestFolders f{fs::path()};
  // The old content shows that Init clears the output path on failure and does not just leave it
  // alone.
  fs::path programFolder = "stale", exePath;
  EXPECT_FALSE(f.Init(kVelvaneRegistryKey, programFolder, exePath, false));
  EXPECT_TRUE(programFolder.empty());
  EXPECT_EQ(f.GetAppMode(), AppMode::None);
  // Nothing is logged here, unlike a search that ran and found nothing, which logs an empty base
  // folder.
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(FoldersSearch, FoundFolderBecomesTheCurrentDirectoryWhenAsked) {
  fs::path base = Base("dev");
  setenv("VELVANE_BASE", base.c_str(), 1);
  TestFolders f(Exe("bin/Velvane64"));
  ASSERT_TRUE(Init(f, true));
  EXPECT_EQ(fs::current_path(), base);
}

TEST_F(FoldersSearch, RelativeCandidatesAreKeptAbsolute) {
  Base("rel/base");
  fs::current_path(m_root / "rel");
  // Resolved against the current directory, "base" means rel/base below the temporary root.
  setenv("VELVANE_BASE", "base", 1);
  TestFolders f(Exe("bin/Velvane64"));
  // Passing true also moves the process into the base folder. Had the locator kept the plain
  // "base", its "Roms" folder would then be looked for in rel/base/base.
  ASSERT_TRUE(Init(f, true));
  EXPECT_EQ(f.GetBaseFolder(), m_root / "rel" / "base");
  EXPECT_TRUE(fs::is_directory(f.GetRomFolder()));
}

TEST_F(FoldersSearch, LongStoredValueIsReadWhole) {
  // Starts at 4 characters and grows by 24 a turn, so it stops at 316 after 13 turns, while each
  // folder name stays short enough for the file system.
  std::string rel = "long";
  while (rel.size() < 300) rel += "/folder_with_a_long_name";
  fs::path base = Base(rel);
  // Guards the test itself: a shorter path would prove nothing about long values.
  ASSERT_GT(base.string().size(), 259u);
  StoreBaseFolder(base.string());
  TestFolders f(Exe("bin/Velvane64"));
  ASSERT_TRUE(Init(f));
  EXPECT_EQ(f.GetBaseFolder(), base);
  EXPECT_EQ(f.GetAppMode(), AppMode::Installed);
}

TEST_F(FoldersSearch, MakerFolderIsCreatedWithMissingParents) {
  // Neither "fresh" nor ".config" exists yet, so Init has to create three levels.
  setenv("XDG_CONFIG_HOME", (m_root / "fresh" / ".config").c_str(), 1);
  setenv("VELVANE_BASE", Base("dev").c_str(), 1);
  TestFolders f(Exe("bin/Velvane64"));
  ASSERT_TRUE(Init(f));
  EXPECT_TRUE(fs::is_directory(m_root / "fresh" / ".config" / "Harrowmere"));
  EXPECT_EQ(f.GetDatabasePath(), m_root / "fresh" / ".config" / "Harrowmere" / "Velvane.sqlite");
}

TEST_F(FoldersSearch, WithoutAUserConfigurationFolderTheDatabaseStaysWithTheBase) {
  // Stands for a user without a configuration folder.
  struct NoAppData : TestFolders {
    using TestFolders::TestFolders;
    fs::path GetAppDataFolder() const override { return {}; }
  };
  fs::path base = Base("dev");
  setenv("VELVANE_BASE", base.c_str(), 1);
  NoAppData f(Exe("bin/Velvane64"));
  ASSERT_TRUE(Init(f));
  EXPECT_EQ(f.GetAppMode(), AppMode::Development);
  EXPECT_TRUE(f.GetMakerFolder().empty());
  // Development mode normally puts the database in the user's folder, as the test above shows;
  // with none to use, it falls back to the base folder.
  EXPECT_EQ(f.GetDatabasePath(), base / "Velvane.sqlite");
}

TEST_F(FoldersSearch, InitFromRegistry) {
  // Init would fail with this empty program path, but InitFromRegistry works from the stored value
  // alone.
  TestFolders f{fs::path()};
  EXPECT_FALSE(f.InitFromRegistry(kVelvaneRegistryKey));  // no stored value
  StoreBaseFolder((m_root / "nothing").string());
  EXPECT_FALSE(f.InitFromRegistry(kVelvaneRegistryKey));  // names no base folder
  fs::path base = Base("saver");
  StoreBaseFolder(base.string());
  EXPECT_TRUE(f.InitFromRegistry(kVelvaneRegistryKey));
  EXPECT_EQ(f.GetAppMode(), AppMode::Installed);
  EXPECT_EQ(f.GetBaseFolder(), base);
  EXPECT_EQ(f.GetDatabasePath(), m_config / "Harrowmere" / "Velvane.sqlite");

  // Once set, the stored value is not read again.
  StoreBaseFolder(Base("other").string());
  // Succeeds although the file now names "other", and the locator stays with "saver".
  EXPECT_TRUE(f.InitFromRegistry(kVelvaneRegistryKey));
  EXPECT_EQ(f.GetBaseFolder(), base);
  auto lines = LogLines();
  ASSERT_FALSE(lines.empty());
  // Only the last line is compared, so it does not matter what the failed attempts logged before
  // it.
  EXPECT_EQ(lines.back(), "[FLDW] Base folder: \"" + base.string() + "\", AppMode:1");
}

TEST(Folders, ProcessWideLocatorAndConstants) {
  FoldersWin& f = Folders::Get();
  EXPECT_EQ(&f, &Folders::Get());
  EXPECT_EQ(f.GetDatabaseFileName(), "Velvane.sqlite");
  EXPECT_EQ(f.GetExeName(), "Velvane");
  EXPECT_EQ(f.GetExe64Name(), "Velvane64");
  EXPECT_STREQ(kFolderScanExcludeFileName, ".VelvaneExcludeMe");
  // Joining "Roms" to an empty path would name a folder in the current directory, so an empty path
  // must count as no base folder.
  EXPECT_FALSE(FoldersWin::IsBaseFolder(fs::path()));
}

}  // namespace
