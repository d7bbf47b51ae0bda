#pragma once

// The machine framework sits below the subsystems it needs to call: the
// peripheral factory, the system-variable catalogue and the controller
// profiles. Each of them is
// reached through one small interface here. The subsystem that provides the
// service installs its implementation once at start-up (Install); until then
// a conservative default answers, which is also what unit tests of the
// framework run against unless they install a fake of their own.
//
// Install keeps a pointer only: the installed object must outlive every
// machine. Passing nullptr restores the default.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"
#include "core/machine/system_variables.h"

class Machine;
class MachineHost;
class Peripheral;

// The host's cassette deck as the tape frame events drive it (the host's own
// services are in core/host/host_services.h).
class MachineTapeDeck {
 public:
  virtual ~MachineTapeDeck() = default;
  virtual uint16_t GetPhase() const = 0;
  virtual bool GetEarLevel() const = 0;
  virtual void SetEarLevel(bool high) = 0;
  virtual void DecrementEdgeCounter() = 0;
  // Expected length of the current pulse in T-states.
  virtual uint32_t GetExpectedPulseLength() const = 0;
  // Total T-state time of the previous edge; 0 for none.
  virtual uint64_t GetPreviousEdgeTime() const = 0;
  virtual void SetPreviousEdgeTime(uint64_t total) = 0;
  virtual void SetEdgeError(uint32_t error) = 0;
  virtual bool IsStartPending() const = 0;
  // Produces the next edge and schedules its "Tape Edge" event.
  virtual void OnEdgeEvent() = 0;
  // Starts or resumes playing.
  virtual void Resume() = 0;
};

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

// The system-variable catalogue's choice of tables.
class SystemVariableCatalogueLink {
 public:
  virtual ~SystemVariableCatalogueLink() = default;
  // Fills up to three table slots for the model and the attached-peripheral
  // bit mask; other slots are left null. The default knows no tables.
  virtual void GetTables(int32_t model, uint32_t peripheralMask, SystemVariableTables& tables);

  static SystemVariableCatalogueLink& Get();
  static void Install(SystemVariableCatalogueLink* link);
};

// The controller profiles selected for the three inputs.
class ControllerProfilesLink {
 public:
  virtual ~ControllerProfilesLink() = default;
  // The joystick the active profile of that input emulates; empty when the
  // input has no active profile. Default: empty for every input.
  virtual std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input);

  static ControllerProfilesLink& Get();
  static void Install(ControllerProfilesLink* link);
};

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
