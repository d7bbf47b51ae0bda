// Targeted cases for the Z80 core that the instruction exercisers and the
// per-instruction test set do not reach: the Q rule of SCF/CCF, repeat-step
// flags of the block instructions, HALT and interrupt acceptance, NMI, the
// DD/FD loop guard, the fetch countdown, stop requests and counter wrap.
//
// Every case runs three times: on a plain subclass (hooks called
// virtually), on a final subclass that installs the statically bound engine,
// and on one whose run works on a slot table (hot state in locals).

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/z80/z80_engine.h"
#include "processor_state.h"

namespace {

using velvz80::Z80;

class TestCpu : public Z80 {
 public:
  uint8_t mem[65536];
  // Byte an interrupt acknowledge puts on the bus (-1: leave 0xFF).
  int busByte = -1;
  // OnBeforeInstruction sets ExitRequested at this PC (-1: never).
  int exitAtPC = -1;
  // A write to this address sets ExitRequested (-1: never).
  int exitOnWrite = -1;
  // A write to this address pulls the INT line low (-1: never).
  int intOnWrite = -1;
  std::vector<uint16_t> fetches;  // addresses read while M1 was low or halted
  std::vector<uint16_t> haltDI;
  std::vector<std::pair<uint16_t, uint8_t>> unknownED;
  std::vector<uint16_t> reti;
  int intAccepted = 0;
  int nmiAccepted = 0;

  TestCpu() { std::memset(mem, 0, sizeof mem); }

  void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mem[at++] = b;
  }

  uint8_t ReadMemory(uint16_t a) override {
    if (M1Line == 0 || Halted) fetches.push_back(a);
    return mem[a];
  }
  void WriteMemory(uint16_t a, uint8_t v) override {
    mem[a] = v;
    if (a == exitOnWrite) ExitRequested = true;
    if (a == intOnWrite) IntLine = LineState::low;
  }
  uint8_t ReadPort(uint16_t port) override {
    TStates += 4;
    return static_cast<uint8_t>(port >> 8);
  }
  void WritePort(uint16_t, uint8_t) override { TStates += 4; }
  void OnInterruptAcknowledge(uint8_t& bus) override {
    if (busByte >= 0) bus = static_cast<uint8_t>(busByte);
  }
  void OnBeforeInstruction(uint16_t pc) override {
    if (pc == exitAtPC) ExitRequested = true;
  }
  void OnInterruptAccepted() override { ++intAccepted; }
  void OnNMIAccepted() override { ++nmiAccepted; }
  void OnHaltWithInterruptsDisabled(uint16_t a) override { haltDI.push_back(a); }
  void OnUnknownEDOpcode(uint16_t a, uint8_t op) override { unknownED.emplace_back(a, op); }
  void OnRETI(uint16_t a) override { reti.push_back(a); }
};

class StaticCpu final : public TestCpu {
 public:
  StaticCpu() { InstallEngine<StaticCpu>(); }
};

// The run on a slot table over the same memory. Every slot is hooked, so
// the hooks above see every access (fetches with M1Line low), and every
// boundary is watched: the run's general loop asks OnBeforeInstruction at
// exitAtPC.
class SlotCpu final : public TestCpu {
 public:
  static constexpr bool kMemorySlots = true;
  static constexpr bool kWatchedBoundaries = true;

  SlotCpu() {
    InstallEngine<SlotCpu>();
    for (uint32_t slot = 0; slot < velvz80::MemorySlots::kCount; ++slot) {
      uint8_t* page = mem + slot * velvz80::MemorySlots::kSize;
      slots.SetPages(slot, page, page);
      slots.SetFlags(slot, velvz80::kSlotReadHook | velvz80::kSlotWriteHook | velvz80::kSlotBoundary);
    }
    SetMemorySlots(slots);
  }
  bool IsWatchedBoundary(uint16_t pc) const { return pc == exitAtPC; }

  velvz80::MemorySlots slots;
};

template <class T>
class Z80Targeted : public ::testing::Test {
 protected:
  // Large: keep it off the stack.
  std::unique_ptr<T> owner = std::make_unique<T>();
  T& cpu = *owner;

  // Runs whole instructions (prefix chains included) from the current PC.
  void RunInstructions(int n) {
    for (int i = 0; i < n; ++i) {
      cpu.Execute(1);
    }
  }
};

using CpuTypes = ::testing::Types<TestCpu, StaticCpu, SlotCpu>;
class CpuNames {
 public:
  template <class T>
  static std::string GetName(int) {
    if (std::is_same_v<T, SlotCpu>) return "slots";
    return std::is_same_v<T, StaticCpu> ? "static" : "virtual";
  }
};
TYPED_TEST_SUITE(Z80Targeted, CpuTypes, CpuNames);

// ---- Q rule: SCF/CCF take bits 5 and 3 from A alone only right after an
// instruction that wrote F; otherwise from A OR F.

struct QCase {
  const char* name;
  std::vector<uint8_t> program;  // at 0x0000; the last instruction is SCF or CCF
  int instructions;
  uint8_t expectBits53;
};

TYPED_TEST(Z80Targeted, QRuleOfScfAndCcf) {
  const QCase cases[] = {
      // CP 0x28 puts 0x28 into F; A = 0: SCF right after it sees A only.
      {"cp_then_scf", {0xFE, 0x28, 0x37}, 2, 0x00},
      {"cp_then_ccf", {0xFE, 0x28, 0x3F}, 2, 0x00},
      // LD A,B does not write F: A OR F = 0x28.
      {"cp_ld_then_scf", {0xFE, 0x28, 0x78, 0x37}, 3, 0x28},
      // POP AF replaces F without counting as a flag write.
      {"pop_af_then_scf", {0x31, 0x00, 0x80, 0xF1, 0x37}, 3, 0x28},
      {"pop_af_then_ccf", {0x31, 0x00, 0x80, 0xF1, 0x3F}, 3, 0x28},
      // A DD prefix byte is a step of its own that writes no flags.
      {"cp_dd_scf", {0xFE, 0x28, 0xDD, 0x37}, 2, 0x28},
      // EX AF,AF' brings F = 0x28 in without a flag write.
      {"ex_af_then_scf", {0x08, 0x37}, 2, 0x28},
      // XOR A: A = 0, F = 0x44: nothing in bits 5 and 3 either way.
      {"xor_then_scf", {0xAF, 0x37}, 2, 0x00},
  };
  for (const QCase& q : cases) {
    SCOPED_TRACE(q.name);
    this->cpu.PowerOn();
    std::memset(this->cpu.mem, 0, sizeof this->cpu.mem);
    uint16_t at = 0;
    for (uint8_t b : q.program) this->cpu.mem[at++] = b;
    this->cpu.mem[0x8000] = 0x28;  // F for POP AF
    this->cpu.mem[0x8001] = 0x00;  // A for POP AF
    this->cpu.AF.W = 0x0000;
    this->cpu.AF_.W = 0x0028;
    this->cpu.BC.W = 0x0000;
    this->RunInstructions(q.instructions);
    EXPECT_EQ(this->cpu.F() & 0x28, q.expectBits53);
    EXPECT_TRUE(this->cpu.LastInstructionSetFlags);
  }
}

TYPED_TEST(Z80Targeted, QIsClearedByAcceptedInterruptButNotByNmi) {
  auto& c = this->cpu;
  // CP 0x28 at 0; the interrupt or NMI comes next; SCF at the handler.
  c.Load(0x0000, {0xFE, 0x28, 0x00});
  c.Load(0x0038, {0x37});
  c.Load(0x0066, {0x37});
  c.AF.W = 0x0000;
  c.SP = 0x8000;
  c.IFF1 = c.IFF2 = 1;
  c.InterruptMode = 1;
  this->RunInstructions(1);
  c.IntLine = LineState::low;
  c.Execute(1);  // acceptance only
  EXPECT_EQ(c.PC, 0x0038);
  c.IntLine = LineState::high;
  this->RunInstructions(1);
  EXPECT_EQ(c.F() & 0x28, 0x28);

  c.PowerOn();
  c.AF.W = 0x0000;
  c.SP = 0x8000;
  c.PC = 0;
  this->RunInstructions(1);
  c.RaiseNMI();
  c.Execute(1);
  EXPECT_EQ(c.PC, 0x0066);
  this->RunInstructions(1);
  EXPECT_EQ(c.F() & 0x28, 0x00);
}

// ---- Block instructions: the repeat step.

TYPED_TEST(Z80Targeted, BlockRepeatTakesBits53FromInstructionAddress) {
  auto& c = this->cpu;
  // LDIR at 0x2800: while repeating, bits 5 and 3 come from 0x28.
  c.PC = 0x2800;
  c.Load(0x2800, {0xED, 0xB0});
  c.HL.W = 0x4000;
  c.DE.W = 0x5000;
  c.BC.W = 2;
  c.AF.W = 0x0000;
  uint32_t t = c.Execute(1);
  EXPECT_EQ(t, 21u);
  EXPECT_EQ(c.PC, 0x2800);
  EXPECT_EQ(c.WZ, 0x2801);
  EXPECT_EQ(c.F() & 0x2C, 0x2C);  // P/V set (BC = 1), bits 5 and 3 from 0x28
  t = c.Execute(1);
  EXPECT_EQ(t, 16u);
  EXPECT_EQ(c.PC, 0x2802);
  EXPECT_EQ(c.F() & 0x2C, 0x00);  // last byte 0 + A 0: bits from n = 0
}

struct BlockIOCase {
  const char* name;
  uint8_t opcode;  // B2 INIR, B3 OTIR, BA INDR, BB OTDR
  uint16_t bc;
  uint16_t hl;
  uint8_t memByte;  // byte at HL (OTIR/OTDR)
  uint8_t expectF;
  uint16_t expectWZ;
};

TYPED_TEST(Z80Targeted, BlockIORepeatFlags) {
  // Worked by hand from the hardware rules; the program is at 0x0000 so bits
  // 5 and 3 of a repeat are 0. The port returns its high byte (B before the
  // decrement) for INIR/INDR.
  const BlockIOCase cases[] = {
      // OTIR, v = 0x80, L after = 0x01: k = 0x81 (no carry); B 2 -> 1.
      // F = SZ53[1] | parity[1 ^ 1] | N = 0x06; repeat, C clear:
      // P/V ^= parity[1] ^ 4 -> P/V clear: 0x02.
      {"otir_no_carry", 0xB3, 0x0210, 0x8000, 0x80, 0x02, 0x0001},
      // OTIR, v = 0xFF, L after = 0x01: k = 0x100 (carry), B 0x11 -> 0x10.
      // F = SZ53[0x10] | 0x11 | parity[0 ^ 0x10] (odd: 0) | N = 0x13;
      // repeat, C set, bit 7 set: H = (B & 0x0F) == 0 -> 1;
      // P/V ^= parity[0x0F & 7 = 7] (odd: 0) ^ 4 -> 0x04: 0x17.
      {"otir_carry_bit7", 0xB3, 0x1110, 0x8000, 0xFF, 0x17, 0x0001},
      // OTDR, v = 0x7F, L after = 0x8000 - 1 -> L = 0xFF: k = 0x17E (carry),
      // B 0x20 -> 0x1F. F = SZ53[0x1F] (0x08) | 0x11 | parity[6 ^ 0x1F = 0x19]
      // (odd: 0) = 0x19; repeat: bits 5/3 from 0x00 -> 0x11; C set, bit 7
      // clear: H = (0x1F & 0x0F) == 0x0F -> 1; P/V ^= parity[0x20 & 7 = 0]
      // (even: 4) ^ 4 -> unchanged: 0x11.
      {"otdr_carry_no_bit7", 0xBB, 0x2010, 0x8000, 0x7F, 0x11, 0x0001},
      // INIR, C = 0xFE, port byte = B = 0x03: k = 0xFF + 3 = 0x102 (carry),
      // B 3 -> 2. F = SZ53[2] | 0x11 | parity[2 ^ 2] (4) = 0x15; repeat,
      // bit 7 clear: H = (2 & 0x0F) == 0x0F -> 0; P/V ^= parity[3] (4) ^ 4
      // -> unchanged: 0x05.
      {"inir_carry", 0xB2, 0x03FE, 0x8000, 0x00, 0x05, 0x0001},
  };
  for (const BlockIOCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto& c = this->cpu;
    c.PowerOn();
    c.Load(0x0000, {0xED, k.opcode});
    c.mem[k.hl] = k.memByte;
    c.BC.W = k.bc;
    c.HL.W = k.hl;
    c.AF.W = 0x0000;
    uint32_t t = c.Execute(1);
    EXPECT_EQ(t, 21u);
    EXPECT_EQ(c.PC, 0x0000);
    EXPECT_EQ(c.F(), k.expectF);
    EXPECT_EQ(c.WZ, k.expectWZ);
  }
}

// ---- HALT and interrupts.

TYPED_TEST(Z80Targeted, HaltCyclesThenInterruptPushesAddressAfterHalt) {
  auto& c = this->cpu;
  c.PC = 0x8000;
  c.Load(0x8000, {0x76});
  c.SP = 0xC000;
  c.IFF1 = c.IFF2 = 1;
  c.InterruptMode = 1;
  c.Execute(4);
  EXPECT_TRUE(c.Halted);
  EXPECT_EQ(c.PC, 0x8000);
  uint8_t r = c.R;
  c.fetches.clear();
  uint32_t t = c.Execute(12);
  EXPECT_EQ(t, 12u);
  EXPECT_EQ(static_cast<uint8_t>(c.R - r), 3);  // one refresh per HALT cycle
  EXPECT_EQ(c.fetches, (std::vector<uint16_t>{0x8001, 0x8001, 0x8001}));
  EXPECT_EQ(c.PC, 0x8000);
  EXPECT_TRUE(c.haltDI.empty());

  c.IntLine = LineState::low;
  r = c.R;
  t = c.Execute(1);
  EXPECT_EQ(t, 13u);
  EXPECT_FALSE(c.Halted);
  EXPECT_EQ(c.PC, 0x0038);
  EXPECT_EQ(c.WZ, 0x0038);
  EXPECT_EQ(c.SP, 0xBFFE);
  EXPECT_EQ(c.mem[0xBFFE], 0x01);
  EXPECT_EQ(c.mem[0xBFFF], 0x80);
  EXPECT_EQ(static_cast<uint8_t>(c.R - r), 1);
  EXPECT_EQ(c.IFF1, 0);
  EXPECT_EQ(c.IFF2, 0);
  EXPECT_EQ(c.intAccepted, 1);
}

TYPED_TEST(Z80Targeted, HaltWithInterruptsDisabledReportsOnce) {
  auto& c = this->cpu;
  c.PC = 0x1234;
  c.Load(0x1234, {0xDD, 0x76});  // a prefix before HALT is ignored
  c.Execute(40);
  EXPECT_TRUE(c.Halted);
  EXPECT_EQ(c.PC, 0x1235);
  EXPECT_EQ(c.haltDI, (std::vector<uint16_t>{0x1235}));
}

TYPED_TEST(Z80Targeted, LdAIOrRThenInterruptClearsParityButNmiDoesNot) {
  for (int run = 0; run < 4; ++run) {
    const bool nmi = run & 1;
    const uint8_t op = run < 2 ? 0x57 : 0x5F;  // LD A,I or LD A,R
    SCOPED_TRACE(std::string(nmi ? "nmi " : "int ") + (op == 0x57 ? "ld a,i" : "ld a,r"));
    auto& c = this->cpu;
    c.PowerOn();
    c.Load(0x0000, {0xED, op, 0x00});
    c.I = 0xFF;
    c.SetR(0xFD);  // two fetches later R reads 0xFF: bit 7 is held, not counted
    c.SP = 0xC000;
    c.IFF1 = c.IFF2 = 1;
    c.InterruptMode = 1;
    c.Execute(1);  // LD A,I
    EXPECT_EQ(c.F() & 0x04, 0x04);
    if (nmi) c.RaiseNMI(); else c.IntLine = LineState::low;
    c.Execute(1);
    EXPECT_EQ(c.PC, nmi ? 0x0066 : 0x0038);
    EXPECT_EQ(c.F() & 0x04, nmi ? 0x04 : 0x00);
    EXPECT_EQ(c.A(), 0xFF);
  }
}

TYPED_TEST(Z80Targeted, InterruptModesAndDataBus) {
  struct ModeCase {
    const char* name;
    uint8_t mode;
    int bus;  // -1: default 0xFF
    uint16_t expectPC;
    uint32_t expectT;
  };
  const ModeCase cases[] = {
      {"im0_ignores_bus", 0, 0xC7, 0x0038, 13},
      {"im1", 1, 0x00, 0x0038, 13},
      {"im2_default_bus", 2, -1, 0x1234, 19},  // vector at 0x3BFF
      {"im2_bus_0x20", 2, 0x20, 0x5678, 19},   // vector at 0x3B20
  };
  for (const ModeCase& m : cases) {
    SCOPED_TRACE(m.name);
    auto& c = this->cpu;
    c.PowerOn();
    std::memset(c.mem, 0, sizeof c.mem);
    c.Load(0x3BFF, {0x34, 0x12});
    c.Load(0x3B20, {0x78, 0x56});
    c.I = 0x3B;
    c.PC = 0x4000;
    c.SP = 0xC000;
    c.IFF1 = c.IFF2 = 1;
    c.InterruptMode = m.mode;
    c.busByte = m.bus;
    c.IntLine = LineState::low;
    EXPECT_TRUE(c.IsInterruptPending());
    uint32_t t = c.Execute(1);
    EXPECT_EQ(t, m.expectT);
    EXPECT_EQ(c.PC, m.expectPC);
    EXPECT_EQ(c.WZ, m.expectPC);
    EXPECT_EQ(c.DataBus, m.bus < 0 ? 0xFF : m.bus);
    EXPECT_EQ(c.mem[0xBFFE], 0x00);
    EXPECT_EQ(c.mem[0xBFFF], 0x40);
  }
}

TYPED_TEST(Z80Targeted, EiHoldsOffInterruptForOneInstruction) {
  auto& c = this->cpu;
  c.Load(0x0000, {0xFB, 0xFB, 0x00, 0x00});  // EI; EI; NOP
  c.SP = 0xC000;
  c.InterruptMode = 1;
  c.IntLine = LineState::low;
  c.Execute(1);
  c.Execute(1);
  EXPECT_EQ(c.PC, 2);  // a chain of EIs keeps the interrupt off
  c.Execute(1);
  EXPECT_EQ(c.PC, 3);  // the instruction after EI completes first
  c.Execute(1);
  EXPECT_EQ(c.PC, 0x0038);
  EXPECT_EQ(c.mem[0xBFFE], 0x03);
}

// Within one long run: the interrupt waits for the instruction after EI, and
// a line pulled low by a hook in the middle of an instruction is seen at the
// very next boundary.
TYPED_TEST(Z80Targeted, InterruptsWithinOneRun) {
  auto& c = this->cpu;
  c.Load(0x0000, {0xFB, 0x00, 0x00, 0x00});  // EI; NOP; NOP
  c.SP = 0xC000;
  c.InterruptMode = 1;
  c.IntLine = LineState::low;
  uint32_t t = c.Execute(4 + 4 + 1);
  EXPECT_EQ(t, 4u + 4u + 13u);
  EXPECT_EQ(c.PC, 0x0038);
  EXPECT_EQ(c.mem[0xBFFE], 0x02);
  EXPECT_EQ(c.intAccepted, 1);

  c.PowerOn();
  c.intOnWrite = 0x9000;
  // EI; LD HL,0x9000; NOP; LD (HL),A; NOP; NOP
  c.Load(0x0000, {0xFB, 0x21, 0x00, 0x90, 0x00, 0x77, 0x00, 0x00});
  c.SP = 0xC000;
  c.InterruptMode = 1;
  t = c.Execute(4 + 10 + 4 + 7 + 1);
  EXPECT_EQ(t, 4u + 10u + 4u + 7u + 13u);
  EXPECT_EQ(c.PC, 0x0038);
  EXPECT_EQ(c.mem[0xBFFE], 0x06);
  EXPECT_EQ(c.intAccepted, 2);
}

TYPED_TEST(Z80Targeted, NmiWhileInterruptsDisabled) {
  auto& c = this->cpu;
  c.PC = 0x8000;
  c.Load(0x8000, {0x76});
  c.SP = 0xC000;
  c.IFF1 = 0;
  c.IFF2 = 1;
  c.IntLine = LineState::low;  // ignored: IFF1 is 0
  c.Execute(8);
  EXPECT_TRUE(c.Halted);
  EXPECT_FALSE(c.AcceptInterrupt());
  EXPECT_TRUE(c.Halted);
  EXPECT_EQ(c.PC, 0x8000);

  c.NMILine = LineState::low;  // a pulse is latched only while the line is high
  c.RaiseNMI();
  EXPECT_FALSE(c.NMIPending);
  c.NMILine = LineState::high;
  c.RaiseNMI();
  EXPECT_TRUE(c.IsNMIPending());
  uint8_t r = c.R;
  uint32_t t = c.Execute(1);
  EXPECT_EQ(t, 11u);
  EXPECT_EQ(c.PC, 0x0066);
  EXPECT_EQ(c.WZ, 0x0066);
  EXPECT_FALSE(c.Halted);
  EXPECT_FALSE(c.NMIPending);
  EXPECT_EQ(c.IFF1, 0);
  EXPECT_EQ(c.IFF2, 1);
  EXPECT_EQ(static_cast<uint8_t>(c.R - r), 1);
  EXPECT_EQ(c.mem[0xBFFE], 0x01);  // the address after the HALT
  EXPECT_EQ(c.mem[0xBFFF], 0x80);
  EXPECT_EQ(c.nmiAccepted, 1);

  // RETN restores IFF1 from IFF2.
  c.Load(0x0066, {0xED, 0x45});
  c.IntLine = LineState::high;
  c.Execute(1);
  EXPECT_EQ(c.PC, 0x8001);
  EXPECT_EQ(c.IFF1, 1);
}

// ---- Hooks the exercisers cannot see.

TYPED_TEST(Z80Targeted, EdTrapsReturnsAndOpcodeFetchLine) {
  auto& c = this->cpu;
  c.PC = 0x1000;
  c.SP = 0xC000;
  c.Load(0x1000, {0xED, 0x77,               // no instruction
                  0xDD, 0xED, 0xFF,         // DD has no effect on ED
                  0xDD, 0xCB, 0x05, 0x06,   // RLC (IX+5)
                  0xED, 0x45,               // RETN
                  });
  c.Load(0xC000, {0x00, 0x20, 0x00, 0x30});  // return addresses 0x2000, 0x3000
  c.Load(0x2000, {0xED, 0x4D});              // RETI
  c.IX.W = 0x8000;
  uint8_t r = c.R;
  uint32_t t = c.Execute(1);
  EXPECT_EQ(t, 8u);
  t = c.Execute(1);
  EXPECT_EQ(t, 12u);
  EXPECT_EQ(c.unknownED, (std::vector<std::pair<uint16_t, uint8_t>>{{0x1000, 0x77}, {0x1003, 0xFF}}));
  EXPECT_EQ(static_cast<uint8_t>(c.R - r), 5);
  c.fetches.clear();
  t = c.Execute(1);
  EXPECT_EQ(t, 23u);
  EXPECT_EQ(c.WZ, 0x8005);
  EXPECT_EQ(static_cast<uint8_t>(c.R - r), 7);
  // Only the DD and CB bytes are opcode fetches; d and the operation are reads.
  EXPECT_EQ(c.fetches, (std::vector<uint16_t>{0x1005, 0x1006}));
  c.Execute(1);  // RETN: no RETI report
  EXPECT_EQ(c.PC, 0x2000);
  EXPECT_TRUE(c.reti.empty());
  c.Execute(1);
  EXPECT_EQ(c.PC, 0x3000);
  EXPECT_EQ(c.reti, (std::vector<uint16_t>{0x3000}));
}

// ---- Run loop.

TYPED_TEST(Z80Targeted, PrefixFloodStopsWithDdfdLoop) {
  auto& c = this->cpu;
  std::memset(c.mem, 0xDD, sizeof c.mem);  // 64K of DD, and on around
  uint32_t t = c.Execute(1);
  EXPECT_EQ(c.StopState, Z80State::ddfd_loop);
  EXPECT_EQ(t, 65536u * 4);
  EXPECT_EQ(c.InstructionCount, 65536u);
  EXPECT_EQ(c.R & 0x7F, 0);  // 65536 refreshes
  EXPECT_EQ(c.IndexSelector, 1u);
  EXPECT_EQ(c.PC, 0x0000);  // wrapped once round memory
  // The next run continues the chain: 70000 bytes in all.
  std::memset(c.mem, 0, sizeof c.mem);
  std::memset(c.mem, 0xDD, 70000 - 65536);
  c.Load(70000 - 65536, {0x21, 0x34, 0x12});  // the chain ends in LD IX,nn
  t = c.Execute(1);
  EXPECT_EQ(c.StopState, Z80State::exhausted);
  EXPECT_EQ(t, (70000u - 65536u) * 4 + 10);
  EXPECT_EQ(c.IX.W, 0x1234);
  EXPECT_EQ(c.IndexSelector, 0u);
}

TYPED_TEST(Z80Targeted, CountdownStopsBetweenInstructions) {
  auto& c = this->cpu;
  c.Load(0x0000, {0x00, 0x00, 0xDD, 0x7E, 0x01, 0x00});  // NOP NOP LD A,(IX+1) NOP
  c.Countdown = 3;
  c.CountdownActive = true;
  c.Execute(1000);
  EXPECT_EQ(c.StopState, Z80State::r_countdown_zero);
  EXPECT_EQ(c.PC, 0x0005);
  EXPECT_EQ(c.Countdown, 0);
  EXPECT_FALSE(c.CountdownActive);
  EXPECT_EQ(c.TStates, 4u + 4u + 19u);
}

TYPED_TEST(Z80Targeted, ExitRequestedStopsAtBoundary) {
  auto& c = this->cpu;
  // Requested before an instruction: it does not run.
  c.Load(0x0000, {0x00, 0x00, 0x3C, 0x00});
  c.exitAtPC = 2;
  uint32_t t = c.Execute(1000);
  EXPECT_EQ(c.StopState, Z80State::exit_requested);
  EXPECT_EQ(t, 8u);
  EXPECT_EQ(c.PC, 2);
  EXPECT_EQ(c.InstructionStartPC, 2);
  EXPECT_EQ(c.A(), 0xFF);

  // Requested by a write inside an instruction: it completes, the run stops
  // at the next boundary.
  c.PowerOn();
  c.exitAtPC = -1;
  c.exitOnWrite = 0x9000;
  c.Load(0x0000, {0x21, 0x00, 0x90, 0x34, 0x00, 0x00});  // LD HL,0x9000; INC (HL)
  c.mem[0x9000] = 0x41;
  t = c.Execute(1000);
  EXPECT_EQ(c.StopState, Z80State::exit_requested);
  EXPECT_EQ(t, 10u + 11u);
  EXPECT_EQ(c.PC, 4);
  EXPECT_EQ(c.mem[0x9000], 0x42);
  // A new run clears the request.
  c.exitOnWrite = -1;
  t = c.Execute(4);
  EXPECT_EQ(c.StopState, Z80State::exhausted);
  EXPECT_EQ(c.PC, 5);
}

TYPED_TEST(Z80Targeted, RunLoopCounterEdges) {
  auto& c = this->cpu;
  // Nothing to do.
  EXPECT_EQ(c.Execute(0), 0u);
  EXPECT_EQ(c.StopState, Z80State::exhausted);
  EXPECT_EQ(c.PC, 0);

  // A target past 2^32 restarts the counter from 0 first.
  c.TStates = 0xFFFFFFF0u;
  uint32_t t = c.Execute(100);
  EXPECT_EQ(t, 100u);
  EXPECT_EQ(c.TStates, 100u);
  EXPECT_EQ(c.StartTStates, 0u);

  // A target that just fits, overshot by the last instruction across 2^32:
  // the run ends there instead of starting round again.
  c.TStates = 0xFFFFFFF0u;
  c.PC = 0;
  t = c.Execute(0xF);
  EXPECT_EQ(t, 16u);
  EXPECT_EQ(c.TStates, 0u);
  EXPECT_EQ(c.PC, 4);
  EXPECT_EQ(c.StopState, Z80State::exhausted);

  // WAIT held low: time passes, nothing runs, StopState is kept.
  c.StopState = Z80State::exit_requested;
  c.WaitLine = LineState::low;
  c.TStates = 50;
  EXPECT_EQ(c.Execute(30), 30u);
  EXPECT_EQ(c.TStates, 80u);
  EXPECT_EQ(c.PC, 4);
  EXPECT_EQ(c.StopState, Z80State::exit_requested);
}

TYPED_TEST(Z80Targeted, ResetKeepsCountersAndOptionallyPairs) {
  auto& c = this->cpu;
  c.BC.W = 0x1234;
  c.PC = 0x4000;
  c.TStates = 777;
  c.SetR(0xFF);
  c.Execute(4);
  EXPECT_EQ(c.GetR(), 0x80);  // bit 7 stays, the low 7 bits count
  c.Reset(false);
  EXPECT_EQ(c.BC.W, 0x1234);
  EXPECT_EQ(c.PC, 0);
  EXPECT_EQ(c.AF.W, 0xFFFF);
  EXPECT_EQ(c.SP, 0xFFFF);
  EXPECT_EQ(c.GetR(), 0);
  EXPECT_EQ(c.TStates, 781u);
  c.Reset(true);
  EXPECT_EQ(c.BC.W, 0xFFFF);
}

// ---- An INT line that follows bit 6 of R before every instruction (the
// ZX81's). The run on a slot table derives the line itself and runs HALT
// cycles in one go where nothing can happen between them; it must take the
// same interrupts at the same T-states as the generic engine, which calls
// the hook at every boundary.

class RLineCpu : public TestCpu {
 public:
  void OnBeforeInstruction(uint16_t pc) override {
    IntLine = (GetR() & 0x40) ? LineState::high : LineState::low;
    TestCpu::OnBeforeInstruction(pc);
  }
};

// The run of a class with a slot table must leave the state the generic
// engine leaves, which does everything cycle by cycle through the hooks:
// the processor, the address of its last instruction and the memory.
void ExpectSameState(const TestCpu& slots, const TestCpu& generic) {
  velvtest::ExpectSameProcessorState(slots, generic);
  EXPECT_EQ(slots.InstructionStartPC, generic.InstructionStartPC);
  EXPECT_EQ(std::memcmp(slots.mem, generic.mem, sizeof slots.mem), 0);
}

class RLineSlotCpu final : public RLineCpu {
 public:
  static constexpr bool kMemorySlots = true;
  static constexpr bool kIntLineFromR = true;

  RLineSlotCpu() {
    InstallEngine<RLineSlotCpu>();
    for (uint32_t slot = 0; slot < velvz80::MemorySlots::kCount; ++slot) {
      uint8_t* page = mem + slot * velvz80::MemorySlots::kSize;
      slots.SetPages(slot, page, page);
    }
    SetMemorySlots(slots);
  }

  velvz80::MemorySlots slots;
};

TEST(Z80IntLineFromR, SameInterruptsAsTheHookAtEveryBoundary) {
  struct Program {
    const char* name;
    std::vector<uint8_t> code;  // at 0x0000
    int slice;                  // T-states per Execute
  };
  // The handler at 0x0038 counts at 0x9000 and returns with interrupts on.
  const std::vector<uint8_t> handler = {0x34, 0xFB, 0xC9};  // INC (HL); EI; RET
  const Program programs[] = {
      // IM 1; LD HL,0x9000; LD A,0x35; LD R,A; EI; HALT; JR -3
      {"halt_loop", {0xED, 0x56, 0x21, 0x00, 0x90, 0x3E, 0x35, 0xED, 0x4F, 0xFB, 0x76, 0x18, 0xFD}, 997},
      // The same with runs ending every 13 T-states, mid-HALT.
      {"halt_loop_short_runs", {0xED, 0x56, 0x21, 0x00, 0x90, 0x3E, 0x35, 0xED, 0x4F, 0xFB, 0x76, 0x18, 0xFD}, 13},
      // IM 1; LD HL,0x9000; EI; NOP; NOP; LD B,(HL); JR -5
      {"nop_loop", {0xED, 0x56, 0x21, 0x00, 0x90, 0xFB, 0x00, 0x00, 0x46, 0x18, 0xFB}, 1000},
      // DI; HALT: only the countdown of time.
      {"di_halt", {0xF3, 0x76}, 333},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    auto generic = std::make_unique<RLineCpu>();
    auto slots = std::make_unique<RLineSlotCpu>();
    for (TestCpu* c : {static_cast<TestCpu*>(generic.get()), static_cast<TestCpu*>(slots.get())}) {
      for (size_t i = 0; i < p.code.size(); ++i) c->mem[i] = p.code[i];
      for (size_t i = 0; i < handler.size(); ++i) c->mem[0x38 + i] = handler[i];
      c->SP = 0xF000;
    }
    for (int run = 0; run < 200000 / p.slice; ++run) {
      generic->Execute(static_cast<uint32_t>(p.slice));
      slots->Execute(static_cast<uint32_t>(p.slice));
      ExpectSameState(*slots, *generic);
      ASSERT_FALSE(::testing::Test::HasFailure()) << "run " << run;
      ASSERT_EQ(slots->intAccepted, generic->intAccepted) << "run " << run;
    }
    if (std::string(p.name) != "di_halt") {
      EXPECT_GT(generic->intAccepted, 20);
    }
  }
}

// ---- The run on slots that need no hooks takes its shortest paths: word
// accesses in one load, contended ones on a short way, LDIR and LDDR turning
// inside the instruction. It must end every run in the state of the generic
// engine (ExpectSameState); a second pair adds contention to 0x8000-0xBFFF (a delay that changes with the
// T-state, internal cycles too).

// The contention both engines of the second pair apply.
constexpr bool InContendedArea(uint16_t address) { return (address & 0xC000) == 0x8000; }
constexpr uint32_t DelayAt(uint32_t tstate) { return (tstate * 5 + (tstate >> 3)) % 7; }

class ContendedGenericCpu : public TestCpu {
 public:
  uint8_t lastContended = 0;
  void AddTStates(uint32_t count, uint16_t address) override {
    if (InContendedArea(address)) TStates += DelayAt(TStates);
    TStates += count;
  }
  void AddTStatesRepeated(uint32_t count, uint16_t address) override {
    for (uint32_t i = 0; i < count; ++i) AddTStates(1, address);
  }
  uint8_t ReadMemory(uint16_t a) override {
    const uint8_t v = TestCpu::ReadMemory(a);
    if (InContendedArea(a)) lastContended = v;
    return v;
  }
  void WriteMemory(uint16_t a, uint8_t v) override {
    TestCpu::WriteMemory(a, v);
    if (InContendedArea(a)) lastContended = v;
  }
};

template <bool kContended>
class PlainSlotCpu final : public std::conditional_t<kContended, ContendedGenericCpu, TestCpu> {
 public:
  static constexpr bool kMemorySlots = true;
  static constexpr bool kContention = kContended;

  PlainSlotCpu() {
    this->template InstallEngine<PlainSlotCpu>();
    for (uint32_t slot = 0; slot < velvz80::MemorySlots::kCount; ++slot) {
      uint8_t* page = this->mem + slot * velvz80::MemorySlots::kSize;
      slots.SetPages(slot, page, page);
      if (kContended && InContendedArea(static_cast<uint16_t>(slot << 10))) {
        slots.SetFlags(slot, velvz80::kSlotContended);
      }
    }
    // One slot takes the full path, so that a copy can run into it.
    slots.SetFlags(0xC000 >> 10, velvz80::kSlotReadHook | velvz80::kSlotWriteHook);
    this->SetMemorySlots(slots);
  }
  uint32_t ContentionDelay(uint32_t tstate, uint16_t) const { return DelayAt(tstate); }
  bool ContendsInternalCycles() const { return true; }
  void OnContendedByte(uint8_t v) {
    if constexpr (kContended) this->lastContended = v;
  }

  velvz80::MemorySlots slots;
};

// Each run either lasts a slice of T-states or, with countdowns, ends at
// the boundary where a countdown of fetches runs out (as a recorded frame
// does), the counts taking turns from a list that starts small.
template <bool kContended>
void ExpectSameRunsAsTheGenericEngine(bool countdowns) {
  struct Program {
    const char* name;
    std::vector<uint8_t> code;  // at 0x0000
    int slice;                  // T-states per Execute
  };
  const Program programs[] = {
      // LD HL,0x0100; LD DE,0x8000; LD BC,0x0300; LDIR; JR -13 (over slot ends)
      {"ldir", {0x21, 0x00, 0x01, 0x11, 0x00, 0x80, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x18, 0xF3}, 1000},
      {"ldir_short_runs", {0x21, 0x00, 0x01, 0x11, 0x00, 0x80, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x18, 0xF3}, 37},
      // LD HL,0x8FFF; LD DE,0x8FFE; LD BC,0x0400; LDDR; JR -13
      {"lddr_overlapping", {0x21, 0xFF, 0x8F, 0x11, 0xFE, 0x8F, 0x01, 0x00, 0x04, 0xED, 0xB8, 0x18, 0xF3}, 999},
      // A copy that runs over its own ED B0 at 0x0009 (a fill from 0x0000
      // with what it reads), then whatever that leaves.
      {"ldir_over_itself", {0x21, 0x00, 0x00, 0x11, 0x01, 0x00, 0x01, 0x40, 0x00, 0xED, 0xB0, 0x76}, 500},
      // A copy from plain memory into the hooked slot and on out of it.
      {"ldir_into_hooks", {0x21, 0x00, 0x20, 0x11, 0x00, 0xBE, 0x01, 0x00, 0x06, 0xED, 0xB0, 0x18, 0xF3}, 2000},
      // CALL, PUSH, POP, LD (nn),HL and LD HL,(nn) on both sides of slot
      // boundaries: SP 0x8001 pushes across 0x8000; nn 0x83FF straddles.
      {"words", {0x31, 0x01, 0x80, 0x21, 0x34, 0x12, 0xE5, 0xCD, 0x20, 0x00, 0xE1, 0x22, 0xFF, 0x83,
                 0x2A, 0xFF, 0x83, 0x23, 0x18, 0xF2}, 211},
      // The same code run from the contended area: LD HL,0x2000; LD DE,0x9000;
      // LD BC,0x0200; LDIR; BIT 5,(HL); INC (HL); JP 0x8000.
      {"code_in_8000", {0xC3, 0x00, 0x80}, 173},
      // LD HL,0x8100; BIT 5,(HL); JR Z,-4: waiting on a clear bit of a
      // contended byte, runs ending after either instruction.
      {"bit_wait", {0x21, 0x00, 0x81, 0xCB, 0x6E, 0x28, 0xFC}, 1000},
      {"bit_wait_short_runs", {0x21, 0x00, 0x81, 0xCB, 0x6E, 0x28, 0xFC}, 37},
      // LD HL,0x2005 (0x23); BIT 1,(HL); JR NZ,-4: waiting on a set bit.
      {"bit_wait_set", {0x21, 0x05, 0x20, 0xCB, 0x4E, 0x20, 0xFC}, 101},
      // The same from the contended area: the turns go one by one.
      {"bit_wait_in_8000", {0x21, 0x00, 0x81, 0xC3, 0x20, 0x80}, 211},
      // DI; HALT: HALT cycles to the end.
      {"di_halt", {0xF3, 0x76}, 333},
      // LD IX,0x2000, then code in the hooked slot: RLC B; LD A,(IX+1);
      // NOP; NEG; RLC (IX+1); JP 0xC3F8 (every fetch there through a hook);
      // at 0xC3F8 NOPs that run on out of the hooked slot, then JP 0x0004.
      {"hooked_code", {0xDD, 0x21, 0x00, 0x20, 0xC3, 0x00, 0xC0}, 97},
  };
  const std::vector<uint8_t> atC000 = {0xCB, 0x00, 0xDD, 0x7E, 0x01, 0x00, 0xED, 0x44,
                                       0xDD, 0xCB, 0x01, 0x06, 0xC3, 0xF8, 0xC3};
  std::vector<uint8_t> atC3F8(12, 0x00);
  atC3F8.insert(atC3F8.end(), {0xC3, 0x04, 0x00});
  const int32_t kCountdowns[] = {1, 2, 3, 1, 5, 8, 13, 2, 64, 333, 1, 1000, 4093, 7, 20000};
  const std::vector<uint8_t> at8000 = {0x21, 0x00, 0x20, 0x11, 0x00, 0x90, 0x01, 0x00, 0x02, 0xED, 0xB0,
                                       0xCB, 0x6E, 0x34, 0xC3, 0x00, 0x80};
  const std::vector<uint8_t> bitWait8020 = {0xCB, 0x6E, 0x28, 0xFC};
  using Generic = std::conditional_t<kContended, ContendedGenericCpu, TestCpu>;
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    auto generic = std::make_unique<Generic>();
    auto slots = std::make_unique<PlainSlotCpu<kContended>>();
    for (TestCpu* c : {static_cast<TestCpu*>(generic.get()), static_cast<TestCpu*>(slots.get())}) {
      for (uint32_t i = 0; i < 0x4000; ++i) c->mem[0x2000 + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
      for (size_t i = 0; i < p.code.size(); ++i) c->mem[i] = p.code[i];
      for (size_t i = 0; i < at8000.size(); ++i) c->mem[0x8000 + i] = at8000[i];
      c->mem[0x0020] = 0xC9;  // RET
      for (size_t i = 0; i < bitWait8020.size(); ++i) c->mem[0x8020 + i] = bitWait8020[i];
      for (size_t i = 0; i < atC000.size(); ++i) c->mem[0xC000 + i] = atC000[i];
      for (size_t i = 0; i < atC3F8.size(); ++i) c->mem[0xC3F8 + i] = atC3F8[i];
    }
    const int runs = countdowns ? 2 * static_cast<int>(std::size(kCountdowns)) : 300000 / p.slice;
    for (int run = 0; run < runs; ++run) {
      uint32_t length = static_cast<uint32_t>(p.slice);
      if (countdowns) {
        for (TestCpu* c : {static_cast<TestCpu*>(generic.get()), static_cast<TestCpu*>(slots.get())}) {
          c->Countdown = kCountdowns[run % std::size(kCountdowns)];
          c->CountdownActive = true;
        }
        length = 1000000;
      }
      generic->Execute(length);
      slots->Execute(length);
      ExpectSameState(*slots, *generic);
      EXPECT_EQ(slots->StopState, generic->StopState);
      EXPECT_EQ(slots->Countdown, generic->Countdown);
      EXPECT_EQ(slots->CountdownActive, generic->CountdownActive);
      if (countdowns) {
        EXPECT_EQ(generic->StopState, Z80State::r_countdown_zero);
      }
      ASSERT_FALSE(::testing::Test::HasFailure()) << "run " << run;
      if constexpr (kContended) {
        ASSERT_EQ(slots->lastContended, generic->lastContended) << "run " << run;
      }
    }
  }
}

TEST(Z80PlainSlots, SameRunsAsTheGenericEngine) { ExpectSameRunsAsTheGenericEngine<false>(false); }
TEST(Z80PlainSlots, SameRunsAsTheGenericEngineWithContention) { ExpectSameRunsAsTheGenericEngine<true>(false); }
// The run on slots goes round its general loop only where a countdown may
// have run out (its T-states bound by the fetches left): it must stop at
// the same boundary as the generic engine, which looks at every one.
TEST(Z80PlainSlots, ACountdownEndsTheRunWhereItEndsTheGenericOne) {
  ExpectSameRunsAsTheGenericEngine<false>(true);
  ExpectSameRunsAsTheGenericEngine<true>(true);
}

}  // namespace

// The run loop reads IntLine, Halted, NMIPending, CountdownActive,
// ExitRequested, InstructionHookArmed, PostEI and AfterLdAIR as one word at
// every boundary: they must lie side by side, and each one alone must take
// the word off its quiet value.
TEST(Z80Layout, BoundaryFlagsLieSideBySide) {
  auto cpu = std::make_unique<StaticCpu>();
  Z80& z = *cpu;
  using Engine = velvz80::Z80Engine<StaticCpu>;
  const bool* first = &z.Halted;
  EXPECT_EQ(reinterpret_cast<const void*>(&z.IntLine), reinterpret_cast<const void*>(first - 1));
  EXPECT_EQ(&z.NMIPending, first + 1);
  EXPECT_EQ(&z.CountdownActive, first + 2);
  EXPECT_EQ(&z.ExitRequested, first + 3);
  EXPECT_EQ(&z.InstructionHookArmed, first + 4);
  EXPECT_EQ(&z.PostEI, first + 5);
  EXPECT_EQ(&z.AfterLdAIR, first + 6);
  auto quiet = [&] {
    z.Halted = z.NMIPending = z.CountdownActive = z.ExitRequested = z.InstructionHookArmed = false;
    z.PostEI = z.AfterLdAIR = false;
    z.IntLine = LineState::high;
  };
  for (bool* flag : {&z.Halted, &z.NMIPending, &z.CountdownActive, &z.ExitRequested,
                     &z.InstructionHookArmed, &z.PostEI, &z.AfterLdAIR}) {
    quiet();
    EXPECT_TRUE(Engine::BoundaryQuiet(*cpu));
    *flag = true;
    EXPECT_FALSE(Engine::BoundaryQuiet(*cpu));
  }
  quiet();
  z.IntLine = LineState::low;
  EXPECT_FALSE(Engine::BoundaryQuiet(*cpu));
}
