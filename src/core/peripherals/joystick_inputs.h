#pragma once

// The direction word a joystick interface reads: the directions of every
// input (the keyboard, controller 1, controller 2) whose active controller
// profile emulates that interface, ORed together. Bits: 0 left, 1 right,
// 2 up, 3 down, 4 fire.

#include <cstdint>

#include "core/foundations/enums.h"

class Machine;

namespace joystick {

inline constexpr uint16_t kLeft = 0x01;
inline constexpr uint16_t kRight = 0x02;
inline constexpr uint16_t kUp = 0x04;
inline constexpr uint16_t kDown = 0x08;
inline constexpr uint16_t kFire = 0x10;

// The five direction bits for `kind` in the machine's input state.
uint16_t CombineInputs(const Machine& machine, EmulatedJoystick kind);

}  // namespace joystick
