#pragma once

// The ZX Interface 1: its 8 KB shadow ROM (paged in by the machine at 0x0008
// and 0x1708, out after 0x0700), its three ports (microdrive data, status and
// control, serial input) and the chain of up to eight microdrive units whose
// motors the control port's clock and data lines switch.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/peripheral.h"
#include "core/storage/microdrive.h"

class Machine;

// What a snapshot keeps of an Interface 1 beyond its paging and ROM: the
// number of units, whether the ROM is the user's own, and the cartridge in
// each unit that holds one, named by its file.
struct Interface1SnapshotState {
  struct Cartridge {
    uint8_t unit = 0;  // from 1
    bool motorOn = false;
    uint16_t headSector = 0;
    // While a running unit waits for a write's 12-byte preamble: the bytes
    // still to come; otherwise 0.
    uint16_t preambleWait = 0;
    std::string path;  // UTF-8; an archive member as "archive.zip:member"

    bool operator==(const Cartridge&) const = default;
  };
  uint32_t units = 0;
  bool customROM = false;
  std::vector<Cartridge> cartridges;

  bool operator==(const Interface1SnapshotState&) const = default;

  std::vector<uint8_t> Encode() const;
  // False for bytes that are not such a state (too short, lengths past the
  // end).
  bool Decode(const std::vector<uint8_t>& bytes);
};

class Interface1 : public Peripheral, public MicrodriveChain {
 public:
  // With `units` microdrives, or the IF1Microdrives setting without a count.
  Interface1(Machine& machine, std::optional<int32_t> units = std::nullopt);
  ~Interface1() override;

  bool PagesMemory() const override { return true; }
  bool Initialise() override;
  void Reset() override;
  bool Read(uint16_t port, uint8_t& value) override;
  bool Write(uint16_t port, uint8_t value) override;
  void DumpState(std::vector<std::string>& lines) override;
  bool RequiresHardReset() const override { return true; }
  // An Interface1SnapshotState of the interface.
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override;
  // Loads the cartridges an Interface1SnapshotState names into their units,
  // write-protected in a preview host. A cartridge is written back to its
  // file on eject, so only a regular file whose name ends in ".mdr" is
  // taken. False when the block is damaged or a cartridge could not be
  // loaded (each failure is reported); the other units still get theirs.
  bool LoadSnapshotBlock(const std::vector<uint8_t>& block) override;
  MicrodriveChain* GetMicrodrives() override { return this; }

  // 0 to 8 units, all new and empty; a larger count keeps the units.
  void SetMicrodriveCount(uint32_t count);
  uint32_t GetMicrodriveCount() const override { return static_cast<uint32_t>(m_units.size()); }
  Microdrive* GetUnit(uint32_t unit) const override;
  Status InsertCartridge(uint32_t unit, const std::shared_ptr<DataSource>& source,
                         bool writeProtect) override;
  Status IsImageInUse(uint32_t unit, const DataSource& source) const override;
  bool AnyMotorOn() const override;
  // Bytes the serial receiver delivers; null for none.
  void SetSerialInput(std::shared_ptr<DataSource> input);

  Machine& GetMachine() const { return m_machine; }
  uint32_t GetActiveUnit() const { return m_activeUnit; }

 private:
  uint8_t ReadData();
  uint8_t ReadStatus(uint64_t time);
  uint8_t ReadSerialPort(uint64_t time);
  void WriteControl(uint8_t value, uint64_t time);
  void AdvanceRunningUnits(uint64_t time);
  // Switches a unit's motor, resetting its tape timing when it starts.
  void SetMotor(Microdrive& unit, bool on);
  void NotifyActivity(uint32_t value);

  Machine& m_machine;
  bool m_lastClock = true;
  bool m_lastData = false;
  bool m_serialEnable = false;
  bool m_receiving = true;
  uint8_t m_rxBit = 1;
  uint8_t m_rxShift = 0;
  bool m_frozenWarningShown = false;
  uint32_t m_activeUnit = 0;
  uint32_t m_notifiedActiveUnit = 0xFFFFFFFF;
  std::vector<std::unique_ptr<Microdrive>> m_units;
  std::shared_ptr<DataSource> m_serialInput;
  uint64_t m_serialReadIndex = 0;
  uint32_t m_rxBitCount = 0;
};
