// The TAP reader: Spectrum and Jupiter Ace images, short and lying files,
// and what tzxlist makes of the same files.

#include <gtest/gtest.h>

#include "core/tape/cassette_tape_tap.h"
#include "tape_test_support.h"
#include "test_support.h"

using namespace tapetest;
using B = CassetteBlock;

namespace {

Bytes TapFile(const std::vector<Bytes>& blocks) {
  Builder f;
  for (const auto& b : blocks) f.u16(static_cast<unsigned>(b.size())).raw(b);
  return f.b;
}

// A Jupiter Ace header: type, 10-character name, data length, then the
// address and dictionary words; the checksum is the XOR of the 25 bytes.
Bytes AceHeader(uint8_t type, const std::string& name, unsigned dataLength) {
  Builder h;
  h.u8(type).str(name.substr(0, 10));
  for (std::size_t i = name.size(); i < 10; ++i) h.u8(' ');
  h.u16(dataLength).u16(0x3C51).u16(0x3C4C).u16(0x3C4C).u16(0x3C4C).u16(0x3C4F).u16(0x3C58);
  uint8_t x = 0;
  for (auto v : h.b) x ^= v;
  return h.u8(x).b;
}

TEST(TapReader, ShortFilesAndBlocksThatDoNotFit) {
  {
    auto p = ParseWith(FileType::tap, {});
    EXPECT_EQ(p->status, Status::malformed);
    EXPECT_EQ(p->notes.notes, std::vector<std::string>{"The file is too small (0 bytes) to be a valid .tap file"});
  }
  {
    auto p = ParseWith(FileType::tap, {0x13, 0, 0, 0});
    EXPECT_EQ(p->status, Status::malformed);
    EXPECT_TRUE(p->Logged("[TAPC] The file is too small (4 bytes) to be a valid .tap file"));
  }
  {
    auto p = ParseWith(FileType::tap, {0x13, 0, 0, 0, 0});
    EXPECT_EQ(p->status, Status::ok);
    EXPECT_EQ(p->size(), 0u);
    EXPECT_TRUE(p->Logged("[TAPC] Stopped reading the tape image at block #1 as its length of 19 "
                          "bytes would exceed the remaining size of the .tap file"));
  }
  // Exact fit, an empty block, then two stray bytes which are ignored.
  Bytes exact = TapFile({TapBody(0xFF, {1, 2}), {}});
  exact.push_back(0x07);
  auto p = ParseWith(FileType::tap, exact);
  EXPECT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 2u);
  EXPECT_EQ((*p)[0].imageOffset, 2u);
  EXPECT_EQ((*p)[0].imageLength, 4u);
  EXPECT_EQ((*p)[1].imageOffset, 8u);
  EXPECT_TRUE((*p)[1].Payload<B::TAPBlock>().data.empty());
  // One byte more in the last length field gives the warning instead.
  Bytes lying = TapFile({TapBody(0xFF, {1, 2})});
  lying[0] = 5;
  auto q = ParseWith(FileType::tap, lying);
  EXPECT_EQ(q->status, Status::ok);
  EXPECT_EQ(q->size(), 0u);
  EXPECT_TRUE(q->Logged("[TAPC] Stopped reading the tape image at block #1 as its length of 5 "
                        "bytes would exceed the remaining size of the .tap file"));
}

// A tape of one-byte blocks costs memory per block, not per byte: beyond the
// most blocks a tape may hold it is refused with the reason.
TEST(TapReader, TheBlockCountIsCapped) {
  for (const std::size_t blocks : {TapeBlockList::kMaxBlocks, TapeBlockList::kMaxBlocks + 1}) {
    SCOPED_TRACE(blocks);
    Bytes tap;
    tap.reserve(blocks * 3);
    for (std::size_t i = 0; i < blocks; ++i) tap.insert(tap.end(), {1, 0, 0xFF});
    auto p = ParseWith(FileType::tap, tap);
    if (blocks == TapeBlockList::kMaxBlocks) {
      EXPECT_EQ(p->status, Status::ok);
      EXPECT_EQ(p->size(), blocks);
    } else {
      EXPECT_EQ(p->status, Status::malformed);
      ASSERT_FALSE(p->notes.notes.empty());
      EXPECT_EQ(p->notes.notes.back(), "The tape image holds more than 262144 blocks, more than any real tape holds");
    }
  }
}

TEST(TapReader, PreferredModelReportsByFirstBlock) {
  TapeReadSettings settings;
  settings.loadModel = Model::none;  // TapeLoadModel 9: the model in use
  auto spectrum = ParseWith(FileType::tap, TapFile({TapBody(0, Bytes(17, 0x20))}), settings);
  EXPECT_EQ(spectrum->model, Model::none);
  EXPECT_EQ(spectrum->notes.notes.front(), "The tape image appears to be a ZX Spectrum tape");
  EXPECT_EQ((*spectrum)[0].type, CassetteBlockType::zx_spectrum);

  auto tzx = ParseWith(FileType::tap, Tzx().b);
  EXPECT_TRUE(tzx->Logged("[TAPC] The tape image's first block is not a header "
                          "(first byte is $5A)"));
  settings.loadModel = Model::spectrum_128k;  // TapeLoadModel 2
  auto preferred = ParseWith(FileType::tap, TapFile({TapBody(0, Bytes(17, 0x20))}), settings);
  EXPECT_EQ(preferred->model, Model::spectrum_128k);
  EXPECT_EQ(TapeReadSettings().loadModel, Model::none) << "the program's default, 9";
}

TEST(TapReader, JupiterAceTapesAreKnownByTheirHeaderNotTheFirstByte) {
  // Header, data, header: isDataBlock alternates starting with a header.
  const Bytes data = {1, 2, 3, 4, 4};
  auto ace = ParseWith(FileType::tap, TapFile({AceHeader(0x20, "bytes", 4), data, AceHeader(0, "dict", 9)}));
  EXPECT_EQ(ace->model, Model::ace);
  EXPECT_EQ(ace->notes.notes.front(), "The tape image appears to be a Jupiter ACE tape");
  ASSERT_EQ(ace->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*ace)[i].type, CassetteBlockType::jupiter_ace);
    EXPECT_EQ((*ace)[i].Payload<B::JupiterTAPBlock>().isDataBlock, i % 2);
    EXPECT_FALSE((*ace)[i].checksumError);
  }

  // A Spectrum tape whose first block is 26 bytes long stays a Spectrum tape:
  // a data block (flag 0xFF), and a block that looks like an Ace header but
  // whose follower is not the length it announces.
  auto spectrum = ParseWith(FileType::tap, TapFile({TapBody(0xFF, Bytes(24, 0xAA)), TapBody(0xFF, {1})}));
  EXPECT_NE(spectrum->model, Model::ace);
  EXPECT_EQ((*spectrum)[0].type, CassetteBlockType::zx_spectrum);
  EXPECT_FALSE((*spectrum)[0].checksumError);
  auto lookalike = ParseWith(FileType::tap, TapFile({AceHeader(0x20, "bytes", 4), Bytes(9, 0)}));
  EXPECT_EQ((*lookalike)[0].type, CassetteBlockType::zx_spectrum);
  EXPECT_TRUE(lookalike->Logged("[TAPC] The tape image's first block is not a header "
                                "(first byte is $1A)"));
}

// Every block of the shared TAP tapes against tzxlist's listing of the same
// file. tzxlist shows a TAP block as a standard-speed block (0x10) with the
// ROM's pause of 1000 ms; our records keep the TAP kind and no pause of their
// own (the deck adds the ROM pause when it plays them).
TEST(TapReader, SharedTapesMatchTzxlist) {
  VELV_REQUIRE_TOOL("tzxlist");
  for (const char* name : {"3dbasic.tap", "lotto-6-49.tap", "memoedit_v4-128k.tap", "piano_ay.tap",
                           "sierpinsky.tap"}) {
    SCOPED_TRACE(name);
    const auto path = velvtest::SharedPath(std::string("testdata/tapes/") + name);
    const auto raw = velvtest::ReadFileBytes(path);
    auto p = ParseWith(FileType::tap, Bytes(raw.begin(), raw.end()));
    ASSERT_EQ(p->status, Status::ok);
    const auto listed = TzxList(path.string());
    ASSERT_EQ(listed.size(), p->size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const auto& block = (*p)[i];
      EXPECT_EQ(listed[i].type, 0x10u);
      EXPECT_EQ(listed[i].Field("Block length"),
                std::to_string(block.Payload<B::TAPBlock>().data.size()) + " bytes");
      EXPECT_EQ(listed[i].Field("Pause length"), "1000 ms");
      const std::string checksum = listed[i].Field("Checksum");
      EXPECT_EQ(checksum.find("FAIL") != std::string::npos, block.checksumError);
      EXPECT_EQ(block.index, i);
      EXPECT_NEAR(PlayingSeconds(block), ListedSeconds(listed[i]), 0.006);
    }
  }
}

// BASIC programs turned into TAP files by zmakebas: a header of 19 bytes
// (flag 0) with the program's name, then the program block (flag 0xFF).
TEST(TapReader, ZmakebasTapes) {
  VELV_REQUIRE_TOOL("zmakebas");
  const auto dir = velvtest::MakeTempDir("zmb");
  velvtest::WriteFileText(dir / "p.bas", "10 PRINT \"HELLO\"\n20 GO TO 10\n");
  ASSERT_EQ(velvtest::RunCommand("zmakebas -n hello -o '" + (dir / "p.tap").string() + "' '" +
                                 (dir / "p.bas").string() + "'"),
            0);
  const auto raw = velvtest::ReadFileBytes(dir / "p.tap");
  auto p = ParseWith(FileType::tap, Bytes(raw.begin(), raw.end()));
  ASSERT_EQ(p->status, Status::ok);
  ASSERT_EQ(p->size(), 2u);
  const auto& header = (*p)[0].Payload<B::TAPBlock>().data;
  ASSERT_EQ(header.size(), 19u);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(std::string(header.begin() + 2, header.begin() + 12), "hello     ");
  const auto& program = (*p)[1].Payload<B::TAPBlock>().data;
  EXPECT_EQ(program[0], 0xFF);
  EXPECT_EQ(program.size(), static_cast<std::size_t>(header[12] | (header[13] << 8)) + 2);
  EXPECT_FALSE((*p)[0].checksumError);
  EXPECT_FALSE((*p)[1].checksumError);
  EXPECT_EQ((*p)[1].imageOffset, 2u + 19u + 2u);
}

}  // namespace
