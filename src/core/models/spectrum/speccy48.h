#pragma once

// The ZX Spectrum 16K and 48K: one 16 KB ROM and a RAM vector of 48 KB that
// holds 0x4000-0x7FFF (page 5), 0x8000-0xBFFF (page 2) and 0xC000-0xFFFF
// (page 0). The 16K maps only the first of them.

#include "core/models/spectrum/speccy.h"

class Speccy48 : public Speccy {
 public:
  // model is Model::spectrum_16k or Model::spectrum_48k.
  Speccy48(int32_t model, MachineContext& context);

  Status Initialise() override;
  void BuildMemoryMap() override;
  bool ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const override;
  bool IsSnapshotTypeSupported(FileType type) const override;

  void SetTimings() override;
  void LoadRAMImage(memview bytes) override;
  bool SupportsLateTimings() const override { return true; }
  uint8_t* GetRAMPagePointer(uint8_t page) override;
  const uint8_t* GetRAMPagePointer(uint8_t page) const override;
  const uint8_t* GetScreenMemory() const override { return m_ram.data(); }
  ROMType GetBASIC48ROMType() const override { return ROMType::zx_48k; }
  void OnScreenWrite(uint16_t address, uint8_t value) override;

 private:
  // Offset of a RAM page in the RAM vector; -1 for a page it does not hold.
  static int32_t PageOffset(uint8_t page);
};
