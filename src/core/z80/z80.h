#pragma once

// The Z80 processor, exact to the T-state.
//
// The class knows nothing about any machine: every bus cycle is announced to
// the owner through the virtual hooks below before it happens (so that the
// machine can add contention at the cycle's address), and every memory and
// port access goes through a hook. Machine families subclass it.
//
// Speed: the instruction bodies live in a template (Z80Engine<D>, see
// z80_engine.h) that is instantiated once for the generic case (hooks called
// virtually) and may be instantiated again for a `final` subclass, whose hook
// calls the compiler then binds statically and inlines. A subclass opts in by
// calling InstallEngine<Self>() in its constructor from a source file that
// includes "core/z80/z80_engine.h"; its hook overrides must be public (or the
// class must befriend velvz80::Z80Engine<Self>).
//
// A final subclass may also hand the processor its machine's memory as a
// slot table (MemorySlots, SetMemorySlots) and declare kMemorySlots. Its
// Execute then keeps PC, the T-state counter and R in locals, reads and
// writes memory straight through the table, and adds contention and calls
// the memory hooks only for slots whose flags ask for them (see the flags
// below and the contract in "The threaded run with a slot table").

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

// Why the processor's run loop returned.
enum class Z80State : int32_t {
  running = 0,
  exhausted = 1,         // the T-state target was reached
  ddfd_loop = 2,         // 65536 consecutive DD/FD prefix bytes
  exit_requested = 3,    // ExitRequested was set
  r_countdown_zero = 4,  // Countdown reached zero
};

// Level of an input line of the processor.
enum class LineState : uint8_t { low = 0, high = 1 };

namespace velvz80 {

using ::LineState;
using ::Z80State;

static_assert(std::endian::native == std::endian::little,
              "register halves assume a little-endian host");

// Flags of a slot.
// Every read (opcode fetches included) goes through ReadMemory.
inline constexpr uint8_t kSlotReadHook = 0x01;
// Every write goes through WriteMemory.
inline constexpr uint8_t kSlotWriteHook = 0x02;
// Reads of the addresses the class's IsWatchedAddress accepts go through
// ReadMemory.
inline constexpr uint8_t kSlotWatch = 0x04;
// Opcode fetches (M1Line low) go through ReadMemory.
inline constexpr uint8_t kSlotFetchHook = 0x08;
// Memory cycles at these addresses are delayed by the class's
// ContentionDelay; internal cycles too while ContendsInternalCycles says so.
inline constexpr uint8_t kSlotContended = 0x10;
// An instruction boundary at an address the class's IsWatchedBoundary
// accepts goes round the run's general loop (which calls
// OnBeforeInstruction).
inline constexpr uint8_t kSlotBoundary = 0x20;
// Writes to the addresses the class's IsWatchedWrite accepts go through
// WriteMemory.
inline constexpr uint8_t kSlotWriteWatch = 0x40;

// The address space in 1 KB slots as a machine maps it: where the reads of
// each slot come from, where its writes go, and flags naming the accesses
// that need more than that. Beside them the run keeps, per slot and kind of
// access, one word it tests and indexes with a single load (see Entry).
class MemorySlots {
 public:
  static constexpr uint32_t kCount = 64;
  static constexpr uint32_t kSize = 1024;

  MemorySlots() {
    fetch_.fill(kSlow);
    load_.fill(kSlow);
    store_.fill(kSlow);
  }

  const uint8_t* Read(uint32_t slot) const { return read_[slot]; }
  uint8_t* Write(uint32_t slot) const { return write_[slot]; }
  uint8_t Flags(uint32_t slot) const { return flags_[slot]; }
  const std::array<const uint8_t*, kCount>& ReadPages() const { return read_; }

  // The setters leave a slot that does not change as it is (paging code
  // sets whole regions at a time).
  void SetRead(uint32_t slot, const uint8_t* page) { SetPages(slot, page, write_[slot]); }
  void SetWrite(uint32_t slot, uint8_t* page) { SetPages(slot, read_[slot], page); }
  void SetPages(uint32_t slot, const uint8_t* read, uint8_t* write) {
    if (read_[slot] == read && write_[slot] == write) return;
    read_[slot] = read;
    write_[slot] = write;
    Update(slot);
  }
  void SetFlags(uint32_t slot, uint8_t flags) {
    if (flags_[slot] == flags) return;
    flags_[slot] = flags;
    Update(slot);
  }
  // Every slot reads from read and writes to write (one page for all).
  void FillPages(const uint8_t* read, uint8_t* write) {
    for (uint32_t slot = 0; slot < kCount; ++slot) SetPages(slot, read, write);
  }

 private:
  template <class D>
  friend struct Z80Engine;

  // The flags that send each kind of access past its entry.
  static constexpr uint8_t kFetchFlags =
      kSlotReadHook | kSlotWatch | kSlotFetchHook | kSlotContended | kSlotBoundary;
  static constexpr uint8_t kLoadFlags = kSlotReadHook | kSlotWatch | kSlotContended;
  static constexpr uint8_t kStoreFlags = kSlotWriteHook | kSlotWriteWatch | kSlotContended;
  // The low bits of an entry: a slow one (odd), and the mark of a
  // contended page that needs nothing more (see Entry).
  static constexpr intptr_t kSlow = 1;
  static constexpr intptr_t kContendedTag = 2;

  // The page biased by the slot's first address, so that the full address
  // indexes it; with kContendedTag added when the slot's flags for the kind
  // of access are kSlotContended alone; kSlow when they ask for more, when
  // there is no page or when the page is not aligned to 4 bytes (the tags
  // need its low bits). The pages of a process lie far above the first
  // 64 KB.
  // The biased page first (kSlow for none or a misaligned one), then the
  // entry of each kind from it and the kind's flags.
  static intptr_t Biased(const void* page, uint32_t slot) {
    const intptr_t address = reinterpret_cast<intptr_t>(page);
    if (page == nullptr || (address & (kSlow | kContendedTag)) != 0) return kSlow;
    return address - static_cast<intptr_t>(slot * kSize);
  }
  static intptr_t Entry(intptr_t biased, uint8_t flags) {
    if (flags == 0) return biased;
    if (flags == kSlotContended && !(biased & kSlow)) return biased | kContendedTag;
    return kSlow;
  }
  void Update(uint32_t slot) {
    const uint8_t f = flags_[slot];
    const intptr_t read = Biased(read_[slot], slot);
    fetch_[slot] = Entry(read, f & kFetchFlags);
    load_[slot] = Entry(read, f & kLoadFlags);
    store_[slot] = Entry(Biased(write_[slot], slot), f & kStoreFlags);
  }

  // Opcode fetches (and the boundary watch); one more entry, always slow,
  // for the address after 0xFFFF, which the run's fetches leave unwrapped.
  std::array<intptr_t, kCount + 1> fetch_;
  std::array<intptr_t, kCount + 1> load_;  // other reads (the same extra entry)
  std::array<intptr_t, kCount> store_;  // writes
  std::array<const uint8_t*, kCount> read_{};
  std::array<uint8_t*, kCount> write_{};
  std::array<uint8_t, kCount> flags_{};
};

// A 16-bit register pair whose halves can be reached as bytes.
struct RegPair {
  uint16_t W;

  uint8_t& Hi() { return reinterpret_cast<uint8_t*>(&W)[1]; }
  uint8_t& Lo() { return reinterpret_cast<uint8_t*>(&W)[0]; }
  uint8_t Hi() const { return static_cast<uint8_t>(W >> 8); }
  uint8_t Lo() const { return static_cast<uint8_t>(W); }
};

template <class D>
struct Z80Engine;

class Z80 {
 public:
  // Name and version of this core.
  static constexpr const char* kCoreName = "VelvZ80 0.33";

  // Flag bits of F.
  static constexpr uint8_t kFlagS = 0x80;
  static constexpr uint8_t kFlagZ = 0x40;
  static constexpr uint8_t kFlag5 = 0x20;
  static constexpr uint8_t kFlagH = 0x10;
  static constexpr uint8_t kFlag3 = 0x08;
  static constexpr uint8_t kFlagPV = 0x04;
  static constexpr uint8_t kFlagN = 0x02;
  static constexpr uint8_t kFlagC = 0x01;

  // See InstructionHookArmed; a final subclass may redeclare it true.
  static constexpr bool kBeforeInstructionOnlyWhenArmed = false;

  // ---- The threaded run with a slot table ---------------------------------
  //
  // A final class that redeclares kMemorySlots true and calls SetMemorySlots
  // gets a run (Execute) that keeps PC, TStates, R and the instruction's
  // bookkeeping (Countdown, InstructionStartPC, the flag-write state) in
  // locals and writes them back before every hook it calls and at every
  // boundary that goes round the general loop. In that run:
  // - AddTStates and AddTStatesRepeated are not called: a cycle in a slot
  //   flagged kSlotContended adds the class's ContentionDelay(TStates,
  //   address) before its T-states (internal cycles only while
  //   ContendsInternalCycles()), and the byte of such an access that no hook
  //   handles goes to OnContendedByte;
  // - ReadMemory and WriteMemory are called only for the accesses the flags
  //   name (with M1Line low for an opcode fetch); every other access is the
  //   table's;
  // - OnBeforeInstruction is called only at boundaries that go round the
  //   general loop (as with kBeforeInstructionOnlyWhenArmed): while
  //   InstructionHookArmed, at a watched boundary (kSlotBoundary) and at any
  //   other rare condition of the boundary word.
  // Step and AcceptInterrupt are not affected: they call every hook.
  static constexpr bool kMemorySlots = false;
  // Whether ContentionDelay, ContendsInternalCycles and OnContendedByte are
  // provided (slots may then be flagged kSlotContended). What
  // ContendsInternalCycles answers may change only in a hook.
  static constexpr bool kContention = false;
  // Whether the class's OnBeforeInstruction sets IntLine from bit 6 of R
  // (and does nothing else but check the breakpoints InstructionHookArmed
  // announces): the run then derives IntLine itself and calls the hook only
  // where the general loop would.
  static constexpr bool kIntLineFromR = false;
  // Whether slots may be flagged kSlotBoundary.
  static constexpr bool kWatchedBoundaries = false;
  // Whether the class provides
  //   uint32_t QuickFetch(uint16_t address, uint32_t tstates, uint8_t refresh,
  //                       uint32_t most, uint8_t& byte):
  // an opcode fetch in a slot flagged kSlotFetchHook and for no other hook
  // first asks it, with the T-state counter as it stands after the fetch's
  // T-states and R as the fetch's refresh cycle puts it out passed in, and
  // the rest of the running state not written back (it may read the
  // registers, but not PC, TStates, R or the counters, and may change
  // nothing the run looks at). It makes up to `most` fetches, at
  // address, address + 1, ... 4 T-states apart, for as long as they fetch
  // NOP (0x00), and returns how many it made, the last one's byte in byte;
  // the run then counts every fetch but the last as a NOP run whole, with
  // its boundary (`most` is 1 unless the boundaries between could not have
  // gone round the general loop). 0 sends the fetch through ReadMemory.
  static constexpr bool kQuickFetch = false;
  // Whether the class provides
  //   bool QuickReadPort(uint16_t port, uint16_t pc, uint32_t& tstates,
  //                      uint8_t& value):
  // every input instruction's port read first asks it, with the T-state
  // counter as it stands before the I/O cycle and the rest of the running
  // state not written back (as for QuickFetch); pc is the address of the
  // instruction. It answers (true) only a read on which ReadPort would do
  // nothing but give that byte (value) and count those T-states (tstates,
  // the counter after the cycle); false sends the read through ReadPort.
  static constexpr bool kQuickPortRead = false;
  // The defaults of the watch tests: every address of a flagged slot.
  bool IsWatchedAddress(uint16_t address) const {
    (void)address;
    return true;
  }
  bool IsWatchedBoundary(uint16_t address) const {
    (void)address;
    return true;
  }
  bool IsWatchedWrite(uint16_t address) const {
    (void)address;
    return true;
  }

  // Consecutive DD/FD prefix bytes after which Execute gives up.
  static constexpr uint32_t kMaxPrefixRun = 65536;

  Z80();
  Z80(const Z80&) = delete;
  Z80& operator=(const Z80&) = delete;

  // ---- Hooks, in slot order (slot 0 is the destructor) --------------------

  virtual ~Z80();
  // Before every memory cycle (4 for an opcode fetch, 3 for a read or write,
  // with the cycle's address) and for single internal T-states (1, with the
  // address on the bus).
  virtual void AddTStates(uint32_t count, uint16_t address) {
    (void)address;
    TStates += count;
  }
  // Runs of internal T-states (2, 4, 5 or 7) with the address on the bus.
  virtual void AddTStatesRepeated(uint32_t count, uint16_t address) {
    (void)address;
    TStates += count;
  }
  // A maskable interrupt is being accepted; dataBus was preset to 0xFF and
  // may be changed (the low byte of the IM 2 vector address).
  virtual void OnInterruptAcknowledge(uint8_t& dataBus) { (void)dataBus; }
  // An NMI is being accepted.
  virtual void OnNMIAcknowledge() {}
  // Execute is about to run the instruction at pc (not called for the byte
  // after a DD/FD prefix, nor at a boundary where an interrupt was taken).
  virtual void OnBeforeInstruction(uint16_t pc) { (void)pc; }
  // A maskable interrupt has pushed PC and loaded the new PC.
  virtual void OnInterruptAccepted() {}
  // An NMI has pushed PC and jumped to 0x0066.
  virtual void OnNMIAccepted() {}
  // ED followed by a byte that is no instruction (an 8 T-state no-op).
  virtual void OnUnknownEDOpcode(uint16_t address, uint8_t opcode) {
    (void)address;
    (void)opcode;
  }
  // RETI (ED 4D) has loaded PC.
  virtual void OnRETI(uint16_t returnAddress) { (void)returnAddress; }
  // HALT executed while IFF1 is 0.
  virtual void OnHaltWithInterruptsDisabled(uint16_t address) { (void)address; }
  // Every opcode fetch and memory read, right after its AddTStates call.
  virtual uint8_t ReadMemory(uint16_t address) = 0;
  // Every memory write, right after its AddTStates call.
  virtual void WriteMemory(uint16_t address, uint8_t value) = 0;
  // Every input instruction; the hook accounts for the 4 T-states of the
  // I/O cycle itself.
  virtual uint8_t ReadPort(uint16_t port) = 0;
  // Every output instruction; the hook accounts for its 4 T-states.
  virtual void WritePort(uint16_t port, uint8_t value) = 0;

  // ---- Operations ---------------------------------------------------------

  // Runs instructions and interrupts until TStates has advanced by at least
  // count; returns the T-states actually run, the reason is left in
  // StopState.
  uint32_t Execute(uint32_t count) { return run_(*this, count); }
  // Executes one instruction, one prefix byte or one HALT cycle.
  void Step() { step_(*this); }
  // Services a pending NMI or maskable interrupt; true when one was taken.
  bool AcceptInterrupt() { return accept_(*this); }
  bool IsInterruptPending() const {
    return IntLine == LineState::low && IFF1 && IndexSelector == 0 && !PostEI;
  }
  bool IsNMIPending() const { return NMIPending && IndexSelector == 0; }
  // A pulse on the NMI line; latched while the line is high.
  void RaiseNMI() {
    if (NMILine == LineState::high) NMIPending = true;
  }

  // Puts every field into its power-on state (the constructor does this).
  void PowerOn();
  // Machine reset: PC, IFF1/2, I, R, interrupt state, lines, AF and SP.
  // allPairs also sets BC, DE, HL, IX, IY, the alternate set and WZ to 0xFFFF
  // (the Spectrum models do; the ZX80/ZX81 and the Jupiter Ace don't).
  void Reset(bool allPairs);

  // R as software sees it: the counted low 7 bits with the loaded bit 7.
  uint8_t GetR() const { return static_cast<uint8_t>((R & 0x7F) | R7); }
  // Loads R as LD R,A does (bit 7 is kept apart from the counting).
  void SetR(uint8_t value) {
    R = value;
    R7 = value & 0x80;
  }
  // I and the visible R: the address on the bus during refresh and some
  // internal cycles.
  uint16_t IR() const { return static_cast<uint16_t>((I << 8) | GetR()); }

  // Byte registers.
  uint8_t& A() { return AF.Hi(); }
  uint8_t& F() { return AF.Lo(); }
  uint8_t& B() { return BC.Hi(); }
  uint8_t& C() { return BC.Lo(); }
  uint8_t& D() { return DE.Hi(); }
  uint8_t& E() { return DE.Lo(); }
  uint8_t& H() { return HL.Hi(); }
  uint8_t& L() { return HL.Lo(); }
  uint8_t& IXH() { return IX.Hi(); }
  uint8_t& IXL() { return IX.Lo(); }
  uint8_t& IYH() { return IY.Hi(); }
  uint8_t& IYL() { return IY.Lo(); }
  uint8_t A() const { return AF.Hi(); }
  uint8_t F() const { return AF.Lo(); }
  uint8_t B() const { return BC.Hi(); }
  uint8_t C() const { return BC.Lo(); }
  uint8_t D() const { return DE.Hi(); }
  uint8_t E() const { return DE.Lo(); }
  uint8_t H() const { return HL.Hi(); }
  uint8_t L() const { return HL.Lo(); }

  // ---- State (public: machines, snapshots and the debugger use it) --------

  uint64_t StopBreakpointId = 0;  // breakpoint that asked the run to stop
  RegPair AF, BC, DE, HL;
  RegPair IX, IY;
  RegPair AF_, BC_, DE_, HL_;  // alternate set
  uint16_t SP = 0;
  uint16_t WZ = 0;  // internal address latch (MEMPTR)
  uint8_t I = 0;
  uint8_t R = 0;   // refresh counter; only the low 7 bits count
  uint8_t R7 = 0;  // bit 7 of R as last loaded (0x00 or 0x80)
  uint8_t DataBus = 0xFF;  // byte on the bus during an interrupt acknowledge
  uint16_t PC = 0;
  uint8_t IFF1 = 0;
  uint8_t IFF2 = 0;
  uint8_t M1Line = 1;  // 0 only while an opcode or prefix byte is fetched
  LineState WaitLine = LineState::high;
  LineState NMILine = LineState::high;
  uint8_t InterruptMode = 0;
  bool LastInstructionSetFlags = false;  // "Q": the last instruction wrote F
  bool FlagsAffected = false;  // the running instruction writes F
  // The rare conditions of an instruction boundary, side by side in this
  // order in one 8-byte word: the run loop compares the word once at every
  // boundary (Z80Engine::BoundaryQuiet), so whoever sets one of them sends
  // the next boundary round the general loop (CountdownActive only the
  // boundaries at which the countdown may have run out, in the run with a
  // slot table). IntLine comes first, so that the quiet word is the small
  // number 1.
  LineState IntLine = LineState::high;  // low requests a maskable interrupt
  bool Halted = false;
  bool NMIPending = false;
  bool CountdownActive = false;
  bool ExitRequested = false;
  // Set by the machine while breakpoints that OnBeforeInstruction checks
  // are enabled (kept across PowerOn and Reset: the breakpoints are the
  // machine's). A class whose OnBeforeInstruction does nothing but check
  // them declares kBeforeInstructionOnlyWhenArmed, and its hook is then
  // called only at boundaries that take the general loop.
  bool InstructionHookArmed = false;
  // Set by the instruction they describe and cleared at the start of the
  // next one, which therefore starts from the general loop.
  bool PostEI = false;  // the instruction just completed was EI
  bool AfterLdAIR = false;  // the instruction just completed was LD A,I/R

  uint32_t IndexSelector = 0;  // 0 none, 1 DD (IX), 2 FD (IY) pending
  Z80State StopState = Z80State::exhausted;
  uint32_t TStates = 0;
  uint32_t TargetTStates = 0;
  uint32_t StartTStates = 0;
  uint64_t InstructionCount = 0;
  int32_t Countdown = 0;  // opcode fetches left while CountdownActive
  uint16_t InstructionStartPC = 0;

 protected:
  // Makes Execute, Step and AcceptInterrupt use the engine instantiated for
  // the final class D, whose hook calls are bound statically. Call from D's
  // constructor in a source file that includes "core/z80/z80_engine.h".
  template <class D>
  void InstallEngine() {
    static_assert(std::is_final_v<D>, "the engine binds hooks statically only for a final class");
    run_ = &Z80Engine<D>::Run;
    step_ = &Z80Engine<D>::StepEntry;
    accept_ = &Z80Engine<D>::AcceptEntry;
  }
  // The slot table the run of a kMemorySlots class works on; it must
  // outlive the processor and stay current (the machine keeps it).
  void SetMemorySlots(const MemorySlots& slots) { memorySlots_ = &slots; }
  const MemorySlots* GetMemorySlots() const { return memorySlots_; }

 private:
  template <class D>
  friend struct Z80Engine;

  using RunFunction = uint32_t (*)(Z80&, uint32_t);
  using StepFunction = void (*)(Z80&);
  using AcceptFunction = bool (*)(Z80&);

  RunFunction run_;
  StepFunction step_;
  AcceptFunction accept_;
  const MemorySlots* memorySlots_ = nullptr;
};

}  // namespace velvz80
