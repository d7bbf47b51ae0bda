#pragma once

// Machine: the abstract base of every emulated computer.
//
// It holds what all models share: the context of its owner, the page
// tables the processor reads and writes through, the frame event scheduler,
// the peripheral slots, the audio devices with the tape-noise sound and the
// port-access counters; and, as member objects with their own contracts,
// the memory map (Memory(), machine_memory.h), the breakpoints
// (Breakpoints(), machine_breakpoints.h), keyboard assist and spooling
// (Spooler(), machine_spooler.h) and the state dump (StateDump(),
// machine_state_dump.h). A model derives from it, embeds its own
// velvz80::Z80, fills the timing values and the memory and implements the
// virtual operations. Everything here runs on the thread that owns the host
// (see core/host/machine_host.h).

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/force_inline.h"
#include "core/foundations/memview.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"
#include "core/machine/breakpoint.h"
#include "core/machine/event_scheduler.h"
#include "core/machine/frame_run.h"
#include "core/machine/keyboard_state.h"
#include "core/machine/machine_breakpoints.h"
#include "core/machine/machine_memory.h"
#include "core/machine/machine_spooler.h"
#include "core/machine/machine_state_dump.h"
#include "core/machine/memory_map.h"
#include "core/machine/system_variables.h"
#include "core/machine/audio_device.h"
#include "core/machine/controller_links.h"
#include "core/machine/machine_context.h"
#include "core/machine/machine_tape_deck.h"
#include "core/machine/beeper.h"
#include "core/machine/peripheral.h"
#include "core/z80/z80.h"

static_assert(kMemorySlotSize == velvz80::MemorySlots::kSize &&
              kMemorySlotCount == velvz80::MemorySlots::kCount);

class ConfigSerialiser;
class Database;
class FDC;
class MachineDisplay;
class BasicProgramListing;
struct BASICVariable;
struct AssembledProgram;
// Snapshot images and their readers live above the machine framework; a
// model family implements the hooks below with them.
class SnapshotImage;
class SnapshotReader;

// The level of a processor input line as the state dump prints it: "low" or
// "high".
const char* LineStateToString(LineState state);

// One ROM image of a machine: its bytes, the page id it is known by and the
// model's flags for it.
struct MachineROMImage {
  std::vector<uint8_t> bytes;
  ROMType page = ROMType::any;
  bool custom = false;   // loaded from the user's own file
  bool fromSnapshot = false;  // the custom bytes came with a loaded snapshot
  bool pagedIn = false;  // currently mapped
};

class Machine : public PeripheralOwner,
                public EventSchedulerOwner,
                public StandardEventHandlers {
 public:
  // One peripheral slot per possible id.
  static constexpr uint32_t kPeripheralSlots = kPeripheralIdLimit;
  // The timing values (GetTimingValues), in the order of the Spectrum
  // models' timing block: the clock, the frame and line lengths, the lines
  // around the display, the contention and fetch start, the picture's size.
  enum TimingValue : uint32_t {
    kTimingClockHz,
    kTimingFrameLength,
    kTimingLineLength,
    kTimingLinesBeforeDisplay,
    kTimingBlankedTopLines,
    kTimingTopBorderLines,
    kTimingBottomBorderLines,
    kTimingFirstContendedTState,
    kTimingFirstFetchTState,
    kTimingDisplayWidth,
    kTimingTotalWidth,
    kTimingDisplayHeight,
    kTimingLinesShown,
    kTimingLeftBorder,
    kTimingRightBorder,
    kTimingIntPulseLength,
    kTimingValues,  // the count
  };

  // The context must outlive the machine.
  Machine(int32_t model, MachineContext& context);
  virtual ~Machine();

  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- Virtual operations, in slot order ----------------------------------

  // Model set-up after construction (ROMs, RAM, timings, devices, reset).
  virtual Status Initialise();
  // The RAM page paged in at 0xC000 (128K family); false elsewhere.
  virtual bool GetPagedRAMPage(uint8_t& page) const;
  // Fills the model's own map entries for the current paging and applies the
  // maps.
  virtual void BuildMemoryMap() = 0;
  // T-state within the current frame.
  uint32_t GetTStates() const override = 0;
  // Appends the RAM page ids the model has; the base appends page 0.
  virtual void AppendRAMPageIds(std::vector<uint8_t>& pages) const;
  virtual bool SupportsMemoryPaging() const;
  // Loads consecutive ROM images from a buffer.
  virtual bool SetROMImages(memview images);
  // Gathers the custom ROM images into a buffer; false when none is custom.
  virtual bool GetCustomROMImages(std::vector<uint8_t>& images) const;
  // Bytes of one RAM page; the base has page 0 only (the whole RAM).
  virtual memview GetRAMPage(uint8_t page) const;
  // Takes the frame's copy of screen memory for display.
  virtual void OnFrameStartDisplay();
  // Raster position of the current T-state; -1 when not known.
  virtual void GetBeamPosition(int32_t& column, int32_t& line) const;
  virtual MachineDisplay& GetDisplay() = 0;
  // Loads the assembled pages into memory as the program's copy mode says;
  // unsupported for a model that takes no assembled code.
  virtual Status SetMemoryPages(const AssembledProgram& program);
  // Writes an auto-starting tape of the assembled pages to the program's
  // output tape path; unsupported for a model that makes none.
  virtual Status CreateTapeFromAssembledPages(const AssembledProgram& program);
  virtual void GetRAMRange(uint16_t& first, uint16_t& last) const = 0;
  virtual FileType GetNativeSnapshotType() const = 0;
  virtual bool IsModel128K() const;
  // The same question as GetPagedRAMPage, in the form the debugger asks it.
  virtual bool GetPagedRAMPage(RAMPage& page) const;
  // Changes the RAM size (ZX80, ZX81, Jupiter Ace).
  virtual bool SetRAMSize(uint32_t kilobytes);
  virtual bool HasFlashAttribute() const;
  virtual bool HasAdjustableBorder() const;
  // The border colour (0 to 7) last written to the machine's border port;
  // -1 on a model without one. Base: -1.
  virtual int32_t GetBorderColour() const { return -1; }
  virtual bool SupportsRZXRecording() const;
  virtual void UpdateColourMode();
  virtual void AdvanceFlash();
  virtual void Reset() = 0;
  virtual bool IsSnapshotTypeSupported(FileType type) const = 0;
  // Appends the model's own lines of the state dump.
  virtual void GetStateText(std::vector<std::string>& lines) const;
  // Copies screen memory in display-line order.
  virtual void CaptureDisplayMemory();
  // The screen memory the display shows (6912 bytes: bitmap, then
  // attributes) on a model that has the Spectrum's; null elsewhere.
  virtual uint8_t* GetDisplayedScreenMemory() { return nullptr; }
  virtual const velvz80::Z80& GetZ80() const = 0;
  virtual velvz80::Z80& GetZ80() = 0;
  // A byte of a given ROM or RAM page regardless of paging; false when the
  // model does not have that page.
  virtual bool ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const;
  virtual bool WriteBankedMemory(const PageDescriptor& where, uint8_t value);
  virtual bool CompareAddressPages(const PageDescriptor& a, const PageDescriptor& b) const;
  // Sets one key as pressed in the matrix part of the keyboard state.
  virtual void PressKey(KeyboardState& state, uint16_t keyCode) const = 0;
  // Picks an entry of the start-up menu through keyboard assist.
  virtual Status SelectStartupMenuItem(int32_t item);
  // Whether the start-up menu is shown, waiting for a key. Base: false.
  virtual bool IsAtStartupMenu() const;
  // A new BASIC or Forth error report as text, once.
  virtual std::optional<std::string> GetErrorReport();
  // 0 none, 1 Spectrum protocol, 2 ZX81 and Jupiter Ace protocol.
  virtual int32_t GetKeyboardAssistMode() const;
  virtual Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request);
  virtual bool IsReadyForKeystroke() const;
  virtual int32_t GetKeyHoldCount() const;
  // Mode 2: the keyboard polls every key is released for before the next,
  // enough for the ROM to scan the keyboard with no key down. Base: 0.
  virtual int32_t GetKeyReleaseCount() const;
  // Mode 2: the signs the ROM gives of taking a key, asked at every poll
  // while keyboard assist holds one. With them each key is held until the
  // ROM has taken it (and pressed again when the ROM let it go by unseen);
  // without them (the base) it is held for the hold count of polls.
  virtual std::optional<KeyboardScanSigns> GetKeyboardScanSigns() const;
  // The editor's cursor letter.
  virtual std::optional<char> GetCursorMode() const;
  // 0 the editor is empty and ready, 2 an error report is showing, else busy.
  virtual int32_t GetEditorState(std::optional<int32_t>& errorCode) const = 0;
  // The codes of the program's line `number` as typing left them: the
  // content after its length, without its end and without the hidden
  // numbers the ROM adds. not_found when the program has no such line,
  // bad_param when its program area is damaged; the base: unsupported.
  virtual Status ReadStoredBASICLine(uint32_t number, std::vector<uint8_t>& codes) const;
  virtual bool IsPeripheralSupported(int32_t id) const = 0;
  // Text typed to load a tape.
  virtual std::optional<std::string> GetAutoLoadCommand() const;
  // Empties the disk drives; nothing on machines without them.
  virtual void EjectDisks();
  // Whether any of the machine's drives holds a disk.
  virtual bool HasDisks() const;
  // Before the machine is replaced: writes each changed disk back to its
  // image file, and tells the user about changes that could not be kept.
  virtual void SaveChangedDisks();
  // The floppy disk controller; null on models without one.
  FDC* GetFloppyController() const { return m_fdc.get(); }
  // Text typed to run a loaded program.
  virtual std::optional<std::string> GetRunCommand() const;
  // Schedules the model's repeating frame events (the models give both slots
  // the same body).
  virtual void RebuildFrameEvents();
  virtual void RebuildFrameEventsForSnapshot();
  virtual void SetINTLineLow();
  void SetINTLineHigh() override;
  virtual void StartFrame();
  virtual void EndFrame();
  virtual Status ReadBASICVariables(std::vector<uint8_t>& bytes);
  // The variables in memory, listed. Base: unsupported.
  virtual Status ReadBASICVariables(std::vector<BASICVariable>& variables);
  virtual Status DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                               std::optional<bool> listing);
  // The BASIC programs, arrays and variables on the tape in the deck, one
  // listing block per file found, titled with the model's name; only the
  // file at `block` (counted from 0) when one is given. no_media without a
  // tape. Base: unsupported (a model that lists no tapes).
  virtual Status ListTapeBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                               std::optional<bool> listingOption,
                               std::optional<uint64_t> block = std::nullopt) const;
  // A GIF of the display: one frame; with animateFlash, on a model whose
  // screen is using FLASH, a two-frame GIF of both phases. Base: one frame.
  virtual Status SaveScreenAsGIF(const std::filesystem::path& path, bool includeBorder,
                                 bool animateFlash);
  Status SaveScreenAsGIF(const std::filesystem::path& path, bool includeBorder) {
    return SaveScreenAsGIF(path, includeBorder, false);
  }
  virtual void ScreenToText(std::vector<std::string>& lines) const = 0;
  virtual void GetSystemVariableTables(SystemVariableTables& tables) const;
  virtual bool IsValidErrorCode(int32_t code) const = 0;
  virtual std::string GetErrorCodeText(int32_t code) const = 0;

  // ---- Snapshot images -----------------------------------------------------

  // Puts the image's state into this machine, newly built for the image's
  // model; the reader attaches add-ons, selects joysticks and reports. Base:
  // unsupported.
  virtual Status ApplySnapshotImage(const SnapshotImage& image, SnapshotReader& reader);
  // Fills an image from this machine (each attached add-on adds its own
  // block). Base: unsupported.
  virtual Status CaptureSnapshotImage(SnapshotImage& image) const;
  // After a snapshot has been loaded and the machine finished; within a
  // recording the snapshot starts (or continues) its playback. Base: nothing.
  virtual void OnSnapshotLoaded(bool withinRecording);

  // ---- Identity ------------------------------------------------------------

  int32_t GetModel() const { return m_model; }
  // The owner's services (observers, deck, recorder, debugger).
  MachineContext& GetContext() const { return m_context; }
  // The owner's settings value, as the machine and its peripherals read it
  // (the context's GetSettings, kept at construction).
  const MachineSettings& GetSettings() const { return m_settings; }
  // Changes whenever the set of peripherals changes (and differs between any
  // two machines): the user interface compares it with a remembered copy.
  int32_t GetConfigurationStamp() const { return m_configurationStamp; }
  uint32_t GetRAMFillSeed() const { return m_ramFillSeed; }
  // Scripts that refill RAM from the seed carry it on.
  void SetRAMFillSeed(uint32_t seed) { m_ramFillSeed = seed; }
  // The next word of a RAM fill, advancing `seed`: a seed gives the same
  // words every time.
  static uint16_t NextRAMFillWord(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return static_cast<uint16_t>(seed >> 16);
  }

  // The processor clock in Hz and the frame length in T-states (the first
  // two timing values).
  uint32_t GetClockHz() const { return m_timing[kTimingClockHz]; }
  uint32_t GetFrameLength() const override { return m_timing[kTimingFrameLength]; }
  const std::array<uint32_t, kTimingValues>& GetTimingValues() const { return m_timing; }

  // ---- Peripherals ---------------------------------------------------------

  // Attaches or detaches a peripheral. False, with nothing changed and no
  // notification, when the id is out of range, the model does not support
  // it, it is already in the requested state or the factory made nothing.
  // Otherwise renews the configuration stamp, rebuilds the attached list,
  // notifies PeripheralAttached or PeripheralDetached with the id and returns
  // true. It performs no reset.
  bool SetPeripheralAttached(int32_t id, bool attach, std::optional<int32_t> argument = {});
  // Recomputes the attached-id list and mask from the slots.
  void RebuildPeripheralList();
  bool IsPeripheralAttached(int32_t id) const;
  // Inline: the models ask for their memory-hooked peripherals on every
  // ROM-area access.
  Peripheral* GetPeripheral(int32_t id) const {
    if (id < 0 || static_cast<uint32_t>(id) >= kPeripheralSlots) return nullptr;
    return m_peripherals[static_cast<uint32_t>(id)].get();
  }
  PeripheralSet GetAttachedPeripheralMask() const { return m_attachedMask; }
  // The Multiface that suits the model: 0 Multiface 1, 1 Multiface 128,
  // 2 Multiface 3.
  int32_t GetMultifaceModel() const;
  // Ascending ids of the attached peripherals.
  std::span<const int32_t> GetAttachedPeripheralIds() const {
    return std::span<const int32_t>(m_attachedIds.data(), m_attachedCount);
  }
  // (peripheral id, feature number, active) for every feature each attached
  // peripheral offers, in ascending id and feature order.
  std::vector<std::tuple<int32_t, uint32_t, bool>> GetPeripheralFeatures() const;
  // Bit mask of the joystick interfaces the configured controllers need.
  PeripheralSet GetJoystickPeripheralsForControllers() const;
  // The microdrive units of the first attached peripheral that drives any
  // (the Interface 1); null without one.
  MicrodriveChain* GetMicrodrives() const;

  // ---- Audio ---------------------------------------------------------------

  // Applies each device's volume setting by its kind.
  void ApplyAudioVolumes();
  // Adds a device to the mixed devices (not owned); a device already listed
  // is not added again.
  void AddAudioDevice(EmulatedAudioDevice* device);
  void RemoveAudioDevice(EmulatedAudioDevice* device);
  const AudioDeviceList& GetAudioDevices() const { return m_audioDevices; }
  Beeper& GetTapeNoise() { return m_tapeNoise; }
  // The place on the sample clock of the frame begun last: its devices each
  // make that many samples.
  const AudioFrameTiming& GetAudioFrameTiming() const { return m_audioFrameTiming; }

  // ---- Memory map and pages ------------------------------------------------

  // Rebuilds the page tables from the machine's entries and those of the
  // paged-in peripherals (higher ids win, every peripheral wins over the
  // machine).
  void ApplyMemoryMaps() override;

  // Always inlined: the processors' memory paths are built on these two.
  VELV_FORCE_INLINE uint8_t ReadByte(uint16_t address) const {
    return m_memory.Read(address >> 10)[address & 0x3FF];
  }
  VELV_FORCE_INLINE void WriteByte(uint16_t address, uint8_t value) {
    m_memory.Write(address >> 10)[address & 0x3FF] = value;
  }
  // The page tables with the flags the model keeps beside them, as the
  // processor's run reads them (the memory map rebuilds the pages and
  // leaves the flags alone).
  const velvz80::MemorySlots& GetMemorySlots() const { return m_memory; }
  // The flags of one slot (velvz80::kSlot* bits).
  uint8_t GetSlotFlags(uint32_t slot) const { return m_memory.Flags(slot); }
  void SetSlotFlags(uint32_t slot, uint8_t flags) { m_memory.SetFlags(slot, flags); }
  uint16_t ReadWord(uint16_t address) const {
    return static_cast<uint16_t>(ReadByte(address) |
                                 (ReadByte(static_cast<uint16_t>(address + 1)) << 8));
  }

  const uint8_t* GetReadPage(uint32_t slot) const { return m_memory.Read(slot); }
  uint8_t* GetWritePage(uint32_t slot) const { return m_memory.Write(slot); }
  const std::vector<MachineROMImage>& GetROMImages() const { return m_romImages; }
  std::vector<uint8_t>& GetRAM() { return m_ram; }
  const std::vector<uint8_t>& GetRAM() const { return m_ram; }

  // ---- Ports, controller keys, cold reset ----------------------------------

  // Count and, by HardwareLogLevel, log a port access of the processor.
  void TracePortRead(uint16_t port, uint8_t value);
  void TracePortWrite(uint16_t port, uint16_t value);
  // Whether port accesses are counted at all, by the machine's copy of
  // HardwareLogLevel: the processors ask it before calling the two above.
  bool IsTracingPorts() const { return m_hardwareLogLevel >= 1; }

  // A read of the tape's EAR input that the model's short port path answers
  // from the deck alone: the read of `port` by the instruction at `pc`,
  // which the model's full path last answered with `value` (the EAR bit
  // clear) while the deck held such reads quiet (MachineTapeDeck::HoldsReadQuiet)
  // and nothing else wanted the read: no recording made or played, no
  // peripheral, sound chip or key answering it. The short path still asks
  // the deck holding it quiet, port tracing, port-read breakpoints and keyboard
  // assist at every read. The model arms it from its full path; every run
  // of the frame loop starts and ends with it cleared, so that it holds only
  // within one run (no recording starts, and neither the peripherals nor
  // the front end's keys change, in a run), and so does a breakpoint's
  // snippet, which may change any of them.
  struct QuickEarRead {
    const MachineTapeDeck* deck = nullptr;  // null: none
    uint16_t pc = 0;
    uint16_t port = 0;
    uint8_t value = 0;
  };
  const QuickEarRead& GetQuickEarRead() const { return m_quickEarRead; }
  void SetQuickEarRead(const QuickEarRead& read) { m_quickEarRead = read; }
  void ClearQuickEarRead() { m_quickEarRead.deck = nullptr; }
  // The machine's copy of AYLogLevel, for the sound chips' register writes.
  int32_t GetAYLogLevel() const { return m_ayLogLevel; }

  // Refreshes the machine's copies of the settings its hot paths read. The
  // constructor reads them; the owner calls it again whenever the settings
  // change (the OptionsChanged notification).
  virtual void ReadSettings();
  const std::map<uint16_t, uint64_t>& GetPortReadCounts() const { return m_portReads; }
  const std::map<uint16_t, uint64_t>& GetPortWriteCounts() const { return m_portWrites; }
  // Presses the keys bound to the held directions and buttons of a slot.
  void ApplyControllerKeys(const ControllerBinding& binding, KeyboardState& state) const;
  // Presses the keys the owner's active controller profiles stand for
  // (ControllerContext::GetActiveKeyMap): the keyboard's own profile only
  // when it is a COMCON, a controller's whenever it stands for any joystick.
  void ApplyActiveControllerKeys(KeyboardState& state) const;
  // The direction words of the inputs whose active profile emulates the
  // joystick kind, OR-ed together.
  uint16_t GetJoystickDirections(const KeyboardState& state, EmulatedJoystick kind) const;
  // Clears the completed-frames T-state total, then resets the machine.
  void ColdReset();

  uint64_t GetCompletedFrameTStates() const { return m_completedFrameTStates; }

  // ---- System variables ----------------------------------------------------

  // Every row of every table, in slot and row order, without end rows.
  void GetSystemVariables(std::vector<const SystemVariable*>& rows) const;
  // The text of the variable's current value.
  std::string FormatSystemVariable(const SystemVariable& row) const;

  // ---- Exports ---------------------------------------------------------------

  std::string GetModelName() const;
  // Sets the listing's header and footer and appends the program and
  // variables in memory as one entry (an empty one only with keepEmpty).
  Status ListBASICInMemory(BasicProgramListing& listing, bool keepEmpty,
                           std::optional<bool> listingOption = {});
  // The screen's text, each line ended by CR LF.
  Status SaveScreenAsText(const std::filesystem::path& path) const;

  // ---- Member objects ------------------------------------------------------
  //
  // Each states its contract in its header. They live inside the machine
  // (no pointer between), so the inline accessors the hot paths use cost
  // what a field of the machine costs.

  // The memory map: slot pages, tool reads and writes, page digests.
  MachineMemory& Memory() { return m_memoryMap; }
  const MachineMemory& Memory() const { return m_memoryMap; }
  // The debugger's breakpoints and their checks.
  MachineBreakpoints& Breakpoints() { return m_breakpoints; }
  const MachineBreakpoints& Breakpoints() const { return m_breakpoints; }
  // Keyboard assist and BASIC spooling.
  MachineSpooler& Spooler() { return m_spooler; }
  const MachineSpooler& Spooler() const { return m_spooler; }
  // The plain-text state report.
  const MachineStateDump& StateDump() const { return m_stateDump; }

  // ---- Input ---------------------------------------------------------------

  // The keys and controllers of the front end as its owner last handed them
  // over (MachineHost::SetKeyboardState): the one record of them, which the
  // model's keyboard reads and the joystick interfaces work on. All released
  // until the first hand-over.
  const KeyboardState& GetInputState() const { return m_input; }
  // Takes the front end's state. When it differs from the one held, the
  // model rebuilds its keyboard rows at its next keyboard read.
  void SetInputState(const KeyboardState& state) {
    if (state == m_input) return;
    m_input = state;
    m_inputChanged = true;
  }

  // ---- Display -------------------------------------------------------------

  bool IsDisplayFrameReady() const { return m_displayFrameReady; }
  void SetDisplayFrameReady(bool ready) { m_displayFrameReady = ready; }

  // ---- Frame events --------------------------------------------------------

  // The frame loop: runs the processor up to each scheduled event and
  // dispatches it, from where the frame stands, until the frame ends or the
  // options or the processor stop the run. Everything that runs frames
  // (the host's tick, single steps, tests, benchmarks) goes through here.
  FrameRunEnd RunFrame(const FrameRunOptions& options = {});

  // Registers the five standard events and keeps their ids; every model
  // constructor calls it first.
  void RegisterStandardEvents();
  void OnFrameStartEvent() override;
  void OnFrameEndEvent() override;
  void OnTapeEdgeEvent() override;
  void OnStartTapeEvent() override;
  // Schedules "Start Tape" as a one-shot event that many seconds ahead.
  void ScheduleTapeStart(float seconds);
  // Completed-frame T-states plus the T-state within the current frame.
  uint64_t GetTotalTStates() const { return m_completedFrameTStates + GetTStates(); }
  // Sets the T-state position, moving whole frames into the completed total.
  void SetTStates(uint32_t t);

  EventScheduler& GetScheduler() { return m_scheduler; }
  const StandardEventIds& GetStandardEventIds() const { return m_standardEvents; }

  // ---- Owner services for the peripherals and the scheduler ----------------

  Machine* GetMachine() override { return this; }
  // Asks the processor to stop at its next instruction boundary.
  void RequestProcessorStop() override;

 protected:
  // True once after each change of the input state: the model then rebuilds
  // its keyboard rows from GetInputState(). Inline: every keyboard read asks.
  bool TakeInputChange() {
    if (!m_inputChanged) return false;
    m_inputChanged = false;
    return true;
  }
  // Called whenever the list of attached peripherals was rebuilt: models
  // that keep per-peripheral state for their hot paths refresh it here. (The
  // constructor's own rebuild reaches only this empty base.)
  virtual void OnPeripheralListChanged() {}
  // Called whenever the set of enabled breakpoint types was recomputed
  // (Breakpoints().GetBreakpointTypeMask()): models that fold it into their
  // hot paths refresh them here.
  virtual void OnBreakpointMaskChanged() {}
  // Takes a set of enabled breakpoint types as if breakpoints of those types
  // were enabled (test models stand in for them so).
  void ApplyBreakpointTypeMask(uint32_t mask) { m_breakpoints.ApplyBreakpointTypeMask(mask); }
  // Appends the state lines of each floppy drive of the machine's disk
  // controller; the state dump calls it only when there is a controller.
  // The base has no drives to report.
  virtual void DumpFloppyDrives(std::vector<std::string>& lines) const;
  // Fills the RAM vector word by word (low byte first) from the RAM-fill
  // seed, which it carries on.
  void FillRAMFromSeed();
  // Resets each attached peripheral, in slot order.
  void ResetPeripherals();
  // The timing values of a machine whose picture has no border: the
  // display is the whole picture. The others are 0.
  void SetBorderlessTimings(uint32_t clockHz, uint32_t frameLength, uint32_t width, uint32_t height);

  // Fields in declaration order; destruction runs in reverse, which matters
  // for the peripherals (destroyed before the audio-device list they may
  // still be listed in) and the floppy controller.
  velvz80::MemorySlots m_memory;  // the read and write page tables, and the slots' flags
  MachineMemory m_memoryMap;
  MachineContext& m_context;  // not owned
  const MachineSettings& m_settings;  // the owner's
  int32_t m_model = 0;
  std::array<uint32_t, kTimingValues> m_timing{};
  std::vector<MachineROMImage> m_romImages;
  std::vector<uint8_t> m_ram;
  uint64_t m_completedFrameTStates = 0;
  AudioDeviceList m_audioDevices;  // not owned
  Beeper m_tapeNoise;
  AudioSampleClock m_sampleClock;
  AudioFrameTiming m_audioFrameTiming;
  // Created by the +3 only, together with its deleter, so that the base
  // can own the controller without knowing its type.
  std::unique_ptr<FDC, void (*)(FDC*)> m_fdc{nullptr, nullptr};
  PeripheralSet m_attachedMask = 0;
  int32_t m_configurationStamp = 0;
  std::array<int32_t, kPeripheralSlots> m_attachedIds{};
  uint32_t m_attachedCount = 0;
  std::array<std::unique_ptr<Peripheral>, kPeripheralSlots> m_peripherals;
  EventScheduler m_scheduler;
  StandardEventIds m_standardEvents;
  MachineBreakpoints m_breakpoints;
  MachineSpooler m_spooler;
  MachineStateDump m_stateDump;
  KeyboardState m_input;
  bool m_inputChanged = false;
  uint32_t m_ramFillSeed = 0;
  std::map<uint16_t, uint64_t> m_portReads;
  std::map<uint16_t, uint64_t> m_portWrites;
  int32_t m_hardwareLogLevel = 0;  // HardwareLogLevel, as ReadSettings last saw it
  int32_t m_ayLogLevel = 0;        // AYLogLevel, likewise
  bool m_displayFrameReady = false;
  QuickEarRead m_quickEarRead;

 private:
  // The member objects reach the page tables, the scheduler's dump and the
  // model's hooks below.
  friend class MachineMemory;
  friend class MachineBreakpoints;
  friend class MachineStateDump;

  // Takes a fresh value of the shared identifier counter as the stamp.
  void RenewConfigurationStamp();
  // RunFrame's loop (RunFrame clears the quick EAR read around it).
  FrameRunEnd RunFrameEvents(const FrameRunOptions& options);
  // A recorded frame whose fetches are used up: closed (countdown_reached),
  // or left open where the recording ends within it.
  FrameRunEnd EndRecordedFrame(const FrameRunOptions& options);
};

// The process-wide identifier counter shared by hosts and machines
// (configuration stamps): each call gives a new value.
int32_t NextInstanceId();
