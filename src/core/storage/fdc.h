#pragma once

// The +3's floppy-disk controller, a NEC uPD765A as the +3 wires it: a main
// status register and a data register, programmed input and output only (no
// DMA, no interrupt line), four drive units. Timed work (head steps and
// overruns) is settled at the end of every frame against the machine's total
// T-state count.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/storage/floppy_drive.h"

class Machine;

enum class FDCPhase : int32_t {
  Idle = 0,     // waiting for a command byte
  Command = 1,  // collecting command bytes
  Execution = 2,
  Result = 3,
};

class FDC {
 public:
  // unitMask ANDs a command's unit select bits (the +3 passes 1: two units).
  FDC(Machine& owner, uint8_t unitMask);
  ~FDC();
  FDC(const FDC&) = delete;
  FDC& operator=(const FDC&) = delete;

  // The deleter the machine keeps the controller with.
  static void Destroy(FDC* fdc);

  uint8_t ReadMainStatusRegister();
  uint8_t ReadDataRegister();
  void WriteDataRegister(uint8_t value);

  void SetMotor(bool on);
  void UpdateReadyState();
  // `now` is the machine's total T-state count at the frame end.
  void OnFrameEnd(uint64_t now);

  FDCPhase GetPhase() const { return m_phase; }
  bool IsMotorOn() const { return m_motorOn != 0; }
  uint8_t GetUnitCount() const { return m_unitCount; }
  FloppyDrive& GetDrive(uint8_t unit) { return m_drives[unit & 3]; }
  const FloppyDrive& GetDrive(uint8_t unit) const { return m_drives[unit & 3]; }
  // Connects a unit with its controller state reset, or disconnects it
  // (a disconnected unit loses its disk without a notification).
  void ConnectDrive(uint8_t unit, bool connect);

  Status CheckDiskAccess(uint8_t unit) const;
  Status IsImageInUse(uint8_t unit, const std::string& displayPath) const;
  Status InsertDisk(uint8_t unit, std::shared_ptr<DataSource> source);
  Status EjectDisk(uint8_t unit);
  Status SaveDisk(uint8_t unit);
  Status CreateBlankDisk(uint8_t unit, bool twoSided, bool format);
  void DumpDrives(std::vector<std::string>& lines) const;

  static std::string GetCommandName(uint8_t code);

 private:
  Machine& m_owner;
  uint8_t m_unitMask = 0;
  uint8_t m_unitCount = 1;
  FDCPhase m_phase = FDCPhase::Idle;
  uint8_t m_motorOn = 0;
  std::array<FloppyDrive, 4> m_drives{FloppyDrive(0), FloppyDrive(1), FloppyDrive(2),
                                      FloppyDrive(3)};
};
