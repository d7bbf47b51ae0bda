#pragma once

// Reading Spectrum files off the blocks of a tape: the bytes a block carries
// and the layout of the 19-byte header that the ROM saves before each file.

#include <cstddef>
#include <cstdint>

#include "core/tape/cassette_block.h"

namespace speccy_blocks {

// Flag, type, ten name bytes, length, two parameters, checksum.
inline constexpr std::size_t kHeaderLength = 19;
inline constexpr uint8_t kProgramHeader = 0;
inline constexpr uint8_t kNumberArrayHeader = 1;
inline constexpr uint8_t kCharacterArrayHeader = 2;
inline constexpr uint8_t kCodeHeader = 3;
inline constexpr uint8_t kDataFlag = 0xFF;

// The data bytes of a block that carries data (flag, body and checksum for
// a Spectrum block); null for a block without data.
const CassetteBlock::Bytes* DataBytes(const CassetteBlock& block);

}  // namespace speccy_blocks
