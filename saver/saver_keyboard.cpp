/*
 * Turns SDL's picture of the keyboard into two independent forms through fixed tables. One path
 * samples a whole held-key array and overwrites the emulated machine's matrix rows and direction
 * word. The other maps a single scancode to a Windows virtual-key code. Neither keeps state
 * between calls, so a released key disappears simply because the next fill rebuilds every row from
 * zero.
 */
#include "saver_keyboard.h"

#include "core/machine/keyboard_state.h"

namespace {

// The half-rows, bit 0 (the key nearest the edge) first.
constexpr SDL_Scancode kRows[8][5] = {
    {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V},
    {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G},
    {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T},
    {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5},
    {SDL_SCANCODE_0, SDL_SCANCODE_9, SDL_SCANCODE_8, SDL_SCANCODE_7, SDL_SCANCODE_6},
    {SDL_SCANCODE_P, SDL_SCANCODE_O, SDL_SCANCODE_I, SDL_SCANCODE_U, SDL_SCANCODE_Y},
    {SDL_SCANCODE_RETURN, SDL_SCANCODE_L, SDL_SCANCODE_K, SDL_SCANCODE_J, SDL_SCANCODE_H},
    {SDL_SCANCODE_SPACE, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_B},
};

struct SpecialKey {
  SDL_Scancode code;
  uint16_t bit;
};
constexpr SpecialKey kSpecial[] = {
    {SDL_SCANCODE_BACKSPACE, saver_keys::kDelete}, {SDL_SCANCODE_TAB, saver_keys::kFire},
    {SDL_SCANCODE_LEFT, saver_keys::kLeft},        {SDL_SCANCODE_RIGHT, saver_keys::kRight},
    {SDL_SCANCODE_UP, saver_keys::kUp},            {SDL_SCANCODE_DOWN, saver_keys::kDown},
};

// Each lookup in the held array goes through here, so a null array or one shorter than the
// scancode reads as "not held" instead of running past the end.
bool Held(const uint8_t* held, int count, SDL_Scancode code) {
  return held != nullptr && static_cast<int>(code) < count && held[code] != 0;
}

}  // namespace

bool FillKeyboardState(const uint8_t* held, int count, KeyboardState& state) {
  for (int row = 0; row < 8; ++row) {
    uint8_t bits = 0;
    for (int bit = 0; bit < 5; ++bit) {
      // A set bit means held. With A and D down, row 1 gets bits 0 and 2, which is 0x05.
      if (Held(held, count, kRows[row][bit])) bits |= static_cast<uint8_t>(1u << bit);
    }
    state.matrix[static_cast<std::size_t>(row)] = bits;
  }
  uint16_t special = 0;
  for (const SpecialKey& key : kSpecial) {
    if (Held(held, count, key.code)) special |= key.bit;
  }
  // Assigned rather than or-ed in, so directions from the previous call do not linger. Left and Up
  // together give 0x01 | 0x04 = 0x05.
  state.directions[0] = special;
  return Held(held, count, SDL_SCANCODE_F11);
}

// The range tests rely on SDL numbering these keys consecutively, as Windows does: C is two after
// A, so it gives 0x41 + 2 = 0x43.
int32_t VirtualKeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 0x41 + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return 0x31 + (code - SDL_SCANCODE_1);
  // SDL places 0 after 9, while Windows places it before 1, so it cannot join the range above. The
  // keypad's 0 is split off in the switch for the same reason.
  if (code == SDL_SCANCODE_0) return 0x30;
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 0x70 + (code - SDL_SCANCODE_F1);
  if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return 0x7C + (code - SDL_SCANCODE_F13);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 0x61 + (code - SDL_SCANCODE_KP_1);
  switch (code) {
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN: return 0x0D;
    // Left and right modifiers fold into the one side-neutral code, so the result cannot tell
    // which side was pressed.
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    default: return 0;
  }
}
