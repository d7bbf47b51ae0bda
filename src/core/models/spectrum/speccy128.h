#pragma once

// The ZX Spectrum 128K and +2: 128 KB of RAM in eight 16 KB pages, two ROMs
// (the 128 editor and 48 BASIC) and the paging port 7FFD with its lock bit,
// a second screen in page 7, the 128K's frame timings and the services that
// drive the 128 editor and its start-up menu. While 7FFD is locked the
// machine answers every service that asks as a 48K Spectrum.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/force_inline.h"
#include "core/models/spectrum/speccy.h"

class MachineTapeDeck;

class Speccy128 : public Speccy {
 public:
  static constexpr uint32_t kPageSize = 0x4000;
  static constexpr uint32_t kPageCount = 8;
  static constexpr uint8_t kLockBit = 0x20;

  // model is Model::spectrum_128k or Model::spectrum_plus2; Initialise
  // refuses any other.
  Speccy128(int32_t model, MachineContext& context);

  // ---- Machine operations ---------------------------------------------------

  // bad_param for a model that is not the 128K or the +2.
  Status Initialise() override;
  bool GetPagedRAMPage(uint8_t& page) const override;
  bool GetPagedRAMPage(RAMPage& page) const override;
  void BuildMemoryMap() override;
  // Pages 0 to 7 (the list is cleared first).
  void AppendRAMPageIds(std::vector<uint8_t>& pages) const override;
  bool SupportsMemoryPaging() const override { return true; }
  bool IsModel128K() const override { return true; }
  // The frame-start copy of the visible screen (page 5 or 7).
  void OnFrameStartDisplay() override;
  // Also fills the display copy from the last screen switch to the end.
  void EndFrame() override;
  void Reset() override;
  bool IsSnapshotTypeSupported(FileType type) const override;
  void GetStateText(std::vector<std::string>& lines) const override;
  // Any page 0-7 at 0xC000-0xFFFF, either ROM below 0x4000.
  bool ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const override;
  bool WriteBankedMemory(const PageDescriptor& where, uint8_t value) override;

  // ---- The 128 editor and its start-up menu ---------------------------------

  // Cursor-down presses to the menu entry (taken modulo the entries: 5 on
  // the 128K, 4 on the +2), then ENTER, then (except for the tape loader,
  // which reads no more keys) three cursor-right presses. unsupported while
  // locked, cancelled when the ROM is waiting for keys but the menu is not
  // showing.
  Status SelectStartupMenuItem(int32_t item) override;
  bool IsAtStartupMenu() const override;
  // The 128 editor takes keywords spelled out: the text goes through the
  // tokeniser and back to letters before it becomes key presses.
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override;
  bool IsReadyForKeystroke() const override;
  int32_t GetKeyHoldCount() const override;
  // The 128 editor has no mode letter; locked, the 48K's.
  std::optional<char> GetCursorMode() const override;
  // 0 also while the OK report of a command shows: the key that clears it
  // starts the next line.
  int32_t GetEditorState(std::optional<int32_t>& errorCode) const override;
  // At the start-up menu: for a code-loader tape "128 BASIC" then
  // LOAD ""CODE; otherwise nothing (ENTER picks the tape loader).
  std::optional<std::string> GetAutoLoadCommand() const override;
  virtual std::optional<std::string> GetAutoLoadCommand(const MachineTapeDeck& deck) const;
  std::optional<std::string> GetRunCommand() const override;
  // The keys that select "128 BASIC" at the start-up menu: one entry down,
  // ENTER, and two cursor-right presses (typed as code 1) that let the
  // editor settle.
  static void AppendSelect128BASIC(std::string& text);
  // 0-43 and the Interface 1 reports.
  bool IsValidErrorCode(int32_t code) const override;
  std::string GetErrorCodeText(int32_t code) const override;

  // ---- Spectrum operations ----------------------------------------------------

  void SetTimings() override;
  // 48K while 7FFD is locked.
  int32_t GetModel() const override;
  bool IsLocked() const { return (m_last7FFD & kLockBit) != 0; }
  bool SupportsLateTimings() const override;
  bool Has7FFDPort() const override { return true; }
  void Write7FFD(uint8_t value) override;
  uint8_t GetLast7FFD() const override { return m_last7FFD; }
  uint8_t* GetRAMPagePointer(uint8_t page) final;
  const uint8_t* GetRAMPagePointer(uint8_t page) const final;
  const uint8_t* GetScreenMemory() const override { return m_screen; }
  ROMType GetBASIC48ROMType() const override;
  void WritePort(uint16_t port, uint8_t value) override;
  // Reading 7FFD (any port with A15 and A1 low) writes the byte read back
  // to it.
  uint8_t ReadPort(uint16_t port) override;
  void OnScreenWrite(uint16_t address, uint8_t value) override;

  // The ROM image selected by 7FFD bit 4.
  virtual const MachineROMImage& GetPagedROM() const;
  // The odd pages share their bus with the ULA.
  virtual bool IsRAMPageContended(uint8_t page) const { return (page & 1) != 0; }
  // 5 or 7.
  uint8_t GetVisibleScreenPage() const { return m_visibleScreenPage; }

  // Copies the span of the screen shown since the last switch, up to the
  // beam, into the display copy (a switch ends that span).
  void CatchUpDisplayCopy(int32_t beamColumn, int32_t beamLine);

 protected:
  // The four map entries of the current paging, with the contention flags.
  void FillMapEntries();
  // After a 7FFD write: the page tables of the ROM and of 0xC000 only, when
  // nothing else can have changed; otherwise the whole map. romMayChange
  // false: the write left the paged ROM as it was, so its quarter is kept.
  void RemapPagedSlots(bool romMayChange = true);
  // Stores a 7FFD value without the lock test or any remapping.
  void StoreLast7FFD(uint8_t value) { m_last7FFD = value; }
  // Bit 3 of a newly stored 7FFD value: the visible screen and, when it
  // changes, the switch point of the display copy.
  void ApplyScreenBit(uint8_t value) {
    const uint8_t screenBit = (value >> 3) & 1;
    m_visibleScreenPage = static_cast<uint8_t>(5 + 2 * screenBit);
    m_screen = m_ram.data() + m_visibleScreenPage * kPageSize;
    if (screenBit != m_screenBit) SwitchScreen(screenBit);
  }

  // The tables hold a full build of the map (with both ROMs and all the RAM).
  bool m_pageTablesCurrent = false;
  // Bit n set: RAM page n is contended. Taken at each full build of the map,
  // so a 7FFD write need not ask the model for every page it brings in.
  uint8_t m_contendedPages = 0;

 private:
  // A byte of page 7 at its 0xC000-based address.
  uint8_t Page7Byte(uint16_t address) const {
    return m_ram[7 * kPageSize + (address - 0xC000u)];
  }
  bool IsAnyPeripheralPagedIn() const;
  // A write to 7FFD: the common ports, then the paging latch.
  [[gnu::noinline]] void WritePagingPort(uint16_t port, uint8_t value);
  // Write7FFD past the lock test.
  VELV_FORCE_INLINE inline void WritePagingLatch(uint8_t value);
  [[gnu::noinline]] void SwitchScreenAndWritePagingLatch(uint8_t value);
  // The visible screen has just changed to the one of screenBit.
  void SwitchScreen(uint8_t screenBit);
  bool IsPlus2() const { return m_model == static_cast<int32_t>(Model::spectrum_plus2); }

  uint8_t m_last7FFD = 0;
  bool m_switchPending = false;
  uint8_t m_screenBit = 0;
  uint8_t m_visibleScreenPage = 5;
  const uint8_t* m_screen = nullptr;
  uint8_t m_screenBitSinceSwitch = 0;
  int32_t m_switchColumn = 0;
  int32_t m_switchLine = -100;
};
