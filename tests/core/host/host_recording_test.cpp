// The host's audio mix with its WAV and MP4 recordings.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "core/host/video_recorder.h"
#include "core/host/wav_recorder.h"
#include "host_fixture.h"
#include "log_capture.h"
#include "media_probe.h"
#include "test_support.h"

namespace {

using hosttest::HostTest;

// Adds the same value to every sample of the frame.
class ConstantDevice : public EmulatedAudioDevice {
 public:
  ConstantDevice(AudioDeviceKind kind, int16_t value) : EmulatedAudioDevice(kind), m_value(value) {}
  void StartFrame() override {}
  void EndFrame() override {}
  void MixInto(std::vector<int16_t>& buffer) override {
    MixFrameInto(buffer, std::vector<int16_t>(buffer.size(), m_value));
  }

 private:
  int16_t m_value;
};

// A literal with its zero bytes.
template <std::size_t N>
std::string Literal(const char (&text)[N]) {
  return std::string(text, N - 1);
}

using Devices = std::vector<std::unique_ptr<ConstantDevice>>;

Devices Make(std::initializer_list<std::pair<AudioDeviceKind, int16_t>> list) {
  Devices out;
  for (const auto& [kind, value] : list) out.push_back(std::make_unique<ConstantDevice>(kind, value));
  return out;
}

class RecordingHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir = velvtest::MakeTempDir("rec");
  }
  // A 48K whose own devices are taken out of the mix, so that only the
  // given ones sound.
  Machine& MakeWith(Devices& devices) {
    Machine& m = Make48K();
    std::vector<EmulatedAudioDevice*> own(m.GetAudioDevices().begin(),
                                          m.GetAudioDevices().end());
    for (EmulatedAudioDevice* d : own) m.RemoveAudioDevice(d);
    for (auto& d : devices) m.AddAudioDevice(d.get());
    return m;
  }
  bool FrameIs(int16_t value) const {
    const auto& frame = host->GetAudioFrame();
    return frame.size() == kAudioFrameSamples &&
           std::all_of(frame.begin(), frame.end(), [value](int16_t s) { return s == value; });
  }
  std::filesystem::path dir;
};

TEST_F(RecordingHostTest, EachSwitchGatesItsKindAndTheSumSaturates) {
  Devices devices;
  for (int kind = 0; kind < 6; ++kind) {
    devices.push_back(std::make_unique<ConstantDevice>(static_cast<AudioDeviceKind>(kind),
                                                       static_cast<int16_t>(1 << kind)));
  }
  MakeWith(devices);
  struct Switch {
    bool Config::*setting;
    int16_t bit;
  };
  const std::vector<Switch> switches = {{&Config::EmulateBeeper, 1},
                                        {&Config::TapeHearNoises, 2},
                                        {&Config::EmulateAY, 4},
                                        {&Config::HearSpeech, 8},
                                        {&Config::HearSamples, 16}};
  host->MixAudioFrame();
  EXPECT_TRUE(FrameIs(63));
  for (const Switch& s : switches) {
    Config::Get().*s.setting = false;
    host->ApplySettings(MachineSettings(Config::Get()));
    host->MixAudioFrame();
    // Kind 5 has no switch: it always sounds.
    EXPECT_TRUE(FrameIs(static_cast<int16_t>(63 - s.bit))) << s.bit << " " << host->GetAudioFrame()[0];
    Config::Get().*s.setting = true;
    host->ApplySettings(MachineSettings(Config::Get()));
  }

  Devices loud = Make({{AudioDeviceKind::beeper, 30000}, {AudioDeviceKind::ay, 30000}});
  MakeWith(loud);
  host->MixAudioFrame();
  EXPECT_TRUE(FrameIs(INT16_MAX));
  Devices low = Make({{AudioDeviceKind::beeper, -30000}, {AudioDeviceKind::ay, -30000}});
  MakeWith(low);
  host->MixAudioFrame();
  EXPECT_TRUE(FrameIs(INT16_MIN));
}

TEST_F(RecordingHostTest, AMutedHostRecordsSilence) {
  Devices devices = Make({{AudioDeviceKind::beeper, 1234}});
  MakeWith(devices);
  const auto path = dir / "muted.wav";
  ASSERT_EQ(host->Recording().StartRecordingAudio(path), Status::ok);
  EXPECT_TRUE(host->Recording().IsRecordingAudio());
  host->MixAudioFrame();
  EXPECT_TRUE(FrameIs(1234));
  host->SetMute(true);
  for (int i = 0; i < 3; ++i) {
    host->MixAudioFrame();
    EXPECT_TRUE(FrameIs(0));
  }
  EXPECT_EQ(host->Recording().StopRecordingAudio(), Status::ok);
  EXPECT_FALSE(host->Recording().IsRecordingAudio());
  const auto bytes = velvtest::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 4u * 882 * 2);
  const std::size_t data = bytes.size() - 4 * 882 * 2;
  std::vector<int16_t> samples(4 * 882);
  std::memcpy(samples.data(), bytes.data() + data, samples.size() * 2);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 882,
                          [](int16_t s) { return s == 1234; }));
  EXPECT_TRUE(std::all_of(samples.begin() + 882, samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(RecordingHostTest, AudioRecordingControl) {
  hosttest::LogCapture log;
  // Without a machine the artist is "<none>" and only silence is mixed.
  EXPECT_EQ(host->Recording().StartRecordingAudio(dir / "none.wav"), Status::ok);
  EXPECT_TRUE(log.Contains("[HOST] Recording audio to " + (dir / "none.wav").string()));
  host->MixAudioFrame();
  EXPECT_EQ(host->Recording().GetWavRecorder()->GetPendingSampleCount(), 0u);

  Make48K();
  // A new start finishes the running file first.
  ASSERT_EQ(host->Recording().StartRecordingAudio(dir / "48.wav"), Status::ok);
  const auto none = velvtest::ReadFileBytes(dir / "none.wav");
  const std::string noneText(none.begin(), none.end());
  EXPECT_NE(noneText.find(Literal("IART\x06\0\0\0<none>")), std::string::npos);
  EXPECT_NE(none[4], 0);  // sizes patched
  host->MixAudioFrame();
  EXPECT_EQ(host->Recording().GetWavRecorder()->GetPendingSampleCount(), 882u);

  // A start that cannot open its file leaves a recorder that is not open.
  EXPECT_EQ(host->Recording().StartRecordingAudio(dir / "missing" / "a.wav"), Status::error_opening_file);
  EXPECT_FALSE(host->Recording().IsRecordingAudio());
  EXPECT_NE(host->Recording().GetWavRecorder(), nullptr);
  const auto bytes = velvtest::ReadFileBytes(dir / "48.wav");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(Literal("IART\x0F\0\0\0ZX Spectrum 48k\0ISFT")), std::string::npos);
  // The header (with a program text of 26 characters; a build of a checkout
  // with changes not committed adds a "+" and its pad byte) and two frames.
  const std::size_t software = ("Velvane 2.0.7 " + velv::BuildTag()).size();
  EXPECT_EQ(bytes.size(), 166u - 26u + software + software % 2 + 1764u);

  // A file that cannot be written: the start reports it, so does the stop.
  EXPECT_EQ(host->Recording().StartRecordingAudio("/dev/full"), Status::error_saving_file);
  EXPECT_FALSE(host->Recording().IsRecordingAudio());
  EXPECT_EQ(host->Recording().GetAudioRecordingStatus(), Status::error_saving_file);
  EXPECT_EQ(host->Recording().StopRecordingAudio(), Status::error_saving_file);
  EXPECT_EQ(host->Recording().GetAudioRecordingStatus(), Status::error_saving_file);
  EXPECT_EQ(host->Recording().StopRecordingAudio(), Status::ok);  // nothing to stop
}

TEST_F(RecordingHostTest, VideoRecordingControl) {
  VELV_REQUIRE_TOOL("ffprobe");
  hosttest::LogCapture log;
  AVRecordingOptions options;
  options.path = dir / "run.mp4";
  options.profile = static_cast<VideoProfile>(5);
  options.videoBitsPerSecond = 400000;
  EXPECT_EQ(host->Recording().StartRecordingAV(options), Status::no_machine);
  EXPECT_FALSE(host->Recording().IsRecordingAV());
  const std::vector<std::string> started = {
      "[HOST] Recording AV to " + options.path.string(),
      "[HOST]      Video bitrate: 400000 bits per second",
      "[HOST]  AAC avg bytes/sec: 12000",
      "[HOST]      Video profile: <Bad VideoProfile 5>",
      "[HOST]     Include border: false"};
  auto lines = log.Tagged("[HOST] ");
  ASSERT_GE(lines.size(), started.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), started);

  // A running 48K, recorded by its frames; a profile out of range is Main.
  Make48K();
  host->SetThrottle(false);
  host->SetPaused(false);
  ASSERT_EQ(host->Recording().StartRecordingAV(options), Status::ok);
  EXPECT_TRUE(host->Recording().IsRecordingAV());
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(host->Update(i + 1));
  EXPECT_EQ(host->Recording().GetVideoRecorder()->GetFramesEncoded(), 12u);
  // A picture lasts a 48K frame: 69888 T-states at 3.5 MHz, 19.968 ms.
  EXPECT_EQ(host->Recording().GetVideoRecorder()->GetFrameDuration(), 199680u);
  EXPECT_EQ(host->Recording().GetVideoRecorder()->GetTime(), 12u * 199680u);
  EXPECT_EQ(host->Recording().StopRecordingAV(), Status::ok);
  EXPECT_FALSE(host->Recording().IsRecordingAV());
  const hosttest::ProbedFile probed = hosttest::Probe(options.path);
  ASSERT_TRUE(probed.ok) << probed.output;
  EXPECT_EQ(probed.Stream("video").at("nb_read_frames"), "12");
  EXPECT_EQ(probed.Stream("video").at("profile"), "Main");
  EXPECT_EQ(probed.Stream("video").at("width"), "256");

  // Options that fail their checks leave a recorder that is not writing.
  options.path = dir / "bad.mov";
  EXPECT_EQ(host->Recording().StartRecordingAV(options), Status::bad_param);
  EXPECT_FALSE(host->Recording().IsRecordingAV());

  // The host's end completes the recordings it still has.
  options.path = dir / "end.mp4";
  options.includeBorder = true;
  ASSERT_EQ(host->Recording().StartRecordingAV(options), Status::ok);
  ASSERT_EQ(host->Recording().StartRecordingAudio(dir / "end.wav"), Status::ok);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(host->Update(100 + i));
  host->RemoveObserver(&observer);
  host.reset();
  const hosttest::ProbedFile end = hosttest::Probe(dir / "end.mp4");
  ASSERT_TRUE(end.ok) << end.output;
  EXPECT_EQ(end.Stream("video").at("nb_read_frames"), "3");
  EXPECT_EQ(end.Stream("video").at("width"), "352");
  const hosttest::ProbedFile wav = hosttest::Probe(dir / "end.wav");
  ASSERT_TRUE(wav.ok) << wav.output;
  // Three frames' shares of the 48K's sample clock (880.59 a frame).
  EXPECT_EQ(hosttest::DecodeAudio(dir / "end.wav").size(), 880u + 881u + 880u);
  host = std::make_unique<MachineHost>();
  host->AddObserver(&observer);
}

}  // namespace

namespace {

// What a killed recording of each kind left beside its name is told to the
// user, as a warning naming where it is kept, when the next recording of that
// name starts: the windowed program shows it as the console does.
TEST_F(RecordingHostTest, TheUserIsToldWhereAKilledRecordingIsKept) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  Make48K();
  const struct {
    const char* name;
    const char* kind;
    std::function<Status(const std::filesystem::path&)> start;
  } cases[] = {
      {"a.gif", "GIF", [&](const std::filesystem::path& p) { return host->Recording().StartRecordingGif(p, 25, false); }},
      {"a.wav", "audio recording", [&](const std::filesystem::path& p) { return host->Recording().StartRecordingAudio(p); }},
      {"a.mp4", "video recording",
       [&](const std::filesystem::path& p) {
         AVRecordingOptions options;
         options.path = p;
         return host->Recording().StartRecordingAV(options);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velvtest::WriteFileText(dir / ("." + std::string(c.name) + ".tmp" + std::to_string(gone) + "-0"), "half");
    ASSERT_EQ(c.start(dir / c.name), Status::ok);
    MessageForUser message;
    ASSERT_TRUE(host->PopMessageForUser(message));
    EXPECT_EQ(message.style, MessageStyle::warning);
    const std::filesystem::path kept = dir / ("a-unfinished" + std::filesystem::path(c.name).extension().string());
    EXPECT_EQ(message.text.rfind("An earlier run was stopped while it wrote the " + std::string(c.kind) + " \"" +
                                     (dir / c.name).string() + "\": what it wrote is kept as \"" + kept.string() +
                                     "\" (",
                                 0),
              0u)
        << message.text;
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(host->PopMessageForUser(message));
  }
  host->Recording().StopRecordingGif();
  EXPECT_EQ(host->Recording().StopRecordingAudio(), Status::ok);
  EXPECT_EQ(host->Recording().StopRecordingAV(), Status::ok);
}

}  // namespace
