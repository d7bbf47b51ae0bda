#include "core/peripherals/joystick_inputs.h"

#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"

namespace joystick {

uint16_t CombineInputs(const Machine& machine, EmulatedJoystick kind) {
  const KeyboardState* state = machine.GetInputState();
  if (state == nullptr) return 0;
  static constexpr ControllerType kInputs[] = {ControllerType::keyboard,
                                               ControllerType::controller_1,
                                               ControllerType::controller_2};
  uint16_t word = 0;
  for (std::size_t input = 0; input < KeyboardState::kInputSlots; ++input) {
    const std::optional<EmulatedJoystick> active =
        machine.GetContext().GetActiveJoystick(kInputs[input]);
    if (active && *active == kind) word |= state->directions[input];
  }
  return static_cast<uint16_t>(word & 0x1F);
}

}  // namespace joystick
