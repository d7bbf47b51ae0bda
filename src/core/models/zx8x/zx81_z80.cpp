#include "core/models/zx8x/zx81_z80.h"

#include <algorithm>
#include <cstring>

#include "core/machine/bus_hooks.h"
#include "core/z80/z80_engine.h"

namespace {

constexpr uint16_t kQSBoardData = 0x7FFE;
constexpr uint16_t kQSBoardSelect = 0x7FFF;

// A blank picture: every 64-byte line is 32 bytes of 0x00 and 32 of 0x38.
void ClearDisplayBuffer(std::array<uint8_t, ZX81Bus::kDisplayBufferSize>& buffer) {
  for (std::size_t line = 0; line < ZX81Bus::kDisplayBufferSize; line += 64) {
    std::memset(buffer.data() + line, 0x00, 32);
    std::memset(buffer.data() + line + 32, 0x38, 32);
  }
}

}  // namespace

ZX81Z80::ZX81Z80(ZX81Bus& bus) : m_bus(bus), m_machine(bus.BusMachine()) {
  InstallEngine<ZX81Z80>();
  SetMemorySlots(m_machine.GetMemorySlots());
  UpdateMemoryHooks();
}

void ZX81Z80::UpdateMemoryHooks() {
  const bool watched = (m_machine.GetAttachedPeripheralMask() & kMemoryBusPeripherals) != 0;
  const uint32_t breakpoints = m_machine.Breakpoints().GetBreakpointTypeMask();
  uint8_t all = 0;
  if (watched || (breakpoints & MachineBreakpoints::bp_memory_read)) all |= velvz80::kSlotReadHook;
  if (watched || (breakpoints & MachineBreakpoints::bp_memory_write)) all |= velvz80::kSlotWriteHook;
  for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
    const uint8_t display = slot >= kMemorySlotCount / 2 ? velvz80::kSlotFetchHook : 0;
    m_machine.SetSlotFlags(slot, all | display);
  }
}

void ZX81Bus::BeginVSync(uint64_t now) {
  if (pictureRunning && LineCounterAt(now) >= kMinPictureLines) {
    // The picture is complete: show it and draw the next one into the other
    // buffer.
    shownDisplayBuffer ^= 1u;
    m_busMachine.SetDisplayFrameReady(true);
    if (m_busMachine.GetContext().IsDisplayOn()) ClearDisplayBuffer(displayBuffers[shownDisplayBuffer ^ 1u]);
  }
  pictureRunning = false;
  displayLineCounter = 0;
  lineStartTStates = now;
}

void ZX81Bus::EndVSync(uint64_t now) {
  pictureRunning = true;
  displayLineCounter = 0;
  lineStartTStates = now + kVSyncEndToFirstLine;
}

void ZX81Z80::OnInterruptAccepted() {
  // The interrupt ends a line of the ROM's display driver, not the ULA's
  // line: the horizontal sync runs on as it was.
  bus_hooks::Event(m_machine, bus_hooks::kIntTaken);
}

void ZX81Z80::OnNMIAccepted() {
  // Neither the generator's pulses nor the lines follow an accepted NMI:
  // both run on the horizontal sync.
  bus_hooks::Event(m_machine, bus_hooks::kNMITaken);
}

uint8_t ZX81Z80::FetchPlainCharacter(uint16_t address, uint32_t tstates) {
  const uint8_t byte = m_machine.ReadByte(static_cast<uint16_t>(address & 0x7FFF));
  if (byte & 0x40) return byte;
  uint32_t offset;
  uint32_t ulaRow;
  if (!m_bus.PictureCell(m_machine.GetCompletedFrameTStates() + tstates, offset, ulaRow)) return 0;
  uint8_t pattern = m_machine.ReadByte(ZX81Bus::PatternAddress(IR(), byte, ulaRow));
  if (byte & 0x80) pattern = static_cast<uint8_t>(~pattern);
  uint8_t* cell = m_bus.DrawnBuffer() + offset;
  cell[0] = pattern;
  cell[32] = 0x38;
  return 0;
}

uint32_t ZX81Z80::FetchPlainCharacters(uint16_t address, uint32_t tstates, uint8_t refresh, uint32_t most,
                                       uint8_t& byte) {
  // FetchPlainCharacter fetch by fetch, in two passes (drawing changes no
  // memory): first the run of fetches, up to `most` or a byte with bit 6 set;
  // then its characters drawn a line at a time, the cells placed as
  // ZX81Bus::PictureCell places them, with what no fetch changes held in
  // locals (the cells are bytes, which the compiler would otherwise have to
  // assume change everything). The run stays within the 1 KB slot of its
  // first fetch (one that would leave it is made by the processor itself),
  // so its bytes are read through one page pointer.
  const velvz80::MemorySlots& slots = m_machine.GetMemorySlots();
  const uint16_t lower = static_cast<uint16_t>(address & 0x7FFF);
  const uint32_t offset = lower & (velvz80::MemorySlots::kSize - 1);
  most = std::min(most, velvz80::MemorySlots::kSize - offset);
  const uint8_t* const run = slots.Read(lower >> 10) + offset;
  uint32_t fetches = 0;
  uint8_t fetched;
  do {
    fetched = run[fetches];
    ++fetches;
  } while (!(fetched & 0x40) && fetches < most);
  const uint32_t characters = (fetched & 0x40) ? fetches - 1 : fetches;
  byte = (fetched & 0x40) ? fetched : 0x00;

  if (characters == 0 || !m_bus.pictureRunning) return fetches;  // no picture during VSYNC
  uint64_t now = m_machine.GetCompletedFrameTStates() + tstates;
  const uint64_t start = m_bus.lineStartTStates;
  uint32_t i = 0;
  if (now < start) {
    // Fetches before the first line after a VSYNC (or before the line
    // clock's start when a cold reset sent the clock back) draw nothing.
    const uint64_t skipped = (start - now + 3) / 4;
    if (skipped >= characters) return fetches;
    i = static_cast<uint32_t>(skipped);
    now += 4 * skipped;
  }
  const uint64_t counted = m_bus.displayLineCounter;
  uint8_t* const drawn = m_bus.DrawnBuffer();
  while (i < characters) {
    // The line of the fetch and the T-states into it, and the fetches left
    // in this line, 4 T-states apart.
    uint64_t into = now - start;
    const uint64_t lines = into / ZX81Bus::kLineTStates;
    const uint64_t line = counted + lines;
    into -= lines * ZX81Bus::kLineTStates;
    const uint32_t n =
        std::min<uint32_t>(static_cast<uint32_t>((ZX81Bus::kLineTStates - into + 3) / 4), characters - i);
    const uint64_t row = line - ZX81Bus::kTopLine;  // wraps above the top line
    if (row < ZX81Bus::kDisplayLines) {
      uint8_t* const cells = drawn + row * 64;
      // The column of the line's first fetch (negative before the first
      // column); the others follow one by one, and only columns 0 to 31
      // are drawn.
      const int64_t column = (static_cast<int64_t>(into) - ZX81Bus::kFirstColumnTStates) >> 2;
      const int64_t from = std::max<int64_t>(0, -column);
      const int64_t to = std::min<int64_t>(n, 32 - column);
      const auto draw = [&](auto patternOf) {
        for (int64_t k = from; k < to; ++k) {
          const uint8_t character = run[i + k];
          uint8_t value = patternOf(character, static_cast<uint32_t>(i + k));
          if (character & 0x80) value = static_cast<uint8_t>(~value);
          cells[column + k] = value;
          cells[column + k + 32] = 0x38;
        }
      };
      if (ZX81Bus::PatternFromRefresh(I)) [[unlikely]] {
        // I points at the RAM: the pattern of fetch j of the run is the byte
        // at I:R (see ZX81Bus::PatternAddress), R counting on from
        // `refresh` with its bit 7 kept.
        draw([&](uint8_t, uint32_t j) {
          const uint32_t r = ((refresh + j) & 0x7Fu) | (refresh & 0x80u);
          const uint16_t a = static_cast<uint16_t>((I * 256u + r) & 0x7FFF);
          return slots.Read(a >> 10)[a & (velvz80::MemorySlots::kSize - 1)];
        });
      } else {
        // The character patterns: 64 of 8 bytes from I * 256 on, the line's
        // row of each; one page pointer when they share a slot.
        const uint32_t patternBase = I * 256u + static_cast<uint32_t>(line & 7);
        const uint16_t patterns = static_cast<uint16_t>(patternBase & 0x7FFF);
        const bool onePage =
            (patterns & (velvz80::MemorySlots::kSize - 1)) + 0x3F * 8 < velvz80::MemorySlots::kSize;
        const uint8_t* const patternPage =
            onePage ? slots.Read(patterns >> 10) + (patterns & (velvz80::MemorySlots::kSize - 1)) : nullptr;
        draw([&](uint8_t character, uint32_t) {
          const uint32_t at = (character & 0x3Fu) * 8;
          if (patternPage) return patternPage[at];
          const uint16_t a = static_cast<uint16_t>((patternBase + at) & 0x7FFF);
          return slots.Read(a >> 10)[a & (velvz80::MemorySlots::kSize - 1)];
        });
      }
    }
    i += n;
    now += 4ull * n;
  }
  return fetches;
}

void ZX81Z80::OnHaltWithInterruptsDisabled(uint16_t) {
  bus_hooks::Event(m_machine, bus_hooks::kDIHalt);
}

uint8_t ZX81Z80::ReadWatchedMemory(uint16_t address) {
  // Only an opcode fetch from the upper copy can be a display fetch; below
  // 0x8000 the model would answer the memory byte itself.
  uint8_t value = M1Line == 0 && (address & 0x8000) ? m_bus.FetchWithDisplay(address)
                                                     : m_machine.ReadByte(address);
  if (address == kQSBoardData &&
      m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::qsboard))) {
    value = m_bus.ReadQSBoardRegister();
  }
  if (Peripheral* joystick = m_machine.GetPeripheral(
          static_cast<int32_t>(PeripheralId::mikrogen_analogue_joystick))) {
    joystick->Read(address, value);
  }
  bus_hooks::Bus(m_machine, bus_hooks::kMemRead, address, value);
  return value;
}

void ZX81Z80::WriteWatchedMemory(uint16_t address, uint8_t value) {
  bus_hooks::Bus(m_machine, bus_hooks::kMemWrite, address, value);
  if ((address == kQSBoardData || address == kQSBoardSelect) &&
      m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::qsboard))) {
    if (address == kQSBoardData) {
      m_bus.WriteQSBoardRegister(value, m_machine.GetTStates());
    } else {
      m_bus.SelectQSBoardRegister(value);
    }
  }
  if (Peripheral* joystick = m_machine.GetPeripheral(
          static_cast<int32_t>(PeripheralId::mikrogen_analogue_joystick))) {
    joystick->Write(address, value);
  }
  m_machine.WriteByte(address, value);
}

uint8_t ZX81Z80::ReadPort(uint16_t port) {
  return bus_hooks::FlatPortRead(TStates, m_bus, m_machine, port);
}

void ZX81Z80::WritePort(uint16_t port, uint8_t value) {
  // The model's port handler does its own tracing; there are no port-write
  // breakpoints on this family.
  TStates += 4;
  m_bus.WritePort(port, value);
}
