// Adding blocks: group and loop structure, TAP checksums, the kind table.

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of the bytes its allocator hands out.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/tape/cassette_tape.h"
#include "core/tape/tape_block_list.h"
#include "tape_test_support.h"

using tapetest::LogCapture;
using T = CassetteBlockType;
using B = CassetteBlock;

namespace {

TEST(TapeBlockList, GroupsAndLoopsMayNotNestAndLoneEndsAreIgnored) {
  TapeLoadNoteList notes;
  TapeBlockList list(&notes);
  LogCapture log;
  // An end with nothing open is kept, and marks or repeats nothing.
  ASSERT_EQ(list.AddBlock(T::tzx_group_end, 11, 0, B::DummyBlockData{}), Status::ok);
  ASSERT_EQ(list.AddBlock(T::tzx_loop_end, 11, 0, B::DummyBlockData{}), Status::ok);
  EXPECT_EQ(list[0].Payload<B::TZXGroupStartBlock>().name, "");
  list.Blocks().clear();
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
      "End group block #0 found while outside of a group: it is ignored",
      "End loop block #1 found while outside of a loop: it is ignored",
      "Nested group found while in group: Game",
      "Nested loop found while in loop at block # 3",
  };
  EXPECT_EQ(notes.notes, expected);
  EXPECT_EQ(log.Lines().front(), "[CASS] End group block #0 found while outside of a group: it is ignored");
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

// The heap bytes in use, as the allocator counts them.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // Small chunks and those mapped on their own (a large vector's).
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A TAP of 50000 blocks of three bytes (a flag, a byte and the checksum),
// such as a long file of tiny blocks: once read, each block takes a bounded
// share of memory, not a record of texts it may never need and room the
// list grew into.
TEST(TapeBlockList, ATapeOfManyTinyBlocksTakesBoundedMemoryPerBlock) {
  constexpr std::size_t kBlocks = 50000;
  std::vector<uint8_t> tap;
  tap.reserve(kBlocks * 5);
  for (std::size_t k = 0; k < kBlocks; ++k) {
    const auto byte = static_cast<uint8_t>(k);
    tap.insert(tap.end(), {3, 0, 0xFF, byte, static_cast<uint8_t>(0xFF ^ byte)});
  }
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("tiny.tap", tap);
  tap = {};
  TapeBlockList list;
  const std::size_t before = HeapInUse();
  const TapeImageParse parsed = ParseTapeImage(source, FileType::tap, list);
  const std::size_t after = HeapInUse();
  ASSERT_EQ(parsed.status, Status::ok);
  ASSERT_EQ(list.Size(), kBlocks);
  ASSERT_GE(after, before);
  // The record, its payload and its three bytes; 208 bytes and more before.
  EXPECT_LE((after - before) / kBlocks, 128u) << (after - before) << " bytes in all";
}

}  // namespace
