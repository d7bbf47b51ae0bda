// Adding blocks: group and loop structure, TAP checksums, the kind table.

#include <gtest/gtest.h>

#include "core/tape/tape_block_list.h"
#include "tape_test_support.h"

using tapetest::LogCapture;
using T = CassetteBlockType;
using B = CassetteBlock;

namespace {

TEST(TapeBlockList, GroupsAndLoopsMayNotNestAndEndsMustCloseOne) {
  TapeLoadNoteList notes;
  TapeBlockList list(&notes);
  LogCapture log;
  EXPECT_EQ(list.AddBlock(T::tzx_group_end, 11, 0, B::DummyBlockData{}), Status::malformed);
  EXPECT_EQ(list.AddBlock(T::tzx_loop_end, 11, 0, B::DummyBlockData{}), Status::malformed);
  ASSERT_EQ(list.AddBlock(T::tzx_text_description, 11, 2, B::TZXDescriptionBlock{"x"}), Status::ok);
  ASSERT_EQ(list.AddBlock(T::tzx_group_start, 14, 5, B::TZXGroupStartBlock{"Game"}), Status::ok);
  EXPECT_EQ(list.AddBlock(T::tzx_group_start, 20, 3, B::TZXGroupStartBlock{"Two"}), Status::malformed);
  ASSERT_EQ(list.AddBlock(T::tzx_loop_start, 24, 2, B::TZXLoopStartBlock{3}), Status::ok);  // index 2
  ASSERT_EQ(list.AddBlock(T::tzx_pause_command, 27, 2, B::TZXPauseCommandBlock{5}), Status::ok);
  EXPECT_EQ(list.AddBlock(T::tzx_loop_start, 30, 2, B::TZXLoopStartBlock{3}), Status::malformed);
  EXPECT_EQ(*list.loopStartBlock, 3u);
  ASSERT_EQ(list.AddBlock(T::tzx_loop_end, 33, 0, B::DummyBlockData{}), Status::ok);
  // The group end carries its group's name whatever payload it was given.
  ASSERT_EQ(list.AddBlock(T::tzx_group_end, 34, 0, B::DummyBlockData{}), Status::ok);

  ASSERT_EQ(list.Size(), 6u);
  EXPECT_EQ(list[5].Payload<B::TZXGroupStartBlock>().name, "Game");
  EXPECT_EQ(list.Blocks()[5].index, 5u);
  EXPECT_EQ(list.Blocks()[5].imageOffset, 34u);
  EXPECT_FALSE(list.groupStartBlock);
  EXPECT_FALSE(list.loopStartBlock);
  EXPECT_EQ(list.currentBlock, 5u);
  const std::vector<std::string> expected = {
      "End group block found while outside of a group",
      "End loop block found while outside of a loop",
      "Nested group found while in group: Game",
      "Nested loop found while in loop at block # 3",
  };
  EXPECT_EQ(notes.notes, expected);
  EXPECT_EQ(log.Lines().front(), "[CASS] End group block found while outside of a group");
}

TEST(TapeBlockList, TapChecksumsFlagAndWarnButKeepTheBlock) {
  TapeLoadNoteList notes;
  TapeBlockList list(&notes);
  ASSERT_EQ(list.AddBlock(T::zx_spectrum, 2, 4, B::TAPBlock{{0x00, 0x01, 0x41, 0x42}}), Status::ok);
  ASSERT_EQ(list.AddBlock(T::zx_spectrum, 8, 4, B::TAPBlock{{0x00, 0x01, 0x41, 0x40}}), Status::ok);
  ASSERT_EQ(list.AddBlock(T::zx_spectrum, 14, 2, B::TAPBlock{{0x00, 0x05}}), Status::ok);
  ASSERT_EQ(list.AddBlock(T::jupiter_ace, 18, 3, B::JupiterTAPBlock{{0x01, 0x02, 0x07}, 1}), Status::ok);
  EXPECT_TRUE(list[0].checksumError);
  EXPECT_FALSE(list[1].checksumError);
  EXPECT_FALSE(list[2].checksumError);  // too short to carry a checksum
  EXPECT_TRUE(list[3].checksumError);
  const std::vector<std::string> expected = {
      "Spectrum Block #0 checksum error. Got $40, expected $42",
      "Jupiter Block #3 checksum error. Got $03, expected $07",
  };
  EXPECT_EQ(notes.notes, expected);
}

TEST(TapeBlockList, KindsAreTheScriptTableAndPayloadsRefuseOtherTypes) {
  EXPECT_EQ(GetCassetteBlockTypes().size(), 37u);
  EXPECT_TRUE(IsCassetteBlockType(43));
  EXPECT_FALSE(IsCassetteBlockType(41));
  EXPECT_FALSE(IsCassetteBlockType(139));
  EXPECT_STREQ(CassetteBlockTypeName(T::tzx_stop_tape_if_48k), "tzx_stop_tape_if_48k");
  EXPECT_STREQ(CassetteBlockTypeName(static_cast<T>(44)), "");
  B block(T::zx_spectrum, 0, 2, 3, B::TAPBlock{{1, 2, 3}});
  EXPECT_THROW(block.Payload<B::JupiterTAPBlock>(), std::bad_any_cast);
  B copy = block;
  copy.Payload<B::TAPBlock>().data[0] = 9;
  EXPECT_EQ(block.Payload<B::TAPBlock>().data[0], 1);  // payloads copy by value
}

}  // namespace
