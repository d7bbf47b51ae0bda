// Every reader over every prefix of the sample tapes (a stride through the
// large ones) and over byte-flipped copies: each read ends with a status and
// never reaches past the bytes it was given (the sanitizer tree checks that).

#include <gtest/gtest.h>

#include <random>

#include "core/foundations/compression.h"
#include "core/tape/cassette_tape_tzx.h"
#include "core/tape/tape_pulses.h"
#include "tape_test_support.h"
#include "test_support.h"

using namespace tapetest;

namespace {

std::vector<std::pair<std::string, Bytes>> Samples() {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const char* name : {"3dbasic.tap", "lotto-6-49.tap", "memoedit_v4-128k.tap", "piano_ay.tap",
                           "sierpinsky.tap", "explodingplanets.tzx", "fightjump.tzx", "worldspace.tzx"}) {
    const auto raw = velvtest::ReadFileBytes(velvtest::SharedPath(std::string("testdata/tapes/") + name));
    out.emplace_back(name, Bytes(raw.begin(), raw.end()));
  }
  // Every TZX block kind in one file.
  Bytes z;
  utils::ZlibDeflate(z, Bytes(64, 3).data(), 64, 9);
  Builder t = Tzx();
  t.u8(0x10).u16(1000).u16(3).u8(0).u8(1).u8(1);
  t.u8(0x11).u16(2000).u16(600).u16(700).u16(800).u16(1600).u16(30).u8(6).u16(500).u24(2).u8(1).u8(2);
  t.u8(0x12).u16(1234).u16(55).u8(0x13).u8(2).u16(100).u16(200);
  t.u8(0x14).u16(855).u16(1710).u8(3).u16(250).u24(2).u8(0xAA).u8(0xE0);
  t.u8(0x15).u16(79).u16(10).u8(5).u24(2).u8(0xF0).u8(0x0F);
  t.u8(0x18).u32(static_cast<uint32_t>(10 + z.size())).u16(0).u24(44100).u8(2).u32(64).raw(z);
  t.u8(0x19).u32(14 + 5 + 3 + 6 + 1).u16(50).u32(1).u8(2).u8(1).u32(4).u8(1).u8(2);
  t.u8(0).u16(2168).u16(667).u8(0).u16(3).u8(0).u16(855).u8(0).u16(1710).u8(0x50);
  t.u8(0x20).u16(20).u8(0x21).u8(1).str("G").u8(0x22).u8(0x23).u16(1);
  t.u8(0x24).u16(2).u8(0x25).u8(0x26).u16(1).u16(1).u8(0x27);
  t.u8(0x28).u16(5).u8(1).u16(1).u8(1).str("A").u8(0x2A).u32(0);
  t.u8(0x30).u8(1).str("c").u8(0x31).u8(2).u8(1).str("m");
  t.u8(0x32).u16(5).u8(1).u8(0).u8(2).str("Ti").u8(0x33).u8(1).u8(0).u8(1).u8(0);
  t.u8(0x35).raw(Bytes(16, 'x')).u32(1).u8(7).u8(0x5A).str("XTape!").u8(0x1A).u8(1).u8(20);
  out.emplace_back("all-kinds.tzx", t.b);
  // CSW files of both versions.
  Builder v1;
  v1.str("Compressed Square Wave").u8(0x1A).u8(1).u8(1).u16(44100).u8(1).u8(0).u8(0).u8(0).u8(0);
  v1.u8(5).u8(0).u32(300).u8(7).u8(9);
  out.emplace_back("v1.csw", v1.b);
  Builder v2;
  v2.str("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32(44100).u32(64).u8(2).u8(1).u8(2);
  v2.raw(Bytes(16, 'a')).u8(1).u8(2).raw(z);
  out.emplace_back("v2.csw", v2.b);
  // PZX: every block kind, the header with texts.
  auto block = [](Builder& b, const char* tag, const Bytes& body) {
    b.str(tag).u32(static_cast<uint32_t>(body.size())).raw(body);
  };
  Builder pzx;
  block(pzx, "PZXT", {1, 0, 'T', 0, 'A', 0, 'B', 0});
  block(pzx, "PULS", Builder().u16(0).u16(0x8000 + 20).u16(2168).u16(0x8002).u16(0x8001).u16(2).u16(667).b);
  block(pzx, "DATA", Builder().u32(0x80000000u | 20).u16(945).u8(2).u8(2).u16(855).u16(855).u16(1710).u16(1710)
                         .u8(0xA5).u8(0x5A).u8(0xF0).b);
  block(pzx, "PAUS", Builder().u32(0x80000000u | 3500).b);
  block(pzx, "BRWS", {'b', 'r'});
  block(pzx, "STOP", {1, 0});
  out.emplace_back("all-kinds.pzx", pzx.b);
  // WAV: an INFO list, 16-bit stereo samples.
  Builder wav;
  Builder info;
  info.str("INFO").str("ISFT").u32(3).str("abc").u8(0).str("ICMT").u32(2).str("hi");
  wav.str("RIFF").u32(0).str("WAVE");
  wav.str("LIST").u32(static_cast<uint32_t>(info.b.size())).raw(info.b);
  wav.str("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(44100 * 4).u16(4).u16(16);
  wav.str("data").u32(64);
  for (int i = 0; i < 32; ++i) wav.u16(static_cast<unsigned>(i * 2000 - 30000));
  const uint32_t riffSize = static_cast<uint32_t>(wav.b.size() - 8);
  for (int i = 0; i < 4; ++i) wav.b[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
  out.emplace_back("stereo16.wav", wav.b);
  return out;
}

void ReadAll(const Bytes& bytes, const std::string& what, bool play = false) {
  for (FileType type : {FileType::tap, FileType::tzx, FileType::csw, FileType::pzx, FileType::wav}) {
    TapeBlockList list;
    auto source = Source(bytes, "x" + FileTypeToExtension(type));
    const TapeImageParse result = ParseTapeImage(source, type, list);
    const Status s = result.status;
    // A WAV file may also be of a format not read, or hold no samples.
    const bool wavOnly = type == FileType::wav && !result.readAsTZX &&
                         (s == Status::unsupported || s == Status::not_found);
    ASSERT_TRUE(s == Status::ok || s == Status::malformed || s == Status::compression_error ||
                s == Status::too_big || wavOnly)
        << what << " as " << FileTypeToExtension(type) << ": " << static_cast<int>(s);
    if (s != Status::ok) {
      EXPECT_EQ(list.Size(), 0u);
      continue;
    }
    for (const auto& block : list.Blocks()) {
      if (block.type == CassetteBlockType::csw_recording) continue;  // length after inflating
      EXPECT_LE(block.imageOffset + block.imageLength, bytes.size()) << what;
    }
    // Whatever was accepted also plays without reaching past its data.
    for (const auto& block : list.Blocks()) {
      if (!play) break;
      BlockPulseSource pulses(block, 3500000);
      for (int i = 0; i < 50000 && pulses.Next(); ++i) {
      }
    }
  }
}

TEST(TapeRobustness, EveryPrefixEndsWithAStatus) {
  VelvyLog::Get();  // the readers log every failure; keep the hub alive
  for (const auto& [name, bytes] : Samples()) {
    SCOPED_TRACE(name);
    TapeBlockList whole;
    const FileType own = FileTypeFromPath(name);
    ASSERT_EQ(ParseTapeImage(Source(bytes, name), own, whole).status, Status::ok);
    ASSERT_GT(whole.Size(), 0u);
    const std::size_t stride = bytes.size() <= 2048 ? 1 : 61;
    for (std::size_t n = 0; n <= bytes.size(); n += stride) {
      ReadAll(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), name);
    }
    // The last bytes of a large file one by one: the end is where lengths lie.
    for (std::size_t cut = 1; cut < 40 && cut < bytes.size(); ++cut) {
      ReadAll(Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut)), name);
    }
  }
}

TEST(TapeRobustness, ByteFlippedCopiesEndWithAStatus) {
  std::mt19937 random(20261216);
  for (const auto& [name, bytes] : Samples()) {
    SCOPED_TRACE(name);
    for (int copy = 0; copy < 60; ++copy) {
      Bytes flipped = bytes;
      const int flips = 1 + copy % 4;
      for (int f = 0; f < flips; ++f) {
        // Most flips land in the first bytes, where headers and lengths are.
        const std::size_t limit = copy % 2 ? flipped.size() : std::min<std::size_t>(flipped.size(), 64);
        flipped[random() % limit] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      ReadAll(flipped, name, copy % 4 == 0);
    }
  }
}

}  // namespace
