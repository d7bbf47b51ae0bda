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
