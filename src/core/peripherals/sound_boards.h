#pragma once

// The sound add-ons built round an AY-3-8912, and the Cheetah SpecDrum with
// its 8-bit DAC. Each AY board owns its chip, which joins the machine's
// audio devices when the board is made and leaves them when it is destroyed;
// the boards differ only in their chip clock and in the addresses they
// decode, which the table kAYBoards below holds, one row a board. One class
// template, AYBoardOf, plays every row; the Fuller Box adds its joystick
// port.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/beeper.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/ay8912.h"
#include "core/peripherals/board_table.h"
#include "core/peripherals/chip_board.h"

// Chip clocks of the boards, in Hz.
namespace ay_clock {
inline constexpr uint32_t kFullerBox = 1638190;
inline constexpr uint32_t kQSSoundBoard = 812500;
inline constexpr uint32_t kEMESoundBox = 1773400;
inline constexpr uint32_t kSpectrum128 = 1773280;  // also the Didaktik and DK'Tronics boards
inline constexpr uint32_t kLexVan = 1773400;
inline constexpr uint32_t kZONX81 = 1625000;
}  // namespace ay_clock

// Where a chip sits in the address space (ports, or memory for the QS
// SoundBoard). A read gives the chip's data where (address & readMask) ==
// readAt; a write selects the register where (address & writeMask) ==
// selectAt, else writes the data where it is dataAt. Anything else is not
// the chip's.
struct AYPorts {
  uint16_t readMask;
  uint16_t readAt;
  uint16_t writeMask;
  uint16_t selectAt;
  uint16_t dataAt;
};

namespace ay_ports {
// The read decoding of a board that is never read: no address matches it.
inline constexpr uint16_t kNoReadMask = 0x0000;
inline constexpr uint16_t kNoReadAt = 0x0001;
// The 128K decoding: read and register select where (port & 0xC002) ==
// 0xC000, data write where it is 0x8000. Also the 128K family's built-in
// chip's.
inline constexpr AYPorts kSpectrum128{0xC002, 0xC000, 0xC002, 0xC000, 0x8000};
}  // namespace ay_ports

// One AY board: its id (and so its name, models and bus order in the
// peripheral table), its chip clock and its addresses.
struct AYBoardSpec {
  PeripheralId id;
  uint32_t clock;
  AYPorts ports;
};

// clang-format off
inline constexpr AYBoardSpec kAYBoards[] = {
    // Spectrum: data read at port 0x003F exactly, register select at low
    // byte 0x3F, data write at low byte 0x5F (its joystick reads at 0x007F).
    {PeripheralId::fuller_box,        ay_clock::kFullerBox,    {0xFFFF, 0x003F, 0x00FF, 0x003F, 0x005F}},
    // ZX80/ZX81, memory-mapped: data at 0x7FFE, register select at 0x7FFF.
    {PeripheralId::qsboard,           ay_clock::kQSSoundBoard, {0xFFFF, 0x7FFE, 0xFFFF, 0x7FFF, 0x7FFE}},
    // Jupiter Ace: data at low byte 0xFF, register select at low byte 0xFD.
    {PeripheralId::eme_soundbox,      ay_clock::kEMESoundBox,  {0x00FF, 0x00FF, 0x00FF, 0x00FD, 0x00FF}},
    // 16K/48K, the 128K decoding.
    {PeripheralId::didaktic_melodik,  ay_clock::kSpectrum128,  ay_ports::kSpectrum128},
    // 16K/48K, write only: register select at low byte 0x3F, data at 0x5F.
    {PeripheralId::dk_3channel_sound, ay_clock::kSpectrum128,
     {ay_ports::kNoReadMask, ay_ports::kNoReadAt, 0x00FF, 0x003F, 0x005F}},
    // Jupiter Ace, the 128K decoding.
    {PeripheralId::zx_128_ay,         ay_clock::kSpectrum128,  ay_ports::kSpectrum128},
    // Jupiter Ace: ports with bit 5 clear; bit 1 tells register select
    // (clear) from data (set). Reads need bits 1 and 5 clear.
    {PeripheralId::lex_van_ay,        ay_clock::kLexVan,       {0x0022, 0x0000, 0x0022, 0x0000, 0x0002}},
    // ZX81, write only: register select where (low byte & 0x8F) == 0x8F,
    // data where it is 0x0F.
    {PeripheralId::zon_x81,           ay_clock::kZONX81,
     {ay_ports::kNoReadMask, ay_ports::kNoReadAt, 0x008F, 0x008F, 0x000F}},
};
// clang-format on

// A board with one AY-3-8912, among the machine's audio devices from the
// board's making, and the decoding of a row's addresses; AYBoardOf plays a
// row of the table.
class AYBoard : public ChipBoard<AY8912> {
 public:
  AYBoard(Machine& machine, PeripheralId id, uint32_t clock);

  // A read decoded by `ports`: the chip's data; false for an address it
  // does not decode.
  bool ReadAt(const AYPorts& ports, uint16_t address, uint8_t& value) {
    if ((address & ports.readMask) != ports.readAt) return false;
    value = m_chip->ReadRegister();
    return true;
  }
  // A write decoded by `ports`, a data write at `tstate`: the 128K family's
  // port writes call it with the 128K decoding for their built-in chip.
  // False for an address it does not decode.
  bool WriteAt(const AYPorts& ports, uint16_t address, uint8_t value, uint32_t tstate) {
    return WriteDecoded(ports, address, value, [tstate] { return tstate; });
  }

 protected:
  // The same, the T-state of a data write asked of `now` only for one.
  template <class Now>
  bool WriteDecoded(const AYPorts& ports, uint16_t address, uint8_t value, Now now) {
    const uint16_t decoded = address & ports.writeMask;
    if (decoded == ports.selectAt) {
      m_chip->SelectRegister(value);
      return true;
    }
    if (decoded != ports.dataAt) return false;
    m_chip->WriteRegister(value, now());
    return true;
  }
};

// The AY board of a row of kAYBoards. The row is a constant of the class, so
// its masks and values are the immediates of the port tests.
template <PeripheralId id>
class AYBoardOf : public AYBoard {
 public:
  static constexpr AYPorts kPorts = board_table::Row<kAYBoards, id>().ports;

  explicit AYBoardOf(Machine& machine) : AYBoard(machine, id, board_table::Row<kAYBoards, id>().clock) {}
  bool Read(uint16_t address, uint8_t& value) override { return ReadAt(kPorts, address, value); }
  bool Write(uint16_t address, uint8_t value) override {
    return WriteDecoded(kPorts, address, value, [this] { return m_machine.GetTStates(); });
  }
};

// The Fuller Box: the AY board of its row, and the Fuller joystick read at
// port 0x007F.
class FullerBox final : public AYBoardOf<PeripheralId::fuller_box> {
 public:
  static constexpr uint16_t kJoystickPort = 0x007F;

  using AYBoardOf::AYBoardOf;
  bool Read(uint16_t address, uint8_t& value) override {
    if (address == kJoystickPort) {
      value = ReadJoystick();
      return true;
    }
    return AYBoardOf::Read(address, value);
  }
  // The joystick port: 0xFF with a bit cleared for each direction held on an
  // input that emulates the Fuller joystick.
  uint8_t ReadJoystick() const;
};

// The Cheetah SpecDrum: an 8-bit DAC on every port write with address bit 5
// clear, sounded through a sample device of its own.
class CheetahSpecDrum : public Peripheral {
 public:
  explicit CheetahSpecDrum(Machine& machine);
  ~CheetahSpecDrum() override;

  bool PagesMemory() const override { return false; }
  bool Write(uint16_t address, uint8_t value) override;
  void Reset() override;
  void DumpState(std::vector<std::string>& lines) override;

  const Beeper& GetDevice() const { return m_device; }
  uint8_t GetLastValue() const { return m_lastValue; }
  // The last value written to the DAC (one byte). Not loaded back: the
  // SpecDrum starts from its attached state.
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override;

 private:
  Machine& m_machine;  // not owned
  Beeper m_device{AudioDeviceKind::samples};
  uint8_t m_lastValue = 0;
};
