/*
 * Narrows the machine's direction word for one emulated joystick to its low five bits.
 */
#include "core/peripherals/joystick_inputs.h"

#include "core/machine/machine.h"

namespace joystick {

uint16_t CombineInputs(const Machine& machine, EmulatedJoystick kind) {
  return static_cast<uint16_t>(machine.GetJoystickDirections(machine.GetInputState(), kind) & 0x1F);
}

}  // namespace joystick
