#pragma once

// The controller profiles as the machine framework sees them: the key
// bindings of an input slot. (The active profile's joystick per input comes
// through the machine's context, ControllerContext.)

#include <cstdint>
#include <optional>
#include <span>

#include "core/foundations/enums.h"

// The key bindings of one input slot, as the controller key map holds them
// once converted for a model.
class ControllerKeyMapView {
 public:
  virtual ~ControllerKeyMapView() = default;
  // Converts the profile's key names into key codes for the model; does
  // nothing when already converted for that model.
  virtual void SetModel(int32_t model) = 0;
  virtual EmulatedJoystick GetJoystick() const = 0;
  // Key code of direction 0 to 3 in profile order; 128 stands for "Fire".
  virtual uint16_t GetDirectionKey(uint32_t direction) const = 0;
  // One key code per button in button order; 128 stands for "Fire".
  virtual std::span<const uint16_t> GetButtonKeys() const = 0;
};

// A controller bound to an input slot (0 keyboard, 1 and 2 controllers).
struct ControllerBinding {
  uint32_t slot = 0;
  ControllerKeyMapView* keyMap = nullptr;
};

// Key code that stands for the profile key name "Fire".
inline constexpr uint16_t kFireKeyCode = 128;
