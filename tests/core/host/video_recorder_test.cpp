#include "core/host/video_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/machine/display_render.h"
#include "core/models/spectrum/speccy48.h"
#include "log_capture.h"
#include "media_probe.h"
#include "test_support.h"

namespace {

class VideoRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config::Get().SetDefaults();
    dir = velvtest::MakeTempDir("mp4");
    // A picture set directly (no ROM): red border, white paper in the top
    // half, blue paper in the bottom half.
    SpeccyDisplay& d = Display();
    d.borderChanges = {{0, 2}};
    for (std::size_t row = 0; row < 192; ++row) {
      for (std::size_t cell = 0; cell < 32; ++cell) {
        d.screenCopy[row * 64 + 32 + cell] = row < 96 ? 0x38 : 0x08;
      }
    }
  }
  void TearDown() override { Config::Get().SetDefaults(); }
  SpeccyDisplay& Display() { return static_cast<SpeccyDisplay&>(machine.GetDisplay()); }

  AVRecordingOptions Options(const std::string& name) {
    AVRecordingOptions o;
    o.path = dir / name;
    return o;
  }
  // One emulated frame as the host feeds it: the picture, a 441 Hz square
  // wave, and the time moves on.
  void Feed(VideoRecorder& recorder, int frames) {
    std::vector<int16_t> sound(882);
    for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = (i / 50) % 2 ? 8000 : -8000;
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(recorder.AddVideoFrame(machine), 0);
      ASSERT_EQ(recorder.AddAudioFrame(sound), 0);
      recorder.CountFrame();
    }
  }

  std::filesystem::path dir;
  NullMachineContext context;
  Speccy48 machine{static_cast<int32_t>(Model::spectrum_48k), context};
};

bool Near(const std::vector<uint8_t>& rgb, std::size_t width, std::size_t x, std::size_t y,
          uint8_t index) {
  const uint8_t* p = &rgb[(y * width + x) * 3];
  const uint8_t* want = &display_render::kPaletteRGB[index * 3u];
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int{p[c]} - int{want[c]}) > 24) return false;
  }
  return true;
}

TEST_F(VideoRecorderTest, OptionsAreCheckedAllAtOnce) {
  struct Case {
    uint32_t bitrate;
    uint32_t aac;
    std::string name;
    std::vector<std::string> lines;  // after the tag, in order
  };
  const std::string bad = "The video bitrate value is invalid: ";
  const std::vector<Case> cases = {
      {65536, 12000, "a.mp4", {}},
      {32000000, 24000, "a.MP4", {}},
      {65535, 12000, "a.mp4", {bad + "65535 (range is 65536-32000000)"}},
      {32000001, 16000, "a.mp4", {bad + "32000001 (range is 65536-32000000)"}},
      {800000, 14000, "a.mp4", {"The AAC average bytes per second value is invalid: 14000"}},
      {800000, 20000, "a.mov", {"Unsupported output video file extension: \"{dir}/a.mov\""}},
      {800000, 12000, "noext", {"The output video file has no extension: \"{dir}/noext\""}},
      // Two failed checks: two lines, one status.
      {1, 24000, "b.avi",
       {bad + "1 (range is 65536-32000000)",
        "Unsupported output video file extension: \"{dir}/b.avi\""}},
  };
  for (const Case& c : cases) {
    AVRecordingOptions o = Options(c.name);
    o.videoBitsPerSecond = c.bitrate;
    o.aacAverageBytesPerSecond = c.aac;
    hosttest::LogCapture log;
    EXPECT_EQ(VideoRecorder::Validate(o), c.lines.empty() ? Status::ok : Status::bad_param)
        << c.name << " " << c.bitrate;
    std::vector<std::string> want;
    for (std::string line : c.lines) {
      const auto at = line.find("{dir}");
      if (at != std::string::npos) line.replace(at, 5, dir.string());
      want.push_back("[WENC] " + line);
    }
    EXPECT_EQ(log.Tagged("[WENC] "), want) << c.name << " " << c.bitrate;
  }

  // A frame rate of 0, and a destination size of 0 that means the source's.
  AVRecordingOptions o = Options("c.mp4");
  o.videoBitsPerSecond = 800000;
  o.framesPerSecond = 0;
  o.destinationWidth = 0;
  o.destinationHeight = 300;
  hosttest::LogCapture log;
  EXPECT_EQ(VideoRecorder::Validate(o), Status::bad_param);
  EXPECT_EQ(log.Tagged("[WENC] "),
            std::vector<std::string>{"[WENC] The FPS value is invalid: 0"});
  EXPECT_FALSE(o.destinationWidth.has_value());
  EXPECT_EQ(o.destinationHeight, 300u);

  // The record's defaults come from the settings value it is given.
  MachineSettings settings;
  settings.AVVideoProfile = 2;
  settings.AVVideoApplyEncodeWidthOverride = true;
  const AVRecordingOptions fromSettings(settings);
  EXPECT_EQ(fromSettings.profile, VideoProfile::High);
  EXPECT_EQ(fromSettings.videoBitsPerSecond, 800000u);
  EXPECT_EQ(fromSettings.aacAverageBytesPerSecond, 12000u);
  EXPECT_EQ(fromSettings.destinationWidth, 1024u);
  EXPECT_FALSE(fromSettings.destinationHeight.has_value());
  EXPECT_EQ(fromSettings.framesPerSecond, 50u);
  EXPECT_EQ(VideoProfileToString(static_cast<VideoProfile>(5)), "<Bad VideoProfile 5>");
}

TEST_F(VideoRecorderTest, FfmpegReadsWhatWasRecorded) {
  VELV_REQUIRE_TOOL("ffprobe");
  VELV_REQUIRE_TOOL("ffmpeg");
  struct Case {
    std::string name;
    VideoProfile profile;
    bool border;
    std::optional<uint32_t> width, height;
    int frames;
    std::string profileText;  // what ffprobe calls it
    int wantWidth, wantHeight;
  };
  const std::vector<Case> cases = {
      {"border.mp4", VideoProfile::High, true, {}, {}, 25, "High", 352, 296},
      {"scaled.mp4", VideoProfile::Baseline, false, 640u, 481u, 10, "Baseline", 640, 482},
      {"main.mp4", VideoProfile::Main, true, {}, {}, 3, "Main", 352, 296},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AVRecordingOptions o = Options(c.name);
    o.profile = c.profile;
    o.includeBorder = c.border;
    o.destinationWidth = c.width;
    o.destinationHeight = c.height;
    o.aacAverageBytesPerSecond = 16000;
    hosttest::LogCapture log;
    VideoRecorder recorder;
    ASSERT_EQ(recorder.Start(machine, o), Status::ok);
    EXPECT_TRUE(recorder.IsWriting());
    EXPECT_EQ(recorder.GetTime(), 0u);
    Feed(recorder, c.frames);
    EXPECT_EQ(recorder.GetFramesEncoded(), static_cast<uint64_t>(c.frames));
    EXPECT_EQ(recorder.GetTime(), 200000u * static_cast<uint64_t>(c.frames));
    EXPECT_EQ(recorder.Finish(), Status::ok);
    EXPECT_FALSE(recorder.IsWriting());
    const uint32_t sw = c.border ? 352 : 256, sh = c.border ? 296 : 192;
    EXPECT_EQ(log.Tagged("[WENC] "),
              (std::vector<std::string>{
                  "[WENC] Encoding from source dimensions of (" + std::to_string(sw) + "," +
                      std::to_string(sh) + ") to (" + std::to_string(c.wantWidth) + "," +
                      std::to_string(c.wantHeight) + ")",
                  "[WENC] Finalising the video file \"" + o.path.string() + "\" (" +
                      std::to_string(c.frames) + " frames encoded)"}));

    const hosttest::ProbedFile probed = hosttest::Probe(o.path);
    ASSERT_TRUE(probed.ok) << probed.output;
    const auto video = probed.Stream("video");
    const auto audio = probed.Stream("audio");
    ASSERT_FALSE(video.empty()) << probed.output;
    ASSERT_FALSE(audio.empty()) << probed.output;
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_NE(video.at("profile").find(c.profileText), std::string::npos) << video.at("profile");
    EXPECT_EQ(video.at("width"), std::to_string(c.wantWidth));
    EXPECT_EQ(video.at("height"), std::to_string(c.wantHeight));
    EXPECT_EQ(video.at("r_frame_rate"), "50/1");
    EXPECT_EQ(video.at("nb_read_frames"), std::to_string(c.frames));
    EXPECT_EQ(audio.at("codec_name"), "aac");
    EXPECT_EQ(audio.at("sample_rate"), "44100");
    EXPECT_EQ(audio.at("channels"), "1");
    const double videoSeconds = std::stod(video.at("duration"));
    const double audioSeconds = std::stod(audio.at("duration"));
    EXPECT_NEAR(videoSeconds, c.frames * 0.02, 0.001);
    EXPECT_NEAR(audioSeconds, videoSeconds, 0.05);

    if (c.border) {
      // The tenth picture is shown at 0.18 s.
      const std::vector<double> times = hosttest::VideoFrameTimes(o.path);
      ASSERT_EQ(times.size(), static_cast<std::size_t>(c.frames));
      if (c.frames >= 10) {
        EXPECT_NEAR(times[9], 0.18, 1e-6);
      }
      // Border, white paper at the top and blue at the bottom: the right way
      // up, in the palette's colours.
      const std::vector<uint8_t> rgb = hosttest::DecodeFirstPicture(o.path);
      ASSERT_EQ(rgb.size(), 352u * 296u * 3u);
      EXPECT_TRUE(Near(rgb, 352, 10, 10, 2));
      EXPECT_TRUE(Near(rgb, 352, 340, 285, 2));
      EXPECT_TRUE(Near(rgb, 352, 176, 56 + 40, 7));
      EXPECT_TRUE(Near(rgb, 352, 176, 56 + 150, 1));
    }
  }
}

TEST_F(VideoRecorderTest, APictureSizeChangeStopsWithAPlayableFile) {
  VELV_REQUIRE_TOOL("ffprobe");
  AVRecordingOptions o = Options("size.mp4");
  o.includeBorder = true;
  VideoRecorder recorder;
  ASSERT_EQ(recorder.Begin(machine, o), Status::ok);
  Feed(recorder, 4);
  hosttest::LogCapture log;
  Display().hasBorder = false;
  EXPECT_EQ(recorder.AddVideoFrame(machine), 0);
  EXPECT_FALSE(recorder.IsWriting());
  const auto lines = log.Tagged("[WENC] ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "[WENC] Stopping video recording due to dimensions changing from (352,296) to "
            "(256,192)");
  EXPECT_NE(lines[1].find("(4 frames encoded)"), std::string::npos);
  EXPECT_EQ(recorder.Finish(), Status::ok);  // again: nothing more
  EXPECT_EQ(recorder.Finish(), Status::ok);
  EXPECT_EQ(log.Tagged("[WENC] ").size(), 2u);
  const hosttest::ProbedFile probed = hosttest::Probe(o.path);
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.Stream("video").at("nb_read_frames"), "4");
}

// A file that cannot be made says why; a muxer that cannot write its
// header is a codec error.
TEST_F(VideoRecorderTest, SetupFailuresSayTheirCause) {
  velvtest::WriteFileText(dir / "plain", "x");
  const struct {
    std::filesystem::path path;
    std::string cause;
  } cases[] = {
      {dir / "missing" / "a.mp4", "the folder \"" + (dir / "missing").string() + "\" does not exist"},
      {dir / "plain" / "a.mp4", "\"" + (dir / "plain").string() + "\" is not a folder"},
  };
  for (const auto& c : cases) {
    hosttest::LogCapture log;
    AVRecordingOptions o;
    o.path = c.path;
    VideoRecorder recorder;
    EXPECT_EQ(recorder.Begin(machine, o), Status::error_opening_file) << c.path;
    EXPECT_FALSE(recorder.IsWriting());
    EXPECT_TRUE(log.Contains("[WENC] Creating the sink writer failed: unable to create \"" + c.path.string() +
                             "\": " + c.cause))
        << c.path;
  }
  // A device that takes nothing fails when the header goes out. Its name
  // has no .mp4, so the recorder is opened through a link.
  std::error_code ec;
  std::filesystem::create_symlink("/dev/full", dir / "full.mp4", ec);
  ASSERT_FALSE(ec);
  hosttest::LogCapture log;
  VideoRecorder recorder;
  EXPECT_EQ(recorder.Begin(machine, Options("full.mp4")), Status::codec_error);
  EXPECT_TRUE(log.Contains("[WENC] Creating the sink writer failed: writing the file header: "));
  EXPECT_FALSE(recorder.IsWriting());
  EXPECT_EQ(recorder.Finish(), Status::ok);
}

// The disk fills while the file is completed: the failure is logged and
// reported, and the recorder is closed.
TEST_F(VideoRecorderTest, AFailedCompletionIsReported) {
  AVRecordingOptions o = Options("late.mp4");
  VideoRecorder recorder;
  ASSERT_EQ(recorder.Begin(machine, o), Status::ok);
  Feed(recorder, 5);
  hosttest::LogCapture log;
  Status status = Status::ok;
  {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = std::filesystem::file_size(velvtest::FileBeingWritten(o.path));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    status = recorder.Finish();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(status, Status::error_saving_file);
  EXPECT_TRUE(recorder.Failed());
  EXPECT_FALSE(recorder.IsWriting());
  EXPECT_TRUE(log.Contains("[WENC] Finalising the video file failed: "));
  EXPECT_EQ(recorder.Finish(), Status::error_saving_file);
}

}  // namespace
