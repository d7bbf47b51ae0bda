// The codecs through images: bytes -> image -> bytes -> image gives the same
// image and the same bytes, and an image of what a format holds comes back
// whole.

#include <gtest/gtest.h>

#include "core/machine/peripheral.h"
#include "snapshot_fuzz.h"

namespace {

using namespace snapfuzz;

Status DecodeAs(Codec codec, const Bytes& bytes, SnapshotImage& image) {
  SnapshotDecodeListener quiet;
  z80codec::DecodeResult result;
  switch (codec) {
    case Codec::sna: return sna::Decode(bytes.data(), bytes.size(), image, quiet);
    case Codec::z80: return z80codec::Decode(bytes.data(), bytes.size(), image, quiet, result);
    default: return szxcodec::Decode(bytes.data(), bytes.size(), image, quiet);
  }
}

Status EncodeAs(Codec codec, const SnapshotImage& image, Bytes& bytes, bool compress) {
  std::string failure;
  switch (codec) {
    case Codec::sna: return sna::Encode(image, bytes, failure);
    case Codec::z80: return z80codec::Encode(image, compress, bytes);
    default: return szxcodec::Encode(image, compress, bytes);
  }
}

TEST(SnapshotImageCodecs, DecodeEncodeDecodeKeepsImageAndBytes) {
  for (Codec codec : {Codec::sna, Codec::z80, Codec::szx}) {
    for (const Bytes& seed : Seeds(codec)) {
      for (bool compress : {true, false}) {
        SCOPED_TRACE(std::string(CodecName(codec)) + " " + std::to_string(seed.size()));
        SnapshotImage first;
        ASSERT_EQ(DecodeAs(codec, seed, first), Status::ok);
        Bytes once;
        ASSERT_EQ(EncodeAs(codec, first, once, compress), Status::ok);
        SnapshotImage second;
        ASSERT_EQ(DecodeAs(codec, once, second), Status::ok);
        // A version 1 .z80 file names no frame position and no paging byte;
        // the version 3 file written from it names both.
        const bool version1 = codec == Codec::z80 && (seed[6] | seed[7]) != 0;
        if (!version1) {
          EXPECT_TRUE(second == first);
        }
        Bytes twice;
        ASSERT_EQ(EncodeAs(codec, second, twice, compress), Status::ok);
        EXPECT_EQ(twice, once);
        SnapshotImage third;
        ASSERT_EQ(DecodeAs(codec, twice, third), Status::ok);
        EXPECT_TRUE(third == second);
      }
    }
  }
}

TEST(SnapshotImageCodecs, SZXImageComesBackWhole) {
  SnapshotImage image = SeedImage(Model::spectrum_48k, 9);
  SnapshotRegisters& r = image.registers;
  r.wz = 0x1234;
  r.halted = true;
  r.q = true;
  r.postEI = true;
  r.iff2 = false;
  r.interruptMode = 2;
  r.intHeld = 17;
  image.lateTimings = true;
  image.portFE = 0x1D;
  image.port7FFD = 0;
  image.port1FFD = 0;
  image.roms.push_back({0, Bytes(SnapshotImage::kPageSize, 0x5A)});
  image.ay = SnapshotAY{1, 14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  image.creator = SnapshotCreator{"Tester", 7, 1, {'x', 'y'}};
  image.issue2 = true;
  image.joysticks = {{EmulatedJoystick::cursor, 0},
                     {EmulatedJoystick::kempston, 1},
                     {EmulatedJoystick::none, 2}};
  image.AddPeripheral(static_cast<int32_t>(PeripheralId::zx_printer)).block = Bytes(64, 0x81);
  image.rawBlocks.push_back({{'X', 'Y', 'Z', 'W'}, {1, 2, 3}, true});
  image.rawBlocks.push_back({{'Q', 'Q', 'Q', 0}, {4}, false});
  for (bool compress : {true, false}) {
    Bytes bytes;
    ASSERT_EQ(szxcodec::Encode(image, compress, bytes), Status::ok);
    SnapshotImage back;
    ASSERT_EQ(DecodeAs(Codec::szx, bytes, back), Status::ok);
    EXPECT_TRUE(back == image) << compress;
  }
}

TEST(SnapshotImageCodecs, FormatsKeepWhatTheyHold) {
  // A 128K image through SNA and Z80: registers, pages and paging survive.
  SnapshotImage image = SeedImage(Model::spectrum_128k, 5);
  for (Codec codec : {Codec::sna, Codec::z80}) {
    Bytes bytes;
    ASSERT_EQ(EncodeAs(codec, image, bytes, true), Status::ok);
    SnapshotImage back;
    ASSERT_EQ(DecodeAs(codec, bytes, back), Status::ok);
    EXPECT_EQ(back.model, Model::spectrum_128k);
    EXPECT_EQ(back.registers.pc, image.registers.pc);
    EXPECT_EQ(back.registers.sp, image.registers.sp);
    EXPECT_EQ(back.registers.af, image.registers.af);
    EXPECT_EQ(back.registers.r, image.registers.r);
    EXPECT_EQ(back.ram, image.ram) << CodecName(codec);
    EXPECT_EQ(back.port7FFD, image.port7FFD);
    EXPECT_EQ(back.portFE, image.portFE);
  }
  // The 48K SNA keeps PC on the stack: the decoder pops it and clears the
  // two bytes it stood in.
  SnapshotImage small = SeedImage(Model::spectrum_48k, 6);
  Bytes bytes;
  ASSERT_EQ(EncodeAs(Codec::sna, small, bytes, true), Status::ok);
  SnapshotImage back;
  ASSERT_EQ(DecodeAs(Codec::sna, bytes, back), Status::ok);
  EXPECT_EQ(back.registers.pc, small.registers.pc);
  EXPECT_EQ(back.registers.sp, small.registers.sp);
  EXPECT_FALSE(back.pcOnStack);
  // A stack reaching into ROM cannot be popped without the ROM: the image
  // says so and keeps SP.
  Bytes rom = bytes;
  rom[23] = 0xFF;  // SP 0x3FFF: the low byte in ROM
  rom[24] = 0x3F;
  ASSERT_EQ(DecodeAs(Codec::sna, rom, back), Status::ok);
  EXPECT_TRUE(back.pcOnStack);
  EXPECT_EQ(back.registers.sp, 0x3FFF);
}

}  // namespace
