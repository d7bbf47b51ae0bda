/*
 * Collects the blocks of a tape image in order and checks their structure as they arrive. AddBlock
 * tracks the open group and the open loop separately, refuses nesting of either, and tolerates an
 * end without a start. Spectrum and Jupiter blocks then have their checksum verified, which can
 * flag a block but does not reject it. Clear must come between images, or an index left from an
 * unclosed group would make the next image's first group look nested.
 */
#include "core/tape/tape_block_list.h"

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"

void TapeBlockList::Report(const char* tag, int32_t severity, const std::string& text,
                           bool toNotes) const {
  // The notes are optional; the log gets the text either way.
  if (toNotes && m_notes) m_notes->AddLoadNote(text);
  VelvyLog::Get().Log(severity, std::string(tag) + text);
}

void TapeBlockList::Clear() {
  m_blocks.clear();
  currentBlock = 0;
  loopStartBlock.reset();
  groupStartBlock.reset();
  inflatedBytes = 0;
}

// Appends one block and makes it the current one. Every malformed result returns before the
// append, so a refused block leaves the list and the open group and loop unchanged.
Status TapeBlockList::AddBlock(CassetteBlockType kind, uint64_t imageOffset,
                               uint64_t imageLength, std::any payload) {
  const uint64_t newIndex = m_blocks.size();
  if (m_blocks.size() >= kMaxBlocks) {
    Report(kTag, 2, "The tape image holds more than " + std::to_string(kMaxBlocks) +
                        " blocks, more than any real tape holds");
    return Status::malformed;
  }
  switch (kind) {
    case CassetteBlockType::tzx_group_start:
      if (groupStartBlock) {
        const auto& open = m_blocks[*groupStartBlock];
        Report(kTag, 2, "Nested group found while in group: " +
                            open.Payload<CassetteBlock::TZXGroupStartBlock>().name);
        return Status::malformed;
      }
      // The block is appended after the switch, so this is the index it is about to get.
      groupStartBlock = newIndex;
      break;
    case CassetteBlockType::tzx_group_end: {
      // One outside a group marks nothing; other readers take it, and so
      // does this one.
      if (!groupStartBlock) {
        Report(kTag, 1, "End group block #" + std::to_string(newIndex) +
                            " found while outside of a group: it is ignored");
        // An empty group start stands in for the missing one, so each group end holds the same
        // payload type and can be read like any other.
        payload = CassetteBlock::TZXGroupStartBlock{};
      } else {
        // The end carries its group's name, so a description of it can show it.
        payload = m_blocks[*groupStartBlock].Payload<CassetteBlock::TZXGroupStartBlock>();
      }
      groupStartBlock.reset();
      m_blocks.emplace_back(kind, static_cast<uint32_t>(newIndex), imageOffset, imageLength,
                            std::move(payload));
      currentBlock = newIndex;
      return Status::ok;
    }
    case CassetteBlockType::tzx_loop_start:
      if (loopStartBlock) {
        Report(kTag, 2,
               "Nested loop found while in loop at block # " + std::to_string(*loopStartBlock));
        return Status::malformed;
      }
      // Holds the first block inside the loop, not the start marker: a marker at index 4 stores 5.
      loopStartBlock = newIndex + 1;
      break;
    case CassetteBlockType::tzx_loop_end:
      // One outside a loop repeats nothing; other readers take it, and so
      // does this one (the deck passes over it).
      if (!loopStartBlock) {
        Report(kTag, 1, "End loop block #" + std::to_string(newIndex) +
                            " found while outside of a loop: it is ignored");
      }
      loopStartBlock.reset();
      break;
    default:
      break;
  }

  m_blocks.emplace_back(kind, static_cast<uint32_t>(newIndex), imageOffset, imageLength,
                        std::move(payload));
  currentBlock = newIndex;
  // Checked after the append because the verifier marks the last block and reports currentBlock.
  // The payload has been moved, so its bytes are read from the stored block.
  if (kind == CassetteBlockType::zx_spectrum) {
    VerifyBlockChecksum(kind, m_blocks.back().Payload<CassetteBlock::TAPBlock>().data);
  } else if (kind == CassetteBlockType::jupiter_ace) {
    VerifyBlockChecksum(kind, m_blocks.back().Payload<CassetteBlock::JupiterTAPBlock>().data);
  }
  return Status::ok;
}

// The last byte should equal the XOR of all those before it: FF 01 02 passes with a final FC.
// Blocks under three bytes are not checked.
void TapeBlockList::VerifyBlockChecksum(CassetteBlockType kind,
                                        const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 3 || m_blocks.empty()) return;
  uint8_t computed = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) computed ^= bytes[i];
  const uint8_t stored = bytes.back();
  if (computed == stored) return;
  m_blocks.back().checksumError = true;
  Report(kTag, 1,
         std::string(kind == CassetteBlockType::zx_spectrum ? "Spectrum" : "Jupiter") +
             " Block #" + std::to_string(currentBlock) + " checksum error. Got " +
             utils::HexByte(computed) + ", expected " + utils::HexByte(stored));
}
