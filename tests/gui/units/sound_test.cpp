// The sound ring's writing rules and the SDL output behind it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/desktop/audio_stream.h"

namespace {

std::vector<int16_t> Frame(int16_t value, std::size_t n = 882) { return std::vector<int16_t>(n, value); }

TEST(AudioRingTest, SubmitCases) {
  struct Case {
    uint32_t play, write, stored;
    bool written;
    uint32_t at;        // where the frame starts
    uint32_t stored2;   // the write position afterwards
  } cases[] = {
      {1000, 2300, 4000, true, 4000, 5764},  // steady state
      {8000, 500, 100, true, 982, 2746},     // behind after a stall, write cursor wrapped
      {1000, 2300, 200, false, 0, 200},      // would overtake the player
  };
  for (const Case& c : cases) {
    AudioRing ring;
    ring.SetWritePosition(c.stored);
    const auto frame = Frame(0x1111);
    EXPECT_EQ(ring.Submit(frame.data(), 882, c.play, c.write), c.written) << c.stored;
    EXPECT_EQ(ring.GetWritePosition(), c.stored2) << c.stored;
    if (c.written) {
      EXPECT_EQ(ring.Bytes()[c.at], 0x11);
      EXPECT_EQ(ring.Bytes()[(c.at + 1763) % 8820], 0x11);
      EXPECT_EQ(ring.Bytes()[(c.at + 1764) % 8820], 0);
    }
  }
}

TEST(AudioRingTest, StraddlingFrameAndPlayZeroes) {
  AudioRing ring;
  ring.SetWritePosition(8000);
  const auto frame = Frame(0x2222);
  ASSERT_TRUE(ring.Submit(frame.data(), 882, 7000, 7500));
  EXPECT_EQ(ring.Bytes()[8819], 0x22);
  EXPECT_EQ(ring.Bytes()[943], 0x22);
  EXPECT_EQ(ring.Bytes()[944], 0);
  EXPECT_EQ(ring.GetWritePosition(), 944u);
  // What is played is zeroed: a stalled writer leaves silence behind.
  ring.SetPlayCursor(8000);
  std::vector<uint8_t> out(1764);
  ring.Play(out.data(), 1764);
  EXPECT_EQ(out[0], 0x22);
  EXPECT_EQ(ring.Bytes()[8000], 0);
  EXPECT_EQ(ring.Bytes()[943], 0);
  EXPECT_EQ(ring.GetPlayCursor(), 944u);
}

// The queue runs dry: the last of the sound fades out instead of being cut,
// and the first frame after a hole fades in; a frame that comes in time
// joins on unchanged.
TEST(AudioRingTest, AHoleFadesOutAndIn) {
  AudioRing ring;
  const auto sample = [](const std::vector<uint8_t>& bytes, std::size_t i) {
    return static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  const auto frame = Frame(10000);
  ASSERT_TRUE(ring.Submit(frame.data(), 882, 0, 0));
  EXPECT_EQ(ring.GetQueuedBytes(), 1764u);
  // A new ring has had nothing before: the frame fades in over 256 samples.
  EXPECT_EQ(sample(ring.Bytes(), 0), 10000 * 1 / 257);
  EXPECT_EQ(sample(ring.Bytes(), 255), 10000 * 256 / 257);
  EXPECT_EQ(sample(ring.Bytes(), 256), 10000);
  std::vector<uint8_t> out(1000);
  ring.Play(out.data(), 1000);
  EXPECT_EQ(sample(out, 499), 10000);
  EXPECT_EQ(ring.GetUnderruns(), 0u);
  // The next frame comes in time: no fade.
  ASSERT_TRUE(ring.Submit(frame.data(), 882, ring.GetPlayCursor(), ring.GetPlayCursor()));
  EXPECT_EQ(ring.GetQueuedBytes(), 764u + 1764u);
  EXPECT_EQ(sample(ring.Bytes(), 882), 10000);
  // Then none: the last 256 samples fade out, the rest of the request is
  // silence.
  out.assign(4000, 0xFF);
  ring.Play(out.data(), 4000);
  const std::size_t last = (764 + 1764) / 2 - 1;
  EXPECT_EQ(sample(out, last - 256), 10000);
  EXPECT_EQ(sample(out, last - 255), 10000 * 256 / 257);
  EXPECT_EQ(sample(out, last), 10000 * 1 / 257);
  EXPECT_EQ(sample(out, last + 1), 0);
  EXPECT_EQ(sample(out, 1999), 0);
  EXPECT_EQ(ring.GetQueuedBytes(), 0u);
  EXPECT_EQ(ring.GetUnderruns(), 1u);
  // Back after the hole, right where the player is (not a lap on): faded
  // in again.
  const uint32_t at = ring.GetPlayCursor();
  ASSERT_TRUE(ring.SubmitAtPlayCursor(frame.data(), 882));
  EXPECT_EQ(ring.GetQueuedBytes(), 1764u);
  EXPECT_EQ(sample(ring.Bytes(), at / 2), 10000 / 257);
  EXPECT_EQ(sample(ring.Bytes(), at / 2 + 256), 10000);
}

TEST(AudioStreamTest, StartWhilePlayingKeepsPositionAndDummyOutputPlays) {
  SoundDevice device;
  ASSERT_TRUE(device.Initialise());
  EXPECT_EQ(device.NextStreamNumber(), 1u);
  AudioStream stream(device);
  if (!stream.HasOutput()) GTEST_SKIP() << "no sound output";
  EXPECT_TRUE(stream.IsPlaying());
  stream.Submit(Frame(100));
  stream.Start();  // already playing: nothing happens
  EXPECT_TRUE(stream.IsPlaying());
  stream.Stop();
  EXPECT_FALSE(stream.IsPlaying());
  stream.Start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (stream.PlayedBytes() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(stream.PlayedBytes(), 0u);
}

}  // namespace
