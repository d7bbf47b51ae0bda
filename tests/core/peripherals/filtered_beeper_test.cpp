#include "core/peripherals/filtered_beeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>


namespace {

constexpr uint32_t kBeeperFrame = 69888;

class FilteredBeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beeper.SetFrameLength(kBeeperFrame);
    beeper.StartFrame();
  }

  // Ends the frame at T-state `end` and starts the next one.
  void EndFrame(uint32_t end = kBeeperFrame) {
    now = end;
    beeper.EndFrame();
    beeper.StartFrame();
  }

  uint32_t now = kBeeperFrame;
  BeeperFiltered beeper{[this] { return now; }};
};

TEST(FilteredBeeperFilter, TapsAreANormalisedSymmetricSinc) {
  const auto& taps = BeeperFiltered::Coefficients();
  EXPECT_NEAR(taps[50], 0.12744f, 0.00002f);
  EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-5);
  for (std::size_t n = 0; n < 50; ++n) EXPECT_FLOAT_EQ(taps[n], taps[100 - n]) << n;
  // Zeros of the sinc fall on every eighth tap from the centre.
  EXPECT_NEAR(taps[58], 0.0f, 1e-7f);
  EXPECT_NEAR(taps[42], 0.0f, 1e-7f);
}

// On a machine's sample clock the frames of a 48K (69888 T-states at
// 3.5 MHz) have 880 or 881 samples, and a square wave keeps its pitch in
// the output: 3.5 MHz / 7952 T-states = 440.14 Hz at 44100 samples a second.
TEST(FilteredBeeperFilter, FramesFollowTheMachinesSampleClock) {
  uint32_t now = kBeeperFrame;
  BeeperFiltered b{[&now] { return now; }};
  EXPECT_TRUE(b.IsFiltered());
  EXPECT_EQ(b.GetKind(), AudioDeviceKind::beeper);
  b.SetFrameLength(kBeeperFrame);
  AudioSampleClock clock;
  std::vector<int16_t> all;
  uint64_t total = 0;  // T-states since the start
  std::size_t shortest = 10000, longest = 0;
  for (int f = 0; f < 100; ++f) {
    const AudioFrameTiming timing = clock.NextFrame(kBeeperFrame, 3500000);
    // The T-states after the last frame's last sample boundary wait at the
    // front of the buffer: phase / 44100 of them.
    EXPECT_EQ(b.GetCarried(), static_cast<int32_t>(timing.phase / 44100)) << f;
    b.BeginFrame(timing);
    for (uint64_t t = (total + 3975) / 3976 * 3976; t < total + kBeeperFrame; t += 3976) {
      b.SetLevel(static_cast<uint32_t>(t - total), (t / 3976) % 2 != 0);
    }
    total += kBeeperFrame;
    b.EndFrame();
    ASSERT_EQ(b.GetSamples().size(), timing.samples);
    shortest = std::min(shortest, timing.samples);
    longest = std::max(longest, timing.samples);
    if (f >= 5) all.insert(all.end(), b.GetSamples().begin(), b.GetSamples().end());
  }
  EXPECT_EQ(shortest, 880u);
  EXPECT_EQ(longest, 881u);
  std::size_t first = 0, last = 0, rises = 0;
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i - 1] < 0 && all[i] >= 0) {
      if (rises++ == 0) first = i;
      last = i;
    }
  }
  ASSERT_GT(rises, 500u);
  const double hz = static_cast<double>(rises - 1) * 44100.0 / static_cast<double>(last - first);
  EXPECT_NEAR(hz, 3500000.0 / 7952.0, 0.05);
}

TEST_F(FilteredBeeperTest, LevelsFollowEarMicAndTheVolumeSetting) {
  beeper.SetEarMic(10, true, false);
  EXPECT_EQ(beeper.GetLevel(), 12288);
  beeper.SetEarMic(20, true, true);
  EXPECT_EQ(beeper.GetLevel(), 13516);
  beeper.SetEarMic(30, false, true);
  EXPECT_EQ(beeper.GetLevel(), 0);
  beeper.SetVolume(50);  // as the machine passes on a changed setting
  beeper.SetLevel(40, true);
  EXPECT_EQ(beeper.GetLevel(), 6144);
  beeper.SetSample(50, 200);  // no DAC: nothing changes
  EXPECT_EQ(beeper.GetLevel(), 6144);
  EXPECT_EQ(beeper.GetLastChange(), 40);
}

TEST_F(FilteredBeeperTest, RepeatedAndSimultaneousChanges) {
  beeper.SetLevel(100, true);
  EXPECT_EQ(beeper.GetCursor(), 100);
  // The same level again moves nothing.
  beeper.SetLevel(200, true);
  EXPECT_EQ(beeper.GetCursor(), 100);
  EXPECT_EQ(beeper.GetLastChange(), 100);
  // The next real change fills from the last real one.
  beeper.SetLevel(300, false);
  EXPECT_EQ(beeper.GetCursor(), 300);
  EXPECT_EQ(beeper.GetTStateBuffer()[99], 0);
  EXPECT_EQ(beeper.GetTStateBuffer()[100], 12288);
  EXPECT_EQ(beeper.GetTStateBuffer()[299], 12288);
  // A change at the same T-state writes nothing but replaces the level.
  beeper.SetLevel(300, true);
  EXPECT_EQ(beeper.GetCursor(), 300);
  EXPECT_EQ(beeper.GetLevel(), 12288);
  // Too late to fit the buffer: the level changes, nothing is written.
  beeper.SetLevel(kBeeperFrame + 100, false);
  EXPECT_EQ(beeper.GetCursor(), 300);
  EXPECT_EQ(beeper.GetLevel(), 0);
  EXPECT_EQ(beeper.GetLastChange(), static_cast<int32_t>(kBeeperFrame + 100));
}

TEST_F(FilteredBeeperTest, SingleStepRisesThroughTheFilterThenDecays) {
  beeper.SetLevel(kBeeperFrame / 2, true);
  EndFrame();
  const auto first = beeper.GetSamples();
  ASSERT_EQ(first.size(), 882u);
  // Silent before the edge (less the filter's half length of 12.5 samples).
  for (std::size_t i = 0; i < 425; ++i) ASSERT_EQ(first[i], 0) << i;
  // Rises to about the step height and settles below it as the DC blocker
  // lets it fall.
  const int16_t peak = *std::max_element(first.begin(), first.end());
  EXPECT_GT(peak, 11000);
  EXPECT_LT(peak, 14500);
  EXPECT_LT(first[881], peak);
  EXPECT_GT(first[881], 8000);
  // The next frames hold the level: the blocker takes the offset out, by
  // 0.999 a sample, and the speaker is silent again well within 0.2 s.
  beeper.SetLevel(10, true);  // same level: no change recorded
  std::vector<int16_t> after;
  for (int f = 0; f < 10; ++f) {
    EndFrame();
    after.insert(after.end(), beeper.GetSamples().begin(), beeper.GetSamples().end());
  }
  EXPECT_LT(after[0], first[881]);
  for (std::size_t i = 1; i < after.size(); ++i) ASSERT_LE(after[i], after[i - 1]) << i;
  for (std::size_t i = 5 * 882; i < after.size(); ++i) ASSERT_EQ(after[i], 0) << i;
}

TEST_F(FilteredBeeperTest, ConstantLevelSettlesNearZero) {
  beeper.SetLevel(0, true);
  for (int f = 0; f < 40; ++f) {
    beeper.SetLevel(1, false);  // a real change each frame keeps resampling
    beeper.SetLevel(1, true);
    EndFrame();
  }
  // The blocker keeps whole numbers only, so a fraction of the input's
  // offset (under 1/0.001 of a unit) remains: near 0 against a full scale of
  // 12288.
  for (int16_t s : beeper.GetSamples()) ASSERT_LT(std::abs(s), 1100);
}

TEST_F(FilteredBeeperTest, SquareWaveIsCentredAndBounded) {
  // 1 kHz at 3.5 MHz: a half period of 1750 T-states.
  bool on = false;
  std::vector<int16_t> all;
  for (int f = 0; f < 10; ++f) {
    for (uint32_t t = 0; t < kBeeperFrame; t += 1750) beeper.SetLevel(t, on = !on);
    EndFrame();
    if (f >= 5) all.insert(all.end(), beeper.GetSamples().begin(), beeper.GetSamples().end());
  }
  const double mean = std::accumulate(all.begin(), all.end(), 0.0) / all.size();
  EXPECT_LT(std::abs(mean), 1500.0);
  const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
  EXPECT_LT(*lo, -4000);
  EXPECT_GT(*hi, 4000);
  EXPECT_LT(*hi - *lo, 2 * 14500);
}

TEST_F(FilteredBeeperTest, OverrunCarriesIntoTheNextFrame) {
  beeper.SetLevel(100, true);
  beeper.SetLevel(kBeeperFrame + 20, false);  // the last instruction ran past the end
  EXPECT_EQ(beeper.GetCursor(), static_cast<int32_t>(kBeeperFrame + 20));
  EndFrame(kBeeperFrame + 23);
  EXPECT_EQ(beeper.GetCursor(), 20);
  EXPECT_EQ(beeper.GetLastChange(), 23);
  EXPECT_EQ(beeper.GetTStateBuffer()[0], 12288);
  EXPECT_EQ(beeper.GetTStateBuffer()[19], 12288);
}

// Frames nobody hears skip the filter but keep the speaker's T-states in
// step; heard again, the sound is the heard beeper's but for the constant
// offset it was left with, which dies away.
TEST(FilteredBeeperUnheard, KeepsStepAndResumesWithoutAJump) {
  uint32_t now = kBeeperFrame;
  BeeperFiltered heard{[&now] { return now; }};
  BeeperFiltered skipped{[&now] { return now; }};
  for (BeeperFiltered* b : {&heard, &skipped}) {
    b->SetFrameLength(kBeeperFrame);
    b->StartFrame();
  }
  // A square wave of 1 kHz (1750 T-states a half period), whose last
  // change runs past the end of each frame.
  const auto toggle = [](BeeperFiltered& b, uint32_t frame) {
    for (uint32_t t = 300 + frame * 7; t < kBeeperFrame + 10; t += 1750) b.SetLevel(t, (t / 1750) % 2 != 0);
  };
  for (uint32_t frame = 0; frame < 6; ++frame) {
    toggle(heard, frame);
    toggle(skipped, frame);
    now = kBeeperFrame + 12;
    heard.EndFrame();
    skipped.EndUnheardFrame();
    EXPECT_EQ(skipped.GetCursor(), heard.GetCursor()) << frame;
    EXPECT_EQ(skipped.GetLastChange(), heard.GetLastChange()) << frame;
    EXPECT_EQ(skipped.GetTStateBuffer()[0], heard.GetTStateBuffer()[0]) << frame;
    heard.StartFrame();
    skipped.StartFrame();
  }
  // A frame of silence settles the filters' history on the same level.
  for (BeeperFiltered* b : {&heard, &skipped}) {
    b->SetLevel(100, false);
    now = kBeeperFrame;
    b->EndFrame();
    b->StartFrame();
  }
  const int32_t offset = std::abs(heard.GetSamples()[881] - skipped.GetSamples()[881]);
  for (BeeperFiltered* b : {&heard, &skipped}) {
    toggle(*b, 6);
    now = kBeeperFrame + 12;
    b->EndFrame();
  }
  const auto& a = heard.GetSamples();
  const auto& b = skipped.GetSamples();
  // Their difference is only the offset dying away through the blocker
  // (times 0.999 a sample, give or take the rounding of each sample): the
  // edges and their filtering are the same in both.
  double worst = 0;
  for (std::size_t i = 1; i < a.size(); ++i) {
    const double step = (a[i] - b[i]) - 0.999 * (a[i - 1] - b[i - 1]);
    worst = std::max(worst, std::abs(step));
  }
  EXPECT_LE(worst, 3.0) << "the edges differ, not only the offset";
  EXPECT_LE(std::abs(a[0] - b[0]), offset + 2);
}

// However the speaker is left (high, low after a tone, or high when a frame
// nobody heard came between), its output returns to 0 within 0.2 s and
// stays there.
TEST_F(FilteredBeeperTest, ASpeakerAtRestReturnsToSilence) {
  struct Case {
    const char* name;
    bool toneFirst;
    bool endOn;
    bool unheardFrame;
  } cases[] = {
      {"left high", false, true, false},
      {"low after a tone", true, false, false},
      {"high after a tone", true, true, false},
      {"high, a frame unheard", false, true, true},
  };
  for (const Case& c : cases) {
    BeeperFiltered b{[this] { return now; }};
    b.SetFrameLength(kBeeperFrame);
    b.StartFrame();
    now = kBeeperFrame;
    if (c.toneFirst) {
      bool on = false;
      for (int f = 0; f < 3; ++f) {
        for (uint32_t t = 0; t < kBeeperFrame; t += 1750) b.SetLevel(t, on = !on);
        b.EndFrame();
        b.StartFrame();
      }
    }
    b.SetLevel(kBeeperFrame / 2, c.endOn);
    b.EndFrame();
    b.StartFrame();
    if (c.unheardFrame) {
      b.EndUnheardFrame();
      b.StartFrame();
    }
    for (int f = 0; f < 10; ++f) {
      b.EndFrame();
      b.StartFrame();
    }
    EXPECT_EQ(b.GetSamples(), std::vector<int16_t>(882, 0)) << c.name;
  }
}

TEST_F(FilteredBeeperTest, MixIntoAddsTheFrame) {
  beeper.SetLevel(kBeeperFrame / 2, true);
  EndFrame();
  std::vector<int16_t> mix(882, 1);
  beeper.MixInto(mix);
  EXPECT_EQ(mix[881], beeper.GetSamples()[881] + 1);
  std::vector<int16_t> wrong(10, 1);
  beeper.MixInto(wrong);
  EXPECT_EQ(wrong, std::vector<int16_t>(10, 1));
}

}  // namespace
