// The host's GIF recording: starting and stopping, what observers and the log
// are told, and the frames the ticks take.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "gif_reader.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Ev;
using hosttest::HostLogCapture;
using hosttest::HostTest;
using hosttest::ReadGif;
using Events = std::vector<std::pair<int, int>>;

// Adds to the host fixture what the recording tests share: a filter that keeps only the recording
// notices, a driver that runs ticks, a reader that parses a finished file, and a folder for the
// output. GoogleTest builds a new fixture object for each test, so the folder is requested anew
// every time.
class HostGifTest : public HostTest {
 protected:
  Events GifEvents() const { return observer.Of({ObserverEvent::GifRecordingChanged}); }
  // Runs whole frames back to back.
  void RunFrames(int frames) {
    // With the throttle off, ticks one nanosecond apart (1, 2, 3 and so on) are each expected to
    // run a frame, so no real time has to pass. A second call starts again from 1.
    host->SetThrottle(false);
    host->SetPaused(false);
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(host->Update(i + 1));
  }
  hosttest::GifImage Read(const fs::path& path) {
    return ReadGif(velvtest::ReadFileBytes(path));
  }
  fs::path dir = velvtest::MakeTempDir("gif");
};

// One machine serves all four rounds, and each round writes the same file name again.
TEST_F(HostGifTest, StartLogsTheSettingsAndStopNotifies) {
  const struct {
    bool transparency, subWindow, border;
    // The word for transparency carries its own trailing space, so it shows when that option
    // stands alone and acts as the separator when both are on. The border has its own log line and
    // never appears here.
    const char* optimisations;
  } cases[] = {{false, false, false, "None"},
               {true, false, true, "Transparency "},
               {false, true, false, "Sub-win"},
               {true, true, true, "Transparency Sub-win"}};
  Make48K();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.optimisations);
    velvtest::ChangeHostSettings(*host, [&](MachineSettings& s) {
      s.GIFOptimiseTransparency = c.transparency;
      s.GIFOptimiseSubWindow = c.subWindow;
    });
    // From the second round on, the record still holds the 1 and 0 of the round before.
    observer.events.clear();
    const fs::path path = dir / "a.gif";
    // Created after the settings change and destroyed at the end of each round, so index 0 is the
    // first host line of this start.
    HostLogCapture log;
    ASSERT_EQ(host->Recording().StartRecordingGif(path, 25, c.border), Status::ok);
    const std::vector<std::string> expected = {
        "[HOST] Recording GIF to " + path.string(), "[HOST]              FPS: 25",
        std::string("[HOST]   Include border: ") + (c.border ? "1" : "0"),
        std::string("[HOST]    Optimisations: ") + c.optimisations};
    // Guards the indexing below. More lines may follow the four, but these must come first and in
    // this order.
    ASSERT_GE(log.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(log.lines[i].text, expected[i]);
      EXPECT_EQ(log.lines[i].severity, 0);
    }
    EXPECT_TRUE(host->Recording().IsRecordingGif());
    EXPECT_EQ(GifEvents(), (Events{Ev(ObserverEvent::GifRecordingChanged, 1)}));
    host->Recording().StopRecordingGif();
    EXPECT_FALSE(host->Recording().IsRecordingGif());
    EXPECT_EQ(host->Recording().GetGifFrameCount(), 0u);
    host->Recording().StopRecordingGif();  // nothing left to stop: no second notice
    EXPECT_EQ(GifEvents(), (Events{Ev(ObserverEvent::GifRecordingChanged, 1),
                                   Ev(ObserverEvent::GifRecordingChanged, 0)}));
  }
}

TEST_F(HostGifTest, TicksTakeFramesAtTheChosenRate) {
  Make48K();
  const fs::path path = dir / "run.gif";
  ASSERT_EQ(host->Recording().StartRecordingGif(path, 25, false), Status::ok);
  RunFrames(10);
  // The machine makes 50 frames a second and the file wants 25, so every second tick is taken: 10
  // / 2 = 5.
  EXPECT_EQ(host->Recording().GetGifFrameCount(), 5u);
  // Adds one frame directly, without a tick and regardless of the rate.
  host->Recording().AddGifFrame();
  EXPECT_EQ(host->Recording().GetGifFrameCount(), 6u);
  host->Recording().StopRecordingGif();

  const auto gif = Read(path);
  ASSERT_TRUE(gif.ok) << gif.error;
  // Without the border the picture is just the 256 by 192 display area.
  EXPECT_EQ(gif.width, 256);
  EXPECT_EQ(gif.height, 192);
  // Identical frames may be merged by the encoder into a longer delay; the
  // time they cover is what must add up: six frames of 4 hundredths.
  int total = 0;
  for (const auto& frame : gif.frames) total += frame.delay;
  EXPECT_EQ(total, 24);
}

TEST_F(HostGifTest, RestartFinishesTheFirstFile) {
  Make48K();
  ASSERT_EQ(host->Recording().StartRecordingGif(dir / "first.gif", 50, true), Status::ok);
  RunFrames(3);
  // Drops the notice of the first start, leaving only what the restart sends: 0 for the old
  // recording, then 1 for the new one.
  observer.events.clear();
  ASSERT_EQ(host->Recording().StartRecordingGif(dir / "second.gif", 50, true), Status::ok);
  EXPECT_EQ(GifEvents(), (Events{Ev(ObserverEvent::GifRecordingChanged, 0),
                                 Ev(ObserverEvent::GifRecordingChanged, 1)}));
  EXPECT_EQ(host->Recording().GetGifFrameCount(), 0u);
  // The second recording is still running here, so the first file must have been completed by the
  // restart itself.
  const auto first = Read(dir / "first.gif");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_GT(first.width, 256);  // with the border
  EXPECT_FALSE(first.frames.empty());
}

TEST_F(HostGifTest, FailedStartLeavesNoRecorder) {
  const fs::path file = dir / "plain";
  // A regular file used as a parent folder makes the open fail on any system.
  std::ofstream(file) << "x";
  const struct {
    const char* name;
    fs::path path;
    uint32_t fps;
    Status status;
  } cases[] = {{"under a regular file", file / "x.gif", 25, Status::error_opening_file},
               {"rate above 50", dir / "fast.gif", 51, Status::bad_param},
               {"empty path", fs::path(), 25, Status::bad_param}};
  Make48K();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host->Recording().StartRecordingGif(c.path, c.fps, false), c.status);
    EXPECT_FALSE(host->Recording().IsRecordingGif());
    EXPECT_EQ(host->Recording().GetGifRecorder(), nullptr);
    EXPECT_EQ(host->Recording().GetGifFrameCount(), 0u);
    host->Recording().AddGifFrame();  // no recorder: nothing happens
    // Nothing was running and nothing started, so neither a 0 nor a 1 is sent.
    EXPECT_TRUE(GifEvents().empty());
  }
  // A failed start still finishes the recording that was running.
  ASSERT_EQ(host->Recording().StartRecordingGif(dir / "kept.gif", 25, false), Status::ok);
  host->Recording().AddGifFrame();
  observer.events.clear();
  // The rate is refused, yet the running recording has ended by then: a 0 arrives with no 1 after
  // it, and the earlier file is complete with its single frame.
  EXPECT_EQ(host->Recording().StartRecordingGif(dir / "fast.gif", 51, false), Status::bad_param);
  EXPECT_EQ(GifEvents(), (Events{Ev(ObserverEvent::GifRecordingChanged, 0)}));
  const auto kept = Read(dir / "kept.gif");
  ASSERT_TRUE(kept.ok) << kept.error;
  EXPECT_EQ(kept.frames.size(), 1u);
}

TEST_F(HostGifTest, NoMachineRefusesToRecord) {
  EXPECT_EQ(host->Recording().StartRecordingGif(dir / "none.gif", 25, false), Status::no_machine);
  EXPECT_FALSE(host->Recording().IsRecordingGif());
  EXPECT_TRUE(GifEvents().empty());
  // The refusal comes before any file is created.
  EXPECT_FALSE(fs::exists(dir / "none.gif"));
}

TEST_F(HostGifTest, RecordingOutlivesAMachineSwitchOfTheSameSize) {
  Make48K();
  const fs::path path = dir / "switch.gif";
  ASSERT_EQ(host->Recording().StartRecordingGif(path, 50, false), Status::ok);
  RunFrames(2);
  // Both models give a picture of the same size, so the recorder can go on with the new machine's
  // frames.
  ASSERT_NE(host->CreateMachine(Model::spectrum_16k), nullptr);
  RunFrames(2);
  EXPECT_TRUE(host->Recording().IsRecordingGif());
  // At 50 a second every tick is taken, 2 before the switch and 2 after it.
  EXPECT_EQ(host->Recording().GetGifFrameCount(), 4u);
  EXPECT_EQ(GifEvents(), (Events{Ev(ObserverEvent::GifRecordingChanged, 1)}));
  host->Recording().StopRecordingGif();
  const auto gif = Read(path);
  ASSERT_TRUE(gif.ok) << gif.error;
  int total = 0;
  for (const auto& frame : gif.frames) total += frame.delay;
  // Four frames of 2 hundredths each, counted as time because identical frames may be merged.
  EXPECT_EQ(total, 8);
}

TEST_F(HostGifTest, DestroyingTheHostCompletesTheFile) {
  Make48K();
  const fs::path path = dir / "end.gif";
  ASSERT_EQ(host->Recording().StartRecordingGif(path, 50, false), Status::ok);
  RunFrames(2);
  // The recording is deliberately not stopped first, so finishing the file is left to the host's
  // destructor.
  host->RemoveObserver(&observer);
  host.reset();
  // TearDown uses the host and removes the observer from it, so a new one has to take its place.
  host = std::make_unique<MachineHost>();
  host->AddObserver(&observer);
  const auto gif = Read(path);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_FALSE(gif.frames.empty());
}

}  // namespace
