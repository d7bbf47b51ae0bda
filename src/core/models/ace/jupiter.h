#pragma once

// Jupiter: the Jupiter Ace. A Z80 at 3.25 MHz with an 8 KB Forth ROM, 1 KB
// of screen RAM, 1 KB of character RAM the processor can only write, 1 KB of
// user RAM and up to three 16 KB expansions; eight keyboard half-rows read
// through even ports, a speaker switched by port accesses and a 256 x 192
// character picture drawn once per frame from memory.
//
// The machine reads no tape signal: LOAD and SAVE go through traps on the
// ROM's tape routines. Forth errors are caught by a hidden breakpoint on the
// ROM's error variable, whose hit the owner announces to its observers; the
// machine listens for it as one of them.
//
// Files: jupiter.cpp (construction, memory map, reset, frame, display, state
// and snapshot image), jupiter_ports.cpp (ports, keyboard, tape traps),
// jupiter_forth.cpp (dictionary, error reports, keyboard assist, screen
// text), jupiter_assembled.cpp (assembled code in memory and on tape, the
// ROM's character set).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/assembled_pages.h"
#include "core/machine/beeper.h"
#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/machine/observer.h"
#include "core/models/ace/jupiter_z80.h"
#include "core/peripherals/peripheral_registry.h"

class MachineTapeDeck;

class Jupiter : public Machine, public JupiterBus, public IObserver {
 public:
  static constexpr const char* kTag = "[JPTR] ";
  static constexpr uint32_t kClockHz = 3250000;
  static constexpr uint32_t kFrameTStates = 65000;
  static constexpr uint32_t kIntLength = 1664;
  static constexpr uint32_t kBaseRAM = 3072;

  // Addresses of the ROM and its system variables.
  static constexpr uint16_t kLoadTrapAddress = 0x191F;
  static constexpr uint16_t kLoadTrapCaller = 0x18BD;
  static constexpr uint16_t kLoadTrapReturn = 0x18F8;
  static constexpr uint16_t kSystemVariables = 0x3C00;  // IX while the ROM runs
  static constexpr uint16_t kExwrch = 0x3C29;
  static constexpr uint16_t kErrorCode = 0x3C3D;
  static constexpr uint16_t kDictionaryStart = 0x3C33;

  // Key codes: bits 0-2 the half-row r (address line A(15 - r)), bits 3-6
  // the column c (data bit 4 - c). A 16-bit code holds a first key in its
  // high byte and a second in its low byte, 0xFF for none.
  static constexpr uint8_t kKeyShift = 0x27;
  static constexpr uint8_t kKeySymbolShift = 0x1F;
  static constexpr uint8_t kKeyEnter = 0x21;
  static constexpr uint8_t kNoKey = 0xFF;

  Jupiter(int32_t model, MachineContext& context);
  ~Jupiter() override;

  // ---- Machine operations (jupiter.cpp) -------------------------------------

  void BuildMemoryMap() override;
  uint32_t GetTStates() const override { return m_z80.TStates; }
  MachineDisplay& GetDisplay() override { return m_display; }
  void GetRAMRange(uint16_t& first, uint16_t& last) const override;
  FileType GetNativeSnapshotType() const override { return FileType::ace; }
  // A size in bytes (16-bit): 3 K plus 0-3 banks of 16 K, anything else 3 K.
  // Clears the RAM, rebuilds the map and resets. Always true.
  bool SetRAMSize(uint32_t size) override;
  void Reset() override;
  bool IsSnapshotTypeSupported(FileType type) const override;
  void GetStateText(std::vector<std::string>& lines) const override;
  const velvz80::Z80& GetZ80() const override { return m_z80; }
  velvz80::Z80& GetZ80() override { return m_z80; }
  void PressKey(KeyboardState& state, uint16_t keyCode) const override;
  bool IsPeripheralSupported(int32_t id) const override;
  int32_t GetKeyboardAssistMode() const override { return 2; }
  void SetINTLineLow() override;
  void SetINTLineHigh() override;
  void StartFrame() override { SetINTLineLow(); }
  void EndFrame() override;

  // The Ace's address space as the processor sees it, with the character RAM
  // readable: the vector grows to RAM top + 1 bytes (bytes already there
  // stay, so 0x0000-0x1FFF keeps what the caller put there).
  void GetSnapshotImage(std::vector<uint8_t>& image) const;

  // ---- Forth services (jupiter_forth.cpp) ------------------------------------

  // Calls back with every named word from the newest on: (name, in ROM) ->
  // continue. bad_param, with a warning, when a word is met twice.
  Status WalkDictionary(const std::function<bool(const std::string&, bool)>& callback) const;
  Status DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                       std::optional<bool> listing) override;
  std::optional<std::string> GetErrorReport() override;
  // The observer side: event 31, the hit of the hidden error breakpoint.
  void Notify(int code, int value) override;
  bool IsValidErrorCode(int32_t code) const override;
  std::string GetErrorCodeText(int32_t code) const override;
  bool IsReadyForKeystroke() const override;
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override;
  int32_t GetKeyHoldCount() const override { return 48; }
  int32_t GetEditorState(std::optional<int32_t>& errorCode) const override;
  // "load" and the name of the first header on the deck's tape ("0 0 b"
  // in front for a bytes file); typed with ENTER.
  std::optional<std::string> GetAutoLoadCommand() const override;
  void ScreenToText(std::vector<std::string>& lines) const override;

  // The id of the hidden error breakpoint, 0 when there is none.
  uint32_t GetErrorBreakpointId() const { return m_errorBreakpointId.load(); }

  // ---- Assembled code (jupiter_assembled.cpp) -----------------------------------

  Status SetMemoryPages(const AssembledProgram& program) override {

    return SetMemoryPages(program.pages, program.copyMode);

  }

  Status SetMemoryPages(const std::vector<AssembledPage>& pages, MemoryCopyMode mode);
  Status CreateTapeFromAssembledPages(const AssembledProgram& program) override;
  // The 1024 bytes of character set the ROM builds at start-up, taken from
  // a private machine run until its ROM has cleared the screen. unexpected
  // when it never did (the bitmap is then 1024 bytes, untouched beyond its
  // old contents).
  static Status CollectROMBitmap(std::vector<uint8_t>& bitmap);

  // ---- Ports, keyboard and tape traps (jupiter_ports.cpp) -----------------------

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
  // The effective rows from the host's keys, the controller profiles, the
  // host's punctuation keys and the emulated cursor keys and joystick.
  void UpdateKeyboardRows(const KeyboardState& state);
  // The ROM's load routine carried out in one step on the deck's block (an
  // Ace TAP block, or a TZX or TAP block that holds the flag byte the ROM
  // saves). With automatic tape stop and start the deck then waits at the
  // next block, and runs on when the ROM listens to a block with no bytes.
  void LoadTrap(MachineTapeDeck& deck);

  // ---- State ----------------------------------------------------------------------

  uint16_t GetRAMTop() const { return m_ramTop; }
  const std::array<uint8_t, 8>& GetEffectiveRows() const { return m_effectiveRows; }
  JupiterZ80& GetProcessor() { return m_z80; }
  Beeper& GetBeeper() { return m_beeper; }
  // Character RAM (128 characters x 8 bytes), which the processor cannot read.
  const uint8_t* GetCharacterRAM() const { return m_ram.data() + 1024; }

 private:
  void LoadROMImage();
  void ScheduleFrameEvents();
  void SetSpeaker(bool on);
  void OnPeripheralListChanged() override;
  // Memory breakpoints send every access of their kind through the hooks.
  void OnBreakpointMaskChanged() override { m_z80.UpdateMemoryHooks(); }

  JupiterZ80 m_z80;
  Beeper m_beeper;
  MachineDisplay m_display;
  uint16_t m_ramTop = 0;

  // Error reports: the code the hidden breakpoint caught (0xFF none) and the
  // breakpoint's id (0 none).
  std::atomic<uint8_t> m_capturedError{0xFF};
  std::atomic<uint32_t> m_errorBreakpointId{0};

  // Keyboard.
  std::array<uint8_t, 8> m_effectiveRows{};  // row j: address line A(8 + j)
  bool m_anyKeyRow = false;  // any key down in the rows

  // Attached peripherals the odd ports offer accesses to, in bus order.
  PeripheralPortBus m_portBus;
};
