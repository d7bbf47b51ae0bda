// Tapes played through the console program on the 48K: the command typed to
// load them, and --playtape whatever the stored auto-load setting says.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

using Bytes = std::vector<unsigned char>;

// One TAP block: its length, the bytes and their XOR checksum.
void AddBlock(Bytes& tap, const Bytes& bytes) {
  unsigned char sum = 0;
  for (unsigned char b : bytes) sum ^= b;
  const std::size_t length = bytes.size() + 1;
  tap.push_back(static_cast<unsigned char>(length));
  tap.push_back(static_cast<unsigned char>(length >> 8));
  tap.insert(tap.end(), bytes.begin(), bytes.end());
  tap.push_back(sum);
}

void AddWord(Bytes& bytes, uint16_t word) {
  bytes.push_back(static_cast<unsigned char>(word));
  bytes.push_back(static_cast<unsigned char>(word >> 8));
}

// A header block and its data block.
void AddFile(Bytes& tap, unsigned char type, const std::string& name, const Bytes& data,
             uint16_t param1, uint16_t param2) {
  Bytes header = {0, type};
  std::string padded = name;
  padded.resize(10, ' ');
  header.insert(header.end(), padded.begin(), padded.end());
  AddWord(header, static_cast<uint16_t>(data.size()));
  AddWord(header, param1);
  AddWord(header, param2);
  AddBlock(tap, header);
  Bytes block = {0xFF};
  block.insert(block.end(), data.begin(), data.end());
  AddBlock(tap, block);
}

// 10 POKE 40000,123 - the program that shows it was loaded and run.
Bytes PokeProgram() {
  Bytes line = {0xF4, '4', '0', '0', '0', '0', 0x0E, 0, 0, 0x40, 0x9C, 0,
                ',',  '1', '2', '3', 0x0E, 0,   0, 123, 0,   0,    0x0D};
  Bytes program = {0, 10};
  AddWord(program, static_cast<uint16_t>(line.size()));
  program.insert(program.end(), line.begin(), line.end());
  return program;
}

// A tape of a CODE file (three bytes for 50000) and then its BASIC loader.
Bytes CodeThenProgramTape() {
  Bytes tap;
  AddFile(tap, 3, "data", {1, 2, 3}, 50000, 32768);
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  return tap;
}

// The byte at an address of a saved 48K .sna (27 bytes of registers, then
// the RAM from 16384).
int SnaByte(const fs::path& sna, uint16_t address) {
  const Bytes bytes = velvtest::ReadFileBytes(sna);
  const std::size_t offset = 27 + address - 16384u;
  return offset < bytes.size() ? bytes[offset] : -1;
}

template <typename T>
void StoreKey(const fs::path& config, const char* key, T value) {
  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(config / "Harrowmere" / "Velvane.sqlite");
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
  ASSERT_TRUE(serialiser.WriteKey(key, value));
}

// A program tape loaded by --playtape with the tape log on: whether the
// stored flash-load setting is honoured shows in the flash loader's lines.
TEST(VelvconTape, StoredFlashLoadSettingIsHonoured) {
  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  for (const bool flash : {true, false}) {
    auto dir = velvtest::MakeTempDir("tape");
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
    StoreKey(config, "TapeFlashLoad", flash);
    StoreKey(config, "TapeLogLevel", int32_t{1});
    velvtest::WriteFileBytes(dir / "prog.tap", tap);
    auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--save",
                           "out.sna", "prog.tap"},
                          dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Contains(run.output, "Flash detection loading"), flash) << run.output;
    // Loaded either way, by the ROM reading the signal when flash loading is off.
    EXPECT_EQ(SnaByte(dir / "out.sna", 40000), 123) << run.output;
  }
}

TEST(VelvconTape, CodeAheadOfTheLoaderStillLoadsTheProgram) {
  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "codefirst.tap", CodeThenProgramTape());
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--save", "out.sna",
                         "codefirst.tap"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 4.")) << run.output;
  // LOAD "" passed over the CODE file; the program loaded and ran.
  EXPECT_EQ(SnaByte(dir / "out.sna", 40000), 123) << run.output;
  EXPECT_EQ(SnaByte(dir / "out.sna", 50000), 0) << run.output;
}

TEST(VelvconTape, PlayTapeStartsTheTapeWithAutoLoadOff) {
  auto dir = velvtest::MakeTempDir("tape");
  auto config = velvtest::MakeTempDir("config");
  // A first run creates the settings; then auto-loading is switched off.
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  StoreKey(config, "TapeAutoLoad", false);

  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  velvtest::WriteFileBytes(dir / "prog.tap", tap);
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "-400", "prog.tap"}, dir,
                        config);
  ASSERT_EQ(run.status, 0) << run.output;
  // Nothing was typed, so the ROM never reads the tape; it plays on by
  // itself until the time limit. (How far it gets before the limit shows
  // only in the progress line, which is written on a wall-clock interval.)
  EXPECT_TRUE(Contains(run.output, "[TAPP] Starting the tape at block 1")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Playing: Block 1 of 2")) << run.output;
  EXPECT_FALSE(Contains(run.output, "The tape has stopped playing at block 1.")) << run.output;
}

// A TZX image: the signature, version 1.20 and the blocks.
Bytes Tzx(const Bytes& blocks) {
  Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  tzx.insert(tzx.end(), blocks.begin(), blocks.end());
  return tzx;
}

// A standard-speed block holding what a TAP block holds.
void AddStandardBlock(Bytes& tzx, const Bytes& tapBlock) {
  tzx.push_back(0x10);
  AddWord(tzx, 1000);
  tzx.insert(tzx.end(), tapBlock.begin(), tapBlock.end());
}

// A set-level block, a block of an identifier this version does not know, a
// select block whose first choice skips a stop, then the program.
TEST(VelvconTape, TzxSelectAndLaterBlocksPlayOn) {
  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  const std::size_t headerLength = 2 + 19;  // length word, flag, 17 bytes, checksum
  Bytes blocks = {0x2B, 1, 0, 0, 0, 1,
                  0x40, 2, 0, 0, 0, 7, 7,
                  0x28};
  const std::string first = "Load it";
  const std::string second = "Stop";
  AddWord(blocks, static_cast<uint16_t>(1 + 3 + first.size() + 3 + second.size()));
  blocks.push_back(2);
  AddWord(blocks, 2);
  blocks.push_back(static_cast<unsigned char>(first.size()));
  blocks.insert(blocks.end(), first.begin(), first.end());
  AddWord(blocks, 1);
  blocks.push_back(static_cast<unsigned char>(second.size()));
  blocks.insert(blocks.end(), second.begin(), second.end());
  blocks.insert(blocks.end(), {0x20, 0, 0});
  AddStandardBlock(blocks, Bytes(tap.begin(), tap.begin() + headerLength));
  AddStandardBlock(blocks, Bytes(tap.begin() + headerLength, tap.end()));

  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "select.tzx", Tzx(blocks));
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--save", "out.sna",
                         "select.tzx"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TZXC] Skipping unsupported .tzx block type of 0x40 (6 bytes)"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPP] Select block at block 2: taking the first of 2 choices, "
                                   "\"Load it\" (block 4)"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 5.")) << run.output;
  EXPECT_EQ(SnaByte(dir / "out.sna", 40000), 123) << run.output;
}

// A TAP of empty blocks says so once, with the count, and plays nothing.
TEST(VelvconTape, EmptyTapBlocksReportedOnce) {
  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "empty.tap", Bytes(2 * 300, 0));
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "2", "empty.tap"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPC] Ignoring 299 blocks with no data")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Ignoring StandardZXTap")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPC] The tape image's first block is not a header")) << run.output;
}

// The peripheral named on the command line stays through the tape's
// auto-load, which makes the machine again: the program's first line opens
// an Interface 1 channel, which only passes with the interface there, and
// its second pokes the marker.
TEST(VelvconTape, PeripheralGivenForTheRunSurvivesTheAutoLoad) {
  VELV_REQUIRE_SHARED();
  // 10 OPEN #4;"b": 20 POKE 40000,123
  Bytes open = {0xD3, '4', 0x0E, 0, 0, 4, 0, 0, ';', '"', 'b', '"', 0x0D};
  Bytes program = {0, 10};
  AddWord(program, static_cast<uint16_t>(open.size()));
  program.insert(program.end(), open.begin(), open.end());
  Bytes poke = PokeProgram();
  poke[1] = 20;
  program.insert(program.end(), poke.begin(), poke.end());
  Bytes tap;
  AddFile(tap, 0, "channel", program, 10, static_cast<uint16_t>(program.size()));
  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "channel.tap", tap);

  struct Case {
    std::vector<std::string> peripheral;
    int marker;
  } cases[] = {{{"--peripheral", "zx_if1"}, 123}, {{}, 0}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--machine", "48k", "--playtape", "--timeout", "60",
                                     "--save", "out.sna", "--postscript",
                                     "print('if1', velv.is_peripheral_attached(velv.peripheral.zx_if1))"};
    args.insert(args.end(), c.peripheral.begin(), c.peripheral.end());
    args.push_back("channel.tap");
    auto run = RunVelvcon(args, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.marker ? "[LUA ] if1\ttrue" : "[LUA ] if1\tfalse"))
        << run.output;
    EXPECT_EQ(SnaByte(dir / "out.sna", 40000), c.marker) << run.output;
  }
}

}  // namespace
