/*
 * Turns host key events into bits of a keyboard state, where a set bit means pressed. An event is
 * tried against a map built for the current model, then against the word bits for punctuation,
 * arrows, Tab and Backspace, and last against the Shift and Control rules. The first step that
 * knows the key ends the search. The map is kept between events and rebuilt when the model
 * changes.
 */
#include "key_input.h"

#include "core/foundations/enums.h"

namespace {

using namespace keycode;

constexpr int kSpectrum[8][5] = {
    {kShift, 'Z', 'X', 'C', 'V'}, {'A', 'S', 'D', 'F', 'G'}, {'Q', 'W', 'E', 'R', 'T'},
    {'1', '2', '3', '4', '5'},    {'0', '9', '8', '7', '6'}, {'P', 'O', 'I', 'U', 'Y'},
    {kReturn, 'L', 'K', 'J', 'H'}, {kSpace, kControl, 'M', 'N', 'B'},
};

// These positions must agree with where the tables hold kShift and kControl. In the Spectrum table
// kControl is row 7, bit 1, hence symRow 7 and symMask 0x02.
struct ShiftPositions {
  int capsRow, capsMask;  // -1: none
  int symRow, symMask;
};
constexpr ShiftPositions kShifts[3] = {
    {0, 0x01, 7, 0x02},   // Spectrum
    {-1, 0, 0, 0x01},     // ZX80/ZX81: the one SHIFT key
    {0, 0x01, 0, 0x02},   // Jupiter Ace
};

struct WordBit {
  int code;
  uint16_t bit;
};
constexpr WordBit kWordBits[] = {
    {kBack, 0x40},  {';', 0x80},    {'.', 0x100},  {',', 0x200},  {'-', 0x400},
    {'=', 0x800},   {'#', 0x1000},  {'/', 0x2000}, {'\'', 0x4000}, {kLeft, 0x1},
    {kRight, 0x2},  {kUp, 0x4},     {kDown, 0x8},  {kTab, 0x10},
};

void SetBit(uint8_t& row, uint8_t mask, bool on) {
  row = on ? static_cast<uint8_t>(row | mask) : static_cast<uint8_t>(row & ~mask);
}

}  // namespace

int KeyTranslator::FamilyOf(int32_t model) {
  if (model == 8) return 2;
  if (model == 6 || model == 7) return 1;
  return 0;
}

int KeyTranslator::TableEntry(int family, int row, int bit) {
  if (family == 1 && row == 7) {
    constexpr int kRow7[5] = {kSpace, '.', 'M', 'N', 'B'};
    return kRow7[bit];
  }
  if (family == 2 && row == 0) {
    constexpr int kRow0[5] = {kShift, kControl, 'Z', 'X', 'C'};
    return kRow0[bit];
  }
  if (family == 2 && row == 7) {
    constexpr int kRow7[5] = {kSpace, 'M', 'N', 'B', 'V'};
    return kRow7[bit];
  }
  return kSpectrum[row][bit];
}

void KeyTranslator::Build(int32_t model) {
  m_mapModel = model;
  m_map.clear();
  const int family = FamilyOf(model);
  for (int row = 0; row < 8; ++row) {
    for (int bit = 0; bit < 5; ++bit) {
      const int code = TableEntry(family, row, bit);
      // Left out so that both keys miss the map and reach the Shift rules at the end of HandleKey.
      if (code == kShift || code == kControl) continue;
      m_map.emplace(code, std::make_pair(static_cast<uint8_t>(row), static_cast<uint8_t>(1u << bit)));
    }
  }
}

bool KeyTranslator::HandleKey(KeyboardState& state, int32_t model, int keyCode, bool pressed,
                              int32_t shiftKeys, const std::function<ShiftKeysHeld()>& held) {
  if (model == static_cast<int32_t>(Model::none) || model < 0) return false;
  ++m_changes;
  if (m_mapModel != model) Build(model);
  // Keypad digits become the character codes of the digits: 324 - 276 = 48, which is '0', and 333
  // - 276 = 57, which is '9'.
  if (keyCode >= kNumpad0 && keyCode <= kNumpad9) keyCode -= 276;
  // The map must come before the word bits. For family 1 the '.' key is found here as row 7, mask
  // 0x02; in the other families it misses and sets word bit 0x100.
  const auto it = m_map.find(keyCode);
  if (it != m_map.end()) {
    SetBit(state.matrix[it->second.first], it->second.second, pressed);
    return true;
  }
  for (const WordBit& w : kWordBits) {
    if (w.code != keyCode) continue;
    uint16_t& word = state.directions[0];
    word = pressed ? static_cast<uint16_t>(word | w.bit) : static_cast<uint16_t>(word & ~w.bit);
    return true;
  }
  if (keyCode != kShift && keyCode != kControl) return false;
  const ShiftPositions& pos = kShifts[FamilyOf(model)];
  if (shiftKeys == 1) {
    if (keyCode == kShift) {
      if (pos.capsRow >= 0) SetBit(state.matrix[pos.capsRow], static_cast<uint8_t>(pos.capsMask), pressed);
    } else {
      SetBit(state.matrix[pos.symRow], static_cast<uint8_t>(pos.symMask), pressed);
    }
  } else if (keyCode == kShift) {
    // One key code covers both Shift keys, so each event rewrites both positions from what is held
    // now. Without a reader the event counts as the left key and the right one is cleared.
    const ShiftKeysHeld now = held ? held() : ShiftKeysHeld{pressed, false};
    if (pos.capsRow >= 0) SetBit(state.matrix[pos.capsRow], static_cast<uint8_t>(pos.capsMask), now.left);
    SetBit(state.matrix[pos.symRow], static_cast<uint8_t>(pos.symMask), now.right);
  }
  return keyCode == kShift;
}

void KeyTranslator::ReleaseAll(KeyboardState& state) {
  state.matrix.fill(0);
  state.directions[0] = 0;
}
