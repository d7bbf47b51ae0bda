#pragma once

// The user's keyboard as the emulated machine sees it: the keys held (SDL
// scancodes) turned into the eight half-rows of the keyboard matrix and the
// special keys (Backspace as DELETE, the cursor keys and Tab as the
// keyboard's directions and fire), and the settings' hot key, which keeps its
// stored meaning of a Windows virtual-key code.

#include <SDL_scancode.h>

#include <cstdint>

struct KeyboardState;

// Bits of the special-key word (the keyboard slot's direction word).
namespace saver_keys {
inline constexpr uint16_t kLeft = 0x01;
inline constexpr uint16_t kRight = 0x02;
inline constexpr uint16_t kUp = 0x04;
inline constexpr uint16_t kDown = 0x08;
inline constexpr uint16_t kFire = 0x10;
inline constexpr uint16_t kDelete = 0x40;
// Windows virtual-key codes the saver itself looks at.
inline constexpr int32_t kVkEscape = 0x1B;
inline constexpr int32_t kVkF1 = 0x70;
}  // namespace saver_keys

// Fills the matrix rows and the keyboard slot's direction word from the held
// keys (`held[scancode]` non-zero = down; `count` entries). Returns whether
// F11 is down.
bool FillKeyboardState(const uint8_t* held, int count, KeyboardState& state);

// The Windows virtual-key code of a key; 0 for a key without one here.
int32_t VirtualKeyFromScancode(SDL_Scancode code);
