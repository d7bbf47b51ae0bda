#pragma once

// The host joysticks as the main window sees them: the devices behind an
// interface (SDL's in the program, a fake in tests), a joystick object that
// polls one device and turns its changes into joystick events, the record
// of each controller slot, and the arithmetic of the directions.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/sdl_joysticks.h"

// What a device reports about itself and its state: the desktop layer's
// records.
using JoystickCaps = platform::SdlJoystickCaps;
using JoystickReading = platform::SdlJoystickState;

// The host's joystick devices. A device's system id is its number among the
// devices the system knows (0 to 15); the n-th present joystick is the one
// with the n-th lowest id that answers.
class JoystickDevices {
 public:
  virtual ~JoystickDevices() = default;
  // The system ids of the joysticks present now, ascending.
  virtual std::vector<int> PresentIds() = 0;
  // False when the device does not answer (the values are then left alone).
  virtual bool GetCaps(int systemId, JoystickCaps& caps) = 0;
  // Starts and stops reading a device; Open is false when it is not there.
  virtual bool Open(int systemId) = 0;
  virtual void Close(int systemId) = 0;
  // The state of an open device; false when it cannot be read.
  virtual bool Read(int systemId, JoystickReading& reading) = 0;
  // True when devices came or went since the last call.
  virtual bool TakeDeviceChanges() = 0;
};

// The devices SDL2 reports.
std::unique_ptr<JoystickDevices> MakeSdlJoystickDevices();

enum class JoystickEventKind { buttonDown, buttonUp, move, zMove };

struct JoystickEvent {
  JoystickEventKind kind = JoystickEventKind::move;
  int32_t joystickId = 0;     // the system id
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t buttonChange = 0;   // the buttons that changed (-1: any)
  int32_t buttonState = 0;    // the buttons held
};

// One joystick number (the n-th present joystick); while captured, Poll
// compares the device's state with the last one and makes the events.
class HostJoystick {
 public:
  HostJoystick(JoystickDevices& devices, int index);
  ~HostJoystick();  // stops reading
  HostJoystick(const HostJoystick&) = delete;
  HostJoystick& operator=(const HostJoystick&) = delete;

  // Whether the joystick was found; its system id (-1 when not).
  bool IsOk() const { return m_systemId >= 0; }
  int SystemId() const { return m_systemId; }
  // Starts delivering events; false when the joystick was not found or
  // cannot be read.
  bool SetCapture();
  bool IsCaptured() const { return m_captured; }
  void Poll(std::vector<JoystickEvent>& events);

 private:
  JoystickDevices& m_devices;
  int m_systemId = -1;
  bool m_captured = false;
  bool m_havePrevious = false;
  JoystickReading m_previous;
};

// One controller slot's joystick.
struct PhysicalJoystick {
  PhysicalJoystick(JoystickDevices& devices, int joystickIndex);
  // Empties the name and clears the product id and the flags; the ranges,
  // button count and joystick object stay.
  void Reset();

  std::string name;
  int32_t productId = 0;
  int32_t index = 0;
  int32_t xMin = 0;
  int32_t xMax = 0;
  int32_t yMin = 0;
  int32_t yMax = 0;
  int32_t buttonCount = 0;
  bool present = false;
  bool captured = false;
  bool inUse = false;
  std::unique_ptr<HostJoystick> joystick;
};

// Direction bits of a position: left 0x1, right 0x2, up 0x4, down 0x8; the
// middle half of each axis is the dead zone.
uint16_t JoystickDirections(const PhysicalJoystick& record, int32_t x, int32_t y);
// The button word after a button event.
uint32_t ApplyJoystickButtons(uint32_t word, int32_t change, int32_t state);
// Entry n: the position of system joystick n among the present ones.
void FillJoystickTranslationTable(JoystickDevices& devices, std::array<int32_t, 16>& table);
