/*
 * Packs generated data with ZlibDeflate and expands it again with ZlibInflate and
 * ZlibInflateBounded, first intact, then cut, damaged or over the size limit. ZlibDeflate returns
 * true only when the result is smaller; otherwise the output is a plain copy, so callers have to
 * remember which form they hold. The two inflaters differ on broken input: ZlibInflate keeps what
 * it had expanded so far, while ZlibInflateBounded leaves the output empty.
 */
#include "core/foundations/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> PseudoRandom(size_t size, uint32_t seed) {
  // std::mt19937 gives the same sequence for a seed on every platform, so the noise is equally
  // hard to pack in every run.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Text-like data that compresses, of any size.
std::vector<uint8_t> Compressible(size_t size) {
  std::vector<uint8_t> v(size);
  // The twelve characters repeat, and every 4096 bytes they shift by 0, 1 or 2. At i = 4096 the
  // index is 4, so "p" becomes "q".
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>("ZX Spectrum "[i % 12] + (i / 4096) % 3);
  return v;
}

TEST(Zlib, RoundTripsAcrossStepSizes) {
  // Three of the sizes lie just below, at and just above 64 KiB, where an error in stepping
  // through the data would show.
  for (size_t size : {size_t{100}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    std::vector<uint8_t> input = Compressible(size);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(utils::ZlibDeflate(packed, input.data(), input.size(), 9)) << size;
    EXPECT_LT(packed.size(), input.size());
    // Starts with stale bytes, which the result has to replace and not follow.
    std::vector<uint8_t> output{1, 2, 3};
    EXPECT_EQ(utils::ZlibInflate(packed.data(), packed.size(), output, size), Status::ok) << size;
    EXPECT_EQ(output, input) << size;
  }
}

TEST(Zlib, DeflateKeepsAPlainCopyWhenNothingIsGained) {
  std::vector<uint8_t> same(16, 0x55);
  std::vector<uint8_t> out;
  EXPECT_TRUE(utils::ZlibDeflate(out, same.data(), same.size(), -1));
  EXPECT_LT(out.size(), same.size());

  for (size_t size : {size_t{5}, size_t{200000}}) {
    std::vector<uint8_t> noise = PseudoRandom(size, 7);
    // Five bytes can never gain: the zlib header and check sum alone take six.
    EXPECT_FALSE(utils::ZlibDeflate(out, noise.data(), noise.size(), 9)) << size;
    EXPECT_EQ(out, noise) << size;
  }
  EXPECT_FALSE(utils::ZlibDeflate(out, nullptr, 0, 9));
  // The vector still held the noise, so empty input has to clear it.
  EXPECT_TRUE(out.empty());
  // A level zlib refuses: a plain copy.
  EXPECT_FALSE(utils::ZlibDeflate(out, same.data(), same.size(), 42));
  EXPECT_EQ(out, same);
}

TEST(Zlib, InflateRefusesDamagedAndHeaderlessStreams) {
  std::vector<uint8_t> input = Compressible(200000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(utils::ZlibDeflate(packed, input.data(), input.size(), 9));
  std::vector<uint8_t> out;

  // Raw deflate data without the zlib header.
  std::vector<uint8_t> raw(packed.begin() + 2, packed.end());
  EXPECT_EQ(utils::ZlibInflate(raw.data(), raw.size(), out, 1 << 20), Status::compression_error);

  // Cut short: the bytes produced so far stay.
  EXPECT_EQ(utils::ZlibInflate(packed.data(), packed.size() / 2, out, 1 << 20),
            Status::compression_error);
  // Fatal, because comparing an empty range always succeeds and would prove nothing.
  ASSERT_FALSE(out.empty());
  EXPECT_LT(out.size(), input.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));

  // A damaged check sum.
  std::vector<uint8_t> damaged = packed;
  // The last byte belongs to the Adler-32 sum, so the data itself expands in full and only the
  // final check fails.
  damaged.back() ^= 0xFF;
  EXPECT_EQ(utils::ZlibInflate(damaged.data(), damaged.size(), out, 1 << 20),
            Status::compression_error);

  EXPECT_EQ(utils::ZlibInflate(nullptr, 0, out, 100), Status::compression_error);
  EXPECT_TRUE(out.empty());
}

TEST(Zlib, InflateStopsAtItsOutputBound) {
  // 64 MiB of zeros packs into about 64 KiB: a small input that expands far.
  const size_t expanded = size_t{64} << 20;
  std::vector<uint8_t> zeros(expanded, 0);
  // compressBound gives the worst case, so compress2 has room; it then sets bomb_size to the bytes
  // really used.
  std::vector<uint8_t> bomb(compressBound(expanded));
  uLongf bomb_size = bomb.size();
  ASSERT_EQ(compress2(bomb.data(), &bomb_size, zeros.data(), zeros.size(), 9), Z_OK);
  bomb.resize(bomb_size);
  zeros = {};

  std::vector<uint8_t> out;
  EXPECT_EQ(utils::ZlibInflate(bomb.data(), bomb.size(), out, 1 << 20), Status::too_big);
  // Going over the bound drops the output, unlike a stream that is cut short.
  EXPECT_TRUE(out.empty());

  std::vector<uint8_t> input = Compressible(100000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(utils::ZlibDeflate(packed, input.data(), input.size(), 9));
  EXPECT_EQ(utils::ZlibInflate(packed.data(), packed.size(), out, input.size()), Status::ok);
  EXPECT_EQ(out, input);
  // The bound is inclusive: exactly 100000 bytes pass, and a limit of 99999 does not.
  EXPECT_EQ(utils::ZlibInflate(packed.data(), packed.size(), out, input.size() - 1), Status::too_big);
  EXPECT_TRUE(out.empty());
}

TEST(Zlib, BoundedInflateMatchesTheStreamingOne) {
  std::vector<uint8_t> input = Compressible(100000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(utils::ZlibDeflate(packed, input.data(), input.size(), 9));
  std::vector<uint8_t> out;
  // The exact size, and a bound above it: out holds just the expanded bytes.
  EXPECT_EQ(utils::ZlibInflateBounded(packed.data(), packed.size(), out, input.size()), Status::ok);
  EXPECT_EQ(out, input);
  // With 999 bytes to spare the vector still has to be trimmed to the real length.
  EXPECT_EQ(utils::ZlibInflateBounded(packed.data(), packed.size(), out, input.size() + 999),
            Status::ok);
  EXPECT_EQ(out, input);
  // Too small a bound, cut-off, damaged and missing input: nothing is kept.
  EXPECT_EQ(utils::ZlibInflateBounded(packed.data(), packed.size(), out, input.size() - 1),
            Status::too_big);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(utils::ZlibInflateBounded(packed.data(), packed.size() / 2, out, input.size()),
            Status::compression_error);
  EXPECT_TRUE(out.empty());
  std::vector<uint8_t> damaged = packed;
  damaged[packed.size() / 2] ^= 0xFF;
  damaged[packed.size() - 1] ^= 0xFF;  // the Adler-32 sum
  EXPECT_EQ(utils::ZlibInflateBounded(damaged.data(), damaged.size(), out, input.size()),
            Status::compression_error);
  EXPECT_TRUE(out.empty());
  // No input is an error here, not an empty success.
  EXPECT_EQ(utils::ZlibInflateBounded(nullptr, 0, out, 100), Status::compression_error);
}

}  // namespace
