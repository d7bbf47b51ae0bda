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
// Shift with 9: the ZX81's GRAPHICS keystroke, which switches graphics mode
// on and off.
inline constexpr uint16_t kGraphics = 0x0015;
// A step that presses nothing.
inline constexpr uint16_t kEmptyStep = 0xFFFF;

// The ZX81 ROM's keyboard routine (KEYBOARD, its first read of the port)
// and its editor's wait for a key: the test of the new-key flag in CDFLAG
// and the jump back to it. The editor calls the display routine, which
// scans the keyboard, itself in FAST mode (the return address is the wait);
// in SLOW mode the scan runs in the NMI's display routine, with the
// interrupted PC under the four registers it pushed.
inline constexpr uint16_t kZX81KeyboardScan = 0x02C1;
inline constexpr uint16_t kZX81EditorWait = 0x04CF;
inline constexpr uint16_t kZX81EditorWaitJump = 0x04D1;
// Whether a ROM image has that routine and that wait where the ZX81's ROM
// has them.
bool HasZX81EditorWait(const std::vector<uint8_t>& rom);

// Appends the keys of each code in turn, by the ZX80 ROM's keyboard or the
// ZX81 ROM's (its block graphics and inverse characters through graphics
// mode). A code that has no keys (the ZX80's block graphics, the ZX81's
// control codes) stops the conversion with bad_param; the keys before it
// stay.
Status AppendKeystrokes(bool zx80ROM, const std::vector<uint8_t>& codes, std::vector<uint16_t>& keys);

}  // namespace zx81_keys
