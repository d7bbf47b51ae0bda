#pragma once

// The joystick interfaces and the Kempston mouse. Each joystick interface
// answers with the directions of every input (keyboard, controller 1,
// controller 2) whose active controller profile emulates it; a decoded read
// is answered even when no input does (the idle value). The mouse reads the
// owner's emulated mouse through the machine context.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/machine/peripheral.h"

class ControllerContext;
class Machine;

// A joystick interface: the machine it reads the inputs of and the profile
// kind it answers for.
class JoystickInterface : public Peripheral {
 public:
  JoystickInterface(Machine& machine, PeripheralId id, EmulatedJoystick kind);
  bool PagesMemory() const override { return false; }

 protected:
  // The five direction bits of the inputs that emulate this interface.
  uint16_t Directions() const;

  Machine& m_machine;  // not owned
  EmulatedJoystick m_kind;
};

// Kempston (id 0) and Kempston '55' (id 22), Spectrums: active-high, right
// bit 0, left 1, down 2, up 3, fire 4. Id 0 decodes (port & mask) == 0 with
// mask 0xE0 when GenuineKempstonJoystickInterface is on (read at every
// access) and 0x20 otherwise; id 22 decodes (port & 0xC8) == 0.
class KempstonJoystick : public JoystickInterface {
 public:
  KempstonJoystick(Machine& machine, PeripheralId id);
  bool Read(uint16_t address, uint8_t& value) override;
  void DumpState(std::vector<std::string>& lines) override;
};

// Boldfield, Jupiter Ace: ports with bit 0 set; up bit 0, down 1, right 2,
// left 3, fire 5, active-high.
class BoldfieldJoystick : public JoystickInterface {
 public:
  explicit BoldfieldJoystick(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
};

// Mikro-Gen analogue, ZX81: memory-mapped at 0x3E80. A write selects the
// axis (0 vertical, 1 horizontal); a read gives the axis position (0x0A at
// one end, 0x75 at the other, 0x48 centred) with fire in bit 7.
class MikroGenAnalogueJoystick : public JoystickInterface {
 public:
  static constexpr uint16_t kAddress = 0x3E80;
  explicit MikroGenAnalogueJoystick(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  uint8_t GetSelectedAxis() const { return m_axis; }

 private:
  uint8_t m_axis = 0;  // kept over resets
};

// Mikro-Gen digital, ZX81: ports with low byte 0xDF; active-low, up bit 0,
// down 1, right 2, left 3, fire 4.
class MikroGenDigitalJoystick : public JoystickInterface {
 public:
  explicit MikroGenDigitalJoystick(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
};

// Zebra, ZX81: ports with low byte 0x1D; active-low, up bit 0, down 1,
// left 2, right 3, fire 4.
class ZebraJoystick : public JoystickInterface {
 public:
  explicit ZebraJoystick(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
};

// Kempston mouse, Spectrums, decoded on the whole port address: X at
// (port & 0x0720) == 0x0300, -Y at (port & 0x0720) == 0x0700 (so moving up
// counts up), the buttons at (port & 0x0320) == 0x0200 (0xFF with bit 1
// cleared for left and bit 0 for right). Without a mouse the positions
// read 0 and the buttons 0xFF.
class KempstonMouse : public Peripheral {
 public:
  // Reads the mouse `inputs` give.
  KempstonMouse(Machine& machine, ControllerContext& inputs);
  bool PagesMemory() const override { return false; }
  bool RequiresHardReset() const override { return true; }
  bool Read(uint16_t address, uint8_t& value) override;

 private:
  ControllerContext& m_inputs;  // not owned
};
