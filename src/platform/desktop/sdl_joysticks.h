#pragma once

// The host's joysticks and game controllers through SDL2's joystick API.
// Devices are numbered as SDL numbers them (0 to the count less one); a
// device is read only once it is opened. SDL's device-added and
// device-removed events tell that the set of devices changed.

#include <cstdint>
#include <map>
#include <string>

struct _SDL_Joystick;

namespace platform {

struct SdlJoystickCaps {
  std::string name;  // UTF-8, as the driver reports it
  int32_t productId = 0;
  int32_t xMin = 0;
  int32_t xMax = 0;
  int32_t yMin = 0;
  int32_t yMax = 0;
  int32_t buttonCount = 0;
};

struct SdlJoystickState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  uint32_t buttons = 0;  // bit n: button n held (the first 32 buttons)
};

class SdlJoysticks {
 public:
  // Starts SDL's joystick subsystem (events are read in the background).
  SdlJoysticks();
  // Closes every opened device and stops the subsystem.
  ~SdlJoysticks();
  SdlJoysticks(const SdlJoysticks&) = delete;
  SdlJoysticks& operator=(const SdlJoysticks&) = delete;

  bool IsAvailable() const { return m_available; }
  // The number of devices present.
  int Count() const;
  // The capabilities of a device; false when it is not there.
  bool GetCaps(int device, SdlJoystickCaps& caps) const;
  // Opens a device for reading; false when it is not there.
  bool Open(int device);
  void Close(int device);
  // The current state of an opened device; false when it is not open or
  // was unplugged.
  bool Read(int device, SdlJoystickState& state);
  // True when a device was added or removed since the last call (SDL's
  // device events); also brings the opened devices' states up to date.
  bool TakeDeviceChanges();

 private:
  bool m_available = false;
  std::map<int, _SDL_Joystick*> m_open;
};

}  // namespace platform
