#include "core/host/wav_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "log_capture.h"
#include "media_probe.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
uint32_t Get32(const Bytes& b, std::size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// The header of the format, written out by hand.
Bytes ExpectedHeader(const std::string& artist, const std::string& date) {
  Bytes info;
  Put(info, "INFO");
  auto item = [&info](const std::string& id, const std::string& text) {
    Put(info, id);
    Put32(info, static_cast<uint32_t>(text.size()));
    Put(info, text);
    if (text.size() % 2) info.push_back(0);
  };
  item("IART", artist);
  item("ISFT", "Velvane 2.0.7 " + velv::BuildTag());
  item("ICRD", date);
  item("ICMT", "Audio recording of session");
  Bytes h;
  Put(h, "RIFF");
  Put32(h, 0);
  Put(h, "WAVE");
  Put(h, "fmt ");
  Put32(h, 16);
  Put16(h, 1);
  Put16(h, 1);
  Put32(h, 44100);
  Put32(h, 88200);
  Put16(h, 2);
  Put16(h, 16);
  Put(h, "LIST");
  Put32(h, static_cast<uint32_t>(info.size()));
  h.insert(h.end(), info.begin(), info.end());
  Put(h, "data");
  Put32(h, 0);
  return h;
}

class WavRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = velvtest::MakeTempDir("wav"); }
  std::vector<int16_t> Frame(int16_t first) {
    std::vector<int16_t> f(882);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<int16_t>(first + i);
    return f;
  }
  std::filesystem::path dir;
};

TEST_F(WavRecorderTest, HeaderIsExactAndAnEmptyRecordingIsValid) {
  // An odd artist is padded; the 26-byte ISFT and ICMT are not.
  for (const std::string artist : {"ZX Spectrum 48k", "<none>"}) {
    const auto path = dir / (artist.substr(0, 1) + ".wav");
    WavRecorder wav;
    ASSERT_EQ(wav.Open(path, artist), Status::ok);
    const std::string date = WavRecorder::TodayText();
    EXPECT_EQ(date.size(), 10u);
    Bytes expected = ExpectedHeader(artist, date);
    const uint32_t riff = static_cast<uint32_t>(expected.size() - 8);
    for (int i = 0; i < 4; ++i) expected[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    // While recording the sizes say what the file holds: no samples yet.
    // The file has its name only once it is complete.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(velvtest::ReadFileBytes(velvtest::FileBeingWritten(path)), expected);
    EXPECT_EQ(wav.GetDataSizePosition(), expected.size() - 4);
    EXPECT_EQ(wav.Finish(), Status::ok);
    EXPECT_FALSE(wav.IsOpen());
    EXPECT_TRUE(wav.GetPath().empty());
    EXPECT_EQ(velvtest::ReadFileBytes(path), expected) << artist;
  }
  // The fixed parts add up as the format has them: 12 + 24 + 8 + 102 + 8,
  // the 102 with a program text of 26 characters (a build of a checkout
  // with changes not committed adds a "+" and its pad byte).
  const std::size_t software = ("Velvane 2.0.7 " + velv::BuildTag()).size();
  EXPECT_EQ(ExpectedHeader("ABC", "2026-01-01").size(), 154u - 26u + software + software % 2);
}

// Each second of sound is on disk once the next frame comes, with the sizes
// of what the file holds then: a recording cut short plays to about its
// last second.
TEST_F(WavRecorderTest, SamplesAreWrittenAboutEverySecondWithTheirSizes) {
  const auto path = dir / "long.wav";
  WavRecorder wav;
  ASSERT_EQ(wav.Open(path, "ZX Spectrum 48k"), Status::ok);
  const std::size_t header = wav.GetDataSizePosition() + 4;
  std::vector<int16_t> frame = Frame(-400);
  const std::filesystem::path writing = velvtest::FileBeingWritten(path);
  constexpr std::size_t kSecond = 50 * 882 * 2;  // fifty frames
  for (std::size_t seconds = 1; seconds <= 3; ++seconds) {
    for (int i = 0; i < 50; ++i) wav.AppendSamples(frame);
    const uint64_t data = (seconds - 1) * (kSecond + 1764);
    Bytes bytes = velvtest::ReadFileBytes(writing);
    ASSERT_EQ(bytes.size(), header + data) << seconds;
    EXPECT_EQ(Get32(bytes, 4), header - 8 + data);
    EXPECT_EQ(Get32(bytes, header - 4), data);
    wav.AppendSamples(frame);  // the 51st frame passes the second
    bytes = velvtest::ReadFileBytes(writing);
    ASSERT_EQ(bytes.size(), header + seconds * (kSecond + 1764)) << seconds;
    EXPECT_EQ(Get32(bytes, 4), header - 8 + seconds * (kSecond + 1764));
    EXPECT_EQ(Get32(bytes, header - 4), seconds * (kSecond + 1764));
    EXPECT_EQ(wav.GetPendingSampleCount(), 0u);
  }
  wav.AppendSamples(frame);
  EXPECT_EQ(wav.Finish(), Status::ok);
  const Bytes bytes = velvtest::ReadFileBytes(path);
  const uint64_t data = 3 * (kSecond + 1764) + 1764;
  ASSERT_EQ(bytes.size(), header + data);
  EXPECT_EQ(Get32(bytes, 4), header - 8 + data);
  EXPECT_EQ(Get32(bytes, header - 4), data);
  // Finishing again changes nothing.
  EXPECT_EQ(wav.Finish(), Status::ok);
  EXPECT_EQ(velvtest::ReadFileBytes(path), bytes);
}

TEST_F(WavRecorderTest, FfmpegDecodesTheSamplesAndTheTags) {
  VELV_REQUIRE_TOOL("ffprobe");
  const auto path = dir / "tags.wav";
  {
    WavRecorder wav;
    ASSERT_EQ(wav.Open(path, "ZX Spectrum 128k"), Status::ok);
    for (int i = 0; i < 7; ++i) wav.AppendSamples(Frame(static_cast<int16_t>(i * 1000)));
  }  // released: finished
  const hosttest::ProbedFile probed = hosttest::Probe(path);
  ASSERT_TRUE(probed.ok) << probed.output;
  const auto audio = probed.Stream("audio");
  EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
  EXPECT_EQ(audio.at("sample_rate"), "44100");
  EXPECT_EQ(audio.at("channels"), "1");
  EXPECT_EQ(probed.format.at("tag:artist"), "ZX Spectrum 128k");
  EXPECT_EQ(probed.format.at("tag:encoder"), "Velvane 2.0.7 " + velv::BuildTag());
  EXPECT_EQ(probed.format.at("tag:date"), WavRecorder::TodayText());
  EXPECT_EQ(probed.format.at("tag:comment"), "Audio recording of session");
  const std::vector<int16_t> samples = hosttest::DecodeAudio(path);
  ASSERT_EQ(samples.size(), 7u * 882u);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(samples[882 * 6 + 881], 6000 + 881);
}

TEST_F(WavRecorderTest, OpeningFailures) {
  hosttest::LogCapture log;
  WavRecorder wav;
  velvtest::WriteFileText(dir / "plain", "x");
  EXPECT_EQ(wav.Open(dir / "missing" / "a.wav", "m"), Status::error_opening_file);
  EXPECT_FALSE(wav.IsOpen());
  EXPECT_EQ(wav.Open(dir / "plain" / "a.wav", "m"), Status::error_opening_file);
  EXPECT_FALSE(wav.IsOpen());
  // Each says why.
  EXPECT_EQ(log.Tagged("[WAVW] "),
            (std::vector<std::string>{"[WAVW] Unable to create the audio file \"" + (dir / "missing" / "a.wav").string() +
                                          "\": the folder \"" + (dir / "missing").string() + "\" does not exist",
                                      "[WAVW] Unable to create the audio file \"" + (dir / "plain" / "a.wav").string() +
                                          "\": \"" + (dir / "plain").string() + "\" is not a folder"}));
  log.Clear();

  // A file that takes nothing: the header's write fails, is logged and
  // closes the recorder; the recording reports the failure.
  EXPECT_EQ(wav.Open("/dev/full", "m"), Status::error_saving_file);
  EXPECT_FALSE(wav.IsOpen());
  EXPECT_TRUE(wav.Failed());
  const auto lines = log.Tagged("[WAVW] ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[WAVW] Writing the audio file \"/dev/full\" failed (writing the header): " +
                          std::string(std::strerror(ENOSPC)));
  wav.AppendSamples(Frame(0));  // nothing happens
  EXPECT_EQ(wav.Finish(), Status::error_saving_file);
}

// What a recording killed part way left (its sizes still 0, a sample half
// written) is kept at the next recording of its name with the sizes of the
// whole samples it holds, so that it plays, and said.
TEST_F(WavRecorderTest, WhatAKilledRecordingLeftIsKeptWithItsSizesMended) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::vector<uint8_t> left = WavRecorder::BuildHeader("m", "2024-01-01");
  const std::size_t header = left.size();
  for (int i = 0; i < 8821; ++i) left.push_back(static_cast<uint8_t>(i));  // 4410 samples and a half
  const std::filesystem::path stale = dir / (".rec.wav.tmp" + std::to_string(gone) + "-0");
  velvtest::WriteFileBytes(stale, std::vector<unsigned char>(left.begin(), left.end()));

  WavRecorder wav;
  ASSERT_EQ(wav.Open(dir / "rec.wav", "m"), Status::ok);
  ASSERT_EQ(wav.KeptFiles().size(), 1u);
  EXPECT_EQ(wav.KeptFiles()[0].message, "An earlier run was stopped while it wrote the audio recording \"" +
                                            (dir / "rec.wav").string() + "\": what it wrote is kept as \"" +
                                            (dir / "rec-unfinished.wav").string() + "\" (0.10 seconds of sound)");
  EXPECT_EQ(wav.Finish(), Status::ok);
  const auto kept = velvtest::ReadFileBytes(dir / "rec-unfinished.wav");
  ASSERT_EQ(kept.size(), header + 8820);
  const auto le32 = [&](std::size_t at) {
    return static_cast<uint32_t>(kept[at] | kept[at + 1] << 8 | kept[at + 2] << 16 | kept[at + 3] << 24);
  };
  EXPECT_EQ(le32(4), kept.size() - 8);
  EXPECT_EQ(le32(header - 4), 8820u);
  EXPECT_EQ(hosttest::DecodeAudio(dir / "rec-unfinished.wav").size(), 4410u);
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// A disk that fills part way: the flush fails, the recorder closes and the
// recording reports it.
TEST_F(WavRecorderTest, AWriteFailurePartWayEndsTheRecording) {
  const auto path = dir / "full.wav";
  WavRecorder wav;
  ASSERT_EQ(wav.Open(path, "m"), Status::ok);
  hosttest::LogCapture log;
  std::vector<int16_t> frame = Frame(1);
  {
    // Files of this process may grow to 1 MiB while this block runs.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 1189; ++i) wav.AppendSamples(frame);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  }
  EXPECT_FALSE(wav.IsOpen());
  EXPECT_TRUE(wav.Failed());
  EXPECT_TRUE(log.Contains("[WAVW] Writing the audio file \"" + path.string() +
                           "\" failed (writing samples): "));
  wav.AppendSamples(frame);
  EXPECT_EQ(wav.Finish(), Status::error_saving_file);
}

TEST_F(WavRecorderTest, TheSizeLimitEndsAValidFile) {
  const auto path = dir / "limit.wav";
  hosttest::LogCapture log;
  WavRecorder wav;
  ASSERT_EQ(wav.Open(path, "m"), Status::ok);
  wav.SetDataLimit(3001);  // whole samples only: 3000 bytes
  std::vector<int16_t> frame = Frame(5);
  wav.AppendSamples(frame);
  EXPECT_TRUE(wav.IsOpen());
  wav.AppendSamples(frame);
  EXPECT_FALSE(wav.IsOpen());
  EXPECT_TRUE(wav.ReachedSizeLimit());
  EXPECT_FALSE(wav.Failed());
  EXPECT_TRUE(log.Contains("[WAVW] Stopping the audio recording: \"" + path.string() +
                           "\" has reached the largest size a WAV file can have"));
  EXPECT_EQ(wav.Finish(), Status::ok);
  const Bytes bytes = velvtest::ReadFileBytes(path);
  const std::size_t header = wav.GetDataSizePosition() + 4;
  ASSERT_EQ(bytes.size(), header + 3000);
  EXPECT_EQ(Get32(bytes, header - 4), 3000u);
  EXPECT_EQ(Get32(bytes, 4), header - 8 + 3000);
  // The last sample kept is the 618th of the second frame.
  EXPECT_EQ(bytes[header + 2998] | bytes[header + 2999] << 8, 5 + 617);
}

}  // namespace
