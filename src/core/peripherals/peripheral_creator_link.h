#pragma once

// The peripheral factory as the machine framework reaches it. The factory
// installs its implementation once at start-up (Install keeps the pointer
// only); until then nothing is made.

#include <cstdint>
#include <memory>
#include <optional>

class Machine;
class Peripheral;

// Creates peripherals by id (the peripheral factory).
class PeripheralCreatorLink {
 public:
  virtual ~PeripheralCreatorLink() = default;
  // The new peripheral for the machine, or null when it cannot be made. The
  // argument is the Interface 1 microdrive count or the Multiface model. The
  // default makes nothing.
  virtual std::unique_ptr<Peripheral> Create(Machine& machine, int32_t id,
                                             std::optional<int32_t> argument);

  static PeripheralCreatorLink& Get();
  static void Install(PeripheralCreatorLink* link);
};
