// The frame-data codec: repeats, compression, and decoding of damaged data.

#include <gtest/gtest.h>

#include "core/rzx/rzx_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the fetch count first although RZXFrame is initialised with its values first, so that the
// tables read in the order of the encoded bytes: F(10, {1, 2}) serialises as 10, 0 (fetches), 2, 0
// (number of values), 1, 2.
RZXFrame F(uint16_t fetches, Bytes values) { return RZXFrame{std::move(values), fetches}; }

TEST(RZXFramesTest, SerialiseTable) {
  struct Case {
    const char* what;
    RZXFrameList frames;
    bool repeats;
    Bytes expected;
  };
  const Case cases[] = {
      {"repeats of equal values", {F(10, {1, 2}), F(11, {1, 2}), F(12, {1, 2})}, true,
       {10, 0, 2, 0, 1, 2, 11, 0, 0xFF, 0xFF, 12, 0, 0xFF, 0xFF}},
      {"two empty frames", {F(5, {}), F(6, {})}, true, {5, 0, 0, 0, 6, 0, 0xFF, 0xFF}},
      {"no repeats when off", {F(1, {7}), F(2, {7})}, false, {1, 0, 1, 0, 7, 2, 0, 1, 0, 7}},
      {"a repeat is no reference", {F(1, {7}), F(2, {7}), F(3, {8}), F(4, {8})}, true,
       {1, 0, 1, 0, 7, 2, 0, 0xFF, 0xFF, 3, 0, 1, 0, 8, 4, 0, 0xFF, 0xFF}},
      {"nothing", {}, true, {}},
  };
  for (const Case& c : cases) {
    // The two stale bytes must not turn up in any expected output, not even for the empty list:
    // Serialise replaces the buffer and does not append.
    Bytes out{9, 9};
    EXPECT_FALSE(RZXFrames::Serialise(c.frames, out, false, c.repeats)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(RZXFramesTest, CompressesOnlyWhenItHelps) {
  RZXFrameList frames;
  for (int i = 0; i < 200; ++i) frames.push_back(F(100, Bytes(20, 0xBF)));
  Bytes out;
  ASSERT_TRUE(RZXFrames::Serialise(frames, out, true, false));
  // A plain frame here is 4 header bytes and 20 values. Repeats are off, so only compression can
  // bring the size below 200 * 24.
  EXPECT_LT(out.size(), 200u * 24u);

  // One small frame does not shrink: it stays plain.
  Bytes small;
  EXPECT_FALSE(RZXFrames::Serialise({F(3, {0x42})}, small, true, false));
  EXPECT_EQ(small, (Bytes{3, 0, 1, 0, 0x42}));
}

TEST(RZXFramesTest, DeserialiseTable) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
    size_t frames;
  };
  // Frames decoded before the damage stay in the list: with one trailing byte the call fails but
  // the first frame is kept. A count of 0xFFFF asks for 65535 values, so two are too few.
  const Case cases[] = {
      {"empty", {}, true, 0},
      {"three bytes", {1, 0, 0}, false, 0},
      {"one frame", {4, 0, 2, 0, 0xAA, 0xBB}, true, 1},
      {"values cut short", {4, 0, 3, 0, 0xAA, 0xBB}, false, 0},
      {"trailing bytes", {4, 0, 0, 0, 1}, false, 1},
      {"0xFFFF is a count", {4, 0, 0xFF, 0xFF, 1, 2}, false, 0},
  };
  for (const Case& c : cases) {
    RZXFrameList frames;
    EXPECT_EQ(RZXFrames::Deserialise(frames, c.bytes.data(), c.bytes.size()), c.ok) << c.what;
    EXPECT_EQ(frames.size(), c.frames) << c.what;
  }
}

TEST(RZXFramesTest, RoundTripWithoutRepeats) {
  // The extremes of the format's fields: no values, the highest 16-bit fetch count, and 300
  // values, which need the high byte of the count.
  RZXFrameList frames = {F(1, {}), F(65535, {1, 2, 3}), F(7, Bytes(300, 0x55))};
  Bytes out;
  RZXFrames::Serialise(frames, out, false, false);
  RZXFrameList back;
  ASSERT_TRUE(RZXFrames::Deserialise(back, out.data(), out.size()));
  ASSERT_EQ(back.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(back[i].fetchCount, frames[i].fetchCount);
    EXPECT_EQ(back[i].inValues, frames[i].inValues);
  }
}

}  // namespace
