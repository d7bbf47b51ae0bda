// The keys and joystick directions the user's controllers give a machine:
// the key bindings of the active profiles, and the directions of the inputs
// that emulate a joystick.

#include <cstddef>
#include <span>

#include "core/machine/controller_links.h"
#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"

void Machine::ApplyControllerKeys(const ControllerBinding& binding, KeyboardState& state) const {
  if (!binding.keyMap || binding.slot >= KeyboardState::kInputSlots) return;
  ControllerKeyMapView& keys = *binding.keyMap;
  // The model has to be set before any key code is read, because the codes below are the ones
  // converted for it.
  keys.SetModel(m_model);

  uint16_t& directions = state.directions[binding.slot];
  const uint16_t held = directions;  // as on entry: a fire flag raised below is not a button
  // Only a comcon profile turns directions into key presses; for other kinds the bits stay in the
  // state, where GetJoystickDirections reads them.
  if (held != 0 && keys.GetJoystick() == EmulatedJoystick::comcon) {
    for (uint32_t direction = 0; direction < 4; ++direction) {
      if (!(held & (1u << direction))) continue;
      const uint16_t code = keys.GetDirectionKey(direction);
      if (code == kFireKeyCode) {
        directions |= KeyboardState::kFireFlag;
      } else {
        PressKey(state, code);
      }
    }
  }

  uint32_t buttons = state.buttons[binding.slot];
  // A held fire flag counts as button 0: with buttons 0b100 it makes 0b101, so codes 0 and 2 are
  // applied. Testing held keeps a direction bound to "Fire" from also pressing button 0's key.
  if (held & KeyboardState::kFireFlag) buttons |= 1u;
  const std::span<const uint16_t> codes = keys.GetButtonKeys();
  // The limit of 32 keeps the shifts within the width of the button word.
  for (std::size_t n = 0; n < codes.size() && n < 32; ++n) {
    if ((buttons >> n) == 0) break;
    if (!(buttons & (1u << n))) continue;
    if (codes[n] == kFireKeyCode) {
      directions |= KeyboardState::kFireFlag;
    } else {
      PressKey(state, codes[n]);
    }
  }
}

void Machine::ApplyActiveControllerKeys(KeyboardState& state) const {
  for (uint32_t input = 0; input < KeyboardState::kInputSlots; ++input) {
    ControllerKeyMapView* keys = m_context.GetActiveKeyMap(static_cast<ControllerType>(input));
    if (keys == nullptr) continue;
    const EmulatedJoystick joystick = keys->GetJoystick();
    // Input 0 takes part only with a comcon profile, while the other inputs take part with any
    // joystick but none.
    const bool apply = input == 0 ? joystick == EmulatedJoystick::comcon
                                  : joystick != EmulatedJoystick::none;
    if (apply) ApplyControllerKeys(ControllerBinding{input, keys}, state);
  }
}

// Inputs set to the same kind are merged into one joystick: words 0x01 and 0x02 give 0x03. Fire
// flags raised by ApplyControllerKeys count only if it ran on this state before.
uint16_t Machine::GetJoystickDirections(const KeyboardState& state, EmulatedJoystick kind) const {
  uint16_t word = 0;
  for (uint32_t input = 0; input < KeyboardState::kInputSlots; ++input) {
    if (m_context.GetActiveJoystick(static_cast<ControllerType>(input)) == kind) {
      word |= state.directions[input];
    }
  }
  return word;
}
