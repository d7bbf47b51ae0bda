// --recaudio and --recav while a recording or a tape plays, and the --avcfg
// pairs that adjust the video recording.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console_recording.h"
#include "core/host/video_recorder.h"
#include "recording_files.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

// One value ffprobe reports for the first stream of a kind; -1 when none.
long Probe(const fs::path& file, const std::string& stream, const std::string& entry,
           bool count = false) {
  std::string out;
  velvtest::RunCommand("ffprobe -v error " + std::string(count ? "-count_frames " : "") +
                           "-select_streams " + stream + ":0 -show_entries stream=" + entry +
                           " -of csv=p=0 " + velvcontest::Quote(file.string()),
                       &out);
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

// The samples of `frames` 48K frames from the machine's start: the sound
// runs at 44100 samples a second of the 3.5 MHz clock, 880.5888 a frame.
long Samples48K(long frames) { return static_cast<long>(frames * 69888LL * 44100 / 3500000); }

// The frame count of the summary line "[RZXP] N frames played @".
long FramesPlayed(const std::string& output) {
  const auto at = output.find("[RZXP] ");
  const auto summary = output.find(" frames played @ ");
  if (summary == std::string::npos) return -1;
  const auto start = output.rfind("[RZXP] ", summary);
  (void)at;
  return std::stol(output.substr(start + 7, summary - start - 7));
}

TEST(VelvconMediaRecording, AudioOfAPlayedRecordingHasASampleBlockPerFrame) {
  VELV_REQUIRE_TOOL("ffprobe");
  const fs::path dir = velvtest::MakeTempDir("recaudio");
  ASSERT_TRUE(velvcontest::MakeRecording(dir / "game.rzx", 60));
  const long frames = static_cast<long>(velvcontest::RecordedFrames(dir / "game.rzx"));
  ASSERT_GT(frames, 50);
  auto run = RunVelvcon({"--recaudio", "--playrecording", "game.rzx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(FramesPlayed(run.output), frames) << run.output;
  // Named after the loaded file.
  ASSERT_TRUE(fs::exists(dir / "game.wav")) << run.output;
  EXPECT_EQ(Probe(dir / "game.wav", "a", "duration_ts"), Samples48K(frames)) << run.output;
}

TEST(VelvconMediaRecording, VideoOfAPlayedTapeHasAPicturePerFrame) {
  VELV_REQUIRE_TOOL("ffprobe");
  const fs::path dir = velvtest::MakeTempDir("recav");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "-40", "--recav=tape.mp4",
                         "--recaudio=tape.wav",
                         velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const long frames = Probe(dir / "tape.mp4", "v", "nb_read_frames", true);
  EXPECT_GT(frames, 0) << run.output;
  EXPECT_GT(Probe(dir / "tape.mp4", "a", "duration_ts"), 0) << run.output;
  // Both recorders were fed by the same frames, and keep step: a picture
  // lasts a frame of the machine's clock (69888 / 3.5 MHz = 312 / 15625 s),
  // the sound has the frames' shares of 44100 samples a second.
  EXPECT_EQ(Probe(dir / "tape.wav", "a", "duration_ts"), Samples48K(frames)) << run.output;
  std::string rate;
  velvtest::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate"
                       " -of csv=p=0 " + velvcontest::Quote((dir / "tape.mp4").string()),
                       &rate);
  EXPECT_EQ(rate.substr(0, rate.find_first_of("\r\n")), "15625/312");
}

// While a script waits, every frame the host runs adds its sound.
// The shared objects the dynamic loader brought into a velvcon run, at start
// or later: LD_DEBUG=files names each one as it is loaded.
std::string LoadedLibraries(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path log = dir / "ld";
  std::string command = "cd " + velvcontest::Quote(dir.string()) + " && XDG_CONFIG_HOME=" +
                        velvcontest::Quote((dir / "config").string()) + " LD_DEBUG=files" +
                        " LD_DEBUG_OUTPUT=" + velvcontest::Quote(log.string()) + " " +
                        velvcontest::Quote(VELVCON_PATH);
  for (const auto& a : args) command += " " + velvcontest::Quote(a);
  std::string output;
  EXPECT_EQ(velvtest::RunCommand(command + " 2>&1", &output), 0) << output;
  std::string loaded;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    std::string text;
    velvtest::RunCommand("grep 'file=' " + velvcontest::Quote(entry.path().string()), &text);
    loaded += text;
    fs::remove(entry.path());
  }
  return loaded;
}

TEST(VelvconMediaRecording, FFmpegIsLoadedOnlyWhenAVideoIsRecorded) {
  const fs::path dir = velvtest::MakeTempDir("lazyav");
  // Sound and GIF output need none of it.
  std::string loaded = LoadedLibraries(
      dir, {"--machine", "48k", "--timeout", "-3", "--recaudio=a.wav", "--recgif=a.gif"});
  ASSERT_TRUE(Contains(loaded, "file=")) << "the loader logged nothing";
  for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libx264"}) {
    EXPECT_FALSE(Contains(loaded, library)) << library << " loaded:\n" << loaded;
  }
  EXPECT_TRUE(fs::exists(dir / "a.wav") && fs::exists(dir / "a.gif"));
  // The first video recording brings it in, and the file is written.
  loaded = LoadedLibraries(dir, {"--machine", "48k", "--timeout", "-3", "--recav=v.mp4"});
  EXPECT_TRUE(Contains(loaded, "libavcodec")) << loaded;
  EXPECT_GT(fs::exists(dir / "v.mp4") ? fs::file_size(dir / "v.mp4") : 0u, 0u);
}

TEST(VelvconMediaRecording, WaitingForAScriptRecordsEachFrame) {
  VELV_REQUIRE_TOOL("ffprobe");
  const fs::path dir = velvtest::MakeTempDir("recwait");
  velvtest::WriteFileText(dir / "wait.lua", "velv.sleep(100000)\n");
  auto run = RunVelvcon({"--machine", "48k", "--recaudio=wait.wav", "--timeout", "-25", "wait.lua"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // The time limit ended the wait: the script did not complete.
  EXPECT_TRUE(Contains(run.output, "Abandoning operation having reached timeout value of 25 frames"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "Script has completed.")) << run.output;
  EXPECT_EQ(Probe(dir / "wait.wav", "a", "duration_ts"), Samples48K(25)) << run.output;
}

// Every rejected pair is said, and the run is refused before anything runs:
// no recording made with other values than those asked for.
TEST(VelvconMediaRecording, RejectedMediaPairsAreLoggedAndRecordNothing) {
  const fs::path dir = velvtest::MakeTempDir("avcfg");
  auto run = RunVelvcon({"--machine", "48k", "--recav=out.mp4", "--timeout", "-2", "--save", "end.szx",
                         "--avcfg", "profile=Main", "aacavgbytessec=18000", "border=yes",
                         "videobps=400000abc", "colour=red"},
                        dir);
  EXPECT_EQ(run.status, 2) << run.output;
  for (const char* line : {"[MENC] Unrecognised video profile setting of: Main",
                           "[MENC] Unsupported AAC Average Bytes per Second value of 18000",
                           "[MENC] Expected true or false for the 'border' value. Got yes",
                           "[MENC] Unknown media configuration key 'colour'",
                           "[CLI ] Nothing was recorded: the --recav settings above were refused"}) {
    EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
  }
  EXPECT_FALSE(Contains(run.output, "Creating")) << run.output;
  EXPECT_FALSE(fs::exists(dir / "out.mp4")) << run.output;
  EXPECT_FALSE(fs::exists(dir / "end.szx")) << run.output;

  // Without --recav the pairs have nothing to act on: refused, and judged
  // all the same.
  run = RunVelvcon({"--machine", "48k", "--avcfg", "colour=red"}, dir);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Contains(run.output, "[MENC] Unknown media configuration key 'colour'")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Error: --avcfg sets the options of the --recav recording, but no "
                                   "--recav is given (and the settings above were refused)"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "Creating")) << run.output;
}

TEST(VelvconMediaRecording, RecordersThatCannotStartOrFinishFailTheRun) {
  const fs::path dir = velvtest::MakeTempDir("recfail");
  velvtest::WriteFileText(dir / "plain", "x");
  auto run = RunVelvcon({"--machine", "48k", "--recaudio=plain/x.wav", "--recav=plain/x.mp4"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Unable to record audio: ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Unable to record video: ")) << run.output;

  // /dev/full takes the file but refuses its bytes.
  run = RunVelvcon({"--machine", "48k", "--recaudio=/dev/full"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;

  // A run that never ran the machine records nothing, and says so.
  run = RunVelvcon({"--machine", "48k", "--recaudio=empty.wav", "--recav=empty.mp4"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* option : {"--recaudio", "--recav"}) {
    EXPECT_TRUE(Contains(run.output, std::string("[CLI ] ") + option +
                                         " specified but the machine did not run, so the recording holds "
                                         "nothing: give --timeout, or a tape or recording to play\n"))
        << run.output;
  }
}

TEST(ParseAvConfig, PairsAreAppliedOrRejectedOneByOne) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  AVRecordingOptions options;
  const AVRecordingOptions before = options;
  EXPECT_EQ(ParseAvConfig(options, {}), Status::ok);

  EXPECT_EQ(ParseAvConfig(options, Pairs{{"profile", "high"}, {"videobps", "2000000"},
                                         {"border", "true"}, {"aacavgbytessec", "16000"},
                                         {"destwidth", "640"}, {"destheight", " 480"}}),
            Status::ok);
  EXPECT_EQ(options.profile, VideoProfile::High);
  EXPECT_EQ(options.videoBitsPerSecond, 2000000u);
  EXPECT_TRUE(options.includeBorder);
  EXPECT_EQ(options.aacAverageBytesPerSecond, 16000u);
  EXPECT_EQ(options.destinationWidth, 640u);
  EXPECT_EQ(options.destinationHeight, 480u);

  struct Case {
    std::pair<std::string, std::string> pair;
    Status status;
  };
  const Case cases[] = {
      {{"profile", "Main"}, Status::bad_param},
      {{"profile", "high,videobps=400000"}, Status::bad_param},
      {{"aacavgbytessec", "18000"}, Status::bad_param},
      {{"border", "yes"}, Status::bad_param},
      {{"videobps", "fast"}, Status::bad_param},
      {{"videobps", "3000000000"}, Status::bad_param},
      {{"bitrate", "400000"}, Status::bad_param},
      {{"", "1"}, Status::bad_param},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair.first + "=" + c.pair.second);
    AVRecordingOptions o = before;
    EXPECT_EQ(ParseAvConfig(o, Pairs{c.pair}), c.status);
    EXPECT_EQ(o.profile, before.profile);
    EXPECT_EQ(o.videoBitsPerSecond, before.videoBitsPerSecond);
    EXPECT_EQ(o.aacAverageBytesPerSecond, before.aacAverageBytesPerSecond);
    EXPECT_EQ(o.includeBorder, before.includeBorder);
  }

  // A number reads up to its first other character; a bad pair does not stop
  // the later ones.
  AVRecordingOptions o = before;
  EXPECT_EQ(ParseAvConfig(o, Pairs{{"videobps", "12abc"}, {"bitrate", "1"}, {"border", "false"}}),
            Status::bad_param);
  EXPECT_EQ(o.videoBitsPerSecond, 12u);
  EXPECT_FALSE(o.includeBorder);
}

}  // namespace
