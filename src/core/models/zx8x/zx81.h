#pragma once

// ZX81: the Sinclair ZX81 and, built for the ZX80 model, the ZX80. One class
// serves both. The model decides the hardware (only the ZX81 has the NMI
// generator; each model takes its own peripherals), the ROM type decides the
// software (system variables, character set, error texts, keyboard legends,
// tape images). A ZX80 may run the ZX81's 8 KB ROM: it is then a ZX81 in
// every software respect and stays a ZX80 in every hardware respect.
//
// The picture comes from the processor itself (see zx81_z80.h): every
// character byte fetched as an opcode from the upper copy of memory is drawn
// here, placed by the ULA's lines since the VSYNC ended, and executed as a
// NOP. The machine reads no tape signal: LOAD and SAVE of the ROM are
// carried out in one step by traps on keyboard-port reads.
//
// Files: zx81.cpp (construction, memory map, reset, state text),
// zx81_display.cpp (VSYNC, NMI generator, display fetch), zx81_ports.cpp
// (ports, keyboard, tape traps), zx81_basic.cpp (keyboard assist, error
// reports), zx81_listing.cpp (listings, screen text, tape images).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/assembled_pages.h"
#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/machine/basic_program_listing.h"
#include "core/models/zx8x/zx81_z80.h"
#include "core/peripherals/colour_boards.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/formats/z81_machine_state.h"

class CharacterTable;
class DataSource;
struct BASICListingOptions;
struct BASICVariable;
class MachineTapeDeck;


class ZX81 : public Machine, public ZX81Bus, public Z81MachineState {
 public:
  static constexpr const char* kTag = "[ZX81] ";
  static constexpr uint32_t kClockHz = 3250000;
  static constexpr uint32_t kFrameTStates = 65000;

  // ROM addresses the tape traps watch.
  static constexpr uint16_t kZX80SaveAddress = 0x01BC;
  static constexpr uint16_t kZX80LoadAddress = 0x020C;
  static constexpr uint16_t kZX80TapeReturn = 0x0203;
  static constexpr uint16_t kZX81SaveReturnOnStack = 0x0302;
  static constexpr uint16_t kZX81LoadAddress = 0x038B;
  static constexpr uint16_t kZX81TapeReturn = 0x0207;

  // model is Model::zx80 or Model::zx81.
  ZX81(int32_t model, MachineContext& context);
  ~ZX81() override;

  // ---- Machine operations (zx81.cpp) ---------------------------------------

  Status Initialise() override;
  void BuildMemoryMap() override;
  uint32_t GetTStates() const override { return m_z80.TStates; }
  MachineDisplay& GetDisplay() override;
  void GetRAMRange(uint16_t& first, uint16_t& last) const override;
  FileType GetNativeSnapshotType() const override { return FileType::z81; }
  // A size in bytes (1 K to 16 K in steps of 1 K; anything else gives 16 K
  // with a warning): refills the RAM from the seed, rebuilds the map, clears
  // the completed-frame T-states and resets. Always true.
  bool SetRAMSize(uint32_t size) override;
  void UpdateColourMode() override;
  // A warm reset: RAM, the VSYNC state, the line counter and the pictures
  // stay.
  void Reset() override;
  bool IsSnapshotTypeSupported(FileType type) const override;
  void GetStateText(std::vector<std::string>& lines) const override;
  const velvz80::Z80& GetZ80() const override { return m_z80; }
  velvz80::Z80& GetZ80() override { return m_z80; }
  bool IsPeripheralSupported(int32_t id) const override;
  int32_t GetKeyboardAssistMode() const override { return 2; }
  // Sets bit (key mod 5) of row (key div 5); other codes press nothing.
  void PressKey(KeyboardState& state, uint16_t keyCode) const override;

  // ---- Keyboard assist and error reports (zx81_basic.cpp) -------------------

  std::optional<std::string> GetErrorReport() override;
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override;
  bool IsReadyForKeystroke() const override;
  int32_t GetKeyHoldCount() const override;
  int32_t GetKeyReleaseCount() const override;
  std::optional<KeyboardScanSigns> GetKeyboardScanSigns() const override;
  std::optional<char> GetCursorMode() const override;
  int32_t GetEditorState(std::optional<int32_t>& errorCode) const override;
  // The ZX81's program area, from its first line to D_FILE; the ZX80's is
  // not read (unsupported).
  Status ReadStoredBASICLine(uint32_t number, std::vector<uint8_t>& codes) const override;
  std::optional<std::string> GetAutoLoadCommand() const override;
  void GetSystemVariableTables(SystemVariableTables& tables) const override;
  bool IsValidErrorCode(int32_t code) const override;
  std::string GetErrorCodeText(int32_t code) const override;
  // The ROM waits at its edit line (IY is 0x4000 and the system variables
  // show the edit line).
  bool IsAtEditLine() const;
  // The character table of the ROM type.
  const CharacterTable& GetROMCharacterTable() const;

  // ---- Listings, screen text and tape images (zx81_listing.cpp) -------------

  Status ReadBASICVariables(std::vector<uint8_t>& bytes) override;
  // The same area listed as names and values.
  Status ReadBASICVariables(std::vector<BASICVariable>& variables) override;
  Status DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                       std::optional<bool> listing) override;
  // Every block of the tape in the deck, or only `block`; no_media without a
  // tape.
  Status ListTapeBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                       std::optional<bool> listingOption,
                       std::optional<uint64_t> block = std::nullopt) const override;
  Status ListTapeBlockBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                            std::optional<bool> listingOption, uint64_t index) const;
  void ScreenToText(std::vector<std::string>& lines) const override;
  Status SetMemoryPages(const AssembledProgram& program) override {
    return SetMemoryPages(program.pages, program.copyMode);
  }
  Status SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode);
  Status CreateTapeFromAssembledPages(const AssembledProgram& program) override;
  Status CreateZX80TapeImage(const AssembledProgram& program);
  Status CreateZX81TapeImage(const AssembledProgram& program);

  // ---- Display generation (zx81_display.cpp) ---------------------------------

  // Starts VSYNC (the picture being sent ends, shown when it was long
  // enough, and the line counter is held at 0) or ends it (a picture
  // begins).
  void SetVSync(bool on);
  // Switches the NMI generator; only the ZX81 model schedules its pulses,
  // one at each horizontal sync while it is on.
  void SetNMIGenerator(bool on);
  // The line counter becomes the value modulo 192, counting on from now.
  void SetLineCounter(uint32_t value);
  // The ULA's line counter now: the lines begun since the VSYNC ended.
  uint32_t GetLineCounter() const;
  // The display state a Z81 snapshot carries.
  void ApplyZ81DisplayState(std::optional<bool> vsync, std::optional<bool> nmiGenerator,
                            std::optional<uint32_t> lineCounter) override;
  Z81DisplayState GetZ81DisplayState() const override;
  // The byte the processor gets for an opcode fetch: a character byte of the
  // upper copy is drawn (when it falls in the picture) and gives a NOP. The
  // processor draws plain characters itself; this serves the Chroma 81.
  uint8_t FetchWithDisplay(uint16_t address) override;
  // The handler of the "Generate NMI" event: the NMI, the WAIT of a halted
  // processor and the next pulse.
  void OnGenerateNMI();

  // ---- Ports, keyboard and tape traps (zx81_ports.cpp) ------------------------

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
  uint8_t ReadQSBoardRegister() override;
  void WriteQSBoardRegister(uint8_t value, uint32_t tstate) override;
  void SelectQSBoardRegister(uint8_t reg) override;
  // Derives the effective keyboard rows from the host's state: its keys,
  // the controller profiles, the host's punctuation keys and the emulated
  // cursor keys and Cursor joystick.
  void UpdateKeyboardRows(const KeyboardState& state);
  // The ROM's SAVE and LOAD, carried out on the deck in one step when the
  // processor is at the ROM's tape routine. The ZX81's LOAD of a named
  // program takes the next program of that name on the tape, else the file
  // of that name (.p or .81, any letter case) from the folder the tape came
  // from, put in the deck in its place; with neither, the ROM is left
  // waiting for the tape, which the user is told.
  void TrapTapeSave(MachineTapeDeck& deck);
  void TrapTapeLoad(MachineTapeDeck& deck);

  // ---- State -------------------------------------------------------------------

  bool IsZX80Model() const { return m_model == static_cast<int32_t>(Model::zx80); }
  // The ZX80 ROM: a ZX80 not running the ZX81 ROM.
  bool IsZX80ROM() const { return m_romType == ROMType::zx80; }
  ROMType GetROMType() const { return m_romType; }
  uint16_t GetRAMTop() const { return m_ramTop; }
  bool IsVSyncActive() const { return m_vsyncActive; }
  bool IsNMIGeneratorOn() const { return m_nmiGeneratorOn; }
  ChromaColourMode GetColourMode() const { return m_colourMode; }
  void SetColourMode(ChromaColourMode mode) { m_colourMode = mode; }
  const std::array<uint8_t, 8>& GetEffectiveRows() const { return m_effectiveRows; }
  ZX81Z80& GetProcessor() { return m_z80; }

 private:
  // For a numbered line of codes typed on the ZX81: its number and stored
  // codes into the request, and bad_param (the problem said) when a code
  // cannot be typed where it stands.
  Status CheckZX81ProgramLine(const std::vector<uint8_t>& codes, KeyboardAssistRequest& request) const;
  // The ZX80 ROM's readiness for a key, which the error report shares.
  bool IsZX80ReadyForKeystroke() const;
  // At the ZX81 ROM's keyboard scan (its first read of the keyboard port):
  // notes whether the editor waits for a key at it.
  void NoteKeyboardScan();
  // Whether the ZX81 ROM's editor waited for a key at its last keyboard
  // scan, a scan of this frame or the one before.
  bool EditorWaitedAtLastScan() const;
  // Whether the ZX81 ROM's lower screen shows the syntax error marker (an
  // inverse S) more often than the edit line holds one.
  bool ShowsSyntaxMarker() const;
  // The ZX81 ROM's LOAD at its bit reader: the name it looks for as text,
  // nullopt for LOAD "" (and once the program's bytes are coming in).
  std::optional<std::string> GetLoadName() const;
  // Puts a program of that name in play in the deck: the tape's next one,
  // else the file from the tape's folder; false when there is none.
  bool FindNamedProgram(MachineTapeDeck& deck, const std::string& name);
  // Whether the ZX81 ROM's LOAD hears no signal at this port read: it does
  // not without a tape in the deck, nor while it waits for a named program,
  // which it does until it leaves its LOAD routine or another tape is put
  // in the deck.
  bool HearsNoTape(uint16_t pc);
  // The ROM image of the ROM type from the ROM cache, padded to its size.
  void LoadROMImage();
  // Schedules the repeating frame events (frame start and end).
  void ScheduleFrameEvents();
  // Puts the NMI generator's next pulse at or after total T-state `from`
  // in the schedule, or takes it out while the generator is off or VSYNC
  // holds the horizontal sync.
  void ScheduleNMIPulse(uint64_t from);
  // The pattern and colour of a character cell with a Chroma 81 attached.
  void DrawChromaCell(uint16_t address, uint8_t byte, uint32_t ulaRow, uint8_t& pattern,
                      uint8_t& colour) const;
  // The peripherals the ports and the display fetch ask, refreshed whenever
  // the attached list changes.
  void OnPeripheralListChanged() override;
  // Memory breakpoints send every access of their kind through the hooks.
  void OnBreakpointMaskChanged() override { m_z80.UpdateMemoryHooks(); }

  ZX81Z80 m_z80;
  // The picture shown, as the renderers read it: the shown buffer is copied
  // in when it is asked for.
  MachineDisplay m_display;
  ROMType m_romType = ROMType::zx81;
  uint16_t m_ramTop = 0;
  // ZX80 ROM: the FRAMES value remembered by the readiness test.
  mutable uint16_t m_readyFrameStamp = 0;
  mutable bool m_readyFrameStampSet = false;
  // ZX80 ROM: FLAGS at the previous error check.
  uint8_t m_lastFlags = 0;
  bool m_lastFlagsValid = false;
  // ZX81 ROM: ERR_NR + 1 at the previous error check.
  uint8_t m_lastError = 0;
  bool m_lastErrorValid = false;
  // ZX81 ROM: whether the ROM image has the editor's key wait and keyboard
  // routine where the ZX81's ROM has them; then, at the ROM's last keyboard
  // scan, whether its editor waited for a key, and when (total T-states).
  bool m_knownEditorWait = false;
  bool m_editorWaitedAtScan = false;
  uint64_t m_lastScanTStates = 0;
  bool m_nmiGeneratorOn = false;
  bool m_vsyncActive = false;
  ChromaColourMode m_colourMode = ChromaColourMode::disabled;

  // Tape: the ZX81 ROM's LOAD waits for a named program neither the tape nor
  // its folder holds, and the tape it waited with.
  bool m_loadWaiting = false;
  std::shared_ptr<const DataSource> m_loadWaitTape;

  // Keyboard.
  std::array<uint8_t, 8> m_effectiveRows{};
  bool m_anyKeyRow = false;  // any key down in the rows

  // The attached peripherals the ports reach, in bus order, and those the
  // hot paths ask by name, null when absent.
  PeripheralPortBus m_portBus;
  Chroma81* m_chroma = nullptr;
  Peripheral* m_qsBoard = nullptr;
};

// Lists a ZX81 program image (memory from 0x4009 on, starting at `position`
// in the bytes) into the entry's program and variable lines; nothing when
// the image is too short or its system variables point outside it.
void ListZX81ProgramImage(const std::vector<uint8_t>& bytes, std::size_t position,
                          BasicProgramBlock& entry, const BASICListingOptions& options);
