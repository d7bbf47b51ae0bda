// Where playback goes through loops, calls, jumps, selections and stops: the
// blocks visited from the start of small tapes, as a table.

#include <gtest/gtest.h>

#include "core/tape/tape_control.h"
#include "core/tape/tape_block_list.h"

using B = CassetteBlock;
using T = CassetteBlockType;

namespace {

// A tape described by letters: D data (a pure tone), L<n> loop start,
// E loop end, J<n> jump, C<a,b..> call, R return, S<a,b..> select (absolute
// targets), P pause 0, 4 stop-if-48K.
struct Step {
  T type;
  // Read according to `type`: a repeat count, a pause length, offsets counted from the block
  // itself, or block numbers for a select. Loop start, jump and pause need one value, since
  // `at(0)` throws on an empty list; a call or select may have none.
  std::vector<int> values = {};
};

std::vector<CassetteBlock> Tape(const std::vector<Step>& steps) {
  std::vector<CassetteBlock> blocks;
  for (const auto& s : steps) {
    std::any payload;
    switch (s.type) {
      case T::tzx_loop_start: payload = B::TZXLoopStartBlock{static_cast<uint16_t>(s.values.at(0))}; break;
      case T::tzx_jump_to_block: payload = B::TZXJumpToBlock{static_cast<int16_t>(s.values.at(0))}; break;
      case T::tzx_call_sequence: {
        B::TZXCallSequence call;
        // The order is kept, because each return moves on to the next offset in the list.
        for (int v : s.values) call.offsets.push_back(static_cast<int16_t>(v));
        payload = call;
        break;
      }
      case T::tzx_return_from_sequence: payload = B::TZXReturnFromSequence{}; break;
      case T::tzx_select_block: {
        B::TZXSelectBlock select;
        for (int v : s.values) select.entries.push_back({static_cast<uint64_t>(v), "x"});
        payload = select;
        break;
      }
      case T::tzx_pause_command: payload = B::TZXPauseCommandBlock{static_cast<uint16_t>(s.values.at(0))}; break;
      case T::tzx_pure_tone: payload = B::TZXPureToneBlock{2168, 10}; break;
      default: payload = B::DummyBlockData{}; break;
    }
    // The size is read before the block is added, so each block's index equals its position in the
    // vector.
    blocks.emplace_back(s.type, static_cast<uint32_t>(blocks.size()), 0, 0, std::move(payload));
  }
  return blocks;
}

// `visits` grows with each move, while `fault`, `faultTarget` and `awaiting` keep only what the
// latest step reported.
struct Walk {
  std::vector<uint64_t> visits;
  TapeControlFault fault = TapeControlFault::none;
  int64_t faultTarget = 0;
  bool awaiting = false;
};

// Follows the tape from block 0 as the deck moves between blocks; a select
// block is answered with `choice` once, when given.
Walk Follow(const std::vector<CassetteBlock>& blocks, Model model = Model::spectrum_128k,
            bool canSelect = true, std::optional<std::size_t> choice = std::nullopt) {
  Walk walk;
  // One state serves the whole walk, since loop counts and the place in a call sequence must
  // survive from block to block.
  TapeControlState state;
  uint64_t index = 0;
  // Running off the end finishes the walk normally. The limit of 1000 moves makes a tape that
  // circles forever fail on its visits instead of hanging the test.
  for (int moves = 0; index < blocks.size() && moves < 1000; ++moves) {
    // Recorded before the outcome is known, so a block that faults or stops the tape is still the
    // last visit.
    walk.visits.push_back(index);
    const TapeControlOutcome out = state.Apply(blocks, index, model, canSelect);
    walk.fault = out.fault;
    walk.faultTarget = out.faultTarget;
    if (out.awaitSelection && choice) {
      // `choice` is a position in the entries, not a block number: choice 0 of entries 3 and 0
      // goes to block 3.
      index = blocks[index].Payload<B::TZXSelectBlock>().entries.at(*choice).targetBlock;
      // Cleared so that a second select is left waiting; `continue` skips the stop check below,
      // which would otherwise end the walk here.
      choice.reset();
      continue;
    }
    walk.awaiting = out.awaitSelection;
    if (out.stop) break;
    index = out.jumpTarget ? *out.jumpTarget : index + 1;
  }
  return walk;
}

constexpr T D = T::tzx_pure_tone;
constexpr T LS = T::tzx_loop_start;
constexpr T LE = T::tzx_loop_end;
constexpr T J = T::tzx_jump_to_block;
constexpr T C = T::tzx_call_sequence;
constexpr T R = T::tzx_return_from_sequence;
constexpr T S = T::tzx_select_block;
constexpr T P = T::tzx_pause_command;
constexpr T S48 = T::tzx_stop_tape_if_48k;
using F = TapeControlFault;

TEST(TapeControl, VisitSequences) {
  struct Case {
    const char* name;
    std::vector<Step> tape;
    std::vector<uint64_t> visits;
    F fault = F::none;
    int64_t faultTarget = 0;
    Model model = Model::spectrum_128k;
    bool canSelect = true;
    std::optional<std::size_t> choice = std::nullopt;
  };
  // In "call and returns", offsets 2 and 5 from block 0 lead to blocks 2 and 5. The return at 3
  // goes on to 5, the one at 6 to block 1 after the call, and the tape then runs into the return
  // at 3 again, now outside any call. In "call target past the end" the bad offset 9 faults only
  // when the return at block 1 reaches it.
  const std::vector<Case> cases = {
      {"loop of 3", {{D}, {LS, {3}}, {D}, {LE}, {D}}, {0, 1, 2, 3, 2, 3, 2, 3, 4}},
      {"loop of 1", {{LS, {1}}, {D}, {LE}, {D}}, {0, 1, 2, 3}},
      {"loop end without start", {{D}, {LE}, {D}}, {0, 1, 2}},
      {"jump forward", {{J, {2}}, {D}, {D}}, {0, 2}},
      {"jump back", {{J, {2}}, {P, {0}}, {J, {-1}}}, {0, 2, 1}},
      {"jump before the first block", {{D}, {J, {-2}}, {D}}, {0, 1}, F::badJump, -1},
      {"jump far back", {{D}, {J, {-32768}}}, {0, 1}, F::badJump, -32767},
      {"jump past the end", {{J, {3}}, {D}, {D}}, {0}, F::badJump, 3},
      {"call and returns", {{C, {2, 5}}, {D}, {D}, {R}, {D}, {D}, {R}}, {0, 2, 3, 5, 6, 1, 2, 3}, F::returnOutsideCall},
      {"call with no targets", {{C, {}}, {D}}, {0, 1}},
      {"call target before the tape", {{D}, {C, {-3}}, {D}}, {0, 1}, F::badReturn, -2},
      {"call target past the end", {{C, {1, 9}}, {R}, {D}}, {0, 1}, F::badReturn, 9},
      {"return outside a call", {{D}, {R}, {D}}, {0, 1}, F::returnOutsideCall},
      {"nested call", {{C, {1}}, {C, {1}}, {D}}, {0, 1}, F::nestedCall},
      {"select waits", {{D}, {S, {3, 0}}, {D}, {D}}, {0, 1}},
      {"select answered", {{D}, {S, {3, 0}}, {D}, {D}}, {0, 1, 3}, F::none, 0, Model::spectrum_128k, true, 0},
      {"select with nobody to answer", {{S, {1}}, {D}}, {0}, F::none, 0, Model::spectrum_128k, false},
      {"stop on a 48K", {{D}, {S48}, {D}}, {0, 1}, F::none, 0, Model::spectrum_48k},
      {"no stop on a 128K", {{D}, {S48}, {D}}, {0, 1, 2}},
      {"pause of 0 stops", {{P, {0}}, {D}}, {0}},
      {"pause of 5 plays on", {{P, {5}}, {D}}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk walk = Follow(Tape(c.tape), c.model, c.canSelect, c.choice);
    EXPECT_EQ(walk.visits, c.visits);
    EXPECT_EQ(walk.fault, c.fault);
    // Only these two faults are checked for a target; rows with other faults leave it at 0.
    if (c.fault == F::badJump || c.fault == F::badReturn) {
      EXPECT_EQ(walk.faultTarget, c.faultTarget);
    }
  }
}

TEST(TapeControl, OffsetsAreCheckedOnBothSides) {
  EXPECT_EQ(ResolveBlockOffset(4, -2, 10), 2u);
  EXPECT_EQ(ResolveBlockOffset(4, -4, 10), 0u);
  // Valid results run from 0 to one below the count: 4 - 5 falls before the first block, and 4 + 6
  // = 10 is one past the last.
  EXPECT_FALSE(ResolveBlockOffset(4, -5, 10));
  EXPECT_EQ(ResolveBlockOffset(4, 5, 10), 9u);
  EXPECT_FALSE(ResolveBlockOffset(4, 6, 10));
  // The negation of INT64_MIN does not fit in an int64_t, so its size cannot be had by a plain
  // sign change.
  EXPECT_FALSE(ResolveBlockOffset(0, INT64_MIN, 10));
  // Added in 64 bits, this sum wraps round to INT64_MAX - 2, which is below the count and would
  // look valid if only the result were compared.
  EXPECT_FALSE(ResolveBlockOffset(UINT64_MAX - 1, INT64_MAX, UINT64_MAX));
}

TEST(TapeControl, ALoopOfZeroWrapsToTheLongestLoop) {
  const auto tape = Tape({{LS, {0}}, {D}, {LE}});
  TapeControlState state;
  // The loop start has to be applied first to set the count and the place to return to; the tone
  // at block 1 is passed over.
  state.Apply(tape, 0, Model::spectrum_48k, true);
  const auto out = state.Apply(tape, 2, Model::spectrum_48k, true);
  // After one pass the count of 0 stands at 65535, as 0 - 1 does in 16 bits, so the loop end jumps
  // back to block 1.
  EXPECT_EQ(state.loopRemaining, 65535);
  EXPECT_EQ(out.jumpTarget, 1u);
}

}  // namespace
