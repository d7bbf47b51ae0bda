// Port tracing, controller keys and the cold reset.

#include <string>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

void Machine::ReadSettings() {
  m_hardwareLogLevel = m_settings.HardwareLogLevel;
  m_ayLogLevel = m_settings.AYLogLevel;
}

void Machine::TracePortRead(uint16_t port, uint8_t value) {
  const int32_t level = m_settings.HardwareLogLevel;
  if (level < 1) return;
  ++m_portReads[port];
  if (level < 2) return;
  const velvz80::Z80& z80 = GetZ80();
  VelvyLog::Get().Log(0, "[MACH] Z80 is reading port " + utils::HexWord(port) + ". Result: " +
                             utils::HexByte(value) + ". PC: " + utils::HexWord(z80.PC) +
                             ", T-States: " + std::to_string(z80.TStates));
}

void Machine::TracePortWrite(uint16_t port, uint16_t value) {
  const int32_t level = m_settings.HardwareLogLevel;
  if (level < 1) return;
  ++m_portWrites[port];
  // Writes are far more frequent than reads in most programs (border,
  // beeper), so they are only logged one level higher.
  if (level < 3) return;
  const velvz80::Z80& z80 = GetZ80();
  VelvyLog::Get().Log(0, "[MACH] Z80 is writing value " + utils::HexWord(value) + " to port " +
                             utils::HexWord(port) + ". PC: " + utils::HexWord(z80.PC) +
                             ", T-States: " + std::to_string(z80.TStates));
}

void Machine::ApplyControllerKeys(const ControllerBinding& binding, KeyboardState& state) const {
  if (!binding.keyMap || binding.slot >= KeyboardState::kInputSlots) return;
  ControllerKeyMapView& keys = *binding.keyMap;
  keys.SetModel(m_model);

  uint16_t& directions = state.directions[binding.slot];
  const uint16_t held = directions;  // as on entry: a fire flag raised below is not a button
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
  if (held & KeyboardState::kFireFlag) buttons |= 1u;
  const std::span<const uint16_t> codes = keys.GetButtonKeys();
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
    const bool apply = input == 0 ? joystick == EmulatedJoystick::comcon
                                  : joystick != EmulatedJoystick::none;
    if (apply) ApplyControllerKeys(ControllerBinding{input, keys}, state);
  }
}

uint16_t Machine::GetJoystickDirections(const KeyboardState& state, EmulatedJoystick kind) const {
  uint16_t word = 0;
  for (uint32_t input = 0; input < KeyboardState::kInputSlots; ++input) {
    if (m_context.GetActiveJoystick(static_cast<ControllerType>(input)) == kind) {
      word |= state.directions[input];
    }
  }
  return word;
}

void Machine::ColdReset() {
  m_completedFrameTStates = 0;
  Reset();
}
