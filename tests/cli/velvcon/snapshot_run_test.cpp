// A damaged snapshot given to the console program ends the run with a
// failure and the reader's line, instead of running zeroed memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/snapshot/szx_blocks.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

TEST(VelvconSnapshot, AVersion1Z80ThatExpandsShortIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A compressed version 1 dump of three runs: 765 of its 49152 bytes.
  std::vector<unsigned char> file(30, 0);
  file[6] = 0x34;    // PC: version 1
  file[12] = 0x20;   // compressed
  for (int k = 0; k < 3; ++k) file.insert(file.end(), {0xED, 0xED, 0xFF, 0x11});
  file.insert(file.end(), {0x00, 0xED, 0xED, 0x00});
  velvtest::WriteFileBytes(dir / "short.z80", file);
  auto run = RunVelvcon({"--state", "short.z80"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[Z80R] There was a problem decompressing the V1 RAM"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "RAM05:")) << run.output;  // no machine state dumped
}

TEST(VelvconSnapshot, AnSZXShortOfRAMIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A 48K file with nothing after its header, and one without RAM page 0.
  std::vector<uint8_t> none = EncodeSZXHeader({1, 5, 1, 0});
  std::vector<uint8_t> noPage0 = none;
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> page(kSZXPageSize, 0x55);
  for (uint8_t number : {5, 2}) {
    const auto block = EncodeSZXRAMPage(number, page.data(), true, scratch);
    noPage0.insert(noPage0.end(), block.begin(), block.end());
  }
  velvtest::WriteFileBytes(dir / "none.szx", none);
  velvtest::WriteFileBytes(dir / "nopage0.szx", noPage0);
  const struct {
    const char* file;
    const char* line;
  } cases[] = {{"none.szx", "[SZXR] The snapshot holds no RAM pages"},
               {"nopage0.szx", "[SZXR] RAM page #0 is missing"}};
  for (const auto& c : cases) {
    auto run = RunVelvcon({"--state", c.file}, dir);
    EXPECT_NE(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.line)) << c.file << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "RAM05:")) << c.file << "\n" << run.output;
  }
}

// A snapshot naming a keyboard joystick writes it into the keyboard's
// profile when the settings allow it; --readonly leaves the profile alone.
TEST(VelvconSnapshot, ReadOnlyLeavesTheControllerSettingsAlone) {
  auto dir = velvtest::MakeTempDir("snapshot");
  auto config = velvtest::MakeTempDir("config");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  {
    Trevix3 db;
    db.SetStorageMode(Trevix3::kStorageFile);
    db.SetDatabasePath(config / "Harrowmere" / "Velvane.sqlite");
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
    ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
    ASSERT_TRUE(serialiser.WriteKey("AllowControllerOverrides", true));
  }
  // A 48K snapshot whose keyboard type is the cursor joystick.
  std::vector<uint8_t> file = EncodeSZXHeader({1, 4, 1, 0});
  const std::vector<uint8_t> keyboard = EncodeSZXKeyboard(false, 2);
  file.insert(file.end(), keyboard.begin(), keyboard.end());
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> page(kSZXPageSize, 0);
  for (uint8_t number : {0, 2, 5}) {
    const auto block = EncodeSZXRAMPage(number, page.data(), false, scratch);
    file.insert(file.end(), block.begin(), block.end());
  }
  velvtest::WriteFileBytes(dir / "joy.szx", file);
  velvtest::WriteFileText(dir / "joy.lua",
                          "print('loaded ' .. velv.load('joy.szx'))\nvelv.dump_profiles()\n");
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "--readonly" : "writing");
    std::vector<std::string> args = {"--machine", "48k", "joy.lua"};
    if (readOnly) args.push_back("--readonly");
    auto run = RunVelvcon(args, dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] loaded 0")) << run.output;
    EXPECT_EQ(Contains(run.output, "Emulated Joystick: Cursor / AGF / Protek"), !readOnly)
        << run.output;
  }
}

}  // namespace
