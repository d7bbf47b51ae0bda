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
  // The frames the file holds (the recorder begins with the frame after the
  // one it was started in).
  EXPECT_EQ(velvcontest::RecordedFrames(dir / "good.rzx"), 74u);
  EXPECT_TRUE(Contains(run.output, "[RZXP] 74 frames played @ ")) << run.output;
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

// The playback counts the frames the file holds, and a snapshot saved when
// it ends holds the machine where the recording ended, not a frame later.
TEST_F(VelvconPlayback, APlaybackEndsWhereTheRecordingEnded) {
  ASSERT_TRUE(velvcontest::MakeRecordingAndItsEnd(dir / "rec.rzx", 120, dir / "recorded.szx"));
  const uint64_t frames = velvcontest::RecordedFrames(dir / "rec.rzx");
  ASSERT_GT(frames, 100u);
  auto run = RunVelvcon({"--playrecording", "--save=played.szx", "rec.rzx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] " + std::to_string(frames) + " frames played @ ")) << run.output;
  // FRAMES, the ROM's count of interrupts, tells a frame more; the registers
  // tell an interrupt accepted too soon (PC at 0038, IFF1 clear, R a step on).
  const auto stateOf = [&](const char* file) {
    auto shown = RunVelvcon(
        {"--postscript",
         "print('FRAMES', velv.peek(23672) + 256 * velv.peek(23673)) "
         "print('REGS', velv.get_z80_register('pc', 'sp', 'af', 'bc', 'de', 'hl', 'ix', 'iy', 'r', 'iff1', 'iff2', "
         "'im', 'halted'))",
         file},
        dir);
    std::string lines;
    for (const char* tag : {"[LUA ] FRAMES\t", "[LUA ] REGS\t"}) {
      const auto at = shown.output.find(tag);
      lines += at == std::string::npos ? std::string("? ") + shown.output
                                       : shown.output.substr(at, shown.output.find('\n', at) - at) + "\n";
    }
    return lines;
  };
  EXPECT_EQ(stateOf("played.szx"), stateOf("recorded.szx"));
}

// Where two SZX files differ: empty when they are the same bytes, otherwise
// the ids of the blocks that differ and both processor blocks.
std::string SZXDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a == b) return "";
  const auto blocks = [](const std::vector<unsigned char>& file) {
    std::vector<std::pair<std::string, std::vector<unsigned char>>> list;
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
      const std::size_t length = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) |
                                 (static_cast<std::size_t>(file[at + 7]) << 24);
      const std::size_t end = std::min(file.size(), at + 8 + length);
      list.emplace_back(std::string(file.begin() + at, file.begin() + at + 4),
                        std::vector<unsigned char>(file.begin() + at + 8, file.begin() + end));
      at = end;
    }
    return list;
  };
  const auto first = blocks(a);
  const auto second = blocks(b);
  std::string text = "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + "; differing:";
  for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    if (i >= first.size() || i >= second.size() || first[i] != second[i]) {
      text += " " + (i < first.size() ? first[i].first : second[i].first);
    }
  }
  for (const auto* list : {&first, &second}) {
    for (const auto& [id, body] : *list) {
      if (id != "Z80R") continue;
      text += "\nZ80R";
      for (unsigned char c : body) text += " " + std::to_string(c);
    }
  }
  return text;
}

// A recording stopped between two frames leaves the recorder a few T-states
// into the next frame, its interrupt still held and not yet taken; one
// stopped at a breakpoint leaves it within a frame, after what ran of it.
// The playback ends in that same state (the same snapshot, byte for byte),
// and the two run on alike.
TEST(VelvconPlaybackEnd, APlaybackEndsAndRunsOnAsTheRecorderDid) {
  struct Case {
    const char* model;
    uint32_t pulse;  // the T-states the interrupt request is held
  };
  for (const Case& c : {Case{"48k", 32}, Case{"128k", 36}}) {
    for (const bool withinFrame : {false, true}) {
      SCOPED_TRACE(std::string(c.model) + (withinFrame ? " within a frame" : " between frames"));
      const fs::path dir = velvtest::MakeTempDir("end");
      auto run = velvcontest::RecordThroughScript(dir, c.model, withinFrame, 150);
      ASSERT_EQ(run.status, 0) << run.output;
      const auto recorded = velvtest::ReadFileBytes(dir / "recorded.szx");
      // The processor block: the T-state and how long the request is held.
      const std::string id = "Z80R";
      const std::size_t z80r = static_cast<std::size_t>(
          std::search(recorded.begin(), recorded.end(), id.begin(), id.end()) - recorded.begin());
      ASSERT_LT(z80r + 41, recorded.size());
      const uint32_t tstates = recorded[z80r + 37] | (recorded[z80r + 38] << 8) | (recorded[z80r + 39] << 16) |
                               (static_cast<uint32_t>(recorded[z80r + 40]) << 24);
      const uint32_t held = recorded[z80r + 41];
      if (withinFrame) {
        EXPECT_GE(tstates, c.pulse);
        EXPECT_EQ(held, 0u);
      } else {
        ASSERT_LT(tstates, c.pulse);
        EXPECT_EQ(held, c.pulse - tstates) << "the interrupt is still held";
      }

      run = RunVelvcon({"--playrecording", "--save=played.szx", "r.rzx"}, dir);
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_FALSE(Contains(run.output, "lost sync")) << run.output;
      const auto played = velvtest::ReadFileBytes(dir / "played.szx");
      EXPECT_EQ(SZXDifference(recorded, played), "");

      for (const char* name : {"recorded.szx", "played.szx"}) {
        run = RunVelvcon({"--timeout=-50", std::string("--save=on-") + name, name}, dir);
        ASSERT_EQ(run.status, 0) << run.output;
      }
      EXPECT_EQ(SZXDifference(velvtest::ReadFileBytes(dir / "on-recorded.szx"),
                              velvtest::ReadFileBytes(dir / "on-played.szx")),
                "");
    }
  }
}

// A file of an RZX header and no input recording block has nothing to play:
// it is refused, saying so, and is no successful playback.
TEST_F(VelvconPlayback, ARecordingWithoutInputIsRefused) {
  velvtest::WriteFileBytes(dir / "header.rzx", rzxtest::Header());
  velvtest::WriteFileBytes(dir / "creator.rzx", rzxtest::Join({rzxtest::Header(), rzxtest::CreatorBlock("Nobody 1.0")}));
  for (const char* file : {"header.rzx", "creator.rzx"}) {
    for (const bool play : {false, true}) {
      SCOPED_TRACE(std::string(file) + (play ? " played" : " loaded"));
      std::vector<std::string> args = {file};
      if (play) args.insert(args.begin(), "--playrecording");
      auto run = RunVelvcon(args, dir);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_TRUE(Contains(run.output, "The recording holds no input recording block, so there is nothing to play"))
          << run.output;
      EXPECT_FALSE(Contains(run.output, "successful")) << run.output;
    }
  }
}

// Input recording blocks that hold no frame have nothing to play either:
// the recording is refused as it starts, saying so, whether the blocks are
// packed or not. A block of no frames before one that has some is passed
// over.
TEST_F(VelvconPlayback, ARecordingOfNoFramesIsRefused) {
  ASSERT_TRUE(velvcontest::MakeFramelessRecording(dir / "empty.rzx", false, false));
  ASSERT_TRUE(velvcontest::MakeFramelessRecording(dir / "packed.rzx", true, false));
  ASSERT_TRUE(velvcontest::MakeFramelessRecording(dir / "then.rzx", false, true));
  for (const char* file : {"empty.rzx", "packed.rzx"}) {
    SCOPED_TRACE(file);
    auto run = RunVelvcon({"--playrecording", file}, dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "The recording's input recording blocks hold no frames, so "
                                     "there is nothing to play"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "successful")) << run.output;
    EXPECT_FALSE(Contains(run.output, "frames played")) << run.output;
  }
  auto run = RunVelvcon({"--playrecording", "then.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] 4 frames played @ ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Recording playback successful: then.rzx")) << run.output;
}

// --quiet: only warnings and errors, and what the user asked to list. A
// save, a script, a time limit reached and a playback that went well print
// nothing; a failure is still said.
TEST_F(VelvconPlayback, QuietRunsPrintOnlyWarningsAndErrors) {
  velvtest::WriteFileText(dir / "wait.lua", "velv.sleep(0.1)\n");
  velvtest::WriteFileText(dir / "forever.lua", "velv.sleep(100000)\n");
  const std::vector<std::string> silent[] = {
      {"--machine", "48k", "--timeout", "-1", "--save=q.z80"},
      {"--machine", "48k", "wait.lua"},
      {"--machine", "48k", "--timeout", "-5", "forever.lua"},
      {"--playrecording", "good.rzx"},
      {"--machine", "48k", "--playtape", velvcontest::Tape("sierpinsky.tap").string()},
  };
  for (const auto& args : silent) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> quiet = {"--quiet"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    auto run = RunVelvconWithin(300, quiet, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
  }
  EXPECT_TRUE(fs::exists(dir / "q.z80"));

  auto lost = RunVelvcon({"--quiet", "--playrecording", "lost.rzx"}, dir);
  EXPECT_EQ(lost.status, 1) << lost.output;
  EXPECT_TRUE(Contains(lost.output, "RZX playback lost sync during frame 1")) << lost.output;
  EXPECT_FALSE(Contains(lost.output, "frames played")) << lost.output;
}

TEST_F(VelvconPlayback, WithoutARecordingOnlyTheErrorLine) {
  auto run = RunVelvcon({"--playrecording", "--machine", "48k"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[RZXP] --playrecording: No recording has been loaded\n")) << run.output;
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

// The tape playback too: the pause is logged, the run ends, and the tape
// not played counts as a failure.
TEST_F(VelvconPlayback, APausedHostEndsTheTapePlayback) {
  auto run = RunVelvconWithin(
      120, {"--postscript", "velv.pause()", "--playtape",
            velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()},
      dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPP] The emulation has been paused - ending the tape playback."))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPP] The tape playback ended at block 1 of 2, before the "
                                   "tape's end: 2 blocks were not played"))
      << run.output;
}

// Rollback points taken while the ROM starts up and while it loads a tape
// (both with interrupts disabled, so that a frame ends without an interrupt
// and the next one starts at once), and a roll back to one of them: the
// recording plays back as it was recorded.
TEST(VelvconRecording, RollbackPointsWhileATapeLoadsPlayBack) {
  const fs::path dir = velvtest::MakeTempDir("rollbacks");
  velvtest::WriteFileText(dir / "record.lua", std::string(velvcontest::kLuaPacing) + R"(
local function check(what, status) if status ~= 0 then error(what .. ": " .. tostring(status)) end end
local function loading() local pc = velv.get_z80_register("pc") return pc >= 0x0556 and pc < 0x0605 end
check("start", velv.start_recording_rzx())
frames(20)
check("rollback point at start-up", velv.add_rzx_rollback())
local waited = 0
while not loading() and waited < 3000 do frames(1) waited = waited + 1 end
if not loading() then error("the tape does not load") end
frames(20)
check("rollback point", velv.add_rzx_rollback())
frames(40)
check("rollback point", velv.add_rzx_rollback())
frames(20)
check("roll back", velv.rollback_rzx_recording(-1))
frames(40)
if not loading() then error("the tape no longer loads") end
check("save", velv.save_rzx_recording("loading.rzx"))
)");
  for (const char* model : {"48k", "128k"}) {
    SCOPED_TRACE(model);
    auto run = RunVelvcon({"--machine", model, "--postscript", "dofile('record.lua')",
                           velvcontest::Tape("sierpinsky.tap").string()},
                          dir);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(dir / "loading.rzx")) << run.output;
    run = RunVelvcon({"--playrecording", "loading.rzx"}, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "lost sync")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Recording playback successful: loading.rzx")) << run.output;
    fs::remove(dir / "loading.rzx");
  }
}

}  // namespace
