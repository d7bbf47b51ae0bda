/*
 * Couples real processor classes to a flat machine made wholly of RAM, so that a test can load
 * bytes, run the processor and then inspect what it asked of its surroundings. Each model is both
 * the machine and the bus, and passes itself to the processor it holds. Bus callbacks append to
 * public vectors, which nothing here clears, so entries build up across runs. Peripherals come
 * through the context instead: a model built on the recording factory can have recording devices
 * attached and examined.
 */
#pragma once

// Small models for the machine-family processor tests: 64 KB of RAM, a
// synthetic contention table for the Spectrum, a recording ZX81 display
// fetch and recording ports. Each implements the bus its processor needs.

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "core/models/ace/jupiter_z80.h"
#include "core/models/spectrum/spec_z80.h"
#include "core/models/zx8x/zx81_z80.h"

namespace familytest {

// A context of a model's own, built before the machine that uses it.
struct OwnContext {
  NullMachineContext ownContext;
};

// Everything Machine asks for, over 64 KB of RAM; the test's context, or one
// of its own.
class RamMachine : private OwnContext, public Machine {
 public:
  // OwnContext is the first base, so ownContext is fully built when Machine is handed a reference
  // to it; a member of this class would not be. A context passed in stays the caller's.
  RamMachine(int32_t model, MachineContext* context)
      : Machine(model, context ? *context : ownContext) {
    m_timing[0] = 3500000;
    m_timing[1] = 69888;
    // Must be sized before BuildMemoryMap runs and not resized later, since the map entries hold
    // raw pointers into it.
    m_ram.assign(0x10000, 0);
  }

  // Maps four 16 KB blocks, so i = 2 covers 0x8000-0xBFFF from offset 0x8000 of the RAM. Clearing
  // first lets it be called again without doubling the entries. The derived constructors call it,
  // not this class's.
  void BuildMemoryMap() override {
    Memory().EditEntries().clear();
    for (uint32_t i = 0; i < 4; ++i) {
      MemoryMapEntry e;
      e.start = static_cast<uint16_t>(i * 0x4000);
      e.length = 0x4000;
      e.dataSize = 0x4000;
      e.secondSize = 0x4000;
      e.readData = m_ram.data() + i * 0x4000;
      // The same bytes as readData: there is no ROM, and a write to address 0 can be read back.
      e.writeTarget = m_ram.data() + i * 0x4000;
      e.ramPage = static_cast<RAMPage>(i);
      Memory().EditEntries().push_back(e);
    }
    ApplyMemoryMaps();
  }
  // There is no display to refer to, so a test that gets here ends the process.
  MachineDisplay& GetDisplay() override { std::abort(); }
  void GetRAMRange(uint16_t& first, uint16_t& last) const override {
    first = 0;
    last = 0xFFFF;
  }
  FileType GetNativeSnapshotType() const override { return FileType::sna; }
  // Leaves RAM, processor and logs as they were; a test needing a fresh state builds a new model.
  void Reset() override {}
  bool IsSnapshotTypeSupported(FileType) const override { return false; }
  void PressKey(KeyboardState&, uint16_t) const override {}
  int32_t GetEditorState(std::optional<int32_t>&) const override { return 0; }
  bool IsPeripheralSupported(int32_t) const override { return true; }
  void ScreenToText(std::vector<std::string>&) const override {}
  bool IsValidErrorCode(int32_t) const override { return false; }
  std::string GetErrorCodeText(int32_t) const override { return {}; }

  // Places bytes at an address.
  void Load(uint16_t address, std::vector<uint8_t> bytes) {
    // The 16-bit address wraps: two bytes loaded at 0xFFFF land at 0xFFFF and 0x0000. Bytes go
    // straight into RAM, past the bus, so nothing is logged.
    for (uint8_t b : bytes) m_ram[address++] = b;
  }
  // The RAM is one contiguous block, so &Ram(0) can serve to copy all 64 KB.
  uint8_t& Ram(uint16_t address) { return m_ram[address]; }
  // Stands in for enabled breakpoints of these types.
  void SetBreakpointMask(uint32_t mask) { ApplyBreakpointTypeMask(mask); }
};

// A port access as a model saw it, with the processor's T-state then.
struct PortAccess {
  // Field order matters: the models fill this by position.
  uint16_t port;
  uint8_t value;
  uint32_t tstate;
  bool write;
};

class SpecModel : public RamMachine, public SpeccyBus {
 public:
  explicit SpecModel(MachineContext* context = nullptr)
      : RamMachine(1, context), SpeccyBus(*static_cast<Machine*>(this)), cpu(*this) {
    BuildMemoryMap();
    // One entry more than the tests see, which stays 0 (see SpeccyBus).
    delayStore.assign(69888 + 1, 0);
    // A view of delayStore, so a delay the test sets here is what the bus finds through
    // contentionDelays. Resizing delayStore would leave both dangling.
    delays = std::span<uint8_t>(delayStore.data(), 69888);
    contentionDelays = delayStore.data();
    contentionDelayLast = 69888;
  }

  uint32_t GetTStates() const override { return cpu.TStates; }
  const velvz80::Z80& GetZ80() const override { return cpu; }
  velvz80::Z80& GetZ80() override { return cpu; }
  void OnBreakpointMaskChanged() override {
    // Hooks are dropped before the current mask's are added, so none linger from an earlier mask.
    ResetMemoryHooks();
    AddBreakpointHooks(Breakpoints().GetBreakpointTypeMask());
  }

  uint8_t ReadMemory(uint16_t address) override {
    const uint8_t value = ReadByte(address);
    // Only contended reads update the byte; others leave the previous one in place.
    if (IsContended(address)) lastContendedByte = value;
    return value;
  }
  uint8_t ReadPort(uint16_t port) override {
    ports.push_back({port, portValue, cpu.TStates, false});
    return portValue;
  }
  void WritePort(uint16_t port, uint8_t value) override {
    ports.push_back({port, value, cpu.TStates, true});
  }
  void OnScreenWrite(uint16_t address, uint8_t value) override {
    screenWrites.emplace_back(address, value);
  }
  // Notes the request only; no level data reaches RAM.
  void LoadSLTLevel(uint16_t destination, uint8_t level) override {
    sltRequests.emplace_back(destination, level);
  }

  std::vector<uint8_t> delayStore;
  std::span<uint8_t> delays;
  std::vector<PortAccess> ports;
  std::vector<std::pair<uint16_t, uint8_t>> screenWrites;
  std::vector<std::pair<uint16_t, uint8_t>> sltRequests;
  uint8_t portValue = 0xBF;
  // Declared last, so the logs and delay table exist before the processor is built.
  SpecZ80 cpu;
};

class ZX81Model : public RamMachine, public ZX81Bus {
 public:
  explicit ZX81Model(MachineContext* context = nullptr)
      : RamMachine(7, context), ZX81Bus(*static_cast<Machine*>(this)), cpu(*this) {
    BuildMemoryMap();
  }

  uint32_t GetTStates() const override { return cpu.TStates; }
  const velvz80::Z80& GetZ80() const override { return cpu; }
  velvz80::Z80& GetZ80() override { return cpu; }
  void OnPeripheralListChanged() override { cpu.UpdateMemoryHooks(); }
  void OnBreakpointMaskChanged() override { cpu.UpdateMemoryHooks(); }

  // A display fetch (bit 15 set, bit 6 of the byte clear) executes as NOP.
  uint8_t FetchWithDisplay(uint16_t address) override {
    // Logged before the display test, so fetches holds ordinary op-code fetches too.
    fetches.push_back(address);
    const uint8_t value = ReadByte(address);
    // At 0xC000 a byte of 0x26 (bit 6 clear) gives 0x00, while 0x76 (bit 6 set) comes back
    // unchanged; at 0x4000 both do.
    if ((address & 0x8000) && !(value & 0x40)) return 0x00;
    return value;
  }
  uint8_t ReadPort(uint16_t port) override {
    ports.push_back({port, 0xFF, cpu.TStates, false});
    return 0xFF;
  }
  void WritePort(uint16_t port, uint8_t value) override {
    ports.push_back({port, value, cpu.TStates, true});
  }
  uint8_t ReadQSBoardRegister() override { return qsRegisterValue; }
  // Keeps the T-state the caller passes, not cpu.TStates as the port log does.
  void WriteQSBoardRegister(uint8_t value, uint32_t tstate) override {
    qsWrites.emplace_back(value, tstate);
  }
  void SelectQSBoardRegister(uint8_t reg) override { qsSelected = reg; }
  // Lets a test place the machine at a later point in time without running frames.
  void SetCompletedFrameTStates(uint64_t t) { m_completedFrameTStates = t; }

  uint8_t qsRegisterValue = 0x0C;
  // An int, so that -1 (nothing selected yet) differs from every 8-bit register number.
  int qsSelected = -1;
  std::vector<std::pair<uint8_t, uint32_t>> qsWrites;
  std::vector<uint16_t> fetches;
  std::vector<PortAccess> ports;
  ZX81Z80 cpu;
};

class JupiterModel : public RamMachine, public JupiterBus {
 public:
  explicit JupiterModel(MachineContext* context = nullptr)
      : RamMachine(8, context), JupiterBus(*static_cast<Machine*>(this)), cpu(*this) {
    BuildMemoryMap();
  }

  uint32_t GetTStates() const override { return cpu.TStates; }
  const velvz80::Z80& GetZ80() const override { return cpu; }
  velvz80::Z80& GetZ80() override { return cpu; }
  void OnPeripheralListChanged() override { cpu.UpdateMemoryHooks(); }
  void OnBreakpointMaskChanged() override { cpu.UpdateMemoryHooks(); }

  uint8_t ReadPort(uint16_t port) override {
    // Reads give a fixed 0xE0, whatever the port.
    ports.push_back({port, 0xE0, cpu.TStates, false});
    return 0xE0;
  }
  void WritePort(uint16_t port, uint8_t value) override {
    ports.push_back({port, value, cpu.TStates, true});
  }

  std::vector<PortAccess> ports;
  JupiterZ80 cpu;
};

// A peripheral that records the memory writes and reads offered to it; a
// read replaces the byte when `readValue` is set.
class RecordingPeripheral : public Peripheral {
 public:
  RecordingPeripheral(Machine& machine, int32_t id)
      : Peripheral(&machine, static_cast<PeripheralId>(id)) {}
  bool PagesMemory() const override { return false; }
  bool Write(uint16_t address, uint8_t value) override {
    writes.emplace_back(address, value);
    return true;
  }
  // Without readValue the offer is still logged, but value is untouched and the result is false.
  bool Read(uint16_t address, uint8_t& value) override {
    reads.push_back(address);
    if (readValue) value = *readValue;
    return readValue.has_value();
  }

  std::vector<std::pair<uint16_t, uint8_t>> writes;
  std::vector<uint16_t> reads;
  std::optional<uint8_t> readValue;
};

// A context whose peripheral factory makes recording peripherals.
class RecordingFactory : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    return std::make_unique<RecordingPeripheral>(machine, id);
  }
};

// The machine must have been built with a RecordingFactory as its context, because the downcast is
// unchecked. The machine owns the device, so the reference is good only while it keeps it.
inline RecordingPeripheral& Attach(Machine& machine, PeripheralId id) {
  const int32_t n = static_cast<int32_t>(id);
  machine.SetPeripheralAttached(n, true);
  return static_cast<RecordingPeripheral&>(*machine.GetPeripheral(n));
}

// Records what the processors tell the host.
class RecordingHostLink : public NullMachineContext {
 public:
  bool IsRZXRecording() const override { return recording; }
  void OnRZXInterrupt() override { ++rzxInterrupts; }
  void AddRZXPortRead(uint8_t value) override { rzxPortReads.push_back(value); }
  bool IsDisplayOn() const override { return displayOn; }

  // Both flags are read at each query, so a test may flip them between steps.
  bool recording = true;
  bool displayOn = true;
  int rzxInterrupts = 0;
  std::vector<uint8_t> rzxPortReads;
};

}  // namespace familytest
