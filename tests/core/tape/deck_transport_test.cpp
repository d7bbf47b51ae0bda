/*
 * Drives a TapeDeck through its transport controls and tape control blocks, and checks where it
 * comes to rest, what it tells the host and when its edges fall. A test fills a DeckRig with
 * hand-built blocks through Load, or with image bytes through InsertTape, then advances the
 * machine with RunWhilePlaying or RunFor; emulated time stands still between those calls. The
 * rig's host and link gather events, notes, messages and edge times cumulatively, so expected
 * lists and counts cover the rig's whole life unless a test clears them. Intervals(0) fits tests
 * that start play before any time has passed.
 */
#include <gtest/gtest.h>

#include "deck_test_support.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using decktest::Block;
using decktest::DeckRig;
using B = CassetteBlock;
using E = ObserverEvent;

// Each of the count pulses ends in one edge, so a plain Tone() adds 4 entries to edgeTimes over
// 4000 T-states. The tests tell how far the tape ran from these counts.
CassetteBlock Tone(uint16_t length = 1000, uint16_t count = 4) {
  return Block(CassetteBlockType::tzx_pure_tone, B::TZXPureToneBlock{length, count});
}
// A length of 0 ms is the special case used here: it stops the tape instead of adding silence.
CassetteBlock PauseBlock(uint16_t ms) {
  return Block(CassetteBlockType::tzx_pause_command, B::TZXPauseCommandBlock{ms});
}
// Carries no signal: the deck passes over it, and can come to rest on it only at the end of the
// tape.
CassetteBlock Text() {
  return Block(CassetteBlockType::tzx_text_description, B::TZXDescriptionBlock{"x"});
}


TEST(DeckTransportTest, PlayPauseStopMoveAndTheirNotifications) {
  DeckRig rig;
  rig.Load({Tone(), Tone(2000, 2)});
  // Read after Load, because Load ends in CreateBlankTape, which gives the deck a new tape id.
  // State notifications carry this id, while block notifications carry the block index.
  const int32_t id = static_cast<int32_t>(rig.deck.GetTapeId());
  rig.deck.Play();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::playing);
  EXPECT_EQ(rig.host.Values(E::TapeBlockChanged), std::vector<int32_t>{0});
  rig.deck.Pause();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::paused);
  rig.deck.Stop();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  // One notification each for play, pause and stop, in that order.
  EXPECT_EQ(rig.host.Values(E::TapeStateChanged), (std::vector<int32_t>{id, id, id}));
  EXPECT_FALSE(rig.deck.IsPaused());

  // Moving to a block plays it from its start; running off the end stops on
  // the last block.
  EXPECT_TRUE(rig.deck.MoveToBlock(1));
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 1u);
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  EXPECT_EQ(rig.host.Values(E::TapeBlockChanged), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(rig.host.Values(E::TapePositionChanged), std::vector<int32_t>{0})
      << "tones have no byte position: 0, once";
  // Rewind and play everything.
  rig.link.edgeTimes.clear();
  // The link never clears its own record, so without the clear above the count would include the
  // edges of the earlier run. A full pass gives 4 + 2 = 6 edges.
  EXPECT_TRUE(rig.deck.MoveToBlock(0));
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 6u);
  // The display number counts from 1: the deck rests on index 1, shown as 2.
  EXPECT_EQ(rig.deck.GetDisplayBlockNumber(), 2u);
}

// Edge counts grow by 4 for each tone, so 4, 8, 12 and 16 show that each Play runs exactly one
// more tone. The stops sit at indexes 1, 3 and 5, and the deck already points at the following
// tone when it halts; otherwise the next Play would meet the same stop again.
TEST(DeckTransportTest, StopBlocksStopOnceAndPlayGoesOnAfterThem) {
  DeckRig rig;
  B::PZXSTOPBlock stop48{1};
  rig.Load({Tone(), PauseBlock(0), Tone(), Block(CassetteBlockType::tzx_stop_tape_if_48k, B::DummyBlockData{}),
            Tone(), Block(CassetteBlockType::pzx_stop, stop48), Tone()});
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 4u);
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 2u) << "the stop block is passed";
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 8u) << "the 48K stops at the stop-if-48K block";
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 4u);
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 12u) << "a PZX stop with flags 1 stops the 48K too";
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 16u);

  // A 128K passes both 48K-only stops.
  DeckRig big;
  big.m.SetModel(static_cast<int32_t>(Model::spectrum_128k));
  big.Load({Tone(), Block(CassetteBlockType::tzx_stop_tape_if_48k, B::DummyBlockData{}), Tone(),
            Block(CassetteBlockType::pzx_stop, stop48), Tone()});
  big.deck.Play();
  big.RunWhilePlaying();
  // Three tones of 4 edges from a single Play.
  EXPECT_EQ(big.link.edgeTimes.size(), 12u);
}

TEST(DeckTransportTest, ControlBlockFaultsStopWithTheirMessages) {
  struct Case {
    std::vector<CassetteBlock> blocks;
    std::string message;
  };
  std::vector<Case> cases;
  // Jumps are relative to their own block: index 1 + 5 = 6, outside a tape of two blocks. The tone
  // plays first, so this fault arises while the tape is running.
  cases.push_back({{Tone(), Block(CassetteBlockType::tzx_jump_to_block, B::TZXJumpToBlock{5})},
                   "Invalid tape block JUMP attempted. The tape will be stopped."});
  // An offset of 0 leads back to the jump itself, so the search for a block that can play must
  // give up rather than spin forever.
  cases.push_back({{Block(CassetteBlockType::tzx_jump_to_block, B::TZXJumpToBlock{0})},
                   "Unable to find a stateful block. The tape will be stopped."});
  cases.push_back({{Block(CassetteBlockType::tzx_return_from_sequence, B::TZXReturnFromSequence{})},
                   "Return From Sequence block outside a Call Sequence. The tape will be stopped."});
  // Taken by non-const reference because the blocks are moved into the rig; afterwards only the
  // message of the case may be used.
  for (auto& c : cases) {
    DeckRig rig;
    rig.Load(std::move(c.blocks));
    rig.deck.Play();
    rig.RunWhilePlaying();
    EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
    // ASSERT rather than EXPECT, since back() on an empty vector is undefined.
    ASSERT_FALSE(rig.host.messages.empty()) << c.message;
    EXPECT_EQ(rig.host.messages.back().first, c.message);
  }
}

// Offsets count from the block that holds them. The call at index 3 visits 3 + 2 = 5 and 3 + 4 =
// 7, and each return goes back to the call for its next entry. With the entries used up, play
// reaches the jump at index 4, which lands on 4 + 5 = 9, the closing text. Control blocks take no
// tape time, so only the tones show in the intervals.
TEST(DeckTransportTest, LoopsCallsAndInformationBlocks) {
  DeckRig rig;
  // loop x3 { tone(2) }, call {+2, +3}, jump past the targets, tone, return, tone, return
  rig.Load({Block(CassetteBlockType::tzx_loop_start, B::TZXLoopStartBlock{3}), Tone(1000, 2),
            Block(CassetteBlockType::tzx_loop_end, B::DummyBlockData{}),
            Block(CassetteBlockType::tzx_call_sequence, B::TZXCallSequence{{2, 4}}),
            Block(CassetteBlockType::tzx_jump_to_block, B::TZXJumpToBlock{5}), Tone(3000, 1),
            Block(CassetteBlockType::tzx_return_from_sequence, B::TZXReturnFromSequence{}),
            Tone(5000, 1), Block(CassetteBlockType::tzx_return_from_sequence, B::TZXReturnFromSequence{}),
            Text()});
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.Intervals(0), (std::vector<uint64_t>{1000, 1000, 1000, 1000, 1000, 1000, 3000, 5000}));
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 9u);

  DeckRig info;
  info.Load({Text(), Text(), Text()});
  // With nothing playable from block 0 onwards, the move reports false and the deck ends on the
  // last block.
  EXPECT_FALSE(info.deck.MoveToBlock(0));
  EXPECT_EQ(info.deck.GetCurrentBlock(), 2u);
  EXPECT_EQ(info.deck.GetStatus(), TapeDeckStatus::stopped);
}

TEST(DeckTransportTest, SelectBlockWaitsForAChoice) {
  DeckRig rig;
  B::TZXSelectBlock select;
  select.entries = {{2, "two"}, {3, "three"}};
  rig.Load({Block(CassetteBlockType::tzx_select_block, select), Tone(), Tone(1000, 1), Tone(2000, 1)});
  rig.deck.Play();
  EXPECT_EQ(rig.deck.GetPhase(), TapePhase::AwaitingSelection);
  EXPECT_EQ(rig.host.Values(E::TZXSelectBlock), std::vector<int32_t>{0});
  EXPECT_EQ(rig.deck.GetSelectTexts(), (std::vector<std::string>{"two", "three"}));
  rig.deck.Stop();
  rig.deck.Resume();
  EXPECT_EQ(rig.deck.GetPhase(), TapePhase::AwaitingSelection) << "stop and resume leave it waiting";
  // The choice is made by absolute index: the select block is at 0, so its entry with offset 3
  // means block 3, the 2000 T-state tone.
  EXPECT_TRUE(rig.deck.MoveToBlock(3));
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.Intervals(0), std::vector<uint64_t>{2000});

  // Without someone to ask, the deck stops there.
  DeckRig lone;
  lone.host.owner = false;
  lone.Load({Block(CassetteBlockType::tzx_select_block, select), Tone()});
  lone.deck.Play();
  EXPECT_EQ(lone.deck.GetPhase(), TapePhase::Stopped);
}

TEST(DeckTransportTest, ResumeBeforeThePendingEdgeKeepsThatEdge) {
  DeckRig rig;
  rig.Load({Tone(1000, 4)});
  rig.deck.Play();
  rig.RunFor(300);
  rig.deck.Pause();
  // Only 600 T-states have passed, so the edge scheduled for 1000 is still ahead. A resume that
  // started a fresh pulse here would stretch the first interval.
  rig.RunFor(300);
  rig.deck.Resume();  // the edge due at 1000 is still waiting
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.Intervals(0), (std::vector<uint64_t>{1000, 1000, 1000, 1000}));

  // Paused across its edge: the edge fires once, then the tape holds until
  // the resume starts the next pulse.
  DeckRig held;
  held.Load({Tone(1000, 3)});
  held.deck.Play();
  held.deck.Pause();
  held.RunFor(5000);
  EXPECT_EQ(held.link.edgeTimes, std::vector<uint64_t>{1000});
  held.deck.Resume();
  held.RunWhilePlaying();
  // The resume comes at T-state 5000, so the second pulse ends at 6000 and the third at 7000.
  EXPECT_EQ(held.link.edgeTimes, (std::vector<uint64_t>{1000, 6000, 7000}));
}

TEST(DeckTransportTest, InsertEjectAndTapeIds) {
  DeckRig rig;
  rig.deck.Eject();
  EXPECT_TRUE(rig.host.events.empty()) << "eject of an empty deck sends nothing";
  const std::string path = velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string();
  ASSERT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(path)), Status::ok);
  const uint32_t first = rig.deck.GetTapeId();
  EXPECT_EQ(rig.deck.GetBlocks().size(), 2u);
  EXPECT_EQ(rig.host.notes.back(), "The tape image contains 2 blocks");
  ASSERT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(path)), Status::ok);
  EXPECT_EQ(rig.deck.GetTapeId(), first + 1);
  rig.deck.CreateBlankTape();
  EXPECT_EQ(rig.deck.GetTapeId(), first + 2);
  // An inserted image reports 0, a blank tape its own id. Ejections report the id of the tape that
  // leaves, and putting in a new tape ejects the old one first.
  EXPECT_EQ(rig.host.Values(E::TapeInserted),
            (std::vector<int32_t>{0, 0, static_cast<int32_t>(first + 2)}));
  EXPECT_EQ(rig.host.Values(E::TapeEjected),
            (std::vector<int32_t>{static_cast<int32_t>(first), static_cast<int32_t>(first + 1)}));
  EXPECT_EQ(&rig.M(), &rig.m) << "no auto-load: the machine stays";
}

TEST(DeckTransportTest, ADamagedImageChangesNothing) {
  DeckRig rig;
  const auto good = tapetest::Tzx().u8(0x12).u16(1000).u16(2).b;
  ASSERT_EQ(rig.deck.InsertTape(tapetest::Source(good, "good.tzx")), Status::ok);
  const uint32_t id = rig.deck.GetTapeId();
  // Drops the events of the good insert, so the empty check below covers the damaged image alone.
  rig.host.events.clear();
  // A TZX whose turbo block runs past the end of the file.
  tapetest::Builder t = tapetest::Tzx();
  // The block's data breaks off after its first two-byte field.
  t.u8(0x11).u16(2000);
  TapeImage image;
  EXPECT_NE(rig.deck.ReadImage(tapetest::Source(t.b, "bad.tzx"), image), Status::ok);
  EXPECT_NE(rig.deck.InsertTape(tapetest::Source(t.b, "bad.tzx")), Status::ok);
  EXPECT_TRUE(rig.host.created.empty());
  EXPECT_TRUE(rig.host.events.empty());
  EXPECT_EQ(rig.deck.GetTapeId(), id) << "the tape in the deck stays";
  EXPECT_EQ(rig.deck.GetBlocks().size(), 1u);
}

TEST(DeckTransportTest, AutoLoadTypesTheCommandAndWaitsPaused) {
  const auto good = tapetest::Tzx().u8(0x12).u16(1000).u16(2).b;
  for (bool autoStopStart : {false, true}) {
    DeckRig rig;
    rig.host.Settings().TapeAutoLoad = true;
    rig.host.Settings().TapeAutoStopStart = autoStopStart;
    rig.m.autoLoadCommand = "LOAD \"\"";
    ASSERT_EQ(rig.deck.InsertTape(tapetest::Source(good, "auto.tzx")), Status::ok);
    rig.deck.StartAutoLoad();
    EXPECT_TRUE(rig.host.created.empty()) << "the deck makes no machine";
    EXPECT_EQ(rig.m.typed, std::vector<std::string>{"LOAD \"\"\n"});
    EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::paused);
    EXPECT_EQ(rig.deck.GetCurrentBlock(), 0u);
    // Four seconds are 14,000,000 T-states at 3.5 MHz. The two runs stop 5000 before and 5000
    // after that point, which leaves room for the remaining 1000 T-state pulse to finish.
    rig.RunFor(3500000ull * 4 - 5000);
    EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::paused);
    rig.RunFor(10000);
    // Without automatic stop/start the "Start Tape" event resumes the deck
    // after 4 seconds; with it, only the flash loader's detection does.
    EXPECT_EQ(rig.deck.GetStatus(), autoStopStart ? TapeDeckStatus::paused : TapeDeckStatus::stopped);
    // The first edge was already scheduled when the deck paused, so it fires and is recorded in
    // both cases. Only the resumed tape plays the second pulse, and then stops at the end of its
    // single block.
    EXPECT_EQ(rig.link.edgeTimes.size(), autoStopStart ? 1u : 2u);
  }

  // With TapeAutoLoad off nothing is typed and the tape stays stopped.
  DeckRig off;
  off.host.Settings().TapeAutoLoad = false;
  // The command is set here too, so the setting alone keeps it from being typed.
  off.m.autoLoadCommand = "LOAD \"\"";
  ASSERT_EQ(off.deck.InsertTape(tapetest::Source(good, "auto.tzx")), Status::ok);
  off.deck.StartAutoLoad();
  EXPECT_TRUE(off.m.typed.empty());
  EXPECT_EQ(off.deck.GetStatus(), TapeDeckStatus::stopped);

  // A machine that cannot type leaves the tape loaded and stopped.
  DeckRig rig;
  rig.host.Settings().TapeAutoLoad = true;
  rig.m.autoLoadCommand = "LOAD \"\"";
  // The fake assist still records the text but answers with this status, and the deck must then
  // not stay paused waiting for a load that was never typed.
  rig.m.assistStatus = Status::unsupported;
  ASSERT_EQ(rig.deck.InsertTape(tapetest::Source(good, "auto.tzx")), Status::ok);
  rig.deck.StartAutoLoad();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  // The insert adds its block count before StartAutoLoad adds the failure, so the count is the
  // last note but one.
  EXPECT_EQ(rig.host.notes[rig.host.notes.size() - 2], "The tape image contains 1 blocks");
  EXPECT_EQ(rig.host.notes.back(),
            "Unable to queue keyboard command: \"LOAD \"\"\". Result: Unsupported");
}

}  // namespace
