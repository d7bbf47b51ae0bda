#pragma once

// The processor of the ZX80 and ZX81.
//
// The ZX81's picture comes from the processor itself: opcode fetches above
// 0x8000 of bytes with bit 6 clear are display fetches that the model turns
// into pixels (and executes as NOP), and the maskable interrupt is requested
// whenever bit 6 of the refresh counter is low at an instruction boundary.
// ZX81Z80 routes fetches to the model's display logic; the model's NMI
// generator pulses on the line clock below.
//
// The picture is what the video circuit sends out between two vertical
// syncs, whoever makes the lines: the ROM with its NMIs and interrupts, a
// program's own driver with interrupts off, or nothing at all. The ULA's
// horizontal sync runs free, one line every 207 T-states, and starts again
// when a VSYNC ends; nothing the processor does moves it. While the NMI
// generator is on, every horizontal sync raises an NMI (kNMIBeforeLine
// T-states before its line begins), taken at the processor's next
// instruction boundary; a processor halted when it comes is held by the
// WAIT circuit until its acceptance ends exactly as the line begins, which
// is how the ROM lines up its display with the syncs. A character fetch is
// placed by the lines counted since the VSYNC ended (row 0 is line 56, where
// the ROM's first text line falls after its top margin) and by the T-states
// since its line began (column 0 at 27 to 30, where the ROM's first
// character of a line is fetched). The picture is published whole when the
// next VSYNC starts.

#include <array>
#include <cstdint>

#include "core/foundations/force_inline.h"
#include "core/machine/bus_hooks.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

// The memory hooks are inlined into every instruction body of the engine.
#define ZX81_Z80_INLINE VELV_FORCE_INLINE

// What ZX81Z80 needs of a ZX80/ZX81 model beyond the Machine base.
class ZX81Bus {
 public:
  static constexpr uint32_t kDisplayBufferSize = 0x3000;
  // Rows of the picture (one per line).
  static constexpr uint32_t kDisplayLines = 192;
  // T-states of one line, from one horizontal sync to the next.
  static constexpr uint32_t kLineTStates = 207;
  // T-states the processor takes to accept an NMI.
  static constexpr uint32_t kNMIAcceptTStates = 11;
  // T-states from the NMI generator's pulse to the start of its line: a
  // halted processor's HALT cycle (4 T-states) may run up to 3 past the
  // pulse, and the WAIT circuit holds it until the acceptance that then
  // follows ends as the line begins, whatever that cycle's phase.
  static constexpr uint32_t kNMIBeforeLine = 3 + kNMIAcceptTStates;
  // T-states from the end of a VSYNC to the start of the first line after
  // it.
  static constexpr uint32_t kVSyncEndToFirstLine = 8;
  // The line (counted from the end of the VSYNC, its first line 0) that
  // becomes row 0 of the picture.
  static constexpr uint64_t kTopLine = 56;
  // T-states after its line's start (measured at the end of its fetch) of a
  // character fetch drawn in column 0; each column after it 4 more.
  static constexpr uint32_t kFirstColumnTStates = 27;
  // The fewest lines a picture has when the next VSYNC ends it: half a 50 Hz
  // field. A television takes no sooner sync for a new picture (a program
  // that sounds a note by switching VSYNC makes them by the hundred), and
  // its drawing goes on into the same picture.
  static constexpr uint64_t kMinPictureLines = 156;

  explicit ZX81Bus(Machine& machine) : m_busMachine(machine) {}
  ZX81Bus(const ZX81Bus&) = delete;
  ZX81Bus& operator=(const ZX81Bus&) = delete;

  Machine& BusMachine() const { return m_busMachine; }

  // ---- State kept by the model, read and written by the processor --------

  // The ULA's line counter: the lines begun since the VSYNC ended, up to
  // the one that began at lineStartTStates (the lines since run free and are
  // counted when asked for, see LineAt). Its low three bits are the row
  // within a character.
  uint64_t displayLineCounter = 0;
  // Total T-states (completed frames plus the current T-state) at which
  // that line began: the line clock's phase.
  uint64_t lineStartTStates = 0;
  // A picture is being sent: a VSYNC has ended and the next has not begun.
  bool pictureRunning = false;
  // The buffer that is shown (0 or 1); the other one is being drawn.
  uint32_t shownDisplayBuffer = 0;
  std::array<std::array<uint8_t, kDisplayBufferSize>, 2> displayBuffers{};
  // Id of the model's "Generate NMI" frame event.
  int32_t generateNMIEventId = 0;
  // Set by a model whose characters are plain patterns from the character
  // set (no colour board): the processor then draws them itself instead of
  // asking FetchWithDisplay.
  bool drawsPlainCharacters = false;

  // The line (counted from the end of the VSYNC) and the T-states into it
  // at total T-state `now`; false while no picture is being sent or before
  // the line clock's start (just after a VSYNC, or when the clock went back
  // with a cold reset).
  ZX81_Z80_INLINE bool LineAt(uint64_t now, uint64_t& line, uint64_t& into) const {
    if (!pictureRunning || now < lineStartTStates) return false;
    into = now - lineStartTStates;
    const uint64_t lines = into / kLineTStates;
    line = displayLineCounter + lines;
    into -= lines * kLineTStates;
    return true;
  }
  // The line counter at total T-state `now`.
  uint64_t LineCounterAt(uint64_t now) const {
    uint64_t line;
    uint64_t into;
    return LineAt(now, line, into) ? line : displayLineCounter;
  }
  // Where a character fetched at total T-state `now` lands in the picture
  // being drawn: its offset (row x 64 + column) and the row within its
  // character (the line counter's low bits), or false when it falls outside
  // the picture.
  ZX81_Z80_INLINE bool PictureCell(uint64_t now, uint32_t& offset, uint32_t& ulaRow) const {
    uint64_t line;
    uint64_t into;
    if (!LineAt(now, line, into)) return false;
    // Above the top line and before the first column the differences wrap
    // to huge values.
    const uint64_t row = line - kTopLine;
    if (row >= kDisplayLines) return false;
    const uint64_t column = (into - kFirstColumnTStates) / 4;
    if (column >= 32) return false;
    offset = static_cast<uint32_t>(row * 64 + column);
    ulaRow = static_cast<uint32_t>(line & 7);
    return true;
  }
  // The buffer being drawn.
  uint8_t* DrawnBuffer() { return displayBuffers[(shownDisplayBuffer ^ 1u) & 1u].data(); }

  // ---- The line clock and the pictures (zx81_z80.cpp) ----------------------
  // Times are total T-states.

  // A VSYNC begins: the picture being sent ends and is shown, unless it
  // had fewer than kMinPictureLines lines; the line counter is held at 0.
  void BeginVSync(uint64_t now);
  // A VSYNC ends: a picture begins, its first line kVSyncEndToFirstLine
  // T-states later.
  void EndVSync(uint64_t now);
  // The first pulse of the NMI generator at or after `from`, on the line
  // clock (kNMIBeforeLine before each line's start, before the clock's
  // start too: the sync ran before it was last set).
  uint64_t NextNMIPulse(uint64_t from) const {
    const uint64_t phase = (lineStartTStates + kLineTStates - kNMIBeforeLine) % kLineTStates;
    return from + (phase + kLineTStates - from % kLineTStates) % kLineTStates;
  }

  // Where a character's pattern is read, in the refresh cycle of the M1
  // that fetched it: the processor puts I and R (`refresh`, I x 256 + R) on
  // the address bus, and the ULA puts the character's code and the row on
  // the lower nine lines of the ROM's side of the bus, which gives I x 256 +
  // code x 8 + row. The RAM takes the processor's side: while I points at
  // RAM (bit 6 set) the pattern is the byte at I:R, whatever the character,
  // and a line of display bytes steps R through a line of the picture (the
  // high-resolution modes).
  static ZX81_Z80_INLINE bool PatternFromRefresh(uint8_t i) { return (i & 0x40) != 0; }
  static ZX81_Z80_INLINE uint16_t PatternAddress(uint16_t refresh, uint8_t byte, uint32_t ulaRow) {
    if (PatternFromRefresh(static_cast<uint8_t>(refresh >> 8))) return refresh & 0x7FFF;
    return static_cast<uint16_t>(((refresh & 0xFF00u) + (byte & 0x3Fu) * 8u + ulaRow) & 0x7FFF);
  }

  // ---- Operations of the model -------------------------------------------

  // The byte an opcode fetch returns: a display fetch draws and gives 0x00.
  virtual uint8_t FetchWithDisplay(uint16_t address) = 0;
  virtual uint8_t ReadPort(uint16_t port) = 0;
  virtual void WritePort(uint16_t port, uint8_t value) = 0;
  // The sound chip of an attached QS sound board (only called while the
  // board is attached): read the selected register, write it at a T-state of
  // the frame, select a register. The defaults have no chip.
  virtual uint8_t ReadQSBoardRegister() { return 0xFF; }
  virtual void WriteQSBoardRegister(uint8_t value, uint32_t tstate) {
    (void)value;
    (void)tstate;
  }
  virtual void SelectQSBoardRegister(uint8_t reg) { (void)reg; }

 protected:
  ~ZX81Bus() = default;

 private:
  Machine& m_busMachine;
};

class ZX81Z80 final : public velvz80::Z80 {
 public:
  // The run works on the machine's slot table and derives the INT line from
  // R itself (the hook below does nothing else but check breakpoints).
  static constexpr bool kMemorySlots = true;
  static constexpr bool kIntLineFromR = true;
  static constexpr bool kQuickFetch = true;

  // The bus must outlive the processor (the model owns both).
  explicit ZX81Z80(ZX81Bus& bus);

  ZX81Bus& GetBus() const { return m_bus; }

  // Flags the machine's slots for the accesses the hooks below must see:
  // opcode fetches from the upper copy (the display), and every access while
  // an add-on sits on the memory bus or memory breakpoints are enabled. The
  // model calls it whenever its peripherals or breakpoint types change.
  void UpdateMemoryHooks();

  // ---- Hooks (public so that the bound engine can call them) -------------

  // The ULA's interrupt: requested while bit 6 of the refresh address is
  // low.
  ZX81_Z80_INLINE void OnBeforeInstruction(uint16_t pc) override {
    IntLine = (GetR() & 0x40) ? LineState::high : LineState::low;
    bus_hooks::Opcode(m_machine, pc);
  }
  void OnInterruptAccepted() override;
  void OnNMIAccepted() override;
  void OnHaltWithInterruptsDisabled(uint16_t address) override;
  // A read is a page-table look-up (an opcode fetch from the upper copy a
  // display fetch) unless a memory-mapped add-on or a memory-read
  // breakpoint watches the bus.
  ZX81_Z80_INLINE uint8_t ReadMemory(uint16_t address) override {
    if ((m_machine.GetAttachedPeripheralMask() & kMemoryBusPeripherals) |
        (m_machine.Breakpoints().GetBreakpointTypeMask() & MachineBreakpoints::bp_memory_read)) [[unlikely]] {
      return ReadWatchedMemory(address);
    }
    if (M1Line == 0 && (address & 0x8000)) [[unlikely]] return DisplayFetch(address);
    return m_machine.ReadByte(address);
  }
  // An opcode fetch from the upper copy. A character byte (bit 6 clear) is
  // drawn into the picture, when it falls there, and executes as NOP.
  uint8_t DisplayFetch(uint16_t address) {
    if (!m_bus.drawsPlainCharacters) [[unlikely]] return m_bus.FetchWithDisplay(address);
    return FetchPlainCharacter(address, TStates);
  }
  // The run's display fetches (the slots of the upper copy are flagged for
  // opcode fetches alone): a line of plain characters is drawn in one go,
  // from the T-state counter and the first fetch's R the run passes; the
  // model's own fetch takes the full path.
  ZX81_Z80_INLINE uint32_t QuickFetch(uint16_t address, uint32_t tstates, uint8_t refresh, uint32_t most,
                                      uint8_t& byte) {
    if (!m_bus.drawsPlainCharacters) [[unlikely]] return 0;
    return FetchPlainCharacters(address, tstates, refresh, most, byte);
  }
  // A display fetch of a machine without a colour board at the counter
  // value tstates.
  uint8_t FetchPlainCharacter(uint16_t address, uint32_t tstates);
  // Up to `most` of them, 4 T-states apart, for as long as they are
  // characters (NOPs to the processor), the first with R at `refresh` and
  // each after it one more (R's bit 7 kept); their number, the last byte in
  // byte. Kept out of line: it is bound statically, and the engine's many
  // opcode fetches stay small.
  uint32_t FetchPlainCharacters(uint16_t address, uint32_t tstates, uint8_t refresh, uint32_t most,
                                uint8_t& byte);
  // Likewise for writes and memory-write breakpoints.
  ZX81_Z80_INLINE void WriteMemory(uint16_t address, uint8_t value) override {
    if ((m_machine.GetAttachedPeripheralMask() & kMemoryBusPeripherals) |
        (m_machine.Breakpoints().GetBreakpointTypeMask() & MachineBreakpoints::bp_memory_write)) [[unlikely]] {
      WriteWatchedMemory(address, value);
      return;
    }
    m_machine.WriteByte(address, value);
  }
  // The full paths: the QS sound board at 0x7FFE-0x7FFF, the analogue
  // joystick on every access and the breakpoints.
  uint8_t ReadWatchedMemory(uint16_t address);
  void WriteWatchedMemory(uint16_t address, uint8_t value);
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

 private:
  // The add-ons that sit on the memory bus: the QS sound board and the
  // Mikro-Gen analogue joystick.
  static constexpr uint32_t kMemoryBusPeripherals =
      (1u << static_cast<uint32_t>(PeripheralId::qsboard)) |
      (1u << static_cast<uint32_t>(PeripheralId::mikrogen_analogue_joystick));

  ZX81Bus& m_bus;
  Machine& m_machine;
};
