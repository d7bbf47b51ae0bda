// The console program on the ZX81 and ZX80: the machines are built, run
// their ROMs and show the picture they draw.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::DecodeGif;

namespace {

TEST(VelvconZX81, RunsTheZX81AndShowsItsKCursor) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx81");
  // A script that waits keeps the machine running until the time limit.
  velvtest::WriteFileText(dir / "wait.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  auto run = RunVelvcon({"--machine", "zx81", "--timeout", "-150", "--state",
                         "--savegif=screen.gif", "wait.lua"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "not available")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]   NMI Generator Enabled: ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]                 RAM Top: $7FFF")) << run.output;

  int width = 0;
  int height = 0;
  auto rgb = DecodeGif(dir / "screen.gif", width, height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 192);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  auto ink = [&](int x, int y) {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  };
  // Nothing typed: the ROM waits with its inverse K cursor in the bottom
  // left cell, the rest of the picture blank paper.
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  int mismatches = 0;
  int inked = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool expected = false;
      if (y >= 184 && x < 8) {
        const unsigned char bits = static_cast<unsigned char>(~rom[0x1E00 + 0x30 * 8 + (y - 184)]);
        expected = (bits & (0x80 >> x)) != 0;
      }
      if (ink(x, y) != expected) ++mismatches;
      if (ink(x, y)) ++inked;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inked, 20);
}

// A program file brings up the ZX81, which types LOAD "" and loads it
// through the trap: the tape stops long before its signal could have
// played (5 s of silence and some 20 s of data).
TEST(VelvconZX81, AProgramFileBringsUpTheZX81AndLoads) {
  auto dir = velvtest::MakeTempDir("zx81");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "-1000", "--state",
                         velvtest::SharedPath("testdata/zx81/printtrap_test.p").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Base Machine - ZX81")) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 1.")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Abandoning operation")) << run.output;
}

TEST(VelvconZX81, TheZX80IsBuiltToo) {
  auto dir = velvtest::MakeTempDir("zx80");
  auto run = RunVelvcon({"--machine", "zx80", "--state"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]        ULA Line Counter: ")) << run.output;
  EXPECT_FALSE(Contains(run.output, "NMI Generator Enabled")) << run.output;
}

// A script that types as soon as the ZX81 says it is ready for keyboard
// assist, while a program file auto-loads: ready comes only once the typed
// LOAD "" has run (the program stops with report 9/30), so PRINT 7 is typed
// into the editor and prints.
TEST(VelvconZX81, ScriptTypingWhenReadyWaitsForTheAutoLoad) {
  const fs::path program = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  VELV_REQUIRE_FILE(program);
  auto dir = velvtest::MakeTempDir("zx81");
  auto run = RunVelvcon(
      {"--machine", "zx81", "--timeout", "30", "--postscript",
       "velv.throttle(false) "
       "local function wait() repeat velv.sleep(0.02) until "
       "velv.is_system_ready_for_keyboard_assist() end "
       "wait() print('ready', velv.get_screen_as_text()[24]) "
       "velv.keyboard_assist('PRINT 7') velv.sleep(0.1) wait() "
       "local screen = velv.get_screen_as_text() print('after', screen[1], screen[24])",
       program.string()},
      dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] ready\t9/30 ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] after\t7 ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "\t0/0 ")) << run.output;
}

// Program files damaged or of another kind are refused with the reason,
// judged by their own system variables, and the machine runs no garbage: a
// ZIP archive renamed .p, a program cut short (E_LINE claims more than the
// file holds), and an Ace snapshot cut short.
TEST(VelvconZX81, BrokenProgramFilesAreRefusedWithTheReason) {
  const fs::path program = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  VELV_REQUIRE_FILE(program);
  auto dir = velvtest::MakeTempDir("broken");
  const auto bytes = velvtest::ReadFileBytes(program);
  ASSERT_TRUE(velvtest::MakeZip(dir / "archive.p", "game.p", bytes));
  velvtest::WriteFileBytes(dir / "cut.p", std::vector<unsigned char>(bytes.begin(), bytes.end() - 200));
  // An Ace snapshot as the program writes it, then cut short.
  auto saved = RunVelvcon({"--machine", "ace", "--timeout", "-5", "--save", "whole.ace"}, dir);
  ASSERT_EQ(saved.status, 0) << saved.output;
  const auto ace = velvtest::ReadFileBytes(dir / "whole.ace");
  ASSERT_GT(ace.size(), 1000u);
  velvtest::WriteFileBytes(dir / "cut.ace", std::vector<unsigned char>(ace.begin(), ace.begin() + ace.size() / 2));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"archive.p", "The system variables do not describe a ZX81 program"},
      {"cut.p", "E_LINE ($43E1) claims 984 bytes, more than the 785 the file holds"},
      {"cut.ace", "[ACER] The memory in the file ends at 0x"},
  };
  for (const Case& c : cases) {
    auto run = RunVelvcon({"--state", c.file}, dir);
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.reason)) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, "Unable to load " + (dir / c.file).string() + " (Malformed)"))
        << c.file << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Base Machine")) << c.file << "\n" << run.output;
  }
  // The whole files load.
  EXPECT_EQ(RunVelvcon({"--state", "whole.ace"}, dir).status, 0);
  EXPECT_EQ(RunVelvcon({"--state", program.string()}, dir).status, 0);
}

}  // namespace
