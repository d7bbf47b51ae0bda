// Animated GIF recording from the console program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
