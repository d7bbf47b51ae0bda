/*
 * Works out where playback goes after a control block: on to the next, to another block, or to a
 * stop. Apply reads one block, updates the running loop or call sequence and returns an outcome
 * for the caller to carry out. Call and return blocks share AdvanceCallSequence, which uses up one
 * stored offset per visit. The loop and call state lasts from one Apply to the next, so it has to
 * be Reset when the tape changes.
 */
#include "core/tape/tape_control.h"

std::optional<uint64_t> ResolveBlockOffset(uint64_t index, int64_t offset, uint64_t blockCount) {
  if (offset < 0) {
    // Adding 1 before negating keeps the lowest int64_t value from overflowing; -3 becomes 2 and
    // then 3 blocks back.
    const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
    if (back > index) return std::nullopt;
    return index - back;
  }
  const uint64_t forward = static_cast<uint64_t>(offset);
  // Comparing with the room left avoids a sum that could wrap, and the index test first keeps the
  // subtraction from wrapping. On 8 blocks, index 5 with offset 2 gives 7, while offset 3 is
  // refused.
  if (index >= blockCount || forward >= blockCount - index) return std::nullopt;
  return index + forward;
}

void TapeControlState::Reset() {
  loopStartBlock.reset();
  loopRemaining = 0;
  callBlock.reset();
  callOffsets.clear();
}

TapeControlOutcome TapeControlState::AdvanceCallSequence(uint64_t blockCount) {
  TapeControlOutcome out;
  if (!callBlock) {
    out.fault = TapeControlFault::returnOutsideCall;
    out.stop = true;
    return out;
  }
  int64_t offset = 1;
  if (callOffsets.empty()) {
    // Every target visited: carry on after the call block.
    const uint64_t from = *callBlock;
    // The sequence ends here even when the call block is the last on the tape; the step after it
    // then leaves the tape and is reported as badReturn.
    callBlock.reset();
    const auto target = ResolveBlockOffset(from, offset, blockCount);
    if (!target) {
      out.fault = TapeControlFault::badReturn;
      out.faultTarget = static_cast<int64_t>(from) + offset;
      out.stop = true;
      return out;
    }
    out.jumpTarget = target;
    return out;
  }
  offset = callOffsets.front();
  // Targets count from the call block, not from the return block. A call at 10 with offsets 5 and
  // -3 goes to 15, the first return goes to 7 and the second to 11.
  callOffsets.erase(callOffsets.begin());
  const auto target = ResolveBlockOffset(*callBlock, offset, blockCount);
  if (!target) {
    out.fault = TapeControlFault::badReturn;
    out.faultTarget = static_cast<int64_t>(*callBlock) + offset;
    out.stop = true;
    return out;
  }
  out.jumpTarget = target;
  return out;
}

TapeControlOutcome TapeControlState::Apply(const std::vector<CassetteBlock>& blocks, uint64_t index,
                                           Model model, bool canOfferSelection) {
  TapeControlOutcome out;
  if (index >= blocks.size()) return out;
  const CassetteBlock& block = blocks[index];
  const uint64_t count = blocks.size();
  switch (block.type) {
    case CassetteBlockType::tzx_pause_command:
      out.stop = block.Payload<CassetteBlock::TZXPauseCommandBlock>().pauseMs == 0;
      break;
    case CassetteBlockType::tzx_jump_to_block: {
      const int64_t offset = block.Payload<CassetteBlock::TZXJumpToBlock>().offset;
      out.jumpTarget = ResolveBlockOffset(index, offset, count);
      if (!out.jumpTarget) {
        out.fault = TapeControlFault::badJump;
        out.faultTarget = static_cast<int64_t>(index) + offset;
        out.stop = true;
      }
      break;
    }
    case CassetteBlockType::tzx_loop_start:
      // One loop is tracked at a time, so another loop start replaces the one running.
      loopStartBlock = index;
      loopRemaining = block.Payload<CassetteBlock::TZXLoopStartBlock>().repetitions;
      break;
    case CassetteBlockType::tzx_loop_end:
      if (loopStartBlock) {
        // With a count of 2 the first loop end leaves 1 and jumps back, the second leaves 0 and
        // goes on, so the body plays twice.
        --loopRemaining;
        if (loopRemaining != 0) {
          out.jumpTarget = *loopStartBlock + 1;
        } else {
          loopStartBlock.reset();
        }
      }
      break;
    case CassetteBlockType::tzx_call_sequence:
      // The running sequence keeps its call block and remaining targets when a nested call is
      // refused.
      if (callBlock) {
        out.fault = TapeControlFault::nestedCall;
        out.stop = true;
        break;
      }
      callBlock = index;
      callOffsets = block.Payload<CassetteBlock::TZXCallSequence>().offsets;
      out = AdvanceCallSequence(count);
      break;
    case CassetteBlockType::tzx_return_from_sequence:
      out = AdvanceCallSequence(count);
      break;
    case CassetteBlockType::tzx_select_block:
      if (!canOfferSelection) {
        out.stop = true;
      } else if (!block.Payload<CassetteBlock::TZXSelectBlock>().entries.empty()) {
        out.awaitSelection = true;
        out.stop = true;
      }
      break;
    case CassetteBlockType::tzx_stop_tape_if_48k:
      out.stop = model == Model::spectrum_48k;
      break;
    case CassetteBlockType::pzx_stop:
      // With flags of 1 only the 48K model stops here; with other flags every model does.
      out.stop = !(block.Payload<CassetteBlock::PZXSTOPBlock>().flags == 1 &&
                   model != Model::spectrum_48k);
      break;
    default:
      break;
  }
  return out;
}
