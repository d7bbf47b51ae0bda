// File names are bytes: a name that is not UTF-8 (a Latin-1 name from an old
// archive) is loaded, saved, recorded, logged and kept in the recent lists
// and the library exactly as it is, and the program ends normally.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

// "café" and a byte no UTF-8 text holds, in Latin-1.
const std::string kLatin1 = "caf\xe9\xff";

TEST(VelvconFileNames, LatinOneNamesLoadSaveAndComeBackInTheNextRun) {
  const fs::path dir = velvtest::MakeTempDir("latin1");
  const fs::path config = velvtest::MakeTempDir("config");
  const fs::path tape = dir / (kLatin1 + ".tap");
  fs::copy_file(velvcontest::Tape("sierpinsky.tap"), tape);
  const std::string snapshot = "out" + kLatin1 + ".szx";
  const std::string sound = "rec" + kLatin1 + ".wav";
  const std::string gif = "rec" + kLatin1 + ".gif";

  auto run = RunVelvcon({"--machine", "48k", "--timeout", "0.5", "--log", "--save=" + snapshot,
                         "--recaudio=" + sound, "--recgif=" + gif, tape.string()},
                        dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const std::string& name : {snapshot, sound, gif}) {
    EXPECT_GT(fs::exists(dir / name) ? fs::file_size(dir / name) : 0u, 0u) << name;
  }
  // The log names the file with its own bytes.
  std::string log;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".txt") {
      const auto bytes = velvtest::ReadFileBytes(entry.path());
      log.assign(bytes.begin(), bytes.end());
    }
  }
  EXPECT_TRUE(Contains(log, tape.string())) << log;

  // The next run reads the same names back from the recent lists, and loads
  // the snapshot saved under one.
  const std::string listing =
      "for _, kind in ipairs({'tape', 'snapshot'}) do for i = 0, velv.get_recent_count(kind) - 1 do "
      "print(kind .. '=' .. velv.get_recent(i, kind)) end end";
  run = RunVelvcon({"--readonly", "--postscript", listing, snapshot}, dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "tape=" + tape.string() + "\n")) << run.output;
  // Saved under its relative name, it is kept under its absolute one.
  EXPECT_TRUE(Contains(run.output, "snapshot=" + (fs::canonical(dir) / snapshot).string() + "\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "terminate called")) << run.output;
}

TEST(VelvconFileNames, TheLibraryFindsAndKeepsLatinOneNames) {
  const fs::path dir = velvtest::MakeTempDir("latin1lib");
  const fs::path config = velvtest::MakeTempDir("config");
  const fs::path library = dir / ("games " + kLatin1);
  fs::create_directories(library);
  const fs::path game = library / (kLatin1 + ".sna");
  velvtest::WriteFileBytes(game, std::vector<uint8_t>(49179, 0));
  // The library folder itself is a setting with such a name.
  const std::string find =
      "for _, f in ipairs(velv.find_in_library('')) do print('found=' .. f) end";
  const std::string setFolder = "ArchiveFolder";
  velvcontest::StoreSetting(config, setFolder.c_str(), library);
  velvcontest::StoreSetting(config, "IncludeDefaultArchive", false);
  velvcontest::StoreSetting(config, "ArchiveRescanBeforeUse", true);
  for (int pass = 0; pass < 2; ++pass) {
    const auto run = RunVelvcon({"--machine", "48k", "--postscript", find}, dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "found=" + game.string() + "\n")) << "run " << pass << ":\n"
                                                                       << run.output;
  }
  fs::path stored;
  ASSERT_NO_FATAL_FAILURE(velvcontest::ReadSetting(config, setFolder.c_str(), stored));
  EXPECT_EQ(stored.native(), library.native());
}

}  // namespace
