// The speech chip: loading the allophone pack, the queue, playback timing,
// the spoken-text log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_log.h"
#include "speech_test_support.h"

using speechtest::BuildPack;
using speechtest::PutLE32;
using speechtest::SameRecordings;
using speechtest::SpeechTest;
using speechtest::kSpeccyFrame;

namespace {

// Recorded bytes here are non-zero and silence renders as 0, so the count of non-zero samples
// measures how long something sounded.
int NonZero(const std::vector<int16_t>& samples) {
  return static_cast<int>(std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
}

}  // namespace

// No unload stands between the cases: each load must read the file afresh after the failure before
// it. Good packs here are 788 bytes: 12 of header, 65 table entries of 8 (64 recordings and the
// closing one), and 64 * 4 samples.
TEST_F(SpeechTest, BrokenPacksAreRefusedAndTheNextLoadTriesAgain) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string failure;
  };
  const std::vector<uint8_t> good = BuildPack(SameRecordings(64, 4), 22050);
  // Works on a copy of the good pack, so each case differs from a loadable file in one 32-bit
  // field. Entry k of the table starts at 12 + 8 * k, its offset in the first four bytes.
  auto with = [&good](std::size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    PutLE32(b, at, value);
    return b;
  };
  std::vector<uint8_t> badMagic = good;
  badMagic[3] = '1';
  // Offset of recording 2, which is 532 + 2 * 4 = 540. Its two low bytes are enough, as the pack
  // is far shorter than 64K. Written into entry 3, it makes recording 2 empty, and an equal offset
  // is refused just like a smaller one.
  const uint32_t offset2 = good[12 + 16] | (good[12 + 17] << 8);
  const Case cases[] = {
      {"63 allophones", BuildPack(SameRecordings(64, 4), 22050, 63),
       "Pack reports only 63 allophones present"},
      {"equal offsets", with(12 + 8 * 3, offset2), "Allophone #3 offset behind previous offset"},
      {"offset past the end", with(12 + 8 * 5, 0x10000), "Allophone #5 offset exceeds pack length"},
      {"first offset past the end", with(12, 0x10000), "Allophone #0 offset exceeds pack length"},
      {"bad header", badMagic, "Invalid allophone pack header"},
      {"shorter than a header", {'A', 'P', 'C', '2', 64}, "Invalid allophone pack header"},
      // A header without room for the first offset: nothing is read past the end.
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 14),
       "Allophone #0 offset exceeds pack length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePack(c.bytes);
    velvtest::LogCapture log;
    EXPECT_FALSE(SP0256AL2::LoadAllophonePack());
    // A refused pack must leave nothing behind, even when the fault lies in a later entry, such as
    // #5, after others were already good.
    EXPECT_EQ(SP0256AL2::GetPackAllophoneCount(), 0u);
    EXPECT_TRUE(log.Contains("[AL2 ] Unable to load allophone pack: " + c.failure)) << log.Lines().size();
  }

  // Missing and oversized files.
  std::filesystem::remove(PackPath());
  {
    velvtest::LogCapture log;
    EXPECT_FALSE(SP0256AL2::LoadAllophonePack());
    EXPECT_TRUE(log.Contains("Unable to load allophone pack: Unable to load " + PackPath().string()));
  }
  WritePack(good);
  // The front of the file is still the good pack and the growth is only zero bytes at the end, so
  // the size, one byte over the limit, is the one thing changed.
  std::filesystem::resize_file(PackPath(), kAllophonePackMaxSize + 1);
  EXPECT_FALSE(SP0256AL2::LoadAllophonePack());

  // The same good bytes load after all the refusals, so no failure is remembered.
  WritePack(good);
  EXPECT_TRUE(SP0256AL2::LoadAllophonePack());
  EXPECT_EQ(SP0256AL2::GetPackAllophoneCount(), 64u);
  EXPECT_EQ(SP0256AL2::GetPackSampleRate(), 22050u);
}

// A recording needs the entry after it to know where it ends, so n entries in the file give n - 1
// recordings, up to the count in the header: 11 give 10, 2 give 1, and 80 give the promised 64.
TEST_F(SpeechTest, ATableEndingEarlyIsTakenAsFarAsItGoes) {
  struct Case {
    std::size_t entries;  // table entries in the file
    std::size_t records;
  };
  // The header promises 64; the file ends after `entries` table entries, the
  // recordings being bytes of the table itself. More entries than promised
  // give the promised number.
  for (Case c : {Case{11, 10}, Case{2, 1}, Case{80, 64}}) {
    SCOPED_TRACE(c.entries);
    // The pass before left a pack loaded; it is dropped so that the count comes from the file
    // written now.
    SP0256AL2::UnloadAllophonePack();
    std::vector<uint8_t> b(12 + 8 * c.entries, 0);
    b[0] = 'A', b[1] = 'P', b[2] = 'C', b[3] = '2', b[4] = 64, b[6] = 0x44, b[7] = 0xAC;
    // Offsets 12, 13, 14 and so on: strictly rising, as the loader demands, and inside even the
    // shortest file (28 bytes, for two entries). Each recording is one byte long.
    for (std::size_t k = 0; k < c.entries; ++k) PutLE32(b, 12 + 8 * k, static_cast<uint32_t>(12 + k));
    WritePack(b);
    EXPECT_TRUE(SP0256AL2::LoadAllophonePack());
    EXPECT_EQ(SP0256AL2::GetPackAllophoneCount(), c.records);
  }
}

// A table cut short leaves codes below 64 without samples. Such a code is still accepted and
// reported as current, but it adds nothing audible and must not keep the chip playing.
TEST_F(SpeechTest, CodesWithoutARecordingPlayAsSilence) {
  // Ten recordings, the table ending with the file; recording k is table
  // entry k itself (its offset, then a blocking time of 0xC8C8C8C8).
  std::vector<uint8_t> b(12 + 8 * 11, 0);
  b[0] = 'A', b[1] = 'P', b[2] = 'C', b[3] = '2', b[4] = 64, b[6] = 0x44, b[7] = 0xAC;
  for (std::size_t k = 0; k < 11; ++k) {
    // Neighbouring offsets lie 8 bytes apart, so each recording is 8 bytes. Recording 3 starts at
    // 36 and reads 36, 0, 0, 0 and then four times 0xC8, which makes the five non-zero samples
    // expected below.
    PutLE32(b, 12 + 8 * k, static_cast<uint32_t>(12 + 8 * k));
    PutLE32(b, 16 + 8 * k, 0xC8C8C8C8u);
  }
  WritePack(b);
  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  ASSERT_NE(board, nullptr);
  SP0256AL2& chip = board->GetChip();
  chip.StartFrame();
  At(100);
  board->Write(0x9F, 40);  // beyond the ten recordings
  EXPECT_EQ(chip.GetCurrentAllophone(), 40u);
  At(kSpeccyFrame);
  chip.EndFrame();
  EXPECT_FALSE(chip.IsPlaying());
  EXPECT_EQ(NonZero(chip.GetSamples()), 0);

  chip.StartFrame();
  At(100);
  board->Write(0x9F, 3);  // a recorded one still plays: 8 bytes, 5 of them non-zero
  At(kSpeccyFrame);
  chip.EndFrame();
  EXPECT_EQ(NonZero(chip.GetSamples()), 5);
}

// Reading the status port makes the chip catch up with the clock. At 3.5 MHz an output sample
// lasts about 79 T-states, so polls every 7 or 20 fall several times within one sample, and any
// fraction lost at a catch-up would add up to a wrong length.
TEST_F(SpeechTest, AnAllophoneLastsAsLongHowEverOftenTheBoardCatchesUp) {
  struct Case {
    uint16_t rate;
    uint32_t pollEvery;  // T-states between catch-ups; 0: frame ends only
    int samples;
  };
  // 1500 bytes at 44100 Hz are 1500 output samples; at 22050 Hz, 3000.
  const Case cases[] = {{44100, 0, 1500}, {44100, 20, 1500}, {44100, 7, 1500},
                        {22050, 0, 3000}, {22050, 20, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, every " << c.pollEvery);
    SP0256AL2::UnloadAllophonePack();
    WritePack(BuildPack(SameRecordings(64, 1500), c.rate));
    Machine48();
    auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
    ASSERT_NE(board, nullptr);
    SP0256AL2& chip = board->GetChip();
    chip.StartFrame();
    At(1000);
    board->Write(0x009F, 7);
    int heard = 0;
    uint32_t t = 1000;
    // The longest case, 3000 samples, needs about three and a half frames of some 880 samples; six
    // leave room to notice one that runs on too long.
    for (int frame = 0; frame < 6; ++frame) {
      if (c.pollEvery != 0) {
        for (; t < kSpeccyFrame; t += c.pollEvery) {
          At(t);
          uint8_t status = 0;
          // Only the catch-up matters here; the status value itself is not looked at.
          board->Read(0x00BF, status);
        }
      }
      At(kSpeccyFrame);
      chip.EndFrame();
      heard += NonZero(chip.GetSamples());
      // The clock starts again with each frame. Only the first frame polls from T-state 1000,
      // where the code was written.
      t = 0;
      At(0);
      chip.StartFrame();
    }
    EXPECT_EQ(heard, c.samples);
    EXPECT_FALSE(chip.IsPlaying());
  }
}

// At the fixture's volume of 100 a recorded byte is multiplied by 32, so 255 gives 8160. The
// recording's 2000 samples outlast the frame, so both the first sample and number 881 carry the
// full level.
TEST_F(SpeechTest, SamplesAreScaledByTheVolumeAndMixedWithSaturation) {
  WritePack(BuildPack(SameRecordings(64, 2000, 255), 44100));
  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  ASSERT_NE(board, nullptr);
  SP0256AL2& chip = board->GetChip();
  chip.StartFrame();
  At(0);
  board->Write(0x9F, 7);
  At(kSpeccyFrame);
  chip.EndFrame();
  EXPECT_EQ(chip.GetSamples()[0], 255 * 32);
  EXPECT_EQ(chip.GetSamples()[881], 255 * 32);

  std::vector<int16_t> host(kAudioFrameSamples, 30000);
  chip.MixInto(host);
  // 30000 + 8160 is 38160, above the 32767 that an int16_t can hold.
  EXPECT_EQ(host[0], INT16_MAX);  // held, not wrapped round
}

// All four codes are written at the same T-state, so nothing ends between them: 7 plays, 26 and 24
// fill the queue, and 27 finds no room. The blocking time of 70 in the log is the pack builder's
// 10 * 7.
TEST_F(SpeechTest, TwoCodesQueueAndAThirdIsDropped) {
  WritePack(BuildPack(SameRecordings(64, 100), 44100));
  m_context.Settings().AYLogLevel = 2;
  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  ASSERT_NE(board, nullptr);
  SP0256AL2& chip = board->GetChip();
  velvtest::LogCapture log;
  chip.StartFrame();
  At(10);
  for (uint8_t code : {7, 26, 24, 27}) board->Write(0x9F, code);
  EXPECT_EQ(chip.GetCurrentAllophone(), 7u);
  EXPECT_EQ(chip.QueueLength(), 2u);
  EXPECT_TRUE(log.Contains("[AL2 ] Discarding allophone #27 (HH1)"));
  EXPECT_TRUE(log.Contains("[AL2 ]   Current allophone #7 (EH) sample pos: 0 / 100, blocking 70"));
  EXPECT_TRUE(log.Contains("[AL2 ]   Queued allophone: (AE)"));

  // Three recordings of 100 samples fit well inside one frame, so both queued codes are spoken by
  // its end.
  At(kSpeccyFrame);
  chip.EndFrame();
  EXPECT_FALSE(chip.IsPlaying());
  // The text so far is logged before the drop.
  EXPECT_TRUE(log.Contains("[AL2 ] (EH)"));
  EXPECT_EQ(chip.GetSpokenText(), "(AE)(AA)");
}

// 0x47, 0x87 and 0xC7 differ only in bits 6 and 7; masked with 0x3F, each is 7.
TEST_F(SpeechTest, OnlyTheLowSixBitsOfACodeCount) {
  WritePack(BuildPack(SameRecordings(64, 100), 44100));
  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::dk_speech_synth);
  ASSERT_NE(board, nullptr);
  for (uint8_t code : {0x47, 0x87, 0xC7}) {
    // Reset stops the code of the pass before, so each write meets an idle chip and becomes the
    // current allophone instead of joining the queue.
    board->GetChip().Reset();
    At(kSpeccyFrame);
    board->GetChip().EndFrame();
    board->Write(0x007F, code);
    EXPECT_EQ(board->GetChip().GetCurrentAllophone(), 7u) << int(code);
  }
}

// Spoken names gather in one line of text that is logged and emptied on a pause, on reaching the
// length limit or after enough quiet frames. The writes up to the quiet-frame part are 30, 200
// T-states apart, so they end at T-state 6000, within a single frame.
TEST_F(SpeechTest, TheSpokenTextIsLoggedAtPausesLongLinesAndAfterTenQuietFrames) {
  WritePack(BuildPack(SameRecordings(64, 1), 44100));
  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  ASSERT_NE(board, nullptr);
  SP0256AL2& chip = board->GetChip();
  velvtest::LogCapture log;
  uint32_t t = 0;
  // Each one-sample allophone has ended by the next write, 200 T-states on.
  auto speak = [&](std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) {
      t += 200;
      At(t);
      board->Write(0x9F, code);
    }
  };
  chip.StartFrame();
  speak({27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 7});
  std::string hh;
  // A repeated name is written out ten times at most; after that only the count goes on. Twelve
  // times 27 gives ten names and " x 12 ", the count being of all twelve, not of the two left out.
  for (int i = 0; i < 9; ++i) hh += "(HH1)";
  EXPECT_EQ(chip.GetSpokenText(), hh + "(HH1) x 12 (EH)");
  EXPECT_TRUE(log.Tagged("[AL2 ] ").empty());

  speak({2});  // a pause ends the line
  EXPECT_EQ(log.Tagged("[AL2 ] "), std::vector<std::string>{"[AL2 ] " + hh + "(HH1) x 12 (EH)[PA3]"});
  EXPECT_EQ(chip.GetSpokenText(), "");
  log.Clear();

  // Fifteen five-character names: the line is logged once it reaches 74.
  speak({8, 11, 13, 14, 17, 18, 21, 22, 25, 27, 28, 31, 33, 34});
  EXPECT_TRUE(log.Tagged("[AL2 ] ").empty());
  speak({36});
  ASSERT_EQ(log.Tagged("[AL2 ] ").size(), 1u);
  // The tag "[AL2 ] " takes 7 characters and the fifteen names 75: the name that crosses the limit
  // stays whole on the line.
  EXPECT_EQ(log.Tagged("[AL2 ] ")[0].size(), 7u + 75u);
  log.Clear();

  // Nine quiet frame ends keep the text, the tenth logs it.
  speak({7});
  for (int frame = 1; frame <= 10; ++frame) {
    At(kSpeccyFrame);
    chip.EndFrame();
    At(0);
    chip.StartFrame();
    EXPECT_EQ(log.Tagged("[AL2 ] ").size(), frame < 10 ? 0u : 1u) << frame;
  }

  // LogSpeech off: the text is dropped without a line.
  m_context.Settings().LogSpeech = false;
  log.Clear();
  // The loop above left a new frame at T-state 0, so the times used by speak start over with it.
  t = 0;
  speak({7, 2});
  EXPECT_TRUE(log.Tagged("[AL2 ] ").empty());
  EXPECT_EQ(chip.GetSpokenText(), "");
}

// The fixture starts with no pack file and none loaded. Making a board loads the pack, and a
// failure must return null without leaving an audio device registered on the machine.
TEST_F(SpeechTest, APackWithoutARateOrRecordingsMakesNoBoard) {
  Machine48();
  const std::size_t devices = m_machine->GetAudioDevices().size();
  for (PeripheralId id : {PeripheralId::fuller_orator, PeripheralId::dk_speech_synth,
                          PeripheralId::big_mouth, PeripheralId::cheetah_sweet_talker,
                          PeripheralId::datel_vox_box}) {
    EXPECT_EQ(CreateSpeechBoard(*m_machine, id), nullptr) << static_cast<int>(id);
  }
  EXPECT_FALSE(m_machine->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::fuller_orator), true));
  EXPECT_EQ(m_machine->GetAudioDevices().size(), devices);

  // A rate of 0: every write would be ignored, so no board either.
  WritePack(BuildPack(SameRecordings(64, 4), 0));
  EXPECT_EQ(CreateSpeechBoard(*m_machine, PeripheralId::fuller_orator), nullptr);
  EXPECT_EQ(m_machine->GetAudioDevices().size(), devices);
}

TEST_F(SpeechTest, ThePackBuilderMakesAPackThatSpeaks) {
  VELV_REQUIRE_TOOL("espeak-ng");
  VELV_REQUIRE_TOOL("python3");
  const std::string script = std::string(VELV_SOURCE_ROOT) + "/scripts/make_allophone_pack.py";
  std::string output;
  // Error output is joined to the normal output, so a failing script shows its message in the test
  // result.
  ASSERT_EQ(velvtest::RunCommand("python3 '" + script + "' '" + PackPath().string() + "' 2>&1", &output), 0)
      << output;
  ASSERT_TRUE(SP0256AL2::LoadAllophonePack());
  EXPECT_EQ(SP0256AL2::GetPackAllophoneCount(), 64u);
  EXPECT_NE(SP0256AL2::GetPackSampleRate(), 0u);

  Machine48();
  auto* board = Attach<SpeechBoard>(PeripheralId::fuller_orator);
  ASSERT_NE(board, nullptr);
  SP0256AL2& chip = board->GetChip();
  chip.StartFrame();
  At(0);
  board->Write(0x9F, 27);  // HH1
  board->Write(0x9F, 7);   // EH
  int frames = 0;
  int loud = 0;
  // Runs until the chip and its queue are both empty. The limit of 50 frames, about a second,
  // keeps a pack that never falls silent from hanging the test; the check on frames below then
  // fails.
  for (; frames < 50 && (chip.IsPlaying() || chip.QueueLength() > 0); ++frames) {
    At(kSpeccyFrame);
    chip.EndFrame();
    for (int16_t s : chip.GetSamples()) loud += (s > 128 * 32 + 2000 || s < 128 * 32 - 2000);
    At(0);
    chip.StartFrame();
  }
  EXPECT_GT(loud, 100);     // a sound with some swing in it, not a flat line
  EXPECT_LT(frames, 50);    // and one that ends
}
