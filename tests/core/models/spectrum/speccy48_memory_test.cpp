// The 48K's memory path: plain accesses go through the page tables, hooked
// slots (paging peripherals, memory breakpoints, the ROM area's writes) take
// the full path, and neither changes what a program sees or how long it takes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "speccy_test_util.h"

namespace {

// An 8 KB ROM board that records the memory reads it is shown.
class RomBoard : public Peripheral {
 public:
  RomBoard(Machine& machine, PeripheralId id) : Peripheral(&machine, id), rom(0x2000, 0x00) {
    MemoryMapEntry entry;
    entry.start = 0x0000;
    entry.length = 0x2000;
    entry.dataSize = 0x2000;
    entry.readData = rom.data();
    entry.romPage = ROMType::zx_if1;
    m_memoryMap.push_back(entry);
  }
  bool PagesMemory() const override { return true; }
  bool Read(uint16_t address, uint8_t&) override {
    reads.push_back(address);
    return false;
  }

  std::vector<uint8_t> rom;
  std::vector<uint16_t> reads;
};

class BoardHost : public NullMachineContext {
 public:
  // Early timings: the cases count T-states as the 48K's first issues do.
  BoardHost() { Settings().LateTimings = false; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    auto board = std::make_unique<RomBoard>(machine, static_cast<PeripheralId>(id));
    last = board.get();
    return board;
  }
  RomBoard* last = nullptr;
};

struct MemoryCase {
  const char* name;
  std::vector<uint8_t> code;  // at 0x8000, ending in HALT
  std::function<void(Speccy48&, BoardHost&)> arrange;
  std::function<void(Speccy48&, BoardHost&)> check;
};

// The first T-state whose memory cycles the ULA delays by 6.
constexpr uint32_t kFirstContended = 14335;

Breakpoint MemoryBreakpoint(uint32_t type, uint16_t address) {
  Breakpoint b;
  b.type = type;
  b.address = address;
  b.showMessage = false;
  return b;
}

const Breakpoint& OnlyBreakpoint(const Speccy48& m) {
  EXPECT_EQ(m.Breakpoints().GetBreakpoints().size(), 1u);
  return m.Breakpoints().GetBreakpoints().front();
}

}  // namespace

TEST(Speccy48Memory, CasesOfTheMemoryPath) {
  speccytest::LocateRoms();
  const std::vector<MemoryCase> cases = {
      {"a ROM write is ignored, a RAM write lands",
       {0x3E, 0x55, 0x32, 0x00, 0x10, 0x32, 0x00, 0x90, 0x76},  // LD A,55; LD (1000),A; LD (9000),A
       nullptr,
       [](Speccy48& m, BoardHost&) {
         EXPECT_EQ(m.ReadByte(0x1000), m.GetROMImages()[0].bytes[0x1000]);
         EXPECT_EQ(m.ReadByte(0x9000), 0x55);
       }},
      {"a peripheral paged in by an opcode fetch answers reads of its ROM",
       {0xCF},  // RST 8: Interface 1 pages in at the fetch from 0x0008
       [](Speccy48& m, BoardHost& host) {
         ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true));
         RomBoard& board = *host.last;
         const uint8_t code[] = {0x3A, 0x00, 0x01, 0x76};  // LD A,(0100); HALT
         std::copy(std::begin(code), std::end(code), board.rom.begin() + 0x0008);
         board.rom[0x0100] = 0xA5;
       },
       [](Speccy48& m, BoardHost& host) {
         EXPECT_TRUE(host.last->IsPagedIn());
         EXPECT_EQ(m.GetZ80().A(), 0xA5);
         EXPECT_EQ(m.Memory().GetSlotROMPage(0), ROMType::zx_if1);
       }},
      {"a speech cartridge sees every read of the ROM area, not of RAM",
       {0x3A, 0x34, 0x12, 0x3A, 0x34, 0x92, 0x76},  // LD A,(1234); LD A,(9234)
       [](Speccy48& m, BoardHost&) {
         ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::currah_uspeech), true));
       },
       [](Speccy48&, BoardHost& host) {
         EXPECT_EQ(host.last->reads, std::vector<uint16_t>{0x1234});
       }},
      {"a memory-read breakpoint is hit once, by its address only",
       {0x3A, 0x01, 0x90, 0x3A, 0x00, 0x90, 0x3A, 0x02, 0x90, 0x76},  // reads of 9001, 9000, 9002
       [](Speccy48& m, BoardHost&) { m.Breakpoints().AddBreakpoint(MemoryBreakpoint(MachineBreakpoints::bp_memory_read, 0x9000)); },
       [](Speccy48& m, BoardHost&) {
         EXPECT_EQ(OnlyBreakpoint(m).hitCount, 1u);
         EXPECT_EQ(OnlyBreakpoint(m).pcAtHit, 0x8003);
       }},
      {"a memory-write breakpoint in the ROM area is hit once",
       {0x32, 0x00, 0x10, 0x32, 0x01, 0x10, 0x76},  // LD (1000),A; LD (1001),A
       [](Speccy48& m, BoardHost&) { m.Breakpoints().AddBreakpoint(MemoryBreakpoint(MachineBreakpoints::bp_memory_write, 0x1000)); },
       [](Speccy48& m, BoardHost&) {
         EXPECT_EQ(OnlyBreakpoint(m).hitCount, 1u);
         EXPECT_EQ(OnlyBreakpoint(m).pcAtHit, 0x8000);
       }},
      {"an op-code fetch is no memory read",
       {0x00, 0x76},  // NOP at 8000
       [](Speccy48& m, BoardHost&) { m.Breakpoints().AddBreakpoint(MemoryBreakpoint(MachineBreakpoints::bp_memory_read, 0x8000)); },
       [](Speccy48& m, BoardHost&) { EXPECT_EQ(OnlyBreakpoint(m).hitCount, 0u); }},
      {"a contended read keeps its delay and sets the floating-bus latch",
       {0x3A, 0x00, 0x60, 0x76},  // LD A,(6000), its read at the first contended T-state
       [](Speccy48& m, BoardHost&) {
         m.WriteByte(0x6000, 0x3C);
         m.GetZ80().TStates = kFirstContended - 10;
       },
       [](Speccy48& m, BoardHost&) {
         ASSERT_EQ(m.GetContentionDelay(kFirstContended), 6);
         EXPECT_EQ(m.GetZ80().TStates, kFirstContended - 10 + 13 + 6 + 4);  // HALT: 4
         EXPECT_EQ(m.GetLastContendedBusByte(), 0x3C);
         EXPECT_EQ(m.GetZ80().A(), 0x3C);
       }},
  };

  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardHost host;
    Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), host);
    ASSERT_EQ(m.Initialise(), Status::ok);
    velvz80::Z80& z = m.GetZ80();
    z.IFF1 = z.IFF2 = 0;
    z.TStates = 0;
    z.A() = 0x77;
    if (c.arrange) c.arrange(m, host);
    uint16_t at = 0x8000;
    for (uint8_t b : c.code) m.WriteByte(at++, b);
    z.PC = 0x8000;
    for (int i = 0; i < 16 && !z.Halted; ++i) z.Execute(1);
    EXPECT_TRUE(z.Halted);
    c.check(m, host);
  }
}

// Attaching and detaching a paging peripheral moves the hooks with it: once
// it is gone, reads of the ROM area are plain again and see the machine's ROM.
TEST(Speccy48Memory, HooksFollowThePeripherals) {
  speccytest::LocateRoms();
  BoardHost host;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), host);
  ASSERT_EQ(m.Initialise(), Status::ok);
  const int32_t if1 = static_cast<int32_t>(PeripheralId::zx_if1);
  EXPECT_EQ(m.GetSlotFlags(0) & (SpeccyBus::kHookRead | SpeccyBus::kHookWatch), 0);
  ASSERT_TRUE(m.SetPeripheralAttached(if1, true));
  // Only its three paging addresses take the full path, not their slots.
  for (uint16_t address : {0x0008, 0x0700, 0x1708}) {
    EXPECT_NE(m.GetSlotFlags(address >> 10) & SpeccyBus::kHookWatch, 0) << address;
    EXPECT_TRUE(m.IsWatchedRead(address)) << address;
  }
  EXPECT_FALSE(m.IsWatchedRead(0x0009));
  EXPECT_EQ(m.GetSlotFlags(0) & SpeccyBus::kHookRead, 0);
  EXPECT_EQ(m.GetSlotFlags(2) & (SpeccyBus::kHookRead | SpeccyBus::kHookWatch), 0);
  host.last->SetPagedIn(true);
  EXPECT_EQ(m.ReadByte(0x0000), 0x00);
  ASSERT_TRUE(m.SetPeripheralAttached(if1, false));
  EXPECT_EQ(m.GetSlotFlags(0) & (SpeccyBus::kHookRead | SpeccyBus::kHookWatch), 0);
  EXPECT_FALSE(m.IsWatchedRead(0x0008));
  EXPECT_EQ(m.ReadByte(0x0000), m.GetROMImages()[0].bytes[0]);
}

// Memory breakpoints send every access of their kind through the full path
// while they are enabled, next to the peripherals' own hooks; once they are
// gone only the peripherals' hooks remain.
TEST(Speccy48Memory, HooksFollowTheBreakpoints) {
  speccytest::LocateRoms();
  BoardHost host;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), host);
  ASSERT_EQ(m.Initialise(), Status::ok);
  ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true));
  const auto readHooked = [&m](uint32_t slot) { return (m.GetSlotFlags(slot) & SpeccyBus::kHookRead) != 0; };
  const auto writeHooked = [&m](uint32_t slot) { return (m.GetSlotFlags(slot) & SpeccyBus::kHookWrite) != 0; };
  EXPECT_FALSE(readHooked(0x9000 >> 10));
  EXPECT_FALSE(writeHooked(0x9000 >> 10));
  m.Breakpoints().AddBreakpoint(MemoryBreakpoint(MachineBreakpoints::bp_memory_read, 0x9000));
  for (uint32_t slot = 0; slot < 64; ++slot) EXPECT_TRUE(readHooked(slot)) << slot;
  EXPECT_FALSE(writeHooked(0x9000 >> 10));
  m.Breakpoints().AddBreakpoint(MemoryBreakpoint(MachineBreakpoints::bp_memory_write, 0xC000));
  EXPECT_TRUE(writeHooked(0xC000 >> 10));
  m.Breakpoints().EnableAllBreakpoints(false);
  EXPECT_FALSE(readHooked(0x9000 >> 10));
  EXPECT_FALSE(writeHooked(0xC000 >> 10));
  EXPECT_TRUE(m.IsWatchedRead(0x0008));  // Interface 1's
  // The processor's own: the display file, and of the two slots beside it
  // the writes of the attributes and the error number alone.
  EXPECT_TRUE(writeHooked(0x5400 >> 10));
  for (const uint16_t a : {0x5800, 0x5C3A}) EXPECT_NE(m.GetSlotFlags(a >> 10) & SpeccyBus::kHookWriteWatch, 0);
  EXPECT_TRUE(SpeccyBus::IsWatchedWrite(0x5AFF) && SpeccyBus::IsWatchedWrite(0x5C3A));
  EXPECT_FALSE(SpeccyBus::IsWatchedWrite(0x5B00) || SpeccyBus::IsWatchedWrite(0x5BFF) ||
               SpeccyBus::IsWatchedWrite(0x5C3B));
  m.Breakpoints().EnableAllBreakpoints(true);
  EXPECT_TRUE(readHooked(0x9000 >> 10));
  m.Breakpoints().DeleteAllBreakpoints();
  EXPECT_FALSE(readHooked(0x9000 >> 10));
  EXPECT_FALSE(readHooked(5));
  EXPECT_TRUE(m.IsWatchedRead(0x1708));
}
