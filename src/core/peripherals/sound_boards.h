#pragma once

// The sound add-ons built round an AY-3-8912, and the Cheetah SpecDrum with
// its 8-bit DAC. Each AY board owns its chip, which joins the machine's
// audio devices when the board is made and leaves them when it is destroyed;
// the boards differ only in their chip clock and in the addresses they
// decode.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/beeper.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/ay8912.h"
#include "core/peripherals/chip_board.h"

class Machine;

// Chip clocks of the boards, in Hz.
namespace ay_clock {
inline constexpr uint32_t kFullerBox = 1638190;
inline constexpr uint32_t kQSSoundBoard = 812500;
inline constexpr uint32_t kEMESoundBox = 1773400;
inline constexpr uint32_t kSpectrum128 = 1773280;  // also the Didaktik and DK'Tronics boards
inline constexpr uint32_t kLexVan = 1773400;
inline constexpr uint32_t kZONX81 = 1625000;
}  // namespace ay_clock

// A board with one AY-3-8912, among the machine's audio devices from the
// board's making.
class AYBoard : public ChipBoard<AY8912> {
 public:
  AYBoard(Machine& machine, PeripheralId id, uint32_t clock);

 protected:
  void SelectRegister(uint8_t value) { m_chip->SelectRegister(value); }
  uint8_t ReadData() { return m_chip->ReadRegister(); }
  // A data read where `selected`; false otherwise.
  bool ReadDataIf(bool selected, uint8_t& value) {
    if (!selected) return false;
    value = ReadData();
    return true;
  }
  // A write decoded by `decoded`, the address bits the board looks at: the
  // register select where they are `selectAt`, a data write at `tstate`
  // where they are `dataAt`; false for anything else.
  bool WriteSelectOrData(uint16_t decoded, uint16_t selectAt, uint16_t dataAt, uint8_t value,
                         uint32_t tstate) {
    if (decoded == selectAt) {
      SelectRegister(value);
      return true;
    }
    if (decoded == dataAt) {
      m_chip->WriteRegister(value, tstate);
      return true;
    }
    return false;
  }
  // The same at the machine's current T-state.
  bool WriteSelectOrData(uint16_t decoded, uint16_t selectAt, uint16_t dataAt, uint8_t value);
};

// Spectrum: data read at port 0x003F exactly, register select at low byte
// 0x3F, data write at low byte 0x5F; its joystick reads at 0x007F.
class FullerBox : public AYBoard {
 public:
  explicit FullerBox(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  // The joystick port: 0xFF with a bit cleared for each direction held on an
  // input that emulates the Fuller joystick.
  uint8_t ReadJoystick() const;
};

// ZX80/ZX81, memory-mapped: data at 0x7FFE, register select at 0x7FFF.
class QSSoundBoard : public AYBoard {
 public:
  explicit QSSoundBoard(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

// Jupiter Ace: data at low byte 0xFF, register select at low byte 0xFD.
class EMESoundBox : public AYBoard {
 public:
  explicit EMESoundBox(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

// The 128K decoding: read and select where (port & 0xC002) == 0xC000, data
// write where it is 0x8000. The Didaktik Melodik (16K/48K), the Jupiter
// Ace's ZX Spectrum 128 AY board and the 128K family's built-in chip.
class Spectrum128DecodedAY : public AYBoard {
 public:
  using AYBoard::AYBoard;
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  // Write with the machine's T-state given: the 128K family's port writes
  // call it directly for their built-in chip.
  bool WriteAt(uint16_t address, uint8_t value, uint32_t tstate) {
    return WriteSelectOrData(address & 0xC002, 0xC000, 0x8000, value, tstate);
  }
};

class DidaktikMelodik : public Spectrum128DecodedAY {
 public:
  explicit DidaktikMelodik(Machine& machine);
};

class ZX128AY : public Spectrum128DecodedAY {
 public:
  explicit ZX128AY(Machine& machine);
};

// 16K/48K, write only: register select at low byte 0x3F, data at 0x5F.
class DK3ChannelSound : public AYBoard {
 public:
  explicit DK3ChannelSound(Machine& machine);
  bool Write(uint16_t address, uint8_t value) override;
};

// Jupiter Ace: ports with bit 5 clear; bit 1 tells register select (clear)
// from data (set). Reads need bits 1 and 5 clear.
class LexVanAY : public AYBoard {
 public:
  explicit LexVanAY(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

// ZX81, write only: register select where (low byte & 0x8F) == 0x8F, data
// where it is 0x0F.
class ZONX81 : public AYBoard {
 public:
  explicit ZONX81(Machine& machine);
  bool Write(uint16_t address, uint8_t value) override;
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
