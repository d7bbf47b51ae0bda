#pragma once

// A machine context whose controller profiles are the test's own manager, as
// a host answers its machines from the program's: after construction the
// keyboard's record emulates the native cursor keys and the controllers
// have none.

#include <optional>

#include "core/machine/machine_context.h"
#include "core/peripherals/controller_profiles.h"

namespace profiletest {

template <typename Base>
class WithProfiles : public Base {
 public:
  using Base::Base;
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override {
    return profiles.GetActiveJoystick(input);
  }
  ControllerKeyMapView* GetActiveKeyMap(ControllerType input) override {
    return profiles.GetActiveKeyMap(input);
  }

  ProfileManager profiles;
};

}  // namespace profiletest
