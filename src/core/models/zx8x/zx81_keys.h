#pragma once

// How keyboard assist types a ZX80 or ZX81 line: the key codes (high byte a
// modifier key number, low byte a key number, 0xFF for no key) that enter
// each character code in the ROM's editor.

#include <cstdint>
#include <vector>

#include "core/foundations/status.h"

namespace zx81_keys {

inline constexpr uint16_t kEnter = 0xFF1E;
inline constexpr uint16_t kSpace = 0xFF23;
// Shift with Enter: the ZX81's FUNCTION keystroke.
inline constexpr uint16_t kFunction = 0x001E;
// A step that presses nothing.
inline constexpr uint16_t kEmptyStep = 0xFFFF;

// Appends the keys of each code in turn, by the ZX80 ROM's keyboard or the
// ZX81 ROM's. A code that has no keys (the ZX81's block graphics, for one)
// stops the conversion with bad_param; the keys before it stay.
Status AppendKeystrokes(bool zx80ROM, const std::vector<uint8_t>& codes, std::vector<uint16_t>& keys);

}  // namespace zx81_keys
