#include "core/peripherals/ay8912.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/beeper.h"
#include "../machine/machine_fixture.h"

namespace {

using machinetest::TestMachine;

constexpr uint32_t kFrame = 69888;  // TestMachine's frame length
constexpr uint32_t kSpectrumClock = 1773400;
// 16 chip cycles per sample: one envelope tick and two tone ticks a sample.
constexpr uint32_t kSixteenCycleClock = 16 * 44100;

// Levels at volume 100.
constexpr int16_t kLevels[16] = {0,    81,   106,  162,  259,  407,  614,  886,
                                 1231, 1656, 2166, 2769, 3470, 4276, 5191, 6144};

// A chip plays at volume 100 until a machine gives it its setting; the
// context's AYLogLevel is the default 0.
class AYTest : public ::testing::Test {
 protected:
  // The chip's own levels in one mixed frame (before the output's coupling).
  std::vector<int16_t> Mix(AY8912& chip) {
    std::vector<int16_t> frame(kAudioFrameSamples, 0);
    chip.MixInto(frame);
    return chip.GetMixedLevels();
  }
  void Write(AY8912& chip, uint8_t reg, uint8_t value, uint32_t tstate = 0) {
    chip.SelectRegister(reg);
    chip.WriteRegister(value, tstate);
  }
  void SetTStates(uint64_t total) {
    machine.SetCompletedFrameTStates(0);
    machine.GetZ80().TStates = static_cast<uint32_t>(total);
  }

  NullMachineContext context;
  TestMachine machine{context};
};

// The step keeps the fraction of a cycle: clock * 65536 / rate, the product
// first (40.2132 cycles a sample at 1.7734 MHz, not 40).
TEST_F(AYTest, StepKeepsTheFractionOfACycle) {
  struct Case {
    uint32_t clock;
    uint32_t step;
  } cases[] = {{1773400, 2635409}, {812500, 1207437}, {1625000, 2414875}, {705600, 16 * 65536}};
  for (const Case& c : cases) {
    AY8912 chip(machine, 44100, c.clock);
    EXPECT_EQ(chip.GetStep(), c.step) << c.clock;
  }
}

// A tone keeps the chip's pitch, clock / (16 * period), over frames of
// 881 and 882 samples (the sample clock's shares of a frame), at the clocks
// of the 128K and the add-on boards: the fraction of a cycle carries from
// sample to sample and from frame to frame.
TEST_F(AYTest, TonePitchFollowsTheClockAcrossFrames) {
  for (uint32_t clock : {1773280u, 1773400u, 812500u, 1625000u}) {
    AY8912 chip(machine, 44100, clock);
    chip.SetRegister(0, 0);
    chip.SetRegister(1, 1);  // period 256
    chip.SetRegister(7, 0x3E);
    chip.SetRegister(8, 15);
    std::vector<int16_t> all;
    for (int f = 0; f < 300; ++f) {
      AudioFrameTiming timing;
      timing.samples = f % 3 == 0 ? 881 : 882;
      chip.BeginFrame(timing);
      std::vector<int16_t> frame(timing.samples, 0);
      chip.MixInto(frame);
      const std::vector<int16_t> levels = chip.GetMixedLevels();
      all.insert(all.end(), levels.begin(), levels.end());
    }
    std::size_t first = 0, last = 0, rises = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
      if (all[i - 1] == 0 && all[i] != 0) {
        if (rises++ == 0) first = i;
        last = i;
      }
    }
    ASSERT_GT(rises, 100u) << clock;
    const double hz = static_cast<double>(rises - 1) * 44100.0 / static_cast<double>(last - first);
    const double expected = clock / 4096.0;
    EXPECT_NEAR(hz, expected, expected * 1e-4) << clock;
  }
}

TEST_F(AYTest, LevelsFollowTheVolume) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  for (uint32_t v = 0; v < 16; ++v) EXPECT_EQ(chip.GetLevel(v), kLevels[v]) << v;
  chip.SetVolume(50);
  EXPECT_EQ(chip.GetLevel(15), 3072);
  chip.SetVolume(150);  // stored as 100
  EXPECT_EQ(chip.GetVolume(), 100);
  EXPECT_EQ(chip.GetLevel(15), 6144);
}

TEST_F(AYTest, RegistersAreMaskedToTheirWidth) {
  constexpr uint8_t kMasks[16] = {255, 15, 255, 15, 255, 15, 31, 255,
                                  31,  31, 31,  255, 255, 15, 255, 255};
  AY8912 chip(machine, 44100, kSpectrumClock);
  Write(chip, 7, 0xC0);  // both I/O ports are outputs, so R14 and R15 read back
  for (uint8_t r = 0; r < 16; ++r) {
    if (r == 7) continue;
    Write(chip, r, 0xFF);
    EXPECT_EQ(chip.GetRegister(r), kMasks[r]) << int(r);
    EXPECT_EQ(chip.ReadRegister(), kMasks[r]) << int(r);
  }
  // After a reset every tone period, 0 in the registers, counts as 1.
  chip.Reset();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(chip.GetTonePeriod(c), 1u);
}

TEST_F(AYTest, PortRegistersReadBackOnlyWhenTheMixerMakesThemOutputs) {
  struct Case {
    uint8_t reg;
    uint8_t outputBit;
  } cases[] = {{14, 0x40}, {15, 0x80}};
  for (const Case& c : cases) {
    AY8912 chip(machine, 44100, kSpectrumClock);
    Write(chip, c.reg, 0x5A);
    chip.SelectRegister(c.reg);
    EXPECT_EQ(chip.ReadRegister(), 0xFF) << int(c.reg);
    Write(chip, 7, c.outputBit);
    chip.SelectRegister(c.reg);
    EXPECT_EQ(chip.ReadRegister(), 0x5A) << int(c.reg);
    // The other port's bit does not open this one.
    Write(chip, 7, static_cast<uint8_t>(0xC0 & ~c.outputBit));
    chip.SelectRegister(c.reg);
    EXPECT_EQ(chip.ReadRegister(), 0xFF) << int(c.reg);
  }
}

TEST_F(AYTest, FloatingRegisterDecaysInTheModelsOrder) {
  struct Case {
    int32_t model;
    uint8_t afterOne;
    uint8_t afterTwo;
    uint8_t afterSeven;
  } cases[] = {
      {static_cast<int32_t>(Model::spectrum_48k), 0x7F, 0x3F, 0x01},
      {static_cast<int32_t>(Model::spectrum_128k), 0x7F, 0x3F, 0x01},
      {static_cast<int32_t>(Model::spectrum_plus2), 0xFB, 0xFA, 0x20},
      {static_cast<int32_t>(Model::spectrum_plus2A), 0xFB, 0xFA, 0x20},
      {static_cast<int32_t>(Model::spectrum_plus3), 0xFB, 0xFA, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetTStates(1000);
    AY8912 chip(machine, 44100, kSpectrumClock, c.model);
    chip.SelectRegister(16);
    chip.WriteRegister(0xFF, 0);
    EXPECT_EQ(chip.ReadRegister(), 0xFF);
    SetTStates(1000 + 48999);
    EXPECT_EQ(chip.ReadRegister(), 0xFF);
    SetTStates(1000 + 49000);
    EXPECT_EQ(chip.ReadRegister(), c.afterOne);
    SetTStates(1000 + 2 * 49000);
    EXPECT_EQ(chip.ReadRegister(), c.afterTwo);
    SetTStates(1000 + 7 * 49000);
    EXPECT_EQ(chip.ReadRegister(), c.afterSeven);
    SetTStates(1000 + 20 * 49000);
    EXPECT_EQ(chip.ReadRegister(), 0x00);
  }
  // The machine's own model picks the order.
  TestMachine plus2(context, static_cast<int32_t>(Model::spectrum_plus2));
  EXPECT_EQ(AY8912(plus2, 44100, kSpectrumClock).GetDecayOrder(), AY8912::DecayOrder::plus2);
  EXPECT_EQ(AY8912(machine, 44100, kSpectrumClock).GetDecayOrder(), AY8912::DecayOrder::standard);
}

// The 16 envelope shapes, one envelope step per sample (period 1 at 16
// cycles a sample), heard on channel A with tone and noise switched off.
TEST_F(AYTest, EnvelopeShapes) {
  enum After { low, high, repeat, alternate };
  struct Case {
    uint8_t shape;
    bool rising;  // the first cycle
    After after;
  } cases[] = {
      {0, false, low},      {1, false, low},     {2, false, low},   {3, false, low},
      {4, true, low},       {5, true, low},      {6, true, low},    {7, true, low},
      {8, false, repeat},   {9, false, low},     {10, false, alternate}, {11, false, high},
      {12, true, repeat},   {13, true, high},    {14, true, alternate},  {15, true, low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.shape));
    AY8912 chip(machine, 44100, kSixteenCycleClock);
    chip.SetRegister(7, 0xFF);
    chip.SetRegister(8, 0x10);
    chip.SetRegister(11, 1);
    chip.SetRegister(13, c.shape);
    const std::vector<int16_t> frame = Mix(chip);
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t cycle = i / 16;
      const uint32_t k = i % 16;
      bool rising = c.rising;
      int volume;
      if (cycle == 0 || c.after == repeat || c.after == alternate) {
        if (c.after == alternate && (cycle & 1)) rising = !rising;
        volume = static_cast<int>(rising ? k : 15 - k);
      } else {
        volume = c.after == high ? 15 : 0;
      }
      ASSERT_EQ(frame[i], kLevels[volume]) << "sample " << i;
    }
  }
}

TEST_F(AYTest, ToneHalfPeriodIsThePeriodInEightCycleTicks) {
  AY8912 chip(machine, 44100, kSixteenCycleClock);
  chip.SetRegister(0, 10);    // 10 ticks: 5 samples per half wave
  chip.SetRegister(7, 0x3E);  // tone A on, all noise off
  chip.SetRegister(8, 15);
  const std::vector<int16_t> frame = Mix(chip);
  // The output starts low and flips at the end of every fifth sample.
  for (uint32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(frame[i], ((i + 1) / 5) % 2 ? 6144 : 0) << i;
  }
}

// Noise on channel A only: the 17-bit register (taps at bits 0 and 3) shifts
// every R6 envelope ticks (one tick a sample here), and R6 = 0 shifts once a
// sample.
TEST_F(AYTest, NoiseFollowsTheShiftRegister) {
  for (uint8_t period : {0, 1, 3}) {
    SCOPED_TRACE(int(period));
    AY8912 chip(machine, 44100, kSixteenCycleClock);
    chip.SetRegister(6, period);
    chip.SetRegister(7, 0x37);  // every tone off, noise on A only
    chip.SetRegister(8, 15);
    const std::vector<int16_t> frame = Mix(chip);
    uint32_t lfsr = 1;
    bool output = false;
    const uint32_t every = period == 0 ? 1 : period;
    for (uint32_t i = 0; i < 200; ++i) {
      if ((i + 1) % every == 0) {
        output = lfsr & 1;
        if (output) lfsr ^= 0x24000;
        lfsr >>= 1;
      }
      ASSERT_EQ(frame[i], output ? 6144 : 0) << i;
    }
  }
}

TEST_F(AYTest, WritesAreHeardFromTheirSampleAndTheLaterOfTwoWins) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  chip.SetRegister(7, 0xFF);
  chip.StartFrame();
  // Sample 100 of 882 starts at T-state 100 * 69888 / 882 = 7924 (rounded up).
  Write(chip, 8, 15, 7924);
  Write(chip, 8, 5, 7924 + 40);  // the same sample
  EXPECT_EQ(chip.GetRegister(8), 5);  // reads see the write at once
  const std::vector<int16_t> frame = Mix(chip);
  // Until then the volume the frame began with, not the one the frame's
  // writes left behind.
  EXPECT_EQ(frame[99], 0);
  EXPECT_EQ(frame[100], kLevels[5]);
  EXPECT_EQ(frame[881], kLevels[5]);
}

TEST_F(AYTest, FullScaleChannelsSaturateInsteadOfWrapping) {
  AY8912 probe(machine, 44100, kSpectrumClock);
  AY8912 first(machine, 44100, kSpectrumClock);
  AY8912 second(machine, 44100, 1638190);
  for (AY8912* chip : {&probe, &first, &second}) {
    chip->SetRegister(7, 0xFF);
    for (uint8_t r = 8; r <= 10; ++r) chip->SetRegister(r, 15);
  }
  EXPECT_EQ(Mix(probe)[0], 3 * 6144);

  // The speaker at full scale, then both chips stepping to theirs: 9011 + 2
  // * 18432 held at the top, never wrapped round, while the chips' offset
  // decays.
  Beeper beeper;
  beeper.SetFrameLength(kFrame);
  beeper.StartFrame();
  beeper.SetEarMic(0, true, true);
  beeper.EndFrame();
  std::vector<int16_t> buffer(kAudioFrameSamples, 0);
  beeper.MixInto(buffer);
  first.MixInto(buffer);
  second.MixInto(buffer);
  EXPECT_EQ(buffer[0], INT16_MAX);
  for (std::size_t i = 1; i < buffer.size(); ++i) {
    ASSERT_GT(buffer[i], 9011) << i;
    ASSERT_LE(buffer[i], buffer[i - 1]) << i;
  }
}

// The output is AC-coupled. The mixer off with every volume written up
// mid-frame: the chip holds three full channels, the output steps by as much
// at the write's sample and falls back to exactly 0, where it stays. A tone
// on all three swings about 0. After frames nobody mixed (the sound muted)
// the coupling has settled: a held level comes back as silence, no click.
TEST_F(AYTest, TheOutputReturnsToSilenceFromAHeldLevel) {
  const auto output = [](AY8912& chip) {
    chip.StartFrame();
    std::vector<int16_t> frame(kAudioFrameSamples, 0);
    chip.MixInto(frame);
    return frame;
  };
  AY8912 chip(machine, 44100, kSpectrumClock);
  Write(chip, 7, 0x3F);
  chip.StartFrame();
  for (uint8_t r = 8; r <= 10; ++r) Write(chip, r, 15, 7924);  // sample 100
  std::vector<int16_t> frame(kAudioFrameSamples, 0);
  chip.MixInto(frame);
  EXPECT_EQ(chip.GetMixedLevels()[500], 3 * 6144);
  EXPECT_EQ(frame[99], 0);
  EXPECT_EQ(frame[100], 3 * 6144);
  std::vector<int16_t> all(frame.begin() + 100, frame.end());
  for (int f = 0; f < 40; ++f) {
    const std::vector<int16_t> next = output(chip);
    all.insert(all.end(), next.begin(), next.end());
  }
  EXPECT_EQ(chip.GetMixedLevels()[0], 3 * 6144);
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LE(all[i], all[i - 1]) << i;
  // Down to 0 within half a second and 0 from then on.
  for (std::size_t i = 22050; i < all.size(); ++i) ASSERT_EQ(all[i], 0) << i;
  EXPECT_GT(all[2205], 0) << "a decay, not a cut";

  // Tones on all three, about 433, 866 and 289 Hz: about 0 on average once
  // settled, and on both sides of it.
  Write(chip, 0, 0);
  Write(chip, 1, 1);  // A: period 256
  Write(chip, 2, 128);
  Write(chip, 3, 0);  // B: 128
  Write(chip, 4, 128);
  Write(chip, 5, 1);  // C: 384
  Write(chip, 7, 0x38);
  for (int f = 0; f < 25; ++f) output(chip);
  int64_t sum = 0;
  int16_t low = 0, high = 0;
  for (int f = 0; f < 50; ++f) {
    for (int16_t s : output(chip)) {
      sum += s;
      low = std::min(low, s);
      high = std::max(high, s);
    }
  }
  EXPECT_LT(std::abs(sum / (50 * 882)), 300);
  EXPECT_LT(low, -6000);
  EXPECT_GT(high, 6000);

  // Held again, then muted for a second: mixed again, silence.
  Write(chip, 7, 0x3F);
  output(chip);
  for (int f = 0; f < 50; ++f) chip.StartFrame();
  for (int16_t s : output(chip)) ASSERT_EQ(s, 0);
  EXPECT_EQ(chip.GetMixedLevels()[0], 3 * 6144);
}

// Writes the mix did not replay reach the generators at the next frame
// start: one past the frame's last sample, and every write of a frame that
// was not mixed at all.
TEST_F(AYTest, UnreplayedWritesAreAppliedAtFrameStart) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  chip.StartFrame();
  Write(chip, 0, 0x34, kFrame + 100);  // an OUT ending past the frame
  Mix(chip);
  EXPECT_EQ(chip.GetTonePeriod(0), 1u);
  chip.StartFrame();
  EXPECT_EQ(chip.GetTonePeriod(0), 0x34u);

  // A frame that is never mixed.
  Write(chip, 2, 0x21, 500);
  Write(chip, 3, 0x03, 600);
  Write(chip, 11, 0x00, 700);
  Write(chip, 12, 0x02, 800);
  Write(chip, 2, 0x22, 900);
  chip.StartFrame();
  EXPECT_EQ(chip.GetTonePeriod(1), 0x322u);
  EXPECT_EQ(chip.GetEnvelopePeriod(), 0x200u);
  EXPECT_EQ(chip.GetPendingWrites(), 0u);
  EXPECT_EQ(chip.GetHighestWriteCount(), 5u);
}

// A register restored from outside (a snapshot loaded between frames of an
// unmixed chip) is not undone when the older logged writes are applied.
TEST_F(AYTest, SetRegisterOutranksPendingWrites) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  chip.StartFrame();
  Write(chip, 0, 0x11, 100);
  Write(chip, 1, 0x02, 200);
  chip.SetRegister(0, 0x33);
  chip.StartFrame();
  EXPECT_EQ(chip.GetRegister(0), 0x33);
  EXPECT_EQ(chip.GetTonePeriod(0), 0x233u);  // the other write still applies
}

TEST_F(AYTest, EnvelopeCounterDoesNotRunAheadWhileThePeriodIsZero) {
  // One envelope tick a sample; period 0 (as after a reset) steps once a
  // tick, like period 1.
  AY8912 chip(machine, 44100, kSixteenCycleClock);
  chip.SetRegister(7, 0xFF);
  chip.SetRegister(8, 0x10);
  chip.SetRegister(13, 0x0C);  // rising saw
  for (int f = 0; f < 50; ++f) {
    chip.StartFrame();
    Mix(chip);
  }
  // 44100 steps: the last one was step 3 of its cycle.
  EXPECT_EQ(chip.GetEnvelopeCounter(), 0u);
  EXPECT_EQ(chip.GetEnvelopeVolume(), 3);
  // The first non-zero period counts from there: 882 ticks of a period of
  // 1000 make no step (a counter left at 44100 would make 44 at once).
  chip.SetRegister(11, 0xE8);
  chip.SetRegister(12, 0x03);
  chip.StartFrame();
  Mix(chip);
  EXPECT_EQ(chip.GetEnvelopeCounter(), 882u);
  EXPECT_EQ(chip.GetEnvelopeVolume(), 3);
}

// While no channel follows the envelope it still runs, in step with its
// period and with the shape written at the time: a channel that takes it up
// hears the level it has come to.
TEST_F(AYTest, AnEnvelopeNoChannelFollowsKeepsRunning) {
  struct Case {
    uint8_t shape;
    uint32_t frames;
    int32_t volume;  // when a channel takes it up
  } cases[] = {
      // 2.5133 ticks a sample at period 1: 1108 steps before the write in
      // the last frame, 2216 or 2217 in every frame before it.
      {0x0C, 1, 3},   // rising saw: the last step was step 3 of its cycle
      {0x0B, 1, 15},  // falls once, then holds high: decided by the shape as written
      {0x0E, 3, 4},   // triangle, 5541 steps: rising again, step 4
  };
  for (const Case& c : cases) {
    AY8912 chip(machine, 44100, kSpectrumClock);
    chip.SetRegister(7, 0x3F);  // tones and noise off: every channel sounds
    chip.SetRegister(8, 0x00);  // channel A at a fixed level of 0
    chip.SetRegister(11, 0x01);
    chip.SetRegister(13, c.shape);
    for (uint32_t f = 0; f + 1 < c.frames; ++f) {
      chip.StartFrame();
      Mix(chip);
    }
    chip.StartFrame();
    // Halfway through the last frame a new shape with a long period
    // restarts the envelope (its first step far off) and channel A takes
    // it up: the level of the old shape is heard to the frame's end.
    Write(chip, 11, 0xFF, kFrame / 2);
    Write(chip, 12, 0xFF, kFrame / 2);
    Write(chip, 13, 0x0F, kFrame / 2);
    Write(chip, 8, 0x10, kFrame / 2);
    const std::vector<int16_t> frame = Mix(chip);
    EXPECT_EQ(frame[0], 0) << "shape " << int{c.shape};
    EXPECT_EQ(frame.back(), kLevels[c.volume]) << "shape " << int{c.shape};
    EXPECT_EQ(chip.GetEnvelopeVolume(), c.volume) << "shape " << int{c.shape};
  }
}

// A long scripted run of register writes (every register, bursts at one
// sample, writes past the frame's end, frames left unmixed, short buffers
// and buffers already holding sound) at three clocks. The chip's levels and
// the generators' end state are summed into one fingerprint each, recorded
// from the sample-by-sample replay (with the step's fraction kept): any
// change to the generators shows here.
TEST_F(AYTest, ScriptedWritesMixToTheRecordedSamples) {
  struct Case {
    uint32_t clock;
    uint64_t fingerprint;
  } cases[] = {{kSpectrumClock, 0xd55bd5ad1105b316ull},
               {1638190, 0x421bf5473b4c6116ull},
               {kSixteenCycleClock, 0x803451b432c07e5full}};
  for (const Case& c : cases) {
    AY8912 chip(machine, 44100, c.clock);
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
    };
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](uint32_t v) {
      hash = (hash ^ v) * 1099511628211ull;
    };
    for (int f = 0; f < 120; ++f) {
      chip.StartFrame();
      const uint32_t writes = (f % 5 == 0) ? 320 : next(40);
      uint32_t t = next(200);
      for (uint32_t w = 0; w < writes; ++w) {
        uint8_t reg = static_cast<uint8_t>(next(16));
        if (reg == 13 && next(4) != 0) reg = 8;  // the envelope restarted now and then
        if (next(50) == 0) reg = static_cast<uint8_t>(16 + next(4));
        uint8_t value = static_cast<uint8_t>(next(256));
        if (reg == 7) value = static_cast<uint8_t>(value & 0x3F);
        if (reg >= 8 && reg <= 10 && next(3) == 0) value = static_cast<uint8_t>(0x10 | value);
        if ((reg == 1 || reg == 3 || reg == 5) && next(2) == 0) value = 0;
        Write(chip, reg, value, t);
        t += next(3) == 0 ? 0 : next(500);
      }
      if (f % 7 == 3) continue;  // a frame nobody mixed
      std::vector<int16_t> frame(f % 11 == 5 ? kAudioFrameSamples / 2 : kAudioFrameSamples, 0);
      if (f % 4 == 1) {
        for (int16_t& s : frame) s = static_cast<int16_t>(static_cast<int32_t>(next(60000)) - 30000);
      }
      chip.MixInto(frame);
      for (int16_t s : chip.GetMixedLevels()) add(static_cast<uint16_t>(s));
      add(chip.GetEnvelopeCounter());
      add(static_cast<uint32_t>(chip.GetEnvelopeVolume()));
      for (int ch = 0; ch < 3; ++ch) add(chip.GetTonePeriod(ch));
    }
    EXPECT_EQ(hash, c.fingerprint) << "clock " << c.clock << std::hex << " fingerprint 0x" << hash;
  }
}

TEST_F(AYTest, ResetClearsTheChip) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  Write(chip, 8, 15, 10);
  chip.SelectRegister(16);
  chip.WriteRegister(0x55, 0);
  chip.Reset();
  EXPECT_EQ(chip.GetSelectedRegister(), 0);
  EXPECT_EQ(chip.GetRegister(8), 0);
  EXPECT_EQ(chip.GetPendingWrites(), 0u);
  chip.SelectRegister(16);
  EXPECT_EQ(chip.ReadRegister(), 0);
  for (int16_t s : Mix(chip)) ASSERT_EQ(s, 0);
}

TEST_F(AYTest, DumpStateLines) {
  AY8912 chip(machine, 44100, kSpectrumClock);
  Write(chip, 7, 0xB8);
  Write(chip, 13, 0x0E);
  chip.SelectRegister(16);
  chip.WriteRegister(0xA5, 0);
  std::vector<std::string> lines;
  chip.DumpState(lines);
  const std::vector<std::string> expected = {
      "  Acu 0 Ap 1 Ao 0  Bcu 0 Bp 1 Bo 0  Ccu 0 Cp 1 Co 0",
      "  Ncu 0 No 0, Ecu 0 El 0 Ectrl 0",  // the log has not been replayed
      "  Floating register: $A5",
      "  R00:$00  R01:$00  R02:$00  R03:$00  R04:$00  R05:$00  R06:$00  R07:$B8  ",
      "  R08:$00  R09:$00  R0A:$00  R0B:$00  R0C:$00  R0D:$0E  R0E:$00  R0F:$00  ",
      "  Mixer: 10111000",
      "  Clock speed: 1773400 hz",
      "  Max register changes in a frame: 0",
  };
  EXPECT_EQ(lines, expected);
  chip.StartFrame();
  lines.clear();
  chip.DumpState(lines);
  EXPECT_EQ(lines[1], "  Ncu 0 No 0, Ecu 0 El 0 Ectrl e");
  EXPECT_EQ(lines[7], "  Max register changes in a frame: 2");
}

}  // namespace
