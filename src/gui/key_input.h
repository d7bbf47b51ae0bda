#pragma once

// Host keys to the emulated keyboard: the translation tables of the three
// machine families, the two Shift rules, the punctuation, arrow and Tab bits
// of the keyboard input word, and the keypad digits. Works on the toolkit's
// key codes (letters upper-case, digits as characters, Enter 13, Space 32,
// Shift 306, Control 308, arrows 314 to 317, keypad digits 324 to 333) but
// needs no toolkit.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "core/machine/keyboard_state.h"

namespace keycode {
inline constexpr int kBack = 8;
inline constexpr int kTab = 9;
inline constexpr int kReturn = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kShift = 306;
inline constexpr int kControl = 308;
inline constexpr int kLeft = 314;
inline constexpr int kUp = 315;
inline constexpr int kRight = 316;
inline constexpr int kDown = 317;
inline constexpr int kNumpad0 = 324;
inline constexpr int kNumpad9 = 333;
}  // namespace keycode

// Which Shift keys are held, as the desktop reports them (left, right).
struct ShiftKeysHeld {
  bool left = false;
  bool right = false;
};

class KeyTranslator {
 public:
  // The family of a model: 0 Spectrum, 1 ZX80/ZX81, 2 Jupiter Ace.
  static int FamilyOf(int32_t model);
  // The table entry (host key code) at a row and bit of a family's table.
  static int TableEntry(int family, int row, int bit);

  // Translates one key event into `state`. False when the key is not the
  // machine's (it goes on to the toolkit); Control always goes on.
  // `shiftKeys` is the ShiftKeys setting; `held` reads the Shift keys.
  bool HandleKey(KeyboardState& state, int32_t model, int keyCode, bool pressed,
                 int32_t shiftKeys, const std::function<ShiftKeysHeld()>& held);
  // Releases every key and input bit (focus lost).
  static void ReleaseAll(KeyboardState& state);
  // Incremented on every event that reaches the translation.
  uint32_t ChangeCount() const { return m_changes; }

 private:
  void Build(int32_t model);
  std::unordered_map<int, std::pair<uint8_t, uint8_t>> m_map;  // code -> {row, mask}
  int32_t m_mapModel = -1;
  uint32_t m_changes = 0;
};
