// The console program on the Jupiter Ace: the machine is built, boots its
// ROM to the Forth prompt and shows the picture it draws.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

TEST(VelvconAce, BootsTheJupiterAceToItsPrompt) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("ace");
  velvtest::WriteFileText(dir / "wait.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  auto run = RunVelvcon({"--machine", "ace", "--timeout", "-150", "--state",
                         "--savegif=screen.gif", "wait.lua"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "not available")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Base Machine - Jupiter ACE")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]   RAM Top: $7FFF")) << run.output;
  EXPECT_TRUE(Contains(run.output, "$2800-$2BFF W/O RAM00")) << run.output;

  const fs::path gif = dir / "screen.gif";
  std::string probe;
  velvtest::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                       "-of csv=p=0:s=x " + velvcontest::Quote(gif.string()), &probe);
  int width = 0;
  int height = 0;
  std::sscanf(probe.c_str(), "%dx%d", &width, &height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 192);
  const fs::path raw = dir / "frame.rgb";
  velvtest::RunCommand("ffmpeg -v error -y -i " + velvcontest::Quote(gif.string()) +
                       " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + velvcontest::Quote(raw.string()));
  const auto rgb = velvtest::ReadFileBytes(raw);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  // White on black: at the prompt only the cursor, in the second cell of
  // the bottom row, is lit.
  int lit = 0;
  int strays = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) {
        ++lit;
        if (y < 184 || x < 8 || x >= 16) ++strays;
      }
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(strays, 0);
}

// Keyboard assist on the Ace: requests queued one after another, with
// repeated keys, and a word defined and used at once, all arrive.
TEST(VelvconAce, KeyboardAssistTypesQueuedLinesWithRepeatedKeys) {
  const fs::path dir = velvtest::MakeTempDir("aceassist");
  velvtest::WriteFileText(dir / "type.lua", std::string(velvcontest::kLuaPacing) + R"(
ready()
velv.keyboard_assist("1111 2222 + .")
velv.keyboard_assist(": T 3333 . ;")
velv.keyboard_assist("T T")
ready() frames(50)
local s = velv.get_screen_as_text()
for i = 1, 3 do print("row|" .. s[i]:gsub(" +$", "") .. "|") end
)");
  auto run = RunVelvcon({"--machine", "ace", "--postscript", "dofile('type.lua')"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] row|1111 2222 + . 3333  OK|")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] row|: T 3333 . ;  OK|")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] row|T 3333 T 3333  OK|")) << run.output;
}

}  // namespace
