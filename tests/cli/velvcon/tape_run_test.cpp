// Tapes played through the console program on the 48K: the command typed to
// load them, and --playtape whatever the stored auto-load setting says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "run_velvcon.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::AddWord;
using velvcontest::AddBlock;
using velvcontest::StoreSetting;

namespace {

using Bytes = std::vector<unsigned char>;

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

// A tape of the program alone, auto-started from line 10.
Bytes ProgramTape() {
  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  return tap;
}

// Script lines that wait until the program of ProgramTape has been loaded
// and has run (its line 10 at PROG and its POKE done), or until 2500 frames
// have passed, and then print "poked" and the byte.
constexpr const char kAwaitPoke[] =
    "local start = velv.get_num_frames_executed()\n"
    "local function ran()\n"
    "  local prog = velv.peek(23635) + 256 * velv.peek(23636)\n"
    "  return velv.peek(prog) == 0 and velv.peek(prog + 1) == 10 and velv.peek(40000) == 123\n"
    "end\n"
    "repeat velv.sleep(0.01) until ran() or velv.get_num_frames_executed() - start > 2500\n"
    "print('poked ' .. velv.peek(40000))\n";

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
    StoreSetting(config, "TapeFlashLoad", flash);
    StoreSetting(config, "TapeLogLevel", int32_t{1});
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

// An assembler's source tape: a first flag-0 block of 36 bytes whose first
// 19 read as a CODE header (of 41,423 bytes at 0xE5E5) with a good parity
// byte, its data, then a true CODE header and its 3 bytes. The ROM reads the
// long block first as a header, so LOAD "" is typed: it names the files and
// waits, loading nothing; LOAD ""CODE would load the source over the top of
// memory and on into the screen and system variables.
TEST(VelvconTape, ALongFirstHeaderBlockGetsLoadWithoutCode) {
  Bytes header = {0, 3};
  const std::string name = "SPEDsource";
  header.insert(header.end(), name.begin(), name.end());
  AddWord(header, 41423);
  AddWord(header, 0xE5E5);
  AddWord(header, 0x8000);
  unsigned char parity = 0;
  for (unsigned char b : header) parity ^= b;
  header.push_back(parity);
  for (unsigned char b = 1; b <= 16; ++b) header.push_back(b);
  Bytes tap;
  AddBlock(tap, header);
  Bytes source = {0xFF};
  source.insert(source.end(), 200, 0xAA);
  AddBlock(tap, source);
  AddFile(tap, 3, "code", {1, 2, 3}, 50000, 32768);

  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "source.tap", tap);
  const std::string script = std::string(velvcontest::kLuaPacing) +
                             "print('code loader', velv.tape_is_code_loader())\n"
                             "local function named()\n"
                             "  for _, row in ipairs(velv.get_screen_as_text()) do\n"
                             "    if row:find('Bytes: code') then return true end\n"
                             "  end\n"
                             "end\n"
                             "for _ = 1, 3000 do if named() then break end frames(1) end\n"
                             "frames(100)\n"
                             "for _, row in ipairs(velv.get_screen_as_text()) do\n"
                             "  if row:find('Bytes:') then print('shown', (row:gsub(' +$', ''))) end\n"
                             "end\n";
  auto run = RunVelvcon({"--machine", "48k", "--postscript", script, "--save", "out.sna", "source.tap"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] code loader\tfalse")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] shown\tBytes: SPEDsource")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] shown\tBytes: code")) << run.output;
  EXPECT_EQ(SnaByte(dir / "out.sna", 0xE5E5), 0) << "the source was loaded as CODE";
  EXPECT_EQ(SnaByte(dir / "out.sna", 50000), 0);
}

TEST(VelvconTape, PlayTapeStartsTheTapeWithAutoLoadOff) {
  auto dir = velvtest::MakeTempDir("tape");
  auto config = velvtest::MakeTempDir("config");
  // A first run creates the settings; then auto-loading is switched off.
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  StoreSetting(config, "TapeAutoLoad", false);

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

// A script that loads a tape and waits: loading the script leaves the tape
// it started playing, and the program on the tape runs.
TEST(VelvconTape, ATapeLoadedByAScriptPlays) {
  for (const char* machine : {"48k", "128k"}) {
    SCOPED_TRACE(machine);
    auto dir = velvtest::MakeTempDir("tape");
    velvtest::WriteFileBytes(dir / "prog.tap", ProgramTape());
    velvtest::WriteFileText(dir / "run.lua", std::string("velv.throttle(false)\n"
                                                         "velv.load('prog.tap')\n") +
                                                 kAwaitPoke);
    auto run = RunVelvcon({"--machine", machine, "--timeout", "-3000", "run.lua"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] poked 123")) << run.output;
  }
}

// A tape auto-loaded on a +3 leaves the disks in its drives, changed ones
// included; the tape is read all the same (through LOAD "t:", as the menu's
// Loader would boot the disk).
TEST(VelvconTape, ATapeOnAPlus3LeavesItsDisksAlone) {
  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "prog.tap", ProgramTape());
  velvtest::WriteFileText(dir / "run.lua",
                          std::string("velv.throttle(false)\n"
                                      "velv.create_disk('A', 180)\n"
                                      "velv.load('prog.tap')\n") +
                              kAwaitPoke +
                              "print('disk ' .. tostring(velv.is_disk_inserted('A')) .. ' ' .."
                              " tostring(velv.is_disk_modified('A')))\n");
  auto run = RunVelvcon({"--machine", "plus3", "--timeout", "-3000", "run.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] poked 123")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] disk true true")) << run.output;
}

// A tape that needs another machine (a ZX81 program on a +3) replaces it,
// but a changed disk is written back to its image file first; a changed
// disk with no file to go back to is reported rather than dropped silently.
TEST(VelvconTape, AMachineChangeForATapeKeepsDiskChanges) {
  const fs::path disk = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  const fs::path zx81 = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  VELV_REQUIRE_FILE(disk);
  VELV_REQUIRE_FILE(zx81);
  auto dir = velvtest::MakeTempDir("tape");
  fs::copy_file(disk, dir / "work.dsk");
  fs::permissions(dir / "work.dsk", fs::perms::owner_write, fs::perm_options::add);
  fs::copy_file(zx81, dir / "zx.p");
  // +3 BASIC saves a program on the disk; then the ZX81 tape is loaded.
  velvtest::WriteFileText(
      dir / "saved.lua",
      "velv.throttle(false)\n"
      "local function wait(n)\n"
      "  local s = velv.get_num_frames_executed()\n"
      "  repeat velv.sleep(0.01) until velv.get_num_frames_executed() - s >= n\n"
      "end\n"
      "velv.insert_disk('A', 'work.dsk')\n"
      "wait(150)\n"
      "velv.keyboard_assist_select_system_menu(1)\n"
      "wait(100)\n"
      "velv.keyboard_assist('SAVE \"zz\"')\n"
      "local s = velv.get_num_frames_executed()\n"
      "repeat velv.sleep(0.01) until velv.is_disk_modified('A') or\n"
      "  velv.get_num_frames_executed() - s > 1000\n"
      "wait(200)\n"
      "velv.load('zx.p')\n"
      "print('model ' .. velv.get_machine_model())\n");
  auto run = RunVelvcon({"--machine", "plus3", "--timeout", "-3000", "saved.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] model 7")) << run.output;
  EXPECT_TRUE(Contains(run.output, "The changes to the disk in drive A were saved to work.dsk"))
      << run.output;
  const Bytes image = velvtest::ReadFileBytes(dir / "work.dsk");
  const std::string name = "ZZ      ";
  EXPECT_NE(std::search(image.begin(), image.end(), name.begin(), name.end()), image.end());

  velvtest::WriteFileText(dir / "blank.lua",
                          "velv.create_disk('A', 180)\n"
                          "velv.load('zx.p')\n");
  run = RunVelvcon({"--machine", "plus3", "--timeout", "2", "blank.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The changes to the disk in drive A could not be saved before "
                                   "the machine was replaced: it has no image file"))
      << run.output;
}

// Verbose tape logging: each "Continuing to evaluate read" line of the edge
// detection comes with the processor's state.
TEST(VelvconTape, VerboseEdgeEvaluationShowsTheProcessor) {
  auto dir = velvtest::MakeTempDir("tape");
  auto config = velvtest::MakeTempDir("config");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  StoreSetting(config, "TapeLogLevel", int32_t{3});
  velvtest::WriteFileBytes(dir / "prog.tap", ProgramTape());
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "prog.tap"}, dir,
                        config);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& out = run.output;
  std::size_t at = out.find("Continuing to evaluate read at ");
  ASSERT_NE(at, std::string::npos) << out;
  int seen = 0;
  for (; at != std::string::npos; at = out.find("Continuing to evaluate read at ", at + 1)) {
    const std::size_t next = out.find('\n', at);
    ASSERT_NE(next, std::string::npos);
    const std::string following = out.substr(next + 1, 400);
    EXPECT_EQ(following.rfind("[MACH] ", 0), 0u) << following;
    EXPECT_NE(following.find("[MACH]   PC : "), std::string::npos) << following;
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// A TZX image: the signature, version 1.20 and the blocks.
Bytes Tzx(const Bytes& blocks) {
  Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  tzx.insert(tzx.end(), blocks.begin(), blocks.end());
  return tzx;
}

// A standard-speed block holding what a TAP block holds, then its pause.
void AddStandardBlock(Bytes& tzx, const Bytes& tapBlock, uint16_t pauseMs = 1000) {
  tzx.push_back(0x10);
  AddWord(tzx, pauseMs);
  tzx.insert(tzx.end(), tapBlock.begin(), tapBlock.end());
}

// The blocks of a TAP image as TZX standard-speed blocks, each followed by
// the pause given for it (1 s for those past the list), with `extra` put in
// front of the block whose index it names.
Bytes TzxOfTap(const Bytes& tap, const std::vector<uint16_t>& pauses,
               std::size_t extraAt = SIZE_MAX, const Bytes& extra = {}) {
  Bytes blocks;
  std::size_t index = 0;
  for (std::size_t at = 0; at + 2 <= tap.size(); ++index) {
    const std::size_t length = tap[at] | (tap[at + 1] << 8);
    if (index == extraAt) blocks.insert(blocks.end(), extra.begin(), extra.end());
    AddStandardBlock(blocks, Bytes(tap.begin() + at, tap.begin() + at + 2 + length),
                     index < pauses.size() ? pauses[index] : 1000);
    at += 2 + length;
  }
  return Tzx(blocks);
}

// A program that loads a CODE file of three bytes for 50000 (10 LOAD ""
// CODE), and the file.
Bytes LoaderAndCodeTape() {
  const Bytes line = {0xEF, '"', '"', 0xAF, 0x0D};
  Bytes program = {0, 10};
  AddWord(program, static_cast<uint16_t>(line.size()));
  program.insert(program.end(), line.begin(), line.end());
  Bytes tap;
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  AddFile(tap, 3, "data", {1, 2, 3}, 50000, 32768);
  return tap;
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

// A jump whose offset counts a block this version passes over lands on the
// block the file means: the header, not the data block after it.
TEST(VelvconTape, TzxJumpOverAnUnknownBlockLandsOnItsTarget) {
  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  const std::size_t headerLength = 2 + 19;
  Bytes blocks = {0x23};
  AddWord(blocks, 3);                                 // to the header, three blocks on
  blocks.insert(blocks.end(), {0x40, 2, 0, 0, 0, 7, 7});  // passed over
  blocks.insert(blocks.end(), {0x20, 0, 0});              // a stop the jump skips
  AddStandardBlock(blocks, Bytes(tap.begin(), tap.begin() + headerLength));
  AddStandardBlock(blocks, Bytes(tap.begin() + headerLength, tap.end()));

  auto dir = velvtest::MakeTempDir("tape");
  velvtest::WriteFileBytes(dir / "jump.tzx", Tzx(blocks));
  auto list = RunVelvcon({"--quiet", "--listtape", "jump.tzx"}, dir);
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_TRUE(Contains(list.output, "  1: [Jump To Block #3]\n")) << list.output;
  EXPECT_TRUE(Contains(list.output, "  3: Program \"loader\"")) << list.output;

  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--save", "out.sna",
                         "jump.tzx"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 4.")) << run.output;
  EXPECT_EQ(SnaByte(dir / "out.sna", 40000), 123) << run.output;
}

// A pause of the tape's own, 10 s between the loader and the code it loads,
// is part of the tape: the playback goes on through it to the tape's end,
// edge by edge or flash loading, and the code is loaded.
TEST(VelvconTape, ALongPauseOfTheTapeIsPlayedThrough) {
  for (const bool flash : {false, true}) {
    SCOPED_TRACE(flash ? "flash loading" : "edge by edge");
    auto dir = velvtest::MakeTempDir("tape");
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
    StoreSetting(config, "TapeFlashLoad", flash);
    velvtest::WriteFileBytes(dir / "pause.tzx", TzxOfTap(LoaderAndCodeTape(), {1000, 10000}));
    auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "120", "--save",
                           "out.sna", "pause.tzx"},
                          dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "not played")) << run.output;
    for (uint16_t i = 0; i < 3; ++i) {
      EXPECT_EQ(SnaByte(dir / "out.sna", static_cast<uint16_t>(50000 + i)), i + 1) << run.output;
    }
  }
}

// A playback that ends with blocks of the tape not played says where and
// how many, and fails: the machine no longer reads the tape (its program
// has loaded and run, and loads nothing more), or the tape stops itself
// before the blocks that follow (a stop block, played through with the
// deck left running on its own).
TEST(VelvconTape, APlaybackThatLeavesBlocksUnplayedFails) {
  struct Case {
    const char* name;
    bool autoStopStart;
    std::size_t stopAt;  // the block a stop block goes in front of; SIZE_MAX: none
    const char* said;
  } cases[] = {
      {"unread", true, SIZE_MAX, "seconds, paused at block 3 of 4: 2 blocks were not played"},
      // The deck stands on the block after the stop, where playing again
      // would go on.
      {"stopped", false, 2, "[TAPP] The tape stopped at block 4 of 5, before its end: 2 blocks were not played"},
  };
  Bytes tap = ProgramTape();
  AddFile(tap, 3, "data", {1, 2, 3}, 50000, 32768);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = velvtest::MakeTempDir("tape");
    auto config = velvtest::MakeTempDir("config");
    ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
    StoreSetting(config, "TapeAutoStopStart", c.autoStopStart);
    velvtest::WriteFileBytes(dir / "left.tzx", TzxOfTap(tap, {}, c.stopAt, Bytes{0x20, 0, 0}));
    auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "120", "--save",
                           "out.sna", "left.tzx"},
                          dir, config);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << run.output;
    EXPECT_FALSE(Contains(run.output, "assuming playback has finished")) << run.output;
    // The run itself went on to its end: the program ran, the snapshot was saved.
    EXPECT_EQ(SnaByte(dir / "out.sna", 40000), 123) << run.output;
  }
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

// A ZIP archive of one stored member with the CRC given (the same in the
// local and central headers).
Bytes StoredZip(const std::string& name, const Bytes& data, uint32_t crc) {
  auto put16 = [](Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
  };
  auto put32 = [&](Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  const auto size = static_cast<uint32_t>(data.size());
  Bytes zip;
  put32(zip, 0x04034B50);  // local file header
  put16(zip, 10);          // version needed
  put16(zip, 0);           // flags
  put16(zip, 0);           // stored
  put32(zip, 0);           // time and date
  put32(zip, crc);
  put32(zip, size);
  put32(zip, size);
  put16(zip, static_cast<unsigned>(name.size()));
  put16(zip, 0);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
  const auto central = static_cast<uint32_t>(zip.size());
  put32(zip, 0x02014B50);  // central directory entry
  put16(zip, 20);
  put16(zip, 10);
  put16(zip, 0);
  put16(zip, 0);
  put32(zip, 0);
  put32(zip, crc);
  put32(zip, size);
  put32(zip, size);
  put16(zip, static_cast<unsigned>(name.size()));
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 0);
  put32(zip, 0);
  put32(zip, 0);  // the local header's offset
  zip.insert(zip.end(), name.begin(), name.end());
  const auto centralSize = static_cast<uint32_t>(zip.size()) - central;
  put32(zip, 0x06054B50);  // end of central directory
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 1);
  put16(zip, 1);
  put32(zip, centralSize);
  put32(zip, central);
  put16(zip, 0);
  return zip;
}

// A member whose bytes do not match the CRC its archive records is damaged:
// the load is refused with a line that names it, whether the archive alone
// or the member by name is given. The same archive with the right CRC loads.
TEST(VelvconTape, AZipMemberWhoseCRCIsWrongIsRefused) {
  Bytes tap;
  const Bytes program = PokeProgram();
  AddFile(tap, 0, "loader", program, 10, static_cast<uint16_t>(program.size()));
  const uint32_t crc = static_cast<uint32_t>(crc32(0, tap.data(), static_cast<uInt>(tap.size())));
  auto dir = velvtest::MakeTempDir("zip");
  velvtest::WriteFileBytes(dir / "good.zip", StoredZip("prog.tap", tap, crc));
  velvtest::WriteFileBytes(dir / "bad.zip", StoredZip("prog.tap", tap, crc ^ 0x00010000));

  for (const char* given : {"good.zip", "good.zip:prog.tap"}) {
    auto run = RunVelvcon({"--machine", "48k", "--listtape", "--load", given}, dir);
    EXPECT_EQ(run.status, 0) << given << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, "Program \"loader\"")) << given << "\n" << run.output;
  }
  for (const char* given : {"bad.zip", "bad.zip:prog.tap"}) {
    auto run = RunVelvcon({"--machine", "48k", "--listtape", "--load", given}, dir);
    EXPECT_NE(run.status, 0) << given << "\n" << run.output;
    const auto line = run.output.find("[ZIPR] The member \"prog.tap\" of ");
    ASSERT_NE(line, std::string::npos) << given << "\n" << run.output;
    EXPECT_NE(run.output.find("bad.zip is damaged: its contents do not match their CRC\n", line),
              std::string::npos)
        << given << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Program \"loader\"")) << given << "\n" << run.output;
  }
}

// A ZIP whose only tape is larger than a load reads is refused for that,
// naming the member, its kind and its size, not as holding nothing
// supported.
TEST(VelvconTape, AZipWhoseTapeIsTooLargeSaysSo) {
  auto dir = velvtest::MakeTempDir("zip");
  const std::size_t size = std::size_t{32} * 1024 * 1024 + 1;
  ASSERT_TRUE(velvtest::MakeZip(dir / "big.zip", "huge.tap", Bytes(size, 0)));
  auto run = RunVelvcon({"--machine", "48k", "--listtape", "big.zip"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "big.zip can be loaded: its ZX Spectrum tape image \"huge.tap\" is " +
                                       std::to_string(size) + " bytes, more than the 33554432 bytes a "
                                       "load reads\n"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "No supported file found")) << run.output;
}

}  // namespace
