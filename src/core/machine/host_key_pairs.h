#pragma once

// The host's punctuation keys that a machine types as pairs of its own keys
// (SHIFT and 0 for DELETE, and so on).

#include <cstdint>
#include <span>

#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"

struct HostKeyPair {
  uint16_t bit;    // the host key's bit in the keyboard state's direction word 0
  uint8_t first;   // the two keys, in the machine's key codes
  uint8_t second;
};

// Presses, through the machine's PressKey, both keys of each pair whose host
// key is held in `state`.
inline void PressHostKeyPairs(const Machine& machine, KeyboardState& state,
                              std::span<const HostKeyPair> pairs) {
  const uint16_t hostWord = state.directions[0];
  for (const HostKeyPair& pair : pairs) {
    if (hostWord & pair.bit) {
      machine.PressKey(state, pair.first);
      machine.PressKey(state, pair.second);
    }
  }
}
