// Animated GIF recording from the console program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

constexpr const char kNoFramesWarning[] =
    "--recgif specified but no recordings or tapes played back, so adding a single frame.";

// The frames a decoder finds in the file; -1 when it cannot be read.
int GifFrames(const fs::path& gif) {
  std::string out;
  velvtest::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=nb_read_frames -of csv=p=0 " +
                           velvcontest::Quote(gif.string()),
                       &out);
  try {
    return std::stoi(out);
  } catch (...) {
    return -1;
  }
}

TEST(VelvconRecGif, PlayedTapeGivesAnAnimation) {
  VELV_REQUIRE_TOOL("ffprobe");
  auto dir = velvtest::MakeTempDir("recgif");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "300", "--recgif=out.gif",
                         velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[HOST] Recording GIF to out.gif")) << run.output;
  EXPECT_FALSE(Contains(run.output, kNoFramesWarning)) << run.output;
  EXPECT_GT(GifFrames(dir / "out.gif"), 1) << run.output;
}

// An animation whose frames the encoder made partly transparent (the
// pixels that did not change) keeps every index inside its colour table:
// ImageMagick and FFmpeg read it without a warning.
TEST(VelvconRecGif, OtherDecodersReadTheAnimationWithoutWarnings) {
  VELV_REQUIRE_TOOL("identify");  // ImageMagick (its convert decodes every frame)
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("recgif");
  auto run = RunVelvcon({"--machine", "48k", "--prescript", "velv.throttle(false)", "--timeout=-200",
                         "--recgif=out.gif", velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_GT(GifFrames(dir / "out.gif"), 50) << run.output;
  const std::string gif = velvcontest::Quote((dir / "out.gif").string());
  std::string said;
  EXPECT_EQ(velvtest::RunCommand("convert " + gif + " null: 2>&1", &said), 0) << said;
  EXPECT_EQ(said, "");
  EXPECT_EQ(velvtest::RunCommand("ffmpeg -nostdin -v warning -i " + gif + " -f null - 2>&1", &said), 0)
      << said;
  EXPECT_EQ(said, "");
}

TEST(VelvconRecGif, NothingPlayedGivesOneFrameAndAWarning) {
  VELV_REQUIRE_TOOL("ffprobe");
  auto dir = velvtest::MakeTempDir("recgif");
  auto run = RunVelvcon({"--machine", "48k", "--recgif=still.gif"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, kNoFramesWarning)) << run.output;
  EXPECT_TRUE(Contains(run.output,
                       "Use --savegif to save a single frame (non-animated) GIF image."))
      << run.output;
  EXPECT_EQ(GifFrames(dir / "still.gif"), 1) << run.output;
}

TEST(VelvconRecGif, UnwritablePathWarnsAndFails) {
  auto dir = velvtest::MakeTempDir("recgif");
  std::ofstream(dir / "plain") << "x";
  auto run = RunVelvcon({"--machine", "48k", "--recgif=plain/x.gif", "--state"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Unable to record GIF: ")) << run.output;
  EXPECT_FALSE(Contains(run.output, kNoFramesWarning)) << run.output;
}

}  // namespace

namespace {

// A 48K snapshot (.sna) of a striped screen, every cell of its own colours,
// waiting in HALT with the ROM's interrupt: `busy` adds one to every
// attribute each frame (a whole new picture each frame); else the picture
// stays, a few of its cells flashing.
std::vector<unsigned char> SceneSnapshot(bool busy) {
  std::vector<unsigned char> sna(27 + 49152, 0);
  sna[15] = 0x3A;  // IY 5C3A, as the ROM keeps it
  sna[16] = 0x5C;
  sna[23] = 0x00;  // SP FF00: the program's address below
  sna[24] = 0xFF;
  sna[25] = 1;  // IM 1
  sna[26] = busy ? 1 : 2;
  unsigned char* ram = sna.data() + 27;  // from 4000
  for (int line = 0; line < 192; ++line) {
    const int address = ((line & 0xC0) << 5) | ((line & 7) << 8) | ((line & 0x38) << 2);
    for (int column = 0; column < 32; ++column) ram[address + column] = (line + column) & 1 ? 0x55 : 0xAA;
  }
  for (int cell = 0; cell < 768; ++cell) {
    ram[0x1800 + cell] = static_cast<unsigned char>(busy ? cell & 0xFF : (cell & 0x7F) | (cell % 97 == 5 ? 0x80 : 0));
  }
  const std::vector<unsigned char> program =
      busy ? std::vector<unsigned char>{0xFB, 0x76,              // 8000: EI; HALT
                                        0x21, 0x00, 0x58,        //       LD HL,5800
                                        0x01, 0x00, 0x03,        //       LD BC,0300
                                        0x34, 0x23, 0x0B,        // 8008: INC (HL); INC HL; DEC BC
                                        0x78, 0xB1, 0x20, 0xF9,  //       LD A,B; OR C; JR NZ,8008
                                        0x18, 0xEF}              //       JR 8000
           : std::vector<unsigned char>{0xFB, 0x76, 0x18, 0xFC};  // 8000: EI; HALT; JR 8000
  std::copy(program.begin(), program.end(), ram + 0x4000);
  ram[0xBF00] = 0x00;
  ram[0xBF01] = 0x80;
  return sna;
}

// The MD5 digest of what a command prints; empty when it fails.
std::string DigestOf(const std::string& command) {
  std::string out;
  if (velvtest::RunCommand(command + " | md5sum", &out) != 0 || out.size() < 32) return "";
  return out.substr(0, 32);
}

// An animation reads frame for frame as the recorder has always written it,
// whether its frames change or repeat the one before: FFmpeg's frames (their
// times and pixels) and ImageMagick's (each frame's delay, size, place and
// pixels as stored) have the digests of the files the recorder wrote when it
// handed every frame to the encoder. The first frame, the picture whole, is
// the snapshot's; a still picture repeats it but where the cells flash.
TEST(VelvconRecGif, FramesReadAsTheyAlwaysHave) {
  VELV_REQUIRE_TOOL("ffmpeg");
  VELV_REQUIRE_TOOL("identify");
  VELV_REQUIRE_TOOL("md5sum");
  struct Case {
    const char* name;
    bool busy;
    bool transparency;  // GIFOptimiseTransparency: unchanged pixels left out
    const char* ffmpeg;
    const char* imageMagick;
  };
  const Case cases[] = {
      {"still", false, true, "65d5159778611942c8d98e176ac26753", "0bbf369b72c7129058cb3cef88a81018"},
      {"busy", true, true, "a430ed8048639b2c4bdd6abf3a447c13", "433270c321e7465c82d06ffb5a8e3eef"},
      {"still, no transparency", false, false, "65d5159778611942c8d98e176ac26753",
       "e8ecbaf22d1650279d97eaa0ec0d03d1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = velvtest::MakeTempDir("recgif");
    auto config = velvtest::MakeTempDir("config");
    if (!c.transparency) {
      ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
      ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "GIFOptimiseTransparency", false));
    }
    velvtest::WriteFileBytes(dir / "scene.sna", SceneSnapshot(c.busy));
    auto run = RunVelvcon({"--machine", "48k", "--prescript", "velv.throttle(false)", "--timeout=-200",
                           "--recgif=out.gif", "scene.sna"},
                          dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string gif = velvcontest::Quote((dir / "out.gif").string());
    EXPECT_EQ(GifFrames(dir / "out.gif"), 100);
    std::string frames;
    velvtest::RunCommand("identify -format '%T %w %h %X %Y\\n' " + gif + " | sort | uniq -c", &frames);
    EXPECT_EQ(DigestOf("ffmpeg -nostdin -v error -i " + gif + " -f framemd5 - | grep -v '^#'"), c.ffmpeg)
        << frames;
    EXPECT_EQ(DigestOf("identify -format '%T %w %h %X %Y %#\\n' " + gif), c.imageMagick) << frames;
  }
}

TEST(VelvconRecGif, WriteFailureFailsTheRun) {
  auto dir = velvtest::MakeTempDir("recgif");
  // /dev/full takes the file but refuses its bytes.
  auto run = RunVelvcon({"--machine", "48k", "--recgif=/dev/full"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Unable to write the GIF recording /dev/full"))
      << run.output;
}

TEST(VelvconRecGif, FrameRateOfZeroIsRefusedAtTheStart) {
  auto dir = velvtest::MakeTempDir("recgif");
  auto config = velvtest::MakeTempDir("config");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "GIFTargetFPS", int32_t{0}));
  auto run = RunVelvcon({"--machine", "48k", "--timeout", "-10", "--recgif=zero.gif"}, dir, config);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "A GIF recording needs a frame rate of 1 to 50 frames per "
                                   "second; the setting GIFTargetFPS is 0"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "Unable to record GIF: ")) << run.output;
  EXPECT_FALSE(Contains(run.output, kNoFramesWarning)) << run.output;
}

}  // namespace
