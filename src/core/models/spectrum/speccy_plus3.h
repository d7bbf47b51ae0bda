#pragma once

// The ZX Spectrum +2A and +3: the 128K with a second paging port, 1FFD,
// whose normal mode picks one of four ROMs and whose special mode maps one
// of four all-RAM configurations; RAM pages 4-7 contended with the gate
// array's own pattern and only memory accesses contended; a floating bus
// seen on a few ports only; and on the +3 the floppy-disk controller on
// ports 2FFD and 3FFD with the disk motor on bit 3 of 1FFD.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/spectrum/speccy128.h"

class FDC;
class MachineTapeDeck;

class SpeccyPlus3 : public Speccy128 {
 public:
  static constexpr uint8_t kSpecialPaging = 0x01;
  static constexpr uint8_t kROMHighBit = 0x04;
  static constexpr uint8_t kMotorBit = 0x08;

  // model is Model::spectrum_plus2A or Model::spectrum_plus3; Initialise
  // refuses any other.
  SpeccyPlus3(int32_t model, MachineContext& context);

  // ---- Machine operations ---------------------------------------------------

  // ROMs, timings, sound devices and, on the +3, a new floppy controller
  // with drive A (and drive B when EnablePlus3DriveB is on) connected.
  Status Initialise() override;
  void BuildMemoryMap() override;
  // Normal paging, 7FFD and 1FFD 0. A running disk motor stops.
  void Reset() override;
  bool IsSnapshotTypeSupported(FileType type) const override;
  void GetStateText(std::vector<std::string>& lines) const override;
  // As the 128K's in normal paging; nothing in the all-RAM configurations.
  bool ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const override;
  bool WriteBankedMemory(const PageDescriptor& where, uint8_t value) override;
  // The +3 first selects the tape ("t:") for a code-loader tape, and for
  // any tape while a disk is in a drive (the Loader would read the disk).
  std::optional<std::string> GetAutoLoadCommand(const MachineTapeDeck& deck) const override;
  // Empties drives A and B (the +3 only).
  void EjectDisks() override;
  bool HasDisks() const override;
  void SaveChangedDisks() override;
  // Settles the controller's timed work, then the 128K's frame end.
  void EndFrame() override;

  // ---- Spectrum operations ----------------------------------------------------

  void SetTimings() override;
  // 1, 0, 7, 6, 5, 4, 3, 2.
  uint8_t ContentionDelay(uint32_t positionInLine) const override;
  bool Has1FFDPort() const override { return true; }
  // No lock test: WritePort tests it; snapshot readers call it directly.
  void Write7FFD(uint8_t value) override;
  void Write1FFD(uint8_t value) override;
  uint8_t GetLast1FFD() const override { return m_last1FFD; }
  ROMType GetBASIC48ROMType() const override { return ROMType::zx_plus3_3; }
  void WritePort(uint16_t port, uint8_t value) override;
  // A read never writes 7FFD here.
  uint8_t ReadPort(uint16_t port) override;
  // Ports with A1 and A12-A15 low see the last byte the gate array fetched,
  // with bit 0 set; everything else reads 0xFF.
  uint8_t ReadFloatingBus(uint16_t port) override;
  // Entry (1FFD bit 2) x 2 + (7FFD bit 4).
  const MachineROMImage& GetPagedROM() const override;
  bool IsRAMPageContended(uint8_t page) const override { return page >= 4 && page <= 7; }

  // ---- The +2A and +3 ---------------------------------------------------------

  bool IsSpecialPaging() const { return (m_last1FFD & kSpecialPaging) != 0; }
  // The RAM pages at 0x0000, 0x4000, 0x8000 and 0xC000 of the all-RAM
  // configuration that 1FFD bits 1-2 select.
  std::array<uint8_t, 4> GetSpecialPagingPages() const;
  // The last byte written to the controller's data register (0xFF until
  // one is); the Multiface 3 reads it back.
  uint8_t GetLast3FFD() const { return m_last3FFD; }
  std::optional<uint8_t> GetLastPagingWrite(uint16_t port) const override {
    if (port == 0x3FFD) return m_last3FFD;
    return Speccy128::GetLastPagingWrite(port);
  }
  // The floppy controller; null on the +2A.
  FDC* GetFDC() const { return m_fdc.get(); }
  // Connects drive A, and drive B when wanted and the controller has it,
  // each with its controller state reset; an unwanted drive B loses its
  // disk and is disconnected. Nothing on the +2A.
  void ConnectFloppyDrives(bool driveB);

  // ---- Snapshot images --------------------------------------------------------

  // The 128K's state, then on the +3 the drives, their disks and the motor.
  Status ApplySnapshotImage(const SnapshotImage& image, SnapshotReader& reader) override;
  Status CaptureSnapshotImage(SnapshotImage& image) const override;

 protected:
  void DumpFloppyDrives(std::vector<std::string>& lines) const override;

 private:
  bool IsPlus3() const { return m_model == static_cast<int32_t>(Model::spectrum_plus3); }
  void SetMotor(bool on);

  uint8_t m_last1FFD = 0xFF;
  uint8_t m_last3FFD = 0xFF;
};
