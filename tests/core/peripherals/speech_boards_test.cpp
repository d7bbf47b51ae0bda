// The speech boards: their ports and busy bits, Big Mouth's strobe, and the
// boards that hold the Z80 in /WAIT while they speak.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech_test_support.h"

using speechtest::BuildPack;
using speechtest::SameRecordings;
using speechtest::SpeechTest;
using speechtest::kSpeccyFrame;

namespace {

// Every test here starts with a loadable pack and a fresh 48K with no board attached. The clock
// moves only when a test runs frames, so in the tests that merely write to ports a started
// allophone cannot end by itself.
class SpeechBoardTest : public SpeechTest {
 protected:
  void SetUp() override {
    // The base part must come first: it points the support folder at the temporary one and drops
    // any loaded pack. The new pack has to be on disk before a test makes a board, as that is when
    // it is loaded.
    SpeechTest::SetUp();
    // 2000 samples at 44100 Hz: a little over two frames.
    WritePack(BuildPack(SameRecordings(64, 2000), 44100));
    Machine48();
  }

  // Runs a program placed at 0x8000 from the start of a frame.
  void Load(const std::vector<uint8_t>& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      m_machine->WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    }
    // Only PC is set; the program runs at the next RunFrame and must set up the other registers it
    // uses.
    m_machine->GetZ80().PC = 0x8000;
  }
};

// The return value of Write or Read tells whether the board claims the port. A new board for each
// case keeps a code written earlier from affecting the next one.
TEST_F(SpeechBoardTest, EachBoardTakesOnlyItsOwnPorts) {
  struct Case {
    PeripheralId id;
    uint16_t port;
    bool write;
    bool taken;
  };
  const Case cases[] = {
      {PeripheralId::fuller_orator, 0x009F, true, true},
      {PeripheralId::fuller_orator, 0xFF9F, true, true},  // low byte only
      {PeripheralId::fuller_orator, 0x00BF, true, false},
      {PeripheralId::fuller_orator, 0x12BF, false, true},
      {PeripheralId::fuller_orator, 0x009F, false, false},
      {PeripheralId::dk_speech_synth, 0x007F, true, true},
      {PeripheralId::dk_speech_synth, 0x107F, true, false},  // the whole address
      {PeripheralId::dk_speech_synth, 0x007F, false, true},
      {PeripheralId::dk_speech_synth, 0xFF7F, false, false},
      {PeripheralId::big_mouth, 0x0043, true, true},
      {PeripheralId::big_mouth, 0x0047, true, true},
      {PeripheralId::big_mouth, 0x0143, true, false},
      {PeripheralId::big_mouth, 0x0045, false, true},
      {PeripheralId::big_mouth, 0x0043, false, false},
      {PeripheralId::cheetah_sweet_talker, 0x0007, true, true},
      {PeripheralId::cheetah_sweet_talker, 0xAB3F, true, true},
      {PeripheralId::cheetah_sweet_talker, 0x0006, true, false},
      {PeripheralId::cheetah_sweet_talker, 0x0007, false, false},
      {PeripheralId::datel_vox_box, 0x55A1, true, true},
      {PeripheralId::datel_vox_box, 0x00A3, true, false},
      {PeripheralId::datel_vox_box, 0x00A1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.id) << " port " << std::hex << c.port
                                    << (c.write ? " write" : " read"));
    std::unique_ptr<Peripheral> board = CreateSpeechBoard(*m_machine, c.id);
    ASSERT_NE(board, nullptr);
    uint8_t value = 0x5A;
    EXPECT_EQ(c.write ? board->Write(c.port, 5) : board->Read(c.port, value), c.taken);
  }
  // A good pack is in place, so null here means that these ids are not made by this constructor at
  // all.
  EXPECT_EQ(CreateSpeechBoard(*m_machine, PeripheralId::fuller_box), nullptr);
  EXPECT_EQ(CreateSpeechBoard(*m_machine, PeripheralId::currah_uspeech), nullptr);
}

// The three boards report different things. The Orator's bit 7 is set while the queue has room,
// the DK's bit 7 is set once it is full, and Big Mouth's bit 0 is set only while its chip is idle.
TEST_F(SpeechBoardTest, StatusBitsFollowTheQueue) {
  auto* orator = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  auto* dk = Attach<SpeechBoard>(PeripheralId::dk_speech_synth);
  ASSERT_NE(orator, nullptr);
  ASSERT_NE(dk, nullptr);
  std::unique_ptr<Peripheral> mouthOwner = CreateSpeechBoard(*m_machine, PeripheralId::big_mouth);
  auto* mouth = dynamic_cast<SpeechBoard*>(mouthOwner.get());
  ASSERT_NE(mouth, nullptr);
  struct Expect {
    uint8_t orator, dk, mouth;
  };
  // Idle, then one playing, then one and two queued behind it.
  const Expect expected[] = {{0x80, 0x00, 1}, {0x80, 0x00, 0}, {0x80, 0x00, 0}, {0x00, 0x80, 0}};
  // Each pass reads before it writes, so row n holds the status after n codes. The fourth write,
  // to full queues, has no row of its own.
  for (int writes = 0; writes < 4; ++writes) {
    SCOPED_TRACE(writes);
    uint8_t o = 0, d = 0, b = 0;
    EXPECT_TRUE(orator->Read(0x00BF, o));
    EXPECT_TRUE(dk->Read(0x007F, d));
    EXPECT_TRUE(mouth->Read(0x0045, b));
    EXPECT_EQ(o, expected[writes].orator);
    EXPECT_EQ(d, expected[writes].dk);
    EXPECT_EQ(b, expected[writes].mouth);
    orator->Write(0x009F, 7);
    dk->Write(0x007F, 7);
    // Big Mouth needs two writes for one code: 0x47 raises the strobe in bit 6, and 0x07 lowers it
    // with code 7 on the low bits.
    mouth->Write(0x0043, 0x47);
    mouth->Write(0x0043, 0x07);
  }
  // Through the machine's own port dispatch as well.
  EXPECT_EQ(m_machine->ReadPort(0xFFBF), 0x00);
}

// Bit 6 of the value is the strobe, and a code is taken only when it goes from 1 to 0. Here 0x07
// takes 7 and the second 0x1B takes 27. The first 0x1B, 0x1A and 0x00 find it already low, and
// 0x5B only raises or holds it.
TEST_F(SpeechBoardTest, BigMouthTakesACodeOnAFallingStrobeOnly) {
  std::unique_ptr<Peripheral> owner = CreateSpeechBoard(*m_machine, PeripheralId::big_mouth);
  auto* mouth = dynamic_cast<SpeechBoard*>(owner.get());
  ASSERT_NE(mouth, nullptr);
  SP0256AL2& chip = mouth->GetChip();
  EXPECT_TRUE(chip.IsStrobeEnabled());
  struct Step {
    uint8_t value;
    bool starts;  // a code was taken
  };
  // ALD starts high: a first write with bit 6 clear is a falling edge.
  const Step steps[] = {{0x07, true},  {0x1B, false}, {0x5B, false}, {0x5B, false},
                        {0x1B, true},  {0x1A, false}, {0x00, false}};
  std::size_t taken = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.value));
    // Playing and queued codes are counted together, since the first one taken goes straight to
    // playing. With at most one queued there is always room for another, so a code not taken was
    // refused by the strobe, not by a full queue.
    const std::size_t before = chip.QueueLength() + (chip.IsPlaying() ? 1 : 0);
    mouth->Write(0x0043, s.value);
    const std::size_t after = chip.QueueLength() + (chip.IsPlaying() ? 1 : 0);
    EXPECT_EQ(after - before, s.starts ? 1u : 0u);
    taken += after - before;
  }
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(chip.GetCurrentAllophone(), 7u);

  std::vector<std::string> lines;
  mouth->DumpState(lines);
  const std::vector<std::string> expected = {
      "      Strobe enable: true",         "           ALD high: false",
      "  Playing allophone: true",         "  Current allophone: 7 (EH)",
      "  Queued allophones: (HH1)",        " Previous allophone: 7 (EH)",
      "  Sets Z80 /WAITing: false",
  };
  EXPECT_EQ(lines, expected);
}

// The OUT comes about 1300 T-states into the first frame. 2000 samples at about 79 T-states each
// take some 159000, so the end falls near 2.3 frames, in the third.
TEST_F(SpeechBoardTest, WaitingBoardsHoldTheZ80UntilTheAllophoneEnds) {
  struct Case {
    PeripheralId id;
    uint8_t port;
  };
  for (Case c : {Case{PeripheralId::cheetah_sweet_talker, 0x3F}, Case{PeripheralId::datel_vox_box, 0xA1}}) {
    SCOPED_TRACE(static_cast<int>(c.id));
    // A new machine for each board, so the first one is no longer attached when the second is
    // tried. It must come before Load, which writes into this machine's memory.
    Machine48();
    ASSERT_NE(Attach<SpeechBoard>(c.id), nullptr);
    // LD B,100; DJNZ $; LD HL,0; LD A,27; OUT (port),A; loop: INC HL; JR loop.
    // The OUT comes well inside the frame, between its events.
    Load({0x06, 100, 0x10, 0xFE, 0x21, 0x00, 0x00, 0x3E, 27, 0xD3, c.port, 0x23, 0x18, 0xFD});
    velvz80::Z80& z80 = m_machine->GetZ80();
    // The allophone (2000 samples) ends in the third frame; the Z80 runs
    // again from the fourth.
    for (int frame = 1; frame <= 3; ++frame) {
      m_machine->RunFrame();
      // HL is counted up only after the OUT, so 0 shows that the Z80 has not gone on. In frame 3
      // the line is already high again, but only once the frame has been run.
      EXPECT_EQ(z80.HL.W, 0) << frame;
      EXPECT_EQ(z80.WaitLine, frame < 3 ? LineState::low : LineState::high) << frame;
    }
    m_machine->RunFrame();
    // The loop takes 18 T-states a turn, so a free frame would give about 3900; 1000 leaves a wide
    // margin.
    EXPECT_GT(z80.HL.W, 1000);
  }
}

// A board that went away while holding the line would leave the Z80 stopped, with no chip left to
// end the allophone. The second write also shows that the board can hold the line again after a
// reset.
TEST_F(SpeechBoardTest, ResetAndDetachReleaseTheZ80) {
  auto* talker = Attach<SpeechBoard>(PeripheralId::cheetah_sweet_talker);
  ASSERT_NE(talker, nullptr);
  velvz80::Z80& z80 = m_machine->GetZ80();
  talker->Write(0x0007, 27);
  EXPECT_EQ(z80.WaitLine, LineState::low);
  talker->Reset();
  EXPECT_EQ(z80.WaitLine, LineState::high);
  EXPECT_FALSE(talker->GetChip().IsPlaying());

  // Counted while the board is still attached, so detaching must take away exactly its own audio
  // device.
  const std::size_t devices = m_machine->GetAudioDevices().size();
  talker->Write(0x0007, 27);
  EXPECT_EQ(z80.WaitLine, LineState::low);
  EXPECT_TRUE(m_machine->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::cheetah_sweet_talker), false));
  EXPECT_EQ(z80.WaitLine, LineState::high);
  EXPECT_EQ(m_machine->GetAudioDevices().size(), devices - 1);
}

}  // namespace
