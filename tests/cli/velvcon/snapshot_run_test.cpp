// A damaged snapshot given to the console program ends the run with a
// failure and the reader's line, instead of running zeroed memory.

#include <gtest/gtest.h>

#include <cstdint>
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

// A 48K SZX whose keyboard block asks for a Kempston joystick on the
// keyboard: a wish the file may only grant when the user lets files override
// the controllers (off by default), so only then does the interface come.
TEST(VelvconSnapshot, AKeyboardJoystickInAnSZXNeedsControllerOverrides) {
  auto block = [](const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> b(id, id + 4);
    const auto n = static_cast<uint32_t>(body.size());
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(n >> (8 * k)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  std::vector<uint8_t> file = {'Z', 'X', 'S', 'T', 1, 4, 1, 0};  // 48K
  const auto keyb = block("KEYB", {0, 0, 0, 0, 0});  // issue 3; joystick type 0, Kempston
  file.insert(file.end(), keyb.begin(), keyb.end());
  for (uint8_t page : {5, 2, 0}) {
    std::vector<uint8_t> body = {0, 0, page};  // stored as it is
    body.resize(3 + kSZXPageSize, 0);
    const auto ramp = block("RAMP", body);
    file.insert(file.end(), ramp.begin(), ramp.end());
  }
  auto dir = velvtest::MakeTempDir("snapshot");
  velvtest::WriteFileBytes(dir / "keyb.szx", file);
  const std::string probe =
      "print('kempston', velv.is_peripheral_attached(velv.peripheral.kempston_joystick))";

  for (const bool overrides : {false, true}) {
    SCOPED_TRACE(overrides);
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
    {
      Trevix3 db;
      db.SetStorageMode(Trevix3::kStorageFile);
      db.SetDatabasePath(config / "Harrowmere" / "Velvane.sqlite");
      ASSERT_TRUE(db.OpenDatabase());
      db.SetOpen(true);
      ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
      ASSERT_TRUE(serialiser.WriteKey("AllowControllerOverrides", overrides));
    }
    auto run = RunVelvcon({"--machine", "48k", "--load", "keyb.szx", "--postscript", probe}, dir,
                          config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[SZXR] Keyboard type 0 -> Kempston Interface")) << run.output;
    EXPECT_TRUE(Contains(run.output, std::string("[LUA ] kempston\t") +
                                         (overrides ? "true" : "false")))
        << run.output;
  }
}

}  // namespace
