// --playrecording: a recording played to its end, one that loses sync, no
// recording at all, and a host that a script has paused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_files.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::RunVelvconWithin;

namespace {

class VelvconPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("play");
    ASSERT_TRUE(velvcontest::MakeRecording(dir / "good.rzx", 75));
    ASSERT_TRUE(velvcontest::MakeLostSyncRecording(dir / "lost.rzx"));
  }
  fs::path dir;
};

TEST_F(VelvconPlayback, ARecordingPlaysToItsEndWithASummary) {
  auto run = RunVelvcon({"--playrecording", "good.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] 75 frames played @ ")) << run.output;
  EXPECT_TRUE(Contains(run.output, " FPS. Play time: 01s. Retriggered INTs: 0")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Recording playback successful: good.rzx")) << run.output;

  // Under --quiet the progress line goes; the summary is a notice, so only a
  // log file would keep it.
  run = RunVelvcon({"--quiet", "--playrecording", "good.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "% \r")) << run.output;
}

TEST_F(VelvconPlayback, LostSyncIsShownBeforeTheSummaryAndFailsTheRun) {
  auto run = RunVelvcon({"--playrecording", "lost.rzx"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  const auto lost = run.output.find("RZX playback lost sync during frame 1");
  const auto summary = run.output.find("[RZXP] 2 frames played @ ");
  ASSERT_NE(lost, std::string::npos) << run.output;
  ASSERT_NE(summary, std::string::npos) << run.output;
  EXPECT_LT(lost, summary);
}

// A recording cut into two parts by a checkpoint snapshot taken as a frame
// ended: the second part starts with that frame's interrupt, and playback
// runs through the boundary to the end where the recording ended.
TEST_F(VelvconPlayback, ACheckpointInsideARecordingIsPlayedThrough) {
  std::vector<uint8_t> screen;
  ASSERT_TRUE(velvcontest::MakeCheckpointedRecording(dir / "checkpoint.rzx", 400, 250, screen));
  auto run = RunVelvcon({"--playrecording", "--save", "end.sna", "checkpoint.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "lost sync")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Recording playback successful: checkpoint.rzx")) << run.output;
  const std::vector<unsigned char> sna = velvtest::ReadFileBytes(dir / "end.sna");
  ASSERT_EQ(sna.size(), 49179u) << run.output;
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), sna.begin() + 27))
      << "the screen with the typed line, as recorded";
}

TEST_F(VelvconPlayback, WithoutARecordingOnlyTheErrorLine) {
  auto run = RunVelvcon({"--playrecording", "--machine", "48k"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] --playrec: No recording has been loaded")) << run.output;
  EXPECT_FALSE(Contains(run.output, "frames played")) << run.output;
}

// A paused host runs no frames: the playback ends instead of waiting for
// ever, and the recording counts as not played to its end.
TEST_F(VelvconPlayback, APausedHostEndsThePlayback) {
  auto run = RunVelvconWithin(120, {"--postscript", "velv.pause()", "--playrecording", "good.rzx"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "The emulation was paused during playback")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] 0 frames played @ 0 FPS")) << run.output;
}

// The tape playback too: the pause is logged and the run ends.
TEST_F(VelvconPlayback, APausedHostEndsTheTapePlayback) {
  auto run = RunVelvconWithin(
      120, {"--postscript", "velv.pause()", "--playtape",
            velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()},
      dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPP] The emulation has been paused - ending the tape playback."))
      << run.output;
}

}  // namespace
