#pragma once

// Speccy: the ZX Spectrum family on the Sinclair ULA. It gives the machine
// its processor with the ULA's contention, the frame cycle with the INT pulse
// and the display capture, port FE with the keyboard, EAR and MIC, the
// speaker and the floating bus. Speccy48 completes it for the 16K and 48K; the
// 128K family (paging, the built-in AY, the +3's floppy controller) builds on
// the hooks marked for it below.

#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/basic/basic_listing.h"
#include "core/basic/spectrum_texts.h"
#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/assembled_pages.h"
#include "core/models/spectrum/speccy_display.h"
#include "core/models/spectrum/speccy_timings.h"
#include "core/models/spectrum/ula_timing.h"
#include "core/machine/beeper.h"
#include "core/models/spectrum/spec_z80.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/peripherals/sound_boards.h"
#include "core/tape/spectrum_tape_writer.h"

class MachineTapeDeck;

class Speccy : public Machine, public SpeccyBus {
 public:
  // ROM variables the machine watches.
  static constexpr uint16_t kErrNrAddress = 0x5C3A;
  static constexpr uint16_t kFlagsAddress = 0x5C3B;  // FLAGS

  Speccy(int32_t model, MachineContext& context);
  ~Speccy() override;

  // ---- Spectrum operations, after Machine's ---------------------------------

  // Timing fields 1-9 of the model.
  virtual void SetTimings() = 0;
  // The model the services answer for (tokenising, listings, snapshot
  // headers): a 128K-family machine with its paging locked answers the 48K.
  // Machine::GetModel stays the model the machine was built as.
  virtual int32_t GetModel() const { return m_model; }
  // Writes the bytes from 0x4000 upward.
  virtual void LoadRAMImage(memview bytes);
  // Delay of a T-state of the display fetch by its position in the line.
  virtual uint8_t ContentionDelay(uint32_t positionInLine) const;
  virtual bool SupportsLateTimings() const = 0;
  virtual bool Has7FFDPort() const { return false; }
  virtual bool Has1FFDPort() const { return false; }
  virtual void Write7FFD(uint8_t) {}
  virtual void Write1FFD(uint8_t) {}
  virtual uint8_t GetLast7FFD() const { return 255; }
  virtual uint8_t GetLast1FFD() const { return 255; }
  // 7FFD and 1FFD on the models that have them; the +2A and +3 add 3FFD.
  std::optional<uint8_t> GetLastPagingWrite(uint16_t port) const override;
  // The 16 KB of a RAM page; null for a page the model does not have.
  virtual uint8_t* GetRAMPagePointer(uint8_t page) = 0;
  virtual const uint8_t* GetRAMPagePointer(uint8_t page) const = 0;
  // The 6912 bytes the ULA displays.
  virtual const uint8_t* GetScreenMemory() const = 0;
  uint8_t* GetDisplayedScreenMemory() override {
    return const_cast<uint8_t*>(GetScreenMemory());  // it lies in the machine's own RAM
  }
  virtual ROMType GetBASIC48ROMType() const = 0;
  void WritePort(uint16_t port, uint8_t value) override;
  uint8_t ReadPort(uint16_t port) override;
  virtual uint8_t ReadFloatingBus(uint16_t port);
  // A processor write to 0x4000-0x5AFF, before the byte lands in memory.
  void OnScreenWrite(uint16_t address, uint8_t value) override = 0;
  // The processor's memory read (opcode fetches are told by the M1 line).
  uint8_t ReadMemory(uint16_t address) override;
  // The undefined instruction ED FB: load an SLT level.
  void LoadSLTLevel(uint16_t address, uint8_t level) override;

  // ---- Machine operations ---------------------------------------------------

  uint32_t GetTStates() const override { return m_z80.TStates; }
  // Also keeps the processor's per-slot ROM page ids current.
  void ApplyMemoryMaps() override;
  void AppendRAMPageIds(std::vector<uint8_t>& pages) const override;
  bool SetROMImages(memview images) override;
  // Loads consecutive ROM images starting at the given image.
  bool SetROMImages(memview images, std::size_t firstImage);
  bool GetCustomROMImages(std::vector<uint8_t>& images) const override;
  memview GetRAMPage(uint8_t page) const override;
  void GetRAMRange(uint16_t& first, uint16_t& last) const override;
  FileType GetNativeSnapshotType() const override;
  bool CompareAddressPages(const PageDescriptor& a, const PageDescriptor& b) const override;
  bool HasFlashAttribute() const override { return true; }
  bool HasAdjustableBorder() const override { return true; }
  bool SupportsRZXRecording() const override { return true; }
  int32_t GetKeyboardAssistMode() const override { return 1; }
  void PressKey(KeyboardState& state, uint16_t keyCode) const override;
  // What the peripheral table lists for the model.
  bool IsPeripheralSupported(int32_t id) const override;
  MachineDisplay& GetDisplay() override { return m_display; }
  const velvz80::Z80& GetZ80() const override { return m_z80; }
  velvz80::Z80& GetZ80() override { return m_z80; }
  void Reset() override;
  void GetStateText(std::vector<std::string>& lines) const override;
  void OnFrameStartDisplay() override { CaptureDisplayMemory(); }
  void CaptureDisplayMemory() override;
  void GetBeamPosition(int32_t& column, int32_t& line) const override;
  void AdvanceFlash() override;
  void RebuildFrameEvents() override;
  void RebuildFrameEventsForSnapshot() override { RebuildFrameEvents(); }
  void SetINTLineLow() override;
  void SetINTLineHigh() override;
  void StartFrame() override;
  void EndFrame() override;

  // ---- Snapshot images (speccy_snapshot.cpp) --------------------------------

  Status ApplySnapshotImage(const SnapshotImage& image, SnapshotReader& reader) override;
  Status CaptureSnapshotImage(SnapshotImage& image) const override;
  // A state saved within the INT pulse, with the request still held, resumes
  // with INT asserted; within a recording the recording alone gives them.
  void OnSnapshotLoaded(bool withinRecording) override;

  // ---- BASIC and keyboard-assist services (speccy_basic.cpp) ----------------
  //
  // All of them read the 48K ROM's system variables through the current
  // memory map, as the processor would see them.

  // 'K', 'L', 'C', 'E', 'G' as the editor's cursor shows; '?' for a MODE
  // the ROM never sets.
  std::optional<char> GetCursorMode() const override;
  // 2 with the report code while spooling and a report is showing; else 1
  // when the edit line holds text, 0 when it is empty.
  int32_t GetEditorState(std::optional<int32_t>& errorCode) const override;
  // The ROM sits in its key-wait loop with no key pending.
  bool IsReadyForKeystroke() const override;
  // BASIC text as the keys that type it: a keyword as its own key on the
  // Sinclair ROMs, letter by letter on a ROM that takes keywords spelled out.
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override;
  // Through the program area of the 48K ROM's system variables.
  Status ReadStoredBASICLine(uint32_t number, std::vector<uint8_t>& codes) const override;
  // Whether the machine's 48K BASIC ROM takes keywords spelled out (as the
  // free OpenSE BASIC does) rather than one key per keyword: true when the
  // ROM lacks the Sinclair keyword table at its usual place.
  bool TakesSpelledKeywords() const;
  // Frames each key is held; longer edit lines take longer to redraw.
  int32_t GetKeyHoldCount() const override;
  // The command for the tape in the host's deck (LOAD "" when there is
  // none to look at).
  std::optional<std::string> GetAutoLoadCommand() const override;
  std::optional<std::string> GetAutoLoadCommand(const MachineTapeDeck& deck) const;
  // The first header of the tape (its last block aside) is a CODE header and
  // no Program header follows it.
  static bool IsCodeLoaderTape(const MachineTapeDeck& deck);
  std::optional<std::string> GetRunCommand() const override;
  bool IsValidErrorCode(int32_t code) const override;
  std::string GetErrorCodeText(int32_t code) const override;
  // The report texts of the whole family, the 128K ROM's own from 28.
  static std::string GetSpectrumErrorReportText(int32_t code);
  // The variables area, VARS to E_LINE - 1 (its 0x80 end marker included);
  // bad_param when the system variables do not delimit one.
  Status ReadBASICVariables(std::vector<uint8_t>& bytes) override;
  // The same area listed as names and values.
  Status ReadBASICVariables(std::vector<BASICVariable>& variables) override;
  Status DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                       std::optional<bool> listing) override;
  // The BASIC programs, variables and arrays on the tape in the deck, one
  // entry per header with its data; only the file of the header at `block`
  // when one is given. no_media without a tape.
  Status ListTapeBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                       std::optional<bool> listingOption,
                       std::optional<uint64_t> block = std::nullopt) const override;

  // ---- Memory pages, loader tapes, screenshots, screen text -----------------

  // Copies assembled pages into memory as the copy mode says; always ok.
  Status SetMemoryPages(const AssembledProgram& program) override {
    return SetMemoryPages(program.pages, program.copyMode);
  }
  Status SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode);
  // Writes the program's output tape: a BASIC loader, then every file it
  // loads. unsupported for an output that is not tap, tzx or pzx.
  Status CreateTapeFromAssembledPages(const AssembledProgram& program) override;

  // The 24 text rows of the displayed screen, read by matching each cell
  // against the character set CHARS points to.
  void ScreenToText(std::vector<std::string>& lines) const override;
  using Machine::SaveScreenAsGIF;
  // With animateFlash and FLASH in use, a two-frame GIF of both phases.
  Status SaveScreenAsGIF(const std::filesystem::path& path, bool includeBorder,
                         bool animateFlash) override;

  // ---- Spectrum services ------------------------------------------------------

  // Sets the border colour without a port write (snapshot loading).
  void SetBorderColour(uint8_t colour);
  int32_t GetBorderColour() const override { return m_lastPortFEWrite & 7; }
  // Replaces the whole port FE latch without a port write (snapshot loading):
  // border, MIC and EAR bits as the last OUT left them.
  void SetPortFELatch(uint8_t value);
  // The timing variant a snapshot names. It starts as the LateTimings setting
  // and is what a snapshot writer saves; the timing tables follow the setting.
  bool GetLateTimings() const { return m_lateTimings; }
  void SetLateTimings(bool late) { m_lateTimings = late; }
  // The issue-2 keyboard (EAR and MIC both read back on port FE).
  bool IsIssue2() const { return m_issue2; }
  void SetIssue2(bool issue2) { m_issue2 = issue2; }
  // Geometry, timings, late timings and the contention table.
  void SetupTimingsAndContention();
  // Rebuilds the effective keyboard rows from a keyboard state.
  void UpdateKeyboardRows(const KeyboardState& state);
  uint8_t ReadMemory(uint16_t address, bool opcodeFetch);
  // The byte the ULA is fetching at the T-state, if any.
  std::optional<uint8_t> FloatingBusValue(uint32_t tstate) const;

  uint8_t GetContentionDelay(uint32_t tstate) const { return m_contention.Delay(tstate); }
  const ula::ContentionTable& GetContentionTable() const { return m_contention; }
  const SpeccyTimings& GetSpeccyTimings() const { return m_timings; }
  const SpeccyDisplay& GetSpeccyDisplay() const { return m_display; }
  BeeperBase* GetBeeper() const { return m_beeper.get(); }
  // The 128K family's own AY-3-8912, outside the peripheral slots; null on
  // the 16K and 48K.
  AYBoard* GetBuiltInAY() { return m_builtInAY.get(); }
  const AYBoard* GetBuiltInAY() const { return m_builtInAY.get(); }
  // The built-in AY's section of the state text, which the 128K family's
  // GetStateText appends after its own lines; nothing on a model without one.
  void AppendBuiltInAYState(std::vector<std::string>& lines) const;
  uint8_t GetLastPortFEWrite() const { return m_lastPortFEWrite; }
  uint8_t GetLastContendedBusByte() const { return lastContendedByte; }
  uint8_t GetErrNrWriterROM() const { return errorReportOrigin; }
  bool WasInterruptTakenInPulse() const { return intAcceptedThisPulse; }
  uint16_t GetRAMTop() const { return m_ramTop; }
  uint8_t GetRAMPageAtC000() const { return m_ramPageAtC000; }
  void SetRAMPageAtC000(uint8_t page) { m_ramPageAtC000 = page; }
  SpecZ80& GetProcessor() { return m_z80; }

 protected:
  // Fills the request with the keys that type the text for that kind of
  // editor, the codes it stands for and the line it makes.
  Status TypeSpectrumText(const std::string& text, SpectrumEditor editor, KeyboardAssistRequest& request) const;
  // The beeper for the FilteredBeeper setting, the 128K's AY, the processor
  // and display set-up and the frame events.
  virtual void CreateAudioDevices();
  void EnsureBeeperDevice();
  // At INT while an RZX recording is made: clears a post-EI state and closes
  // the recorded frame when the interrupt will not be taken.
  void StartRZXFrame();
  std::string DescribeRZXPosition() const;
  // Flags the slots whose accesses the attached peripherals decode (see
  // SpeccyBus::kHookRead and the others) and lists the peripherals the ports ask.
  void UpdatePeripheralHooks() {
    UpdateMemoryHooks();
    UpdatePortHooks();
  }
  void UpdateMemoryHooks();
  void UpdatePortHooks();
  void OnPeripheralListChanged() override { UpdatePeripheralHooks(); }
  // Memory breakpoints hook every slot for their kind of access.
  void OnBreakpointMaskChanged() override { UpdateMemoryHooks(); }
  // Marks 0x4000-0x7FFF (regions 2 and 3) contended and no other region.
  void SetContendedRegions(std::initializer_list<int> regions);
  // One entry of a tape listing from the header at `index`, which moves to
  // the header's data block. ok also for a block that is no BASIC header;
  // bad_param when no block can follow, not_found when no data does.
  Status ListTapeBASICEntry(const MachineTapeDeck& deck, uint64_t& index, BasicProgramListing& listing,
                            std::optional<bool> listingOption) const;
  // Whether WritePort has anything to do for a write to the port: an add-on
  // is offered every write, the built-in AY takes the ports it decodes
  // (A15 set, A1 clear) and the ULA every even port. Any other write goes
  // nowhere.
  bool IsPortWriteDecoded(uint16_t port) const {
    return m_portBus.writerCount != 0 || (port & 1) == 0 ||
           (m_builtInAY != nullptr && (port & 0x8002) == 0x8000);
  }
  // Answers whether the save capture took over the ROM's SAVE routine.
  bool TryCaptureROMSave(uint16_t port, uint8_t value);
  // Turns a loader tape's files into the image bytes of the container type:
  // the tape writer (BuildSpectrumTapeImage).
  virtual Status BuildTapeImage(FileType type, const std::vector<TapeFile>& files,
                                const std::vector<std::string>& tapeInfo,
                                const std::string& sourceName, std::vector<uint8_t>& image);

  // The attached peripherals a port read asks and a port write is offered
  // to, in bus order; besides them the speech cartridge, asked after the
  // built-in AY, and the sound cartridge, which may answer a read alone.
  PeripheralPortBus m_portBus;
  Peripheral* m_portReadOverride = nullptr;
  Peripheral* m_portReadSpeech = nullptr;

  SpeccyTimings m_timings{};
  // What the last applied image said of the interrupt request, for
  // OnSnapshotLoaded.
  std::optional<uint8_t> m_loadedIntHeld;
  std::unique_ptr<BeeperBase> m_beeper;
  std::unique_ptr<AYBoard> m_builtInAY;
  // The rows the input state last gave (bit set: key down), and whether any
  // key is down in them.
  std::array<uint8_t, 8> m_effectiveRows{};
  bool m_anyKeyRow = false;
  uint8_t m_cachedHighByte = 0;
  bool m_keyCacheValid = false;
  uint8_t m_cachedKeyBits = 0x1F;
  uint8_t m_lastPortFEWrite = 0x18;
  SpecZ80 m_z80;
  uint16_t m_ramTop = 0;
  FlashCounter m_flash;
  ula::ContentionTable m_contention;
  std::vector<uint8_t> m_contentionEnded;  // the table with a 0 appended, where it needs one
  SpeccyDisplay m_display;
  bool m_issue2 = false;
  bool m_lateTimings = false;
  uint8_t m_ramPageAtC000 = 0xFF;
};
