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
class ObserverContext;

enum class FDCPhase : int32_t {
  Idle = 0,     // waiting for a command byte
  Command = 1,  // collecting command bytes
  Execution = 2,
  Result = 3,
};

class FDC {
 public:
  // unitMask ANDs a command's unit select bits (the +3 passes 1: two units).
  // Disk changes and accesses are told to `observers`.
  FDC(Machine& owner, ObserverContext& observers, uint8_t unitMask);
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
  // A disk that does not load leaves the one in the drive there.
  Status InsertDisk(uint8_t unit, std::shared_ptr<DataSource> source);
  // The same for an image read already (DiskImage::Load).
  Status InsertLoadedDisk(uint8_t unit, DiskImage image);
  Status EjectDisk(uint8_t unit);
  Status SaveDisk(uint8_t unit);
  Status CreateBlankDisk(uint8_t unit, bool twoSided, bool format);
  void DumpDrives(std::vector<std::string>& lines) const;

  static std::string GetCommandName(uint8_t code);

  // T-states per head step (set by SPECIFY; 16 ms before the first one).
  uint64_t GetStepTime() const { return m_stepTime; }
  // T-states allowed between two execution-phase bytes of the running
  // data command.
  uint64_t GetByteTimeout() const { return m_byteTimeout; }

 private:
  // Command codes (low five bits of the command byte).
  enum : uint8_t {
    kReadTrack = 2,
    kSpecify = 3,
    kSenseDriveStatus = 4,
    kWriteData = 5,
    kReadData = 6,
    kRecalibrate = 7,
    kSenseInterruptStatus = 8,
    kWriteDeletedData = 9,
    kReadId = 10,
    kReadDeletedData = 12,
    kFormatTrack = 13,
    kSeek = 15,
    kScanEqual = 17,
    kScanLowOrEqual = 25,
    kScanHighOrEqual = 29,
  };

  // Registers, phases and housekeeping commands.
  static uint32_t CommandLength(uint8_t code);
  void ExecuteCommand();
  void EnterStandby(bool clearBusy);
  void IssueInvalidCommand();
  uint8_t TerminationCode(uint8_t st0, uint8_t st1, uint8_t st2) const;
  void SetStandardResult(uint8_t st0, uint8_t st1, uint8_t st2, uint8_t c, uint8_t h, uint8_t r,
                         uint8_t n);
  void EnterResultPhase();
  void Specify();
  void SenseInterruptStatus();
  void SenseDriveStatus();

  // Data commands.
  FloppyDrive& SelectedDrive() { return m_drives[m_unit & m_unitMask]; }
  bool CommonStart(bool takeTarget);
  bool IsSelectedDriveReady();
  // The opening of a command on a disk: CommonStart with its target, then a
  // ready drive. A drive that is not ready shows abnormal termination in ST0
  // and `end` ends the command. True when the command may go on.
  template <class End>
  bool StartOnReadyDrive(End end) {
    if (!CommonStart(true)) return false;
    if (IsSelectedDriveReady()) return true;
    m_st0 = 0x08;
    end();
    return false;
  }
  // A write-protected disk ends a write at once, abnormal termination in ST0
  // and Not Writable in ST1; true then.
  bool RefuseWriteProtected();
  void SetByteTimeout();
  void AwaitSectorBytes();
  // The first sector of a write or scan: logs the start, finds the sector
  // and waits for its bytes, or ends the command.
  void SeekFirstInputSector(const char* logText);
  // Keeps an execution-phase byte; true once the unit of work is complete.
  bool TakeInputByte(uint8_t value);
  bool FindSector(FloppyDrive& drive);
  bool AdvanceToNextSector();
  void StartReadData();
  void ReadSector();
  void ReadSectorDone();
  void StartWriteData();
  void WriteDataByte(uint8_t value);
  void StartReadTrack();
  void ReadTrackNext();
  bool AdvanceTrackSector();
  void ReadTrackSectorDone();
  void ReadId();
  void StartFormatTrack();
  void AwaitFormatId();
  void FormatByte(uint8_t value);
  void StartScan();
  void ScanByte(uint8_t value);
  void EndReadOp(uint8_t extraSt1);
  void EndWriteOp(uint8_t extraSt1);
  void EndReadTrackOp(uint8_t extraSt1);
  void EndFormatOp();
  void EndTransfer(uint8_t extraSt1);
  void LogSectorData() const;
  void NotifyAccess(const FloppyDrive& drive);

  // Drives and seeking.
  void Seek();
  void Recalibrate();
  void StartSeek(FloppyDrive& drive, FloppyDriveState mode, uint8_t cylinder);
  void SeekComplete(FloppyDrive& drive);
  void StepDrive(FloppyDrive& drive, uint64_t now);

  uint64_t Now() const;
  uint32_t ClockHz() const;
  // The owner's FloppyLogLevel, and whether it is at least `level`.
  int32_t LogLevel() const;
  bool LogOn(int32_t level) const { return LogLevel() >= level; }
  static void Log(const std::string& text);
  void NotifyDiskChanged(uint8_t unit);

  Machine& m_owner;
  ObserverContext& m_observers;
  uint8_t m_unitMask = 0;
  uint8_t m_unitCount = 1;
  uint8_t m_statusBusy = 0;
  uint8_t m_st0 = 0, m_st1 = 0, m_st2 = 0;
  FDCPhase m_phase = FDCPhase::Idle;
  uint32_t m_expectedCommandBytes = 0;
  std::vector<uint8_t> m_commandBytes;
  std::vector<uint8_t> m_outputBytes;
  std::vector<uint8_t> m_inputBytes;
  uint64_t m_expectedInputBytes = 0;
  std::array<uint8_t, 6> m_foundId{};  // C, H, R, N, ST1, ST2
  uint8_t m_dmaMode = 0;
  uint64_t m_outputPos = 0;
  uint64_t m_lastDataReadTime = 0;
  uint64_t m_lastDataWriteTime = 0;
  uint64_t m_byteTimeout = 0;
  uint64_t m_stepTime = 0;
  uint8_t m_stepRateMs = 16;
  uint8_t m_stopAfterSector = 0;
  uint8_t m_motorOn = 0;
  std::array<FloppyDrive, 4> m_drives{FloppyDrive(0), FloppyDrive(1), FloppyDrive(2),
                                      FloppyDrive(3)};
  uint64_t m_bytesRead = 0;
  uint64_t m_bytesWritten = 0;
  uint8_t m_command = 0;
  uint8_t m_head = 0;
  uint8_t m_unit = 0;
  uint8_t m_sectorCounter = 0;
  std::array<uint8_t, 6> m_target{};        // C, H, R, N, ST1, ST2
  std::array<uint8_t, 4> m_formatParams{};  // SC, GPL, D, N
};

// Appends "C:{:2}, H:{:2}, R:{:2}, N:{:2}" for the first four bytes.
void FormatCHRN(std::string& out, const uint8_t chrn[4]);
