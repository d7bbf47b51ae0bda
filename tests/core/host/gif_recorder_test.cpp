#include "core/machine/gif_recorder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "platform/folders.h"
#include "core/machine/display_render.h"
#include "core/models/spectrum/speccy48.h"
#include "gif_reader.h"
#include "log_capture.h"
#include "test_support.h"

namespace {

using hosttest::GifImage;
using hosttest::ReadGif;

class GifRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.Settings().GIFOptimiseTransparency = true;
    context.Settings().GIFOptimiseSubWindow = true;
    dir = velvtest::MakeTempDir("gif");
    // A 48K whose picture is set directly: no ROM needed. Red border,
    // a bright cell, and a flashing cell (paper 7, ink 0) at row 0, column 1.
    SpeccyDisplay& d = Display();
    d.borderChanges = {{0, 2}};
    d.screenCopy[0] = 0xF0;
    d.screenCopy[32] = 0x47;
    d.screenCopy[1] = 0xF0;
    d.screenCopy[33] = 0xB8;
  }
  SpeccyDisplay& Display() { return static_cast<SpeccyDisplay&>(machine.GetDisplay()); }
  GifImage Read(const std::string& name) { return ReadGif(velvtest::ReadFileBytes(dir / name)); }
  // What the display renders to at this moment.
  std::vector<uint8_t> Expected(bool border) {
    std::vector<uint8_t> px;
    uint32_t w = 0, h = 0;
    RenderDisplayToIndexed(Display(), px, border, false, w, h);
    return px;
  }

  std::filesystem::path dir;
  NullMachineContext context;  // the core's own recorder
  Speccy48 machine{static_cast<int32_t>(Model::spectrum_48k), context};
};

TEST_F(GifRecorderTest, StillPictureWithAndWithoutBorder) {
  for (bool border : {true, false}) {
    GifRecorder gif;
    hosttest::LogCapture log;
    const std::string name = border ? "with.gif" : "without.gif";
    ASSERT_EQ(gif.Begin(machine, dir / name, 0, border), Status::ok);
    EXPECT_TRUE(gif.IsOpen());
    EXPECT_EQ(gif.GetFrameInterval(), 1u);
    gif.AddFrame(machine);
    gif.Finish();
    EXPECT_FALSE(gif.IsOpen());
    EXPECT_EQ(log.Tagged("[AGIF] "),
              std::vector<std::string>{"[AGIF] Finalising GIF \"" + (dir / name).string() +
                                       "\" (1 frames encoded)"});

    const GifImage img = Read(name);
    ASSERT_TRUE(img.ok) << img.error;
    EXPECT_EQ(img.width, border ? 352 : 256);
    EXPECT_EQ(img.height, border ? 296 : 192);
    // The machines' colours, then spare entries up to a table of 32: the
    // encoder's transparent index (31) lies inside it.
    std::vector<uint8_t> palette(display_render::kPaletteRGB.begin(), display_render::kPaletteRGB.end());
    palette.resize(32 * 3, 0);
    EXPECT_EQ(img.palette, palette);
    EXPECT_FALSE(img.looping);  // a still picture is not animated
    ASSERT_EQ(img.frames.size(), 1u);
    EXPECT_EQ(img.frames[0].delay, 0);
    EXPECT_EQ(img.frames[0].indices, Expected(border));
    const std::size_t w = img.width;
    const std::size_t origin = border ? 56 * w + 48 : 0;  // top-left of the paper
    EXPECT_EQ(img.frames[0].indices[origin], 15);
    EXPECT_EQ(img.frames[0].indices[origin + 4], 8);
    EXPECT_EQ(img.frames[0].indices[origin + 8], 0);   // flash cell ink, phase 0
    EXPECT_EQ(img.frames[0].indices[origin + 12], 7);  // and its paper
    if (border) {
      EXPECT_EQ(img.frames[0].indices[0], 2);
    }
  }
}

TEST_F(GifRecorderTest, FramesPerSecondGiveIntervalAndDelay) {
  struct Case {
    uint32_t fps, interval;
    uint16_t delay;
  } cases[] = {{50, 1, 2}, {25, 2, 4}, {3, 16, 33}, {1, 50, 100}, {0, 1, 0}};
  for (const Case& c : cases) {
    GifRecorder gif;
    ASSERT_EQ(gif.Begin(machine, dir / "rate.gif", c.fps, true), Status::ok);
    EXPECT_EQ(gif.GetFrameInterval(), c.interval) << c.fps;
    EXPECT_EQ(gif.GetFrameDelay(), c.delay) << c.fps;
    // The owner's frame count adds one picture every interval; a still
    // picture takes one, as every caller gives it.
    const uint32_t pictures = c.fps == 0 ? 1 : 2;
    for (uint32_t i = 0; i < pictures * c.interval; ++i) gif.CountFrame(machine);
    EXPECT_EQ(gif.GetFramesEncoded(), pictures) << c.fps;
    gif.Finish();
    EXPECT_TRUE(gif.LastCloseSucceeded()) << c.fps;
    const GifImage img = Read("rate.gif");
    ASSERT_TRUE(img.ok) << img.error;
    EXPECT_EQ(img.looping, c.fps > 0);
    EXPECT_EQ(img.loopCount, 0);
    ASSERT_EQ(img.frames.size(), pictures) << c.fps;
    EXPECT_EQ(img.frames.back().delay, c.delay);
  }
}

TEST_F(GifRecorderTest, FlashAnimationAndIdenticalFrames) {
  // Each optimisation setting changes how frames are encoded, never what
  // they show.
  for (int options = 0; options < 4; ++options) {
    context.Settings().GIFOptimiseTransparency = (options & 1) != 0;
    context.Settings().GIFOptimiseSubWindow = (options & 2) != 0;
    GifRecorder gif;
    ASSERT_EQ(gif.Begin(machine, dir / "flash.gif", 3, false), Status::ok);
    std::vector<std::vector<uint8_t>> shown;
    for (bool phase : {false, true, true}) {
      Display().flashPhase = phase;
      shown.push_back(Expected(false));
      gif.AddFrame(machine);
    }
    Display().flashPhase = false;
    gif.Finish();
    const GifImage img = Read("flash.gif");
    ASSERT_TRUE(img.ok) << img.error;
    ASSERT_EQ(img.frames.size(), 3u) << options;  // the repeated frame is kept
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(img.frames[i].delay, 33);
      EXPECT_EQ(img.frames[i].indices, shown[i]) << options << " " << i;
    }
    // Phase 1 swaps ink and paper of the flashing cell only.
    EXPECT_EQ(img.frames[1].indices[8], 7);
    EXPECT_EQ(img.frames[1].indices[12], 0);
    EXPECT_EQ(img.frames[1].indices[0], 15);
  }
}

TEST_F(GifRecorderTest, RefusedParameters) {
  GifRecorder gif;
  struct Case {
    uint32_t fps;
    std::string name;
    Status status;
    std::string line;
  } cases[] = {
      {51, "a.gif", Status::bad_param, "[AGIF] Begin: FPS value of 51 is out of range"},
      {51, "", Status::bad_param, "[AGIF] Begin: FPS value of 51 is out of range"},
      {50, "", Status::bad_param, "[AGIF] Begin: Empty path passed in"},
      {50, "a.gif", Status::ok, ""},
  };
  for (const Case& c : cases) {
    hosttest::LogCapture log;
    const std::filesystem::path path = c.name.empty() ? std::filesystem::path() : dir / c.name;
    EXPECT_EQ(gif.Begin(machine, path, c.fps, true), c.status) << c.fps << c.name;
    EXPECT_EQ(gif.IsOpen(), c.status == Status::ok);
    const auto lines = log.Tagged("[AGIF] ");
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
  }
  // A path below a regular file cannot be created.
  hosttest::LogCapture log;
  velvtest::WriteFileText(dir / "plain", "x");
  EXPECT_EQ(gif.Begin(machine, dir / "plain" / "x.gif", 0, true), Status::error_opening_file);
  EXPECT_FALSE(gif.IsOpen());
  // The log says why: the path problem, not only that it failed.
  // (after the lines of closing the file still open)
  EXPECT_EQ(log.Tagged("[AGIF] ").back(), "[AGIF] Begin: unable to create \"" +
                                              (dir / "plain" / "x.gif").string() + "\": \"" +
                                              (dir / "plain").string() + "\" is not a folder");
  log.Clear();
  EXPECT_EQ(gif.Begin(machine, dir / "none" / "x.gif", 0, true), Status::error_opening_file);
  EXPECT_EQ(log.Tagged("[AGIF] "),
            std::vector<std::string>{"[AGIF] Begin: unable to create \"" +
                                     (dir / "none" / "x.gif").string() + "\": the folder \"" +
                                     (dir / "none").string() + "\" does not exist"});
  gif.AddFrame(machine);  // nothing open: nothing happens
  EXPECT_EQ(gif.GetFramesEncoded(), 0u);
}

// A process id that names no process: a child that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// What a recording killed part way left, cut anywhere, is kept at the next
// recording of its name as a GIF of the whole frames it holds, and said.
TEST_F(GifRecorderTest, WhatAKilledRecordingLeftIsKeptWithItsWholeFrames) {
  // Recordings of one to four frames: each shorter one is the start of the
  // next, so its length without the trailer is where a frame ends.
  std::vector<std::size_t> frameEnds;
  std::vector<unsigned char> whole;
  const std::vector<uint8_t> screen = Display().screenCopy;
  for (int count = 1; count <= 4; ++count) {
    Display().screenCopy = screen;
    GifRecorder gif;
    ASSERT_EQ(gif.Begin(machine, dir / "whole.gif", 25, true), Status::ok);
    for (int i = 0; i < count; ++i) {
      Display().screenCopy[i] = static_cast<uint8_t>(0x0F << i);
      gif.AddFrame(machine);
    }
    gif.Finish();
    const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(dir / "whole.gif");
    ASSERT_GE(bytes.size(), 2u);
    if (!whole.empty()) {
      ASSERT_TRUE(std::equal(whole.begin(), whole.end() - 1, bytes.begin()));
    }
    whole = bytes;
    frameEnds.push_back(bytes.size() - 1);
  }
  ASSERT_EQ(ReadGif(whole).frames.size(), 4u);
  const std::string stale = ".k.gif.tmp" + std::to_string(EndedProcess()) + "-0";
  const struct {
    std::size_t length;  // of the file the killed run left
    std::string said;    // in brackets after the kept name
    int frames;          // -1: not a GIF that can be read
  } cases[] = {
      {whole.size() - 1, "4 frames, 0.16 seconds", 4},  // all but the trailer
      {whole.size(), "4 frames, 0.16 seconds", 4},      // complete, only not renamed
      {frameEnds[3] - 1, "3 frames, 0.12 seconds", 3},  // the last frame cut short
      {frameEnds[0], "1 frame, 0.04 seconds", 1},
      {30, "30 bytes", -1},  // within the colour table
      {8, "8 bytes", -1},    // within the header
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    velvtest::WriteFileBytes(dir / stale, std::vector<unsigned char>(whole.begin(), whole.begin() + c.length));
    GifRecorder gif;
    ASSERT_EQ(gif.Begin(machine, dir / "k.gif", 25, true), Status::ok);
    ASSERT_EQ(gif.KeptFiles().size(), 1u);
    const utils::KeptFile& kept = gif.KeptFiles()[0];
    EXPECT_EQ(kept.path, dir / "k-unfinished.gif");
    EXPECT_EQ(kept.message, "An earlier run was stopped while it wrote the GIF \"" + (dir / "k.gif").string() +
                                "\": what it wrote is kept as \"" + kept.path.string() + "\" (" + c.said + ")");
    const GifImage img = Read("k-unfinished.gif");
    if (c.frames < 0) {
      EXPECT_FALSE(img.ok);
      EXPECT_EQ(velvtest::ReadFileBytes(kept.path).size(), c.length);
    } else {
      EXPECT_TRUE(img.ok) << img.error;
      EXPECT_EQ(img.frames.size(), static_cast<std::size_t>(c.frames));
    }
    gif.Finish();
    std::filesystem::remove(kept.path);
  }
}

TEST_F(GifRecorderTest, SizeChangeClosesWithTheFramesSoFar) {
  GifRecorder gif;
  ASSERT_EQ(gif.Begin(machine, dir / "size.gif", 25, true), Status::ok);
  gif.AddFrame(machine);
  gif.AddFrame(machine);
  hosttest::LogCapture log;
  Display().hasBorder = false;  // as a model without a border picture would
  gif.AddFrame(machine);
  EXPECT_FALSE(gif.IsOpen());
  const auto lines = log.Tagged("[AGIF] ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "[AGIF] Stopping animated GIF creation due to dimensions changing from (352,296) "
            "to (256,192)");
  EXPECT_NE(lines[1].find("(2 frames encoded)"), std::string::npos);
  const GifImage img = Read("size.gif");
  ASSERT_TRUE(img.ok) << img.error;
  EXPECT_EQ(img.frames.size(), 2u);

  // Asking for a border the display lacks records 256 x 192 from the start.
  ASSERT_EQ(gif.Begin(machine, dir / "noborder.gif", 0, true), Status::ok);
  EXPECT_EQ(gif.GetWidth(), 256u);
  EXPECT_EQ(gif.GetHeight(), 192u);
}

TEST_F(GifRecorderTest, WriteFailureSurfacesThroughTheMachineSeam) {
  MachineGifRecorderAdapter adapter;
  hosttest::LogCapture log;
  ASSERT_EQ(adapter.Begin(machine, "/dev/full", 0, true), Status::ok);
  EXPECT_EQ(adapter.AddFrame(machine), Status::ok);
  EXPECT_EQ(adapter.Finish(), Status::error_saving_file);
  bool logged = false;
  for (const auto& line : log.Tagged("[AGIF] "))
    logged |= line.find("when attempting to close the gif") != std::string::npos;
  EXPECT_TRUE(logged);

  // A frame that could not be added fails; the file is closed.
  ASSERT_EQ(adapter.Begin(machine, dir / "s.gif", 0, true), Status::ok);
  Display().hasBorder = false;
  EXPECT_EQ(adapter.AddFrame(machine), Status::codec_error);
  EXPECT_FALSE(adapter.Recorder().IsOpen());
}

TEST_F(GifRecorderTest, MachineScreenshotsUseTheRecorder) {
  // The machine's own screenshot goes through the default seam.
  ASSERT_EQ(machine.Machine::SaveScreenAsGIF(dir / "shot.gif", true), Status::ok);
  const GifImage img = Read("shot.gif");
  ASSERT_TRUE(img.ok) << img.error;
  ASSERT_EQ(img.frames.size(), 1u);
  EXPECT_EQ(img.frames[0].indices, Expected(true));

  velvtest::WriteFileText(dir / "plain", "x");
  EXPECT_EQ(machine.Machine::SaveScreenAsGIF(dir / "plain" / "x.gif", true), Status::error_opening_file);
  EXPECT_EQ(machine.Machine::SaveScreenAsGIF("/dev/full", true), Status::error_saving_file);
}

// A booted 48K's screen, checked against ffmpeg's decoding of the file.
TEST(GifRecorderBooted, CopyrightScreenDecodesAlike) {
  VELV_REQUIRE_TOOL("ffmpeg");
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
  NullMachineContext context;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
  ASSERT_EQ(m.Initialise(), Status::ok);
  for (int frame = 0; frame < 120; ++frame) m.RunFrame();
  const auto dir = velvtest::MakeTempDir("boot");
  GifRecorder gif;
  ASSERT_EQ(gif.Begin(m, dir / "boot.gif", 0, true), Status::ok);
  gif.AddFrame(m);
  gif.Finish();

  std::vector<uint8_t> px;
  uint32_t w = 0, h = 0;
  RenderDisplayToIndexed(m.GetDisplay(), px, true, false, w, h);
  ASSERT_EQ(w, 352u);
  ASSERT_EQ(h, 296u);
  // White border, white paper, black text on the bottom line.
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(px[std::size_t{56 + 100} * w + 200], 7);
  const auto bottom = px.begin() + static_cast<long>((56 + 184) * w);
  EXPECT_NE(std::find(bottom, bottom + static_cast<long>(8 * w), 0), bottom + static_cast<long>(8 * w));

  std::string rgb;
  ASSERT_EQ(velvtest::RunCommand("ffmpeg -v error -i '" + (dir / "boot.gif").string() +
                                     "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                                 &rgb),
            0);
  ASSERT_EQ(rgb.size(), px.size() * 3);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < px.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (static_cast<uint8_t>(rgb[i * 3 + c]) != display_render::kPaletteRGB[px[i] * 3u + c]) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
