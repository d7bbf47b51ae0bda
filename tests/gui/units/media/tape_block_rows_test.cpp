// The tape browser's texts and rules that need no window.

#include <gtest/gtest.h>

#include <vector>

#include "core/tape/tape_deck.h"
#include "media/tape_block_rows.h"

namespace {

using B = CassetteBlock;

// Builds tape blocks in memory and checks the functions behind the tape browser: the data preview,
// the title, position and status texts, and the rules for what may be recorded or saved. The bytes
// of a block count up from 0xA0, so the expected preview follows from the size alone: two bytes
// give "A0 A1", and the twentieth is B3.
CassetteBlock TapBlock(std::size_t size) {
  B::TAPBlock tap;
  for (std::size_t i = 0; i < size; ++i) tap.data.push_back(static_cast<uint8_t>(0xA0 + i));
  return CassetteBlock(CassetteBlockType::zx_spectrum, 0, 0, size, tap);
}

TEST(TapeBlockRowsTest, DataTextShowsTwentyPairsAtMost) {
  EXPECT_EQ(TapeBlockDataText(TapBlock(0)), "");
  EXPECT_EQ(TapeBlockDataText(TapBlock(2)), "A0 A1");
  const std::string twenty = TapeBlockDataText(TapBlock(20));
  // Twenty pairs with a blank between them and none at the end: 20 * 3 - 1 = 59 characters. The
  // dots appear only once a twenty-first byte is left out.
  EXPECT_EQ(twenty.size(), 20u * 3 - 1);
  EXPECT_EQ(twenty.substr(twenty.size() - 5), "B2 B3");
  EXPECT_EQ(TapeBlockDataText(TapBlock(21)), twenty + "...");
  // Blocks without data bytes.
  EXPECT_EQ(TapeBlockDataText(CassetteBlock(CassetteBlockType::tzx_pause_command, 0, 0, 2,
                                            B::TZXPauseCommandBlock{100})),
            "");
}

TEST(TapeBlockRowsTest, TitleAndStatusTexts) {
  // While the second argument is false, neither the paths nor the final flag leave a trace in the
  // title.
  EXPECT_EQ(TapeBrowserTitle("Tape Browser", false, "/t/a.tap", "/t/a.tap", true), "Tape Browser");
  EXPECT_EQ(TapeBrowserTitle("Tape Browser", true, "", "", false), "Tape Browser - <Untitled Image>");
  EXPECT_EQ(TapeBrowserTitle("Tape Browser", true, "", "", true), "Tape Browser - <Untitled Image>*");
  EXPECT_EQ(TapeBrowserTitle("Tape Browser", true, "/t/a.zip", "/t/a.zip:a.tap", true),
            "Tape Browser - /t/a.zip:a.tap*");
  EXPECT_EQ(TapeBlockPositionText(0, 0), "No Blocks");
  // The index counts from 0 and the text from 1, so index 6 of 7 is the last block.
  EXPECT_EQ(TapeBlockPositionText(6, 7), "Block 7 / 7");
  EXPECT_STREQ(TapeDeckStatusText(TapeDeckStatus::recording), "Recording");
  EXPECT_STREQ(TapeDeckStatusText(TapeDeckStatus::paused), "Paused");
  EXPECT_STREQ(TapeDeckStatusText(TapeDeckStatus::stopped), "Stopped");
  EXPECT_STREQ(TapeDeckStatusText(TapeDeckStatus::playing), "Playing");
}

TEST(TapeBlockRowsTest, RecordingNeedsBlocksOfTheMachinesOwnKind) {
  const std::vector<CassetteBlock> none;
  const std::vector<CassetteBlock> spectrum = {TapBlock(3), TapBlock(4)};
  std::vector<CassetteBlock> mixed = spectrum;
  mixed.emplace_back(CassetteBlockType::zx81, 0, 0, 1, B::ZX81Block{{1}, "A"});
  struct Case {
    Model model;
    // Held by reference, so the vectors must outlive the cases built from them.
    const std::vector<CassetteBlock>& blocks;
    bool allowed;
  };
  // An empty tape suits the real models listed here but not Model::none. A single foreign block is
  // enough to refuse: mixed holds two Spectrum blocks and one ZX81 block.
  for (const Case& c : {Case{Model::spectrum_16k, none, true}, Case{Model::spectrum_plus3, spectrum, true},
                        Case{Model::spectrum_48k, mixed, false}, Case{Model::zx81, spectrum, false},
                        Case{Model::ace, none, true}, Case{Model::none, none, false}}) {
    SCOPED_TRACE(static_cast<int>(c.model));
    EXPECT_EQ(CanRecordOntoTape(c.model, c.blocks), c.allowed);
  }
  EXPECT_EQ(RecordedTapeBlockKind(Model::zx80), CassetteBlockType::zx80);
  EXPECT_EQ(RecordedTapeBlockKind(Model::ace), CassetteBlockType::jupiter_ace);
  EXPECT_EQ(RecordedTapeBlockKind(static_cast<Model>(12)), CassetteBlockType::none);
  EXPECT_TRUE(IsSingleSavableTapeBlock(CassetteBlockType::jupiter_ace));
  EXPECT_FALSE(IsSingleSavableTapeBlock(CassetteBlockType::tzx_standard_speed_data));
  EXPECT_FALSE(IsSingleSavableTapeBlock(CassetteBlockType::zx81));
}

}  // namespace
