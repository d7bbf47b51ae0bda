#pragma once

// The memory images of ZX80 and ZX81 program files built around a program
// from BASICGenerator: the system variables that make the loaded program
// consistent, the program itself, for the ZX81 an expanded display file, and
// the end byte of an empty variables area. A ZX80 image starts at 0x4000
// (ERR_NR), a ZX81 image at 0x4009 (VERSN), as the machines save them.

#include <cstdint>
#include <vector>

#include "core/foundations/status.h"

namespace zx8x_image {
inline constexpr uint16_t kZX80Program = 0x4028;       // PROG of the ZX80
inline constexpr uint16_t kZX81Start = 0x4009;         // VERSN: a ZX81 file's first byte
inline constexpr uint16_t kZX81Program = 0x407D;       // PROG of the ZX81
inline constexpr std::size_t kZX80SystemVariables = 40;   // 0x4000 to 0x4027
inline constexpr std::size_t kZX81SystemVariables = 116;  // 0x4009 to 0x407C
inline constexpr std::size_t kZX81DisplayFile = 793;      // NEWLINE, then 24 x (32 blanks, NEWLINE)
}  // namespace zx8x_image

// Clears `image` and fills it with the ZX80 system variables, the program and
// the variables area's end byte 0x80 (41 + program bytes). Always ok.
Status BuildZX80ProgramImage(const std::vector<uint8_t>& program, std::vector<uint8_t>& image);

// Clears `image` and fills it with the ZX81 system variables from VERSN on,
// the program, an expanded display file and the end byte 0x80 of the
// variables area (116 + program + 793 + 1 bytes). Always ok.
Status BuildZX81ProgramImage(const std::vector<uint8_t>& program, std::vector<uint8_t>& image);
