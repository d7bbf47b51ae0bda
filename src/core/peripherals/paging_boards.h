#pragma once

// The add-ons that page their own ROM (and the Multiface its RAM) over the
// bottom 16 KB of the Spectrum's address space while they are paged in:
//
//   id  board               ROM        pages in / out
//    5  Interface 2         16 KB      when a cartridge is inserted; never out
//    7  Currah MicroSpeech  2 KB       each access of 0x0038 flips it
//    8  Currah MicroSource  8 KB       each access of 0x2BAE flips it
//   13  Multiface 1/128/3   8 KB + 8 KB RAM   the NMI fetch at 0x0066, its ports
//   25  Spec-Mate           8 KB       a read of 0x0066 / after a read of 0x006D
//
// The Spectrum's memory path spots the trigger addresses and calls the
// operations here. The Multiface and the Spec-Mate have a button that raises
// a non-maskable interrupt; neither changes its paging while an input
// recording plays back (the recording holds what happened).

#include <cstdint>
#include <string>
#include <vector>

#include "core/machine/peripheral.h"
#include "core/peripherals/speech_boards.h"

class Machine;

// The ZX Interface 2 cartridge slot.
class Interface2 : public Peripheral {
 public:
  static constexpr std::size_t kCartridgeSize = 16384;

  // An empty slot: a ROM of 0xFF bytes, not paged in.
  explicit Interface2(Machine& machine);

  bool PagesMemory() const override { return true; }
  // Only a cartridge pages the slot in; nothing pages it out.
  void SetPagedIn(bool on) override;

  // Takes a cartridge of exactly 16384 bytes: it becomes the ROM (marked
  // custom), the slot is paged in and the machine's maps are re-applied.
  // Any other size returns false and changes nothing.
  bool InsertROMCartridge(const std::vector<uint8_t>& image);
  // The cartridge (16384 bytes) while one is in; nothing for an empty slot.
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override;
  // Inserts the cartridge the block holds.
  bool LoadSnapshotBlock(const std::vector<uint8_t>& block) override;
};

// The Currah MicroSpeech: its ROM flips in and out at every access of
// 0x0038; while it is in, 0x1000-0x1FFF reads the chip's queue and takes
// allophones, and 0x3000-0x3FFF sets the intonation.
class CurrahSpeech : public SpeechBoard {
 public:
  explicit CurrahSpeech(Machine& machine);

  bool PagesMemory() const override { return true; }
  // The allophone pack and the ROM (type 14) are both needed.
  bool Initialise() override;
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  // (Reset, from the speech boards, resets the chip and leaves the paging.)

 private:
  void Flip() { SetPagedIn(!m_pagedIn); }
};

// The Currah MicroSource: its ROM flips in and out at every access of 0x2BAE.
class CurrahSource : public Peripheral {
 public:
  static constexpr uint16_t kFlipAddress = 0x2BAE;

  explicit CurrahSource(Machine& machine);

  bool PagesMemory() const override { return true; }
  bool Initialise() override;
  void Reset() override;
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

// The Romantic Robot Multiface 1, 128 and 3: 8 KB of ROM and 8 KB of RAM,
// paged in by the NMI its button raises (the fetch from 0x0066) and by its
// ports.
class Multiface : public Peripheral {
 public:
  enum MultifaceModel : int32_t { multiface_1 = 0, multiface_128 = 1, multiface_3 = 2 };
  static constexpr std::size_t kRAMSize = 8192;

  // model 0, 1 or 2 (the factory refuses others). The Multiface 1 starts
  // visible by the setting Multiface1Visible, the others hidden.
  Multiface(Machine& machine, int32_t model);

  bool PagesMemory() const override { return true; }
  // Pages out, clears the button, sizes the RAM and fetches the model's ROM.
  bool Initialise() override;
  // Pages out (the machine rebuilds its map itself) and clears the button.
  void Reset() override;
  // Does nothing during input-recording playback. A page-in makes the
  // Multiface 128 and 3 visible.
  void SetPagedIn(bool on) override;
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  // One NMI per press until a Multiface port is written; a hidden
  // Multiface 1 ignores it.
  void PressButton() override;
  void DumpState(std::vector<std::string>& lines) override;

  // Takes an image of exactly 8192 bytes as the RAM; others are ignored.
  void RestoreRAM(const std::vector<uint8_t>& image);

  // The snapshot block: a byte of state bits, the model (not loaded back:
  // the device is made for its model), then the RAM (8192 bytes) when it is
  // kept. Loading sets the paging directly, also during an input
  // recording's playback (the machine rebuilds its map after the load), and
  // leaves the RAM alone when the block holds none.
  static constexpr uint8_t kStatePagedIn = 0x01;
  static constexpr uint8_t kStateVisible = 0x02;
  static constexpr uint8_t kStateButtonLatched = 0x04;
  static std::vector<uint8_t> MakeSnapshotBlock(uint8_t state, int32_t model,
                                                const std::vector<uint8_t>& ram);
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override;
  bool LoadSnapshotBlock(const std::vector<uint8_t>& block) override;

  int32_t GetModel() const { return m_model; }
  bool IsVisible() const { return m_visible; }
  bool IsButtonLatched() const { return m_buttonLatched; }
  const std::vector<uint8_t>& GetRAM() const { return m_ram; }

 private:
  // Whether the low byte of the port is one of the model's.
  bool Decodes(uint16_t port) const;

  int32_t m_model;
  bool m_buttonLatched = false;
  bool m_visible = false;
  std::vector<uint8_t> m_ram;
};

// The Spec-Mate: an 8 KB ROM seen from a read of 0x0066 until after a read
// of 0x006D.
class SpecMate : public Peripheral {
 public:
  explicit SpecMate(Machine& machine);

  bool PagesMemory() const override { return true; }
  bool Initialise() override;
  void Reset() override;
  // Does nothing during input-recording playback; a page-out also clears the
  // button.
  void SetPagedIn(bool on) override;
  // One NMI per press until the ROM pages out.
  void PressButton() override;

  bool IsButtonLatched() const { return m_buttonLatched; }

 private:
  bool m_buttonLatched = false;
};
