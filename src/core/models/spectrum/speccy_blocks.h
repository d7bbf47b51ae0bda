#pragma once

// The layout of the 19-byte header that the Spectrum ROM saves before each
// file.

#include <cstddef>
#include <cstdint>

namespace speccy_blocks {

// Flag, type, ten name bytes, length, two parameters, checksum.
inline constexpr std::size_t kHeaderLength = 19;
inline constexpr uint8_t kProgramHeader = 0;
inline constexpr uint8_t kNumberArrayHeader = 1;
inline constexpr uint8_t kCharacterArrayHeader = 2;
inline constexpr uint8_t kCodeHeader = 3;
inline constexpr uint8_t kDataFlag = 0xFF;

}  // namespace speccy_blocks
