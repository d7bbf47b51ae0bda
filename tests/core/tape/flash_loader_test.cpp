#include <gtest/gtest.h>

#include "../models/spectrum/speccy_test_util.h"
#include "core/models/spectrum/speccy48.h"
#include "core/tape/flash_loader.h"
#include "deck_test_support.h"
#include "speccy_tape_rig.h"
#include "golden_pulses.h"
#include "test_support.h"

namespace {

using tapetest::Sierpinsky;
using tapetest::SpeccyRig;


// The program bytes of the tape's data block (without flag and checksum).
std::vector<uint8_t> TapeProgram(const TapeDeck& deck) {
  const auto& data = deck.GetBlocks().at(1).Payload<CassetteBlock::TAPBlock>().data;
  return std::vector<uint8_t>(data.begin() + 1, data.end() - 1);
}

TEST(FlashLoaderTest, LoadAtNormalSpeedLandsTheProgram) {
  SpeccyRig rig;
  rig.host.Settings().TapeFlashLoad = false;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  const auto expected = TapeProgram(rig.deck);
  rig.TypeLoad();
  rig.deck.Play();
  int frames = 0;
  while (rig.deck.HasBlockInPlay() && frames < 1000) {
    speccytest::RunFrame(rig.m);
    ++frames;
  }
  speccytest::RunFrames(rig.m, 20);
  EXPECT_GT(frames, 500) << "about 11.6 s of tape";
  EXPECT_EQ(rig.Program(expected.size()), expected);
  EXPECT_EQ(rig.m.ReadByte(0x5C3A), 0xFF) << "no error report";
}

TEST(FlashLoaderTest, FlashLoadLandsTheSameBytesAtOnce) {
  SpeccyRig rig;
  ASSERT_TRUE(rig.host.Settings().TapeFlashLoad);
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  const auto expected = TapeProgram(rig.deck);
  rig.TypeLoad();
  rig.deck.Play();
  int frames = 0;
  while (rig.deck.HasBlockInPlay() && frames < 1000) {
    speccytest::RunFrame(rig.m);
    ++frames;
  }
  speccytest::RunFrames(rig.m, 20);
  EXPECT_LT(frames, 60);
  EXPECT_EQ(rig.Program(expected.size()), expected);
  EXPECT_EQ(rig.m.ReadByte(0x5C3A), 0xFF) << "no error report";
}

// Runs code placed at 0x8000 with interrupts off for the given T-states.
void RunCode(SpeccyRig& rig, const std::vector<uint8_t>& code, uint32_t tstates) {
  for (std::size_t i = 0; i < code.size(); ++i) rig.m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  velvz80::Z80& z = rig.m.GetZ80();
  z.PC = 0x8000;
  z.IFF1 = z.IFF2 = 0;
  const uint64_t end = rig.m.GetTotalTStates() + tstates;
  while (rig.m.GetTotalTStates() < end) speccytest::RunFrame(rig.m);
}

TEST(FlashLoaderTest, EdgeReaderLoopResumesTheDeckAndOtherReadsPauseIt) {
  SpeccyRig rig;
  rig.host.Settings().TapeAutoStopStart = true;
  rig.host.Settings().TapeFlashLoad = false;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  rig.deck.Play();
  rig.deck.Pause();

  // Reads that count nothing do not start the tape.
  const std::vector<uint8_t> idle{0x3E, 0x7F, 0xDB, 0xFE, 0x18, 0xFA};  // LD A,7F; IN A,(FE); JR
  RunCode(rig, idle, 70000);
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::paused);
  EXPECT_TRUE(rig.deck.GetFlashLoader().GetFailedAddresses().count(0x8002));

  // A turbo loader's edge loop: INC B; LD A,7F; IN A,(FE); JR back.
  const std::vector<uint8_t> edges{0x04, 0x3E, 0x7F, 0xDB, 0xFE, 0x18, 0xF9};
  RunCode(rig, edges, 70000);
  EXPECT_EQ(rig.deck.GetFlashLoader().GetState(), FlashLoader::State::confirmed);
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::playing);

  // Back to reads that count nothing: the tape pauses again.
  RunCode(rig, idle, 70000);
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::paused);
}

// Puts the processor where the ROM's byte loader waits for a block's first
// edge: the read at 0x05F1 with 0x056F on the stack.
void AtFirstEdgeWait(SpeccyRig& rig, uint8_t flag, bool load, uint16_t length, uint16_t ix) {
  velvz80::Z80& z = rig.m.GetZ80();
  z.SP = 0xF000;
  rig.m.WriteByte(0xF000, 0x6F);
  rig.m.WriteByte(0xF001, 0x05);
  z.AF_.Hi() = flag;
  z.AF_.Lo() = load ? velvz80::Z80::kFlagC : 0;
  z.DE.W = length;
  z.IX.W = ix;
  z.InstructionStartPC = FlashLoader::kEdgeLoopRead;
}

TEST(FlashLoaderTest, LoadBlockCopiesAStandardHeaderAndSetsTheRegisters) {
  SpeccyRig rig;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  const auto header = rig.deck.GetBlocks()[0].Payload<CassetteBlock::TAPBlock>().data;
  rig.deck.Play();
  AtFirstEdgeWait(rig, 0x00, true, 17, 0x9000);
  uint8_t value = 0xFF;
  ASSERT_TRUE(rig.deck.GetFlashLoader().OnEARRead(rig.m, rig.deck, value));
  const velvz80::Z80& z = rig.m.GetZ80();
  for (uint16_t i = 0; i < 17; ++i) EXPECT_EQ(rig.m.ReadByte(static_cast<uint16_t>(0x9000 + i)), header[i + 1u]);
  EXPECT_EQ(z.DE.W, 0);
  EXPECT_EQ(z.IX.W, 0x9011);
  EXPECT_EQ(z.H(), 0) << "good checksum";
  EXPECT_EQ(z.L(), header[17]);
  EXPECT_EQ(z.SP, 0xF002);
  EXPECT_EQ(z.PC, FlashLoader::kLoaderEnd);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 1u);
}

TEST(FlashLoaderTest, BlocksTheLoaderDoesNotExpectAreLeftToTheSignal) {
  struct Case {
    const char* what;
    uint8_t flag;
    uint16_t length;
    uint16_t stacked;
  };
  const Case cases[] = {
      {"a code block expected", 0xFF, 17, 0x056F},
      {"another length", 0x00, 16, 0x056F},
      {"past the first edge", 0x00, 17, 0x05E7},
  };
  for (const Case& c : cases) {
    SpeccyRig rig;
    ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
    rig.deck.Play();
    AtFirstEdgeWait(rig, c.flag, true, c.length, 0x9000);
    rig.m.WriteByte(0xF000, static_cast<uint8_t>(c.stacked));
    rig.m.WriteByte(0xF001, static_cast<uint8_t>(c.stacked >> 8));
    uint8_t value = 0xBF;
    EXPECT_FALSE(rig.deck.GetFlashLoader().OnEARRead(rig.m, rig.deck, value)) << c.what;
    EXPECT_EQ(rig.deck.GetCurrentBlock(), 0u) << c.what;
    EXPECT_EQ(rig.m.GetZ80().DE.W, c.length) << c.what;
  }
}

// A block whose signal has begun to play its bytes is no longer whole: the
// ROM waiting for a first edge with a count that matches the bytes left
// gets the rest from the signal, not a copy of the block from its middle.
TEST(FlashLoaderTest, ABlockWhoseBytesHavePlayedIsLeftToTheSignal) {
  SpeccyRig rig;
  rig.host.Settings().TapeAutoStopStart = false;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  rig.deck.Play();
  const BlockPulseSource* source = rig.deck.GetPulseSource();
  ASSERT_NE(source, nullptr);
  for (int frames = 0; frames < 1000 && source->GetBytesLeft() > 17; ++frames) speccytest::RunFrame(rig.m);
  ASSERT_EQ(rig.deck.GetCurrentBlock(), 0u);
  const int64_t left = source->GetBytesLeft();
  ASSERT_LT(left, 19);
  ASSERT_GT(left, 2);
  AtFirstEdgeWait(rig, 0x00, true, static_cast<uint16_t>(left - 2), 0x9000);
  uint8_t value = 0xBF;
  EXPECT_FALSE(rig.deck.GetFlashLoader().OnEARRead(rig.m, rig.deck, value));
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 0u);
  EXPECT_EQ(rig.m.GetZ80().DE.W, left - 2);
}

TEST(FlashLoaderTest, VerifyStopsAtTheFirstDifference) {
  SpeccyRig rig;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  const auto header = rig.deck.GetBlocks()[0].Payload<CassetteBlock::TAPBlock>().data;
  for (uint16_t i = 0; i < 17; ++i) rig.m.WriteByte(static_cast<uint16_t>(0x9000 + i), header[i + 1u]);
  rig.m.WriteByte(0x9002, static_cast<uint8_t>(header[3] ^ 0x55));
  rig.deck.Play();
  AtFirstEdgeWait(rig, 0x00, false, 17, 0x9000);
  uint8_t value = 0;
  ASSERT_TRUE(rig.deck.GetFlashLoader().OnEARRead(rig.m, rig.deck, value));
  const velvz80::Z80& z = rig.m.GetZ80();
  EXPECT_EQ(z.DE.W, 15);
  EXPECT_EQ(z.IX.W, 0x9002);
  EXPECT_EQ(z.L(), header[3]);
  EXPECT_EQ(z.H(), static_cast<uint8_t>(header[0] ^ header[1] ^ header[2]));
  EXPECT_EQ(rig.m.ReadByte(0x9002), static_cast<uint8_t>(header[3] ^ 0x55)) << "verify writes nothing";
}

// Calls the ROM's LD-BYTES at 0x0556 for `length` bytes of the flag's block
// to 0x9000 (a VERIFY when load is false) and returns its carry (1: loaded),
// stored at 0x8100.
uint8_t RomLoadBytes(SpeccyRig& rig, uint8_t flag, uint16_t length, bool load = true) {
  rig.m.WriteByte(0x8100, 0xEE);
  const std::vector<uint8_t> code{0xDD, 0x21, 0x00, 0x90,                    // LD IX,0x9000
                                  0x11, static_cast<uint8_t>(length),
                                  static_cast<uint8_t>(length >> 8),        // LD DE,length
                                  0x3E, flag,
                                  static_cast<uint8_t>(load ? 0x37 : 0xA7),  // LD A,flag; SCF / AND A
                                  0xCD, 0x56, 0x05,                         // CALL LD-BYTES
                                  0x3E, 0x00, 0xCE, 0x00,                   // LD A,0; ADC A,0
                                  0x32, 0x00, 0x81, 0x18, 0xFE};            // LD (0x8100),A; JR $
  for (std::size_t i = 0; i < code.size(); ++i) rig.m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  rig.m.GetZ80().PC = 0x8000;
  for (int frames = 0; frames < 600 && rig.m.ReadByte(0x8100) == 0xEE; ++frames) speccytest::RunFrame(rig.m);
  return rig.m.ReadByte(0x8100);
}

TEST(FlashLoaderTest, GoldenBlocksLoadAlikeFromEdgesAndByFlash) {
  for (const golden::Case& c : golden::Cases()) {
    if (!c.romLoadable) continue;
    for (bool flash : {false, true}) {
      SCOPED_TRACE(c.kind + (flash ? " by flash" : " from edges"));
      SpeccyRig rig;
      rig.deck.Reset();
      rig.deck.GetBlockList().Blocks().push_back(c.block);
      rig.deck.CreateBlankTape();
      rig.deck.SetFlashLoad(flash);
      rig.deck.Play();
      const uint64_t start = rig.m.GetTotalTStates();
      const auto length = static_cast<uint16_t>(c.bytes.size() - 2);
      ASSERT_EQ(RomLoadBytes(rig, c.bytes.front(), length), 1) << "loaded with a good checksum";
      for (uint16_t i = 0; i < length; ++i) {
        EXPECT_EQ(rig.m.ReadByte(static_cast<uint16_t>(0x9000 + i)), c.bytes[i + 1u]) << i;
      }
      // Edge by edge the ROM reads the whole pilot; a flash load is at once.
      const uint64_t took = rig.m.GetTotalTStates() - start;
      if (flash) {
        EXPECT_LT(took, 100000u);
      } else {
        EXPECT_GT(took, 3224u * 2168);
      }
    }
  }
}

TEST(FlashLoaderTest, FlashLoadSettingIsTakenWithTheNextTape) {
  SpeccyRig rig;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  rig.host.Settings().TapeFlashLoad = false;
  EXPECT_TRUE(rig.deck.IsFlashLoadEnabled());
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  EXPECT_FALSE(rig.deck.IsFlashLoadEnabled());
}

// The ROM's VERIFY passes on a parity of 0 at its end: a copy that stops at
// a differing byte after a 0xFF byte (parity 0 so far) must still fail.
TEST(FlashLoaderTest, VerifyThatMeetsADifferenceFails) {
  const std::vector<uint8_t> body{0xFF, 0x12, 0x34};
  std::vector<uint8_t> block{0xFF};
  block.insert(block.end(), body.begin(), body.end());
  uint8_t x = 0;
  for (uint8_t b : block) x ^= b;
  block.push_back(x);
  struct Case {
    const char* what;
    std::vector<uint8_t> memory;
    uint8_t carry;
  };
  const Case cases[] = {
      {"the same bytes", body, 1},
      {"the second byte differs", {0xFF, 0x99, 0x34}, 0},
      {"the last byte differs", {0xFF, 0x12, 0x35}, 0},
  };
  for (const Case& c : cases) {
    for (bool flash : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (flash ? " by flash" : " from edges"));
      SpeccyRig rig;
      rig.deck.Reset();
      rig.deck.GetBlockList().Blocks().push_back(
          CassetteBlock(CassetteBlockType::zx_spectrum, 0, 0, block.size(), CassetteBlock::TAPBlock{block}));
      rig.deck.CreateBlankTape();
      rig.deck.SetFlashLoad(flash);
      for (std::size_t i = 0; i < c.memory.size(); ++i) rig.m.WriteByte(static_cast<uint16_t>(0x9000 + i), c.memory[i]);
      rig.deck.Play();
      EXPECT_EQ(RomLoadBytes(rig, 0xFF, 3, false), c.carry);
    }
  }
}

}  // namespace
