#include "core/machine/beeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/machine/machine_settings.h"

namespace {

constexpr uint32_t kFrame = 69888;

// The index of the sample a T-state falls in, as the beeper computes it.
std::size_t Index(uint32_t t) { return static_cast<std::size_t>(uint64_t{t} * 882 / kFrame); }

// Checks that samples [from, to) all hold `level`.
void ExpectRun(const std::vector<int16_t>& s, std::size_t from, std::size_t to, int16_t level) {
  for (std::size_t i = from; i < to; ++i) {
    ASSERT_EQ(s[i], level) << "sample " << i;
  }
}

class BeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beeper.SetVolume(100);
    beeper.SetFrameLength(kFrame);
    beeper.StartFrame();
  }
  Beeper beeper;
};

TEST_F(BeeperTest, RendersAKnownSequenceOfLevelChanges) {
  EXPECT_EQ(beeper.GetAmplitude(), 8192);
  EXPECT_EQ(beeper.GetMicAmplitude(), 9011);
  beeper.SetEarMic(0, true, false);      // on from the start
  beeper.SetEarMic(34944, false, true);  // MIC alone is silence
  beeper.SetEarMic(52416, true, true);   // EAR and MIC: the louder level
  beeper.SetLevel(60000, false);
  beeper.SetLevel(60001, true);  // same sample: only the later level is heard
  beeper.EndFrame();

  const auto& s = beeper.GetSamples();
  ASSERT_EQ(s.size(), 882u);
  ASSERT_EQ(Index(34944), 441u);
  ASSERT_EQ(Index(52416), 661u);
  ASSERT_EQ(Index(60000), Index(60001));
  ExpectRun(s, 0, 441, 8192);
  ExpectRun(s, 441, 661, 0);
  ExpectRun(s, 661, Index(60000), 9011);
  ExpectRun(s, Index(60000), 882, 8192);

  // A frame without changes holds the level left by the previous one.
  beeper.StartFrame();
  beeper.EndFrame();
  ExpectRun(beeper.GetSamples(), 0, 882, 8192);
}

// Frames one after another, each with at most one change: whatever the
// frames before left in the samples (a held level, a change, a frame nobody
// heard), a heard frame shows its own levels.
TEST_F(BeeperTest, EachHeardFrameShowsItsOwnLevels) {
  struct Frame {
    int32_t changeAt;  // -1: no change
    bool on;
    bool heard;
  };
  const Frame frames[] = {
      {0, true, true},       {-1, true, true},      {-1, true, true},  {34944, false, true},
      {-1, false, true},     {34944, true, false},  {-1, true, true},  {-1, true, false},
      {52416, false, false}, {-1, false, true},     {100, true, true}, {-1, true, true},
  };
  bool level = false;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const Frame& f = frames[i];
    beeper.StartFrame();
    const bool before = level;
    if (f.changeAt >= 0) beeper.SetLevel(static_cast<uint32_t>(f.changeAt), f.on);
    level = f.on;
    if (!f.heard) {
      beeper.EndUnheardFrame();
      continue;
    }
    beeper.EndFrame();
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::size_t split = f.changeAt >= 0 ? Index(static_cast<uint32_t>(f.changeAt)) : 0;
    ExpectRun(beeper.GetSamples(), 0, split, before ? 8192 : 0);
    ExpectRun(beeper.GetSamples(), split, 882, level ? 8192 : 0);
  }
}

TEST_F(BeeperTest, AChangeAtOrBeyondTheFrameEndOnlyReachesTheLastSample) {
  beeper.SetLevel(kFrame + 500, true);
  beeper.EndFrame();
  ExpectRun(beeper.GetSamples(), 0, 881, 0);
  EXPECT_EQ(beeper.GetSamples()[881], 8192);
}

TEST_F(BeeperTest, WithoutAFrameLengthOnlyEndFrameWrites) {
  Beeper fresh;
  fresh.SetVolume(100);
  fresh.StartFrame();
  fresh.SetLevel(100, true);
  fresh.SetLevel(30000, false);
  fresh.SetLevel(40000, true);
  EXPECT_EQ(fresh.GetCursor(), 0u);
  ExpectRun(fresh.GetSamples(), 0, 882, 0);
  fresh.EndFrame();
  ExpectRun(fresh.GetSamples(), 0, 882, 8192);
}

// A frame given 880 samples maps its T-states onto those.
TEST_F(BeeperTest, AFrameOfAnotherShareMapsOntoItsSamples) {
  AudioFrameTiming timing;
  timing.samples = 880;
  beeper.BeginFrame(timing);
  beeper.SetLevel(kFrame / 2, true);
  beeper.EndFrame();
  ASSERT_EQ(beeper.GetSamples().size(), 880u);
  ExpectRun(beeper.GetSamples(), 0, 440, 0);
  ExpectRun(beeper.GetSamples(), 440, 880, 8192);
  std::vector<int16_t> host(880, 0);
  beeper.MixInto(host);
  EXPECT_EQ(host[439], 0);
  EXPECT_EQ(host[440], 8192);  // the step, then the coupling's decay
  EXPECT_GT(host[879], 0);
  EXPECT_LT(host[879], host[440]);
}

// The tape's signal: centred on silence (plus or minus half the amplitude),
// silent before the first edge (the low a tape starts from moves nothing),
// and fading back to silence over a frame in which the signal does not
// change (a pause, the end of the tape), even when given its level again.
TEST(TapeNoise, IsCentredAndFadesToSilenceWhenTheSignalStops) {
  Beeper tape(AudioDeviceKind::tape_noise);
  tape.SetCentred(true);
  tape.SetVolume(20);
  tape.SetFrameLength(kFrame);
  tape.StartFrame();
  EXPECT_EQ(tape.GetLevel(), 0);
  tape.SetLevel(kFrame / 8, false);
  EXPECT_EQ(tape.GetLevel(), 0);
  tape.SetLevel(kFrame / 4, true);
  tape.SetLevel(kFrame / 2, false);
  tape.SetLevel(3 * kFrame / 4, true);
  tape.EndFrame();
  const auto& s = tape.GetSamples();
  ExpectRun(s, 0, Index(kFrame / 4), 0);
  ExpectRun(s, Index(kFrame / 4), Index(kFrame / 2), 819);
  ExpectRun(s, Index(kFrame / 2), Index(3 * kFrame / 4), -819);
  ExpectRun(s, Index(3 * kFrame / 4), 882, 819);
  // No edge in the next frame: down to 0 by its end, and 0 from then on.
  tape.StartFrame();
  tape.SetLevel(kFrame / 2, true);
  tape.EndFrame();
  EXPECT_LT(tape.GetSamples()[0], 819);
  EXPECT_GT(tape.GetSamples()[0], 800);
  for (std::size_t i = 1; i < 882; ++i) ASSERT_LE(tape.GetSamples()[i], tape.GetSamples()[i - 1]) << i;
  EXPECT_EQ(tape.GetSamples()[881], 0);
  tape.StartFrame();
  tape.EndFrame();
  ExpectRun(tape.GetSamples(), 0, 882, 0);
}

// A speaker (the Ace's, the Spectrum's without the filter) and a DAC reach
// the mix AC-coupled: a note swings about 0, and a level held afterwards
// (the speaker left on, the DAC left off its middle) decays to exactly 0 in
// a quarter of a second and stays there, while the levels themselves hold.
// After frames nobody mixed the coupling has settled: a speaker still on is
// silent at once.
TEST(SpeakerCoupling, AHeldLevelReturnsToSilence) {
  struct Case {
    const char* name;
    AudioDeviceKind kind;
    bool dac;
    bool high;  // left at a level above 0 (else below)
  } cases[] = {
      {"speaker left on", AudioDeviceKind::beeper, false, true},
      {"DAC left high", AudioDeviceKind::samples, true, true},
      {"DAC left low", AudioDeviceKind::samples, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Beeper speaker(c.kind);
    speaker.SetVolume(100);
    speaker.SetFrameLength(kFrame);
    const auto set = [&](uint32_t t, bool on) {
      if (c.dac) {
        speaker.SetSample(t, on ? (c.high ? 200 : 40) : 128);
      } else {
        speaker.SetLevel(t, on);
      }
    };
    const auto frame = [&](bool mixed) {
      std::vector<int16_t> host(882, 0);
      if (mixed) speaker.MixInto(host);
      return host;
    };
    // Four frames of a 440 Hz note, then the level left where the note ended.
    int32_t low = 0, high = 0;
    for (int f = 0; f < 4; ++f) {
      speaker.StartFrame();
      for (uint32_t t = 0; t < kFrame; t += 3977) set(t, (t / 3977) % 2 == 0);
      set(kFrame - 100, true);
      speaker.EndFrame();
      for (int16_t v : frame(true)) {
        low = std::min<int32_t>(low, v);
        high = std::max<int32_t>(high, v);
      }
    }
    EXPECT_LT(low, -1000) << "the note does not swing below 0";
    EXPECT_GT(high, 1000);
    std::size_t silentFrom = 0;
    for (std::size_t f = 0; f < 20; ++f) {
      speaker.StartFrame();
      speaker.EndFrame();
      const std::vector<int16_t> host = frame(true);
      for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] != 0) silentFrom = f * 882 + i + 1;
      }
    }
    EXPECT_GT(silentFrom, 0u);
    EXPECT_LT(silentFrom, 44100u / 4) << "samples before silence";
    EXPECT_NE(speaker.GetSamples()[0], 0) << "the level itself holds";

    // Frames nobody mixed, a change in one of them: silence once mixed again.
    for (int f = 0; f < 3; ++f) {
      speaker.StartFrame();
      if (f == 1) set(kFrame / 2, false);
      if (f == 1) set(kFrame / 2 + 500, true);
      speaker.EndUnheardFrame();
      frame(false);
    }
    speaker.StartFrame();
    speaker.EndFrame();
    EXPECT_EQ(frame(true), std::vector<int16_t>(882, 0));
  }
}

TEST_F(BeeperTest, DacSamplesAndVolumes) {
  beeper.SetSample(0, 128);
  EXPECT_EQ(beeper.GetLevel(), 0);
  beeper.SetSample(10, 0);
  EXPECT_EQ(beeper.GetLevel(), -12800);
  beeper.SetSample(20, 255);
  EXPECT_EQ(beeper.GetLevel(), 12700);

  beeper.SetVolume(50);
  beeper.StartFrame();
  EXPECT_EQ(beeper.GetAmplitude(), 4096);
  EXPECT_EQ(beeper.GetMicAmplitude(), 4505);

  struct Case {
    int32_t in, stored;
  };
  for (Case c : {Case{0, 0}, Case{100, 100}, Case{150, 100}, Case{-5, 100}, Case{37, 37}}) {
    beeper.SetVolume(c.in);
    EXPECT_EQ(beeper.GetVolume(), c.stored) << c.in;
  }
}

TEST(AudioDevice, VolumeAndSwitchComeFromTheSettingsOfTheKind) {
  MachineSettings settings;
  settings.BeeperVolume = 60;
  settings.TapeVolume = 250;
  settings.AYVolume = 7;
  settings.SpeechVolume = 8;
  settings.SamplesVolume = 9;
  settings.EmulateAY = false;
  settings.HearSamples = false;
  EXPECT_EQ(VolumeSettingForKind(settings, AudioDeviceKind::beeper), 60);
  EXPECT_EQ(VolumeSettingForKind(settings, AudioDeviceKind::tape_noise), 250);
  EXPECT_EQ(VolumeSettingForKind(settings, AudioDeviceKind::ay), 7);
  EXPECT_EQ(VolumeSettingForKind(settings, AudioDeviceKind::speech), 8);
  EXPECT_EQ(VolumeSettingForKind(settings, AudioDeviceKind::samples), 9);
  EXPECT_EQ(VolumeSettingForKind(settings, static_cast<AudioDeviceKind>(9)), 100);
  EXPECT_TRUE(IsAudioKindEnabled(settings, AudioDeviceKind::beeper));
  EXPECT_FALSE(IsAudioKindEnabled(settings, AudioDeviceKind::ay));
  EXPECT_FALSE(IsAudioKindEnabled(settings, AudioDeviceKind::samples));
  EXPECT_TRUE(IsAudioKindEnabled(settings, static_cast<AudioDeviceKind>(9)));

  // A device plays at 100 until its machine gives it the setting.
  Beeper speaker;
  Beeper tape(AudioDeviceKind::tape_noise);
  EXPECT_EQ(speaker.GetKind(), AudioDeviceKind::beeper);
  EXPECT_EQ(speaker.GetVolume(), 100);
  EXPECT_EQ(tape.GetKind(), AudioDeviceKind::tape_noise);
}

TEST(AudioMix, SaturatesInsteadOfWrapping) {
  struct Case {
    int16_t a, b, sum;
  };
  for (Case c : {Case{1000, 2000, 3000}, Case{30000, 9011, 32767}, Case{32767, 1, 32767},
                 Case{-30000, -12800, -32768}, Case{-32768, -1, -32768},
                 Case{-32768, 32767, -1}}) {
    EXPECT_EQ(MixSample(c.a, c.b), c.sum) << c.a << " + " << c.b;
  }

  Beeper beeper;
  beeper.SetVolume(100);
  beeper.SetFrameLength(kFrame);
  beeper.StartFrame();
  beeper.SetEarMic(0, true, true);
  beeper.EndFrame();
  std::vector<int16_t> host(882, 30000);
  host[1] = -5000;
  beeper.MixInto(host);
  EXPECT_EQ(host[0], 32767);
  // -5000 plus the coupled level one sample on: 9011 less its decay.
  EXPECT_EQ(host[1], 4001);
  EXPECT_EQ(host[881], 32767);

  std::vector<int16_t> small(441, 7);
  beeper.MixInto(small);  // size differs: nothing added
  EXPECT_EQ(small, std::vector<int16_t>(441, 7));
}

// Records the calls it gets, to check the order of a device list.
class Probe : public EmulatedAudioDevice {
 public:
  Probe(std::string name, std::vector<std::string>& log)
      : EmulatedAudioDevice(AudioDeviceKind::ay), m_name(std::move(name)), m_log(log) {}
  void StartFrame() override { m_log.push_back(m_name + ".start " + std::to_string(FrameSamples())); }
  void EndFrame() override { m_log.push_back(m_name + ".end"); }
  void MixInto(std::vector<int16_t>&) override {}

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
};

TEST(AudioDeviceList, KeepsOrderWithoutDuplicates) {
  std::vector<std::string> log;
  Probe a("a", log), b("b", log), c("c", log);
  AudioDeviceList list;
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_FALSE(list.Add(&a));
  EXPECT_TRUE(list.Add(&c));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_TRUE(list.Remove(&b));  // closes the gap
  EXPECT_FALSE(list.Remove(&b));
  ASSERT_EQ(list.size(), 2u);
  AudioFrameTiming timing;
  timing.samples = 881;
  list.StartFrame(timing);
  list.EndFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a.start 881", "c.start 881", "a.end", "c.end"}));
}

// Each frame gets its share of 44100 samples a second of the machine's
// clock; the fraction carries, so a long run has exactly its share.
TEST(AudioSampleClock, FramesShareTheMachinesSampleClock) {
  struct Case {
    const char* machine;
    uint32_t frameLength, clockHz;
    std::size_t shortest, longest;
    uint64_t frames, samples;  // over that many frames
  } cases[] = {
      {"48K", 69888, 3500000, 880, 881, 10000, 8805888},  // 880.5888 a frame
      {"128K", 70908, 3546900, 881, 882, 35469, 31270428},  // 881.6298 a frame
      {"ZX81 and Ace", 65000, 3250000, 882, 882, 1000, 882000},
      {"no clock", 69888, 0, 882, 882, 10, 8820},
  };
  for (const Case& c : cases) {
    AudioSampleClock clock;
    uint64_t total = 0;
    std::size_t shortest = SIZE_MAX, longest = 0;
    uint64_t tstates = 0;
    for (uint64_t f = 0; f < c.frames; ++f) {
      const AudioFrameTiming t = clock.NextFrame(c.frameLength, c.clockHz);
      if (c.clockHz != 0) {
        // The phase is where the frame starts past the last sample boundary.
        ASSERT_EQ(t.phase, (tstates * 44100) % c.clockHz) << c.machine << " frame " << f;
      }
      tstates += c.frameLength;
      total += t.samples;
      shortest = std::min(shortest, t.samples);
      longest = std::max(longest, t.samples);
    }
    EXPECT_EQ(total, c.samples) << c.machine;
    EXPECT_EQ(shortest, c.shortest) << c.machine;
    EXPECT_EQ(longest, c.longest) << c.machine;
  }
}

}  // namespace
