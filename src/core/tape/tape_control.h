#pragma once

// How the control blocks of a tape steer playback: pauses of 0 ms, jumps,
// loops, call sequences, selections and the stop blocks. Kept apart from the
// transport so that the block side alone decides where playback goes next;
// the deck applies the outcome (moves, stops, messages to the user).
//
// Block indices are unsigned throughout. A relative offset is resolved with
// both bounds checked, so a negative result can never select a block.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/foundations/enums.h"
#include "core/tape/cassette_block.h"

// The index `offset` blocks away from `index`, when it lies on a tape of
// `blockCount` blocks; none when it would fall before the first block or at
// or after the end.
std::optional<uint64_t> ResolveBlockOffset(uint64_t index, int64_t offset, uint64_t blockCount);

enum class TapeControlFault {
  none,
  badJump,            // a jump leaves the tape
  nestedCall,         // a call block inside a running call sequence
  returnOutsideCall,  // a return block with no call sequence running
  badReturn,          // a call target leaves the tape
};

struct TapeControlOutcome {
  std::optional<uint64_t> jumpTarget;  // continue at this block instead of the next
  bool stop = false;                   // playback ends at this block
  bool awaitSelection = false;         // a select block waits for the user's choice
  TapeControlFault fault = TapeControlFault::none;
  int64_t faultTarget = 0;  // the target that left the tape (badJump, badReturn)
};

class TapeControlState {
 public:
  // Applies the block at `index` of `blocks`. Blocks that steer nothing give
  // an empty outcome (playback goes on with the next block).
  // `canOfferSelection` is false where nobody can answer a select block; the
  // tape then stops there.
  TapeControlOutcome Apply(const std::vector<CassetteBlock>& blocks, uint64_t index, Model model,
                           bool canOfferSelection);
  // Forgets running loops and call sequences.
  void Reset();

  // The running loop: the index of its loop start block, and the repetitions
  // left (16-bit: a stored count of 0 wraps and plays the body 65536 times).
  std::optional<uint64_t> loopStartBlock;
  uint16_t loopRemaining = 0;
  // The running call sequence: its call block and the targets not yet visited.
  std::optional<uint64_t> callBlock;
  std::vector<int16_t> callOffsets;

 private:
  TapeControlOutcome AdvanceCallSequence(uint64_t blockCount);
};
