// The CSW reader, versions 1 and 2, RLE and Z-RLE, with tapeconv as oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "core/foundations/compression.h"
#include "core/tape/cassette_tape_csw.h"
#include "tape_test_support.h"
#include "test_support.h"

using namespace tapetest;
using B = CassetteBlock;

namespace {

Builder CswV1(unsigned rate, unsigned compression, unsigned flags) {
  Builder c;
  c.str("Compressed Square Wave").u8(0x1A).u8(1).u8(1).u16(rate).u8(compression).u8(flags).u8(0).u8(0).u8(0);
  return c;
}

Builder CswV2(uint32_t rate, uint32_t total, unsigned compression, unsigned flags,
              const Bytes& extension, const std::string& app = "velv") {
  Builder c;
  c.str("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32(rate).u32(total).u8(compression).u8(flags);
  c.u8(static_cast<unsigned>(extension.size()));
  Bytes name(16, 0);
  std::copy(app.begin(), app.end(), name.begin());
  return c.raw(name).raw(extension);
}

const Bytes kRle = {0x05, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x07};

TEST(CswReader, HeadersOfBothVersions) {
  auto small = ParseWith(FileType::csw, Bytes(31, 0));
  EXPECT_EQ(small->status, Status::malformed);
  EXPECT_EQ(small->notes.notes, std::vector<std::string>{"The .csw file is too small (31 bytes) to be valid"});

  Builder badSig = CswV1(44100, 1, 0);
  badSig.b[22] = 0x1B;
  EXPECT_TRUE(ParseWith(FileType::csw, badSig.b)->Logged("[CSWC] Incorrect .csw file signature"));

  // 32 bytes of version 1 header and no payload: one block without pulses.
  auto v1 = ParseWith(FileType::csw, CswV1(22050, 1, 1).b);
  ASSERT_EQ(v1->status, Status::ok);
  ASSERT_EQ(v1->size(), 1u);
  const auto& a = (*v1)[0].Payload<B::CSWBlock>();
  EXPECT_TRUE(a.pulses.empty());
  EXPECT_FALSE(a.totalPulses);
  EXPECT_TRUE(a.encodingApplication.empty());
  EXPECT_TRUE(a.extensionData.empty());
  EXPECT_EQ(a.pauseMs, 0);
  EXPECT_EQ(a.sampleRate, 22050u);
  EXPECT_TRUE(a.initialLevel);
  EXPECT_EQ(a.majorVersion, 1);
  EXPECT_EQ((*v1)[0].type, CassetteBlockType::csw_recording);
  EXPECT_EQ((*v1)[0].imageOffset, 0u);
  EXPECT_EQ(v1->notes.notes, std::vector<std::string>{"CSW Version 1.1"});

  // A version 2 header cut at 51 bytes: version reported, then refused.
  Builder v2short = CswV2(44100, 0, 1, 0, {});
  v2short.b.resize(51);
  auto cut = ParseWith(FileType::csw, v2short.b);
  EXPECT_EQ(cut->status, Status::malformed);
  const std::vector<std::string> cutNotes = {"CSW Version 2.0",
                                             "The .csw file is too small (51 bytes) to be a valid CSW v2 file"};
  EXPECT_EQ(cut->notes.notes, cutNotes);

  // Version 2 (and 3) with an extension: application name, extension, payload after it.
  Builder v2 = CswV2(44100, 3, 1, 0, {0xEE, 0xFF}, "SixteenCharsName");
  v2.b[23] = 3;
  v2.raw(kRle);
  auto b = ParseWith(FileType::csw, v2.b);
  ASSERT_EQ(b->status, Status::ok);
  const auto& x = (*b)[0].Payload<B::CSWBlock>();
  EXPECT_EQ(x.encodingApplication, "SixteenCharsName");
  EXPECT_EQ(x.extensionData, (Bytes{0xEE, 0xFF}));
  EXPECT_EQ(x.pulses, (std::vector<uint32_t>{5, 300, 7}));
  EXPECT_EQ(*x.totalPulses, 3u);
  EXPECT_EQ((*b)[0].imageLength, kRle.size());
}

// A header extension longer than the file is refused instead of read past
// the end.
TEST(CswReader, ExtensionLongerThanTheFileIsRefused) {
  Builder v2 = CswV2(44100, 0, 1, 0, {});
  v2.b[35] = 10;
  v2.u8(1).u8(2).u8(3);
  auto p = ParseWith(FileType::csw, v2.b);
  EXPECT_EQ(p->status, Status::malformed);
  EXPECT_EQ(p->size(), 0u);
  EXPECT_TRUE(p->Logged("[CSWC] The .csw file is too small (55 bytes) to hold its header extension of 10 bytes"));
}

TEST(CswReader, RunLengthDecodingAndPulseCountWarnings) {
  auto both = ParseWith(FileType::csw, CswV2(44100, 7, 1, 0, {}).raw(kRle).b);
  ASSERT_EQ(both->status, Status::ok);
  const std::vector<std::string> tail = {
      "[CASS] Expected 7 pulses after decompression, but got 3",
      "[CASS]   This may be due to presence of 1, 5-byte pulse entries"};
  EXPECT_EQ(std::vector<std::string>(both->log.end() - 2, both->log.end()), tail);

  auto first = ParseWith(FileType::csw, CswV2(44100, 0, 1, 0, {}).raw(kRle).b);
  EXPECT_EQ(first->log.back(), "[CASS] Expected 0 pulses after decompression, but got 3");

  // A zero-length half-wave is a pulse like any other: the pulses after it stay.
  auto zero = ParseWith(FileType::csw, CswV1(44100, 1, 0).u8(3).u8(0).u32(0).u8(4).u8(9).b);
  ASSERT_EQ(zero->status, Status::ok);
  EXPECT_EQ((*zero)[0].Payload<B::CSWBlock>().pulses, (std::vector<uint32_t>{3, 0, 4, 9}));

  // A five-byte entry cut off by the end of the file.
  auto cut = ParseWith(FileType::csw, CswV1(44100, 1, 0).u8(3).u8(0).u8(1).u8(0).u8(0).b);
  EXPECT_EQ(cut->status, Status::malformed);
  EXPECT_EQ(cut->size(), 0u);
  EXPECT_TRUE(cut->Logged("[CASS] 5 byte sequence would go off the end of the file"));

  auto rate = ParseWith(FileType::csw, CswV1(0, 1, 0).u8(3).b);
  EXPECT_TRUE(rate->Logged("[CASS] Invalid .csw sample rate of 0"));
  auto type = ParseWith(FileType::csw, CswV1(44100, 3, 0).u8(3).b);
  EXPECT_EQ(type->status, Status::malformed);
  EXPECT_TRUE(type->Logged("[CASS] Unrecognised .csw compression type of 3"));
}

TEST(CswReader, ZrleInflatesWithinItsBound) {
  Bytes z;
  ASSERT_TRUE(utils::ZlibDeflate(z, Bytes(200, 9).data(), 200, 9));
  // Compression 2 in a version 1 header is inflated too.
  auto v1 = ParseWith(FileType::csw, CswV1(44100, 2, 0).raw(z).b);
  ASSERT_EQ(v1->status, Status::ok);
  EXPECT_EQ((*v1)[0].Payload<B::CSWBlock>().pulses, std::vector<uint32_t>(200, 9));
  EXPECT_EQ((*v1)[0].imageLength, 200u);  // the inflated length

  Bytes damaged = z;
  damaged.resize(damaged.size() / 2);
  auto bad = ParseWith(FileType::csw, CswV1(44100, 2, 0).raw(damaged).b);
  EXPECT_EQ(bad->status, Status::compression_error);
  EXPECT_EQ(bad->size(), 0u);
  EXPECT_TRUE(bad->Logged("[CASS] Unable to decompress the CSW payload"));

  // A small stream that would inflate past the bound is refused.
  const Bytes big(static_cast<std::size_t>(kMaxCSWInflatedBytes) + 1, 1);
  Bytes bomb;
  ASSERT_TRUE(utils::ZlibDeflate(bomb, big.data(), big.size(), 1));
  ASSERT_LT(bomb.size(), 200000u);
  auto p = ParseWith(FileType::csw, CswV2(44100, 0, 2, 0, {}).raw(bomb).b);
  EXPECT_EQ(p->status, Status::too_big);
  EXPECT_EQ(p->size(), 0u);
  EXPECT_TRUE(p->Logged("[CASS] The CSW payload would decompress to more than 33554432 bytes"));

  // The bound holds for a tape's recordings together: two TZX CSW blocks of
  // 17 MiB each cannot both inflate.
  const Bytes half(17u << 20, 1);
  Bytes halfZ;
  ASSERT_TRUE(utils::ZlibDeflate(halfZ, half.data(), half.size(), 1));
  Builder t = Tzx();
  for (int i = 0; i < 2; ++i) {
    t.u8(0x18).u32(static_cast<uint32_t>(10 + halfZ.size())).u16(0).u24(44100).u8(2).u32(0).raw(halfZ);
  }
  auto two = ParseWith(FileType::tzx, t.b);
  EXPECT_EQ(two->status, Status::too_big);
  EXPECT_EQ(two->size(), 1u);
}

// tapeconv writes CSW version 2 with Z-RLE. Its header counts a five-byte
// entry as five pulses where it is one, so the stated count exceeds ours by
// four per such entry: both count warnings, and nothing else.
TEST(CswReader, TapeconvCswMatches) {
  VELV_REQUIRE_TOOL("tapeconv");
  VELV_REQUIRE_TOOL("tzxlist");
  const auto dir = velvtest::MakeTempDir("csw");
  const auto csw = dir / "s.csw";
  ASSERT_EQ(velvtest::RunCommand("tapeconv '" + velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string() +
                                 "' '" + csw.string() + "' 2>&1"), 0);
  const auto raw = velvtest::ReadFileBytes(csw);
  auto p = ParseWith(FileType::csw, Bytes(raw.begin(), raw.end()));
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 1u);
  const auto& block = (*p)[0].Payload<B::CSWBlock>();
  EXPECT_EQ(block.compression, 2);
  ASSERT_TRUE(block.totalPulses);
  const auto longEntries = std::count_if(block.pulses.begin(), block.pulses.end(),
                                         [](uint32_t v) { return v > 255; });
  EXPECT_EQ(*block.totalPulses, block.pulses.size() + 4 * longEntries);
  ASSERT_EQ(p->log.size(), 3u);
  EXPECT_EQ(p->log[2], "[CASS]   This may be due to presence of " + std::to_string(longEntries) +
                           ", 5-byte pulse entries");
  const uint64_t samples = std::accumulate(block.pulses.begin(), block.pulses.end(), uint64_t{0});

  // The same recording as tapeconv's TZX holds it: one direct-recording block.
  const auto tzx = dir / "s.tzx";
  ASSERT_EQ(velvtest::RunCommand("tapeconv '" + csw.string() + "' '" + tzx.string() + "' 2>&1"), 0);
  const auto tzxRaw = velvtest::ReadFileBytes(tzx);
  auto d = ParseWith(FileType::tzx, Bytes(tzxRaw.begin(), tzxRaw.end()));
  ASSERT_EQ(d->status, Status::ok);
  const auto listedTzx = TzxList(tzx.string());
  ASSERT_EQ(listedTzx.size(), d->size());
  const auto& direct = (*d)[0].Payload<B::TZXDirectRecordingBlock>();
  EXPECT_EQ(listedTzx[0].Field("Length"), std::to_string(direct.samples.size()) + " bytes");
  EXPECT_EQ(listedTzx[0].Field("Bits in last byte"), std::to_string(direct.usedBitsInLastByte));
  // Both hold the same running time: the CSW samples played at the deck's
  // whole-number 79 T-states per sample on a 3.5 MHz machine, against
  // tzxlist's duration of the direct recording.
  double listedSeconds = 0;
  ASSERT_EQ(std::sscanf(listedTzx[0].Field("Block duration").c_str(), "%lf", &listedSeconds), 1);
  EXPECT_NEAR(samples * (3500000 / block.sampleRate) / 3500000.0, listedSeconds, 0.05);
}

// A TZX CSW block holding Z-RLE data.
TEST(CswReader, TzxCswBlockWithZrle) {
  Bytes z;
  ASSERT_TRUE(utils::ZlibDeflate(z, Bytes(100, 4).data(), 100, 9));
  Builder t = Tzx();
  t.u8(0x18).u32(static_cast<uint32_t>(10 + z.size())).u16(0).u24(44100).u8(2).u32(100).raw(z);
  auto p = ParseWith(FileType::tzx, t.b);
  ASSERT_EQ(p->status, Status::ok);
  EXPECT_EQ((*p)[0].Payload<B::CSWBlock>().pulses.size(), 100u);
  EXPECT_EQ((*p)[0].imageLength, 100u);
}

}  // namespace

namespace {

// The half-wave list holds runs compactly: a recording that inflates to
// millions of equal half-waves takes a few bytes, and a varied one about a
// byte per half-wave; either way it plays back as stored.
TEST(CswReader, PulsesAreHeldCompactly) {
  constexpr std::size_t kPulses = 32u * 1024 * 1024 - 64;
  std::vector<uint8_t> rle(kPulses, 27);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(utils::ZlibDeflate(packed, rle.data(), rle.size(), 9));
  EXPECT_LT(packed.size(), 40u * 1024);
  std::vector<uint8_t>().swap(rle);
  auto tone = ParseWith(FileType::csw, CswV2(44100, kPulses, 2, 0, {}).raw(packed).b);
  ASSERT_EQ(tone->status, Status::ok);
  const auto& x = (*tone)[0].Payload<B::CSWBlock>();
  EXPECT_EQ(x.pulses.size(), kPulses);
  EXPECT_LT(x.pulses.BytesHeld(), 64u);
  EXPECT_EQ(*x.pulses.begin(), 27u);

  // Alternating lengths, long ones and a 0 among them.
  Builder varied = CswV1(44100, 1, 0);
  std::vector<uint32_t> expected;
  for (int i = 0; i < 10000; ++i) {
    const uint32_t v = i % 1000 == 999 ? 70000u : (i % 2 ? 11u : 22u);
    if (v > 255) {
      varied.u8(0).u32(v);
    } else {
      varied.u8(v);
    }
    expected.push_back(v);
  }
  varied.u8(0).u32(0).u8(5).u8(5);
  expected.insert(expected.end(), {0, 5, 5});
  auto p = ParseWith(FileType::csw, varied.b);
  ASSERT_EQ(p->status, Status::ok);
  const auto& y = (*p)[0].Payload<B::CSWBlock>();
  EXPECT_EQ(y.pulses.ToVector(), expected);
  EXPECT_LE(y.pulses.BytesHeld(), expected.size() * 3 / 2);
}

}  // namespace
