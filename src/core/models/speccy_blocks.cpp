/*
 * Finds the byte vector inside a tape block by pairing each block type with the payload struct and
 * member that hold its data. The result points into the block itself, so it is valid only while
 * that block and its payload stay in place.
 */
#include "core/models/speccy_blocks.h"

namespace speccy_blocks {

namespace {

// The byte vector of payload type T, or null when the payload is another
// type (a malformed record must not throw here).
template <typename T>
const CassetteBlock::Bytes* Field(const CassetteBlock& block,
                                  const CassetteBlock::Bytes T::*member) {
  // The pointer form of any_cast returns null on a type mismatch, where the reference form would
  // throw std::bad_any_cast.
  const T* payload = std::any_cast<T>(&block.payload);
  return payload ? &(payload->*member) : nullptr;
}

}  // namespace

const CassetteBlock::Bytes* DataBytes(const CassetteBlock& block) {
  using B = CassetteBlock;
  // The type tag alone picks the struct to try: a block tagged tzx_pure_data that holds a TAPBlock
  // gives null. A matching block with no bytes gives a pointer to an empty vector, so callers have
  // to tell the two apart.
  switch (block.type) {
    case CassetteBlockType::tzx_standard_speed_data:
      return Field(block, &B::TZXStandardSpeedDataBlock::data);
    case CassetteBlockType::tzx_turbo_speed_data:
      return Field(block, &B::TZXTurboSpeedDataBlock::data);
    case CassetteBlockType::tzx_pure_data:
      return Field(block, &B::TZXPureDataBlock::data);
    case CassetteBlockType::tzx_generalised_data:
      return Field(block, &B::TZXGeneralisedDataBlock::dataStream);
    case CassetteBlockType::zx_spectrum:
      return Field(block, &B::TAPBlock::data);
    case CassetteBlockType::jupiter_ace:
      return Field(block, &B::JupiterTAPBlock::data);
    case CassetteBlockType::pzx_data:
      return Field(block, &B::PZXDATABlock::data);
    case CassetteBlockType::zx80:
      return Field(block, &B::ZX80Block::data);
    case CassetteBlockType::zx81:
      return Field(block, &B::ZX81Block::data);
    default:
      return nullptr;
  }
}

}  // namespace speccy_blocks
