/*
 * Supplies a concrete Machine whose processor, context and peripherals are all under a test's
 * control. Processor memory accesses go back to the machine and through the map that TestMachine
 * builds over its own buffers. Attach requests travel from the machine to FakeHostLink and on to
 * the factory registered there, which can refuse, or prepare the peripheral before handing it
 * over. Peripherals report detaching through a pointer into that factory, so it must outlive them.
 */
#pragma once

// A small machine for the framework tests: 16 KB of ROM at 0x0000 and three
// 16 KB RAM pages (5, 2, 0) above it, like a 48K Spectrum, plus fakes of the
// machine's context and the peripheral factory it hands on to.

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "core/z80/z80.h"
#include "captured_log.h"
#include "settings_value.h"

namespace machinetest {

// Memory accesses go through the machine, so they obey its current map. Port reads give 0xFF and
// port writes are dropped, without reaching the machine.
class TestZ80 : public velvz80::Z80 {
 public:
  explicit TestZ80(Machine* machine) : m_machine(machine) {}
  uint8_t ReadMemory(uint16_t address) override { return m_machine->ReadByte(address); }
  void WriteMemory(uint16_t address, uint8_t value) override {
    m_machine->WriteByte(address, value);
  }
  uint8_t ReadPort(uint16_t) override { return 0xFF; }
  void WritePort(uint16_t, uint8_t) override {}

 private:
  Machine* m_machine;
};

class TestMachine : public Machine {
 public:
  static constexpr uint32_t kPage = 0x4000;
  // The RAM pages at 0x4000, 0x8000 and 0xC000, in that order in m_ram.
  static constexpr uint8_t kPages[3] = {5, 2, 0};

  explicit TestMachine(MachineContext& context, int32_t model = 1, bool buildMap = true)
      : Machine(model, context), m_z80(this) {
    m_timing[0] = 3500000;
    m_timing[1] = 69888;
    MachineROMImage rom;
    rom.page = ROMType::zx_48k;
    rom.bytes.resize(kPage);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes: offsets 0, 1 and 2
    // hold 1, 8 and 15, and offset 37 wraps from 260 to 4.
    for (uint32_t i = 0; i < kPage; ++i) rom.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    m_romImages.push_back(std::move(rom));
    // RAM gets its full size before the map is built, because the entries keep raw pointers into
    // it; resizing it later could leave them dangling.
    m_ram.assign(3 * kPage, 0);
    if (buildMap) BuildMemoryMap();
  }

  // Starts from an empty list, so it can run again without duplicating entries. ApplyMemoryMaps
  // comes last, once all four entries are in place.
  void BuildMemoryMap() override {
    Memory().EditEntries().clear();
    MemoryMapEntry rom;
    rom.start = 0;
    rom.length = kPage;
    rom.dataSize = kPage;
    rom.readData = m_romImages[0].bytes.data();
    rom.romPage = ROMType::zx_48k;
    Memory().EditEntries().push_back(rom);
    for (uint32_t i = 0; i < 3; ++i) {
      MemoryMapEntry ram;
      // For i = 1 the entry starts at 0x8000, uses the bytes from offset 0x4000 of m_ram and is
      // labelled page 2.
      ram.start = static_cast<uint16_t>(kPage * (i + 1));
      ram.length = kPage;
      ram.dataSize = kPage;
      ram.secondSize = kPage;
      ram.readData = m_ram.data() + i * kPage;
      ram.writeTarget = m_ram.data() + i * kPage;
      ram.ramPage = static_cast<RAMPage>(kPages[i]);
      Memory().EditEntries().push_back(ram);
    }
    ApplyMemoryMaps();
  }

  // Lets a test replace the model's own map.
  void SetMapEntries(MemoryMapEntries entries) {
    // Replaces all entries, ROM included. Buffers they point to must stay alive while mapped.
    Memory().EditEntries() = std::move(entries);
    ApplyMemoryMaps();
  }

  void AppendRAMPageIds(std::vector<uint8_t>& pages) const override {
    pages.clear();
    for (uint8_t page : {0, 2, 5}) pages.push_back(page);
  }
  // Finds the block by page number, not by address: page 0 is third in kPages, so its data starts
  // at offset 0x8000. Pages other than 5, 2 and 0 give an empty view.
  memview GetRAMPage(uint8_t page) const override {
    for (uint32_t i = 0; i < 3; ++i) {
      if (kPages[i] == page) return memview(m_ram.data() + i * kPage, kPage);
    }
    return {};
  }
  // A RAM page takes precedence over the ROM field. The mask turns a full address into a page
  // offset, so 0xC005 reads byte 5. On false, value is left untouched.
  bool ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const override {
    if (where.IsRAMPageSet()) {
      const memview page = GetRAMPage(static_cast<uint8_t>(where.ramPage));
      if (page.empty()) return false;
      value = page.data[where.address & 0x3FFF];
      return true;
    }
    if (where.rom == ROMType::zx_48k && where.address < kPage) {
      value = m_romImages[0].bytes[where.address];
      return true;
    }
    return false;
  }

  uint32_t GetTStates() const override { return m_z80.TStates; }
  // There is no display to return a reference to, so a test that reaches this stops at once.
  MachineDisplay& GetDisplay() override { std::abort(); }
  void GetRAMRange(uint16_t& first, uint16_t& last) const override {
    first = 0x4000;
    last = 0xFFFF;
  }
  FileType GetNativeSnapshotType() const override { return FileType::sna; }
  void Reset() override {
    ++resets;
    // Keeps the count as it stood on entry, which shows whether a caller changed it before or
    // after resetting.
    completedAtReset = m_completedFrameTStates;
  }
  bool IsSnapshotTypeSupported(FileType) const override { return true; }
  const velvz80::Z80& GetZ80() const override { return m_z80; }
  velvz80::Z80& GetZ80() override { return m_z80; }
  // Key code k is row k / 8, bit k % 8; every press is also recorded.
  void PressKey(KeyboardState& state, uint16_t keyCode) const override {
    // Code 35 sets bit 3 of row 4, that is 0x08. The bit is ORed in, so keys already down stay
    // down; codes from 64 wrap round to row 0.
    state.matrix[(keyCode / 8) % 8] |= static_cast<uint8_t>(1u << (keyCode % 8));
    pressed.push_back(keyCode);
  }
  int32_t GetEditorState(std::optional<int32_t>&) const override { return 0; }
  bool IsPeripheralSupported(int32_t id) const override { return !unsupported.count(id); }
  void ScreenToText(std::vector<std::string>&) const override {}
  bool IsValidErrorCode(int32_t) const override { return false; }
  std::string GetErrorCodeText(int32_t) const override { return {}; }

  void SetCompletedFrameTStates(uint64_t t) { m_completedFrameTStates = t; }
  // Appended behind the built-in image, which stays at index 0. The new bytes are not mapped until
  // an entry points to them, and ReadBankedMemory does not look at them.
  void AddROMImage(ROMType page, std::vector<uint8_t> bytes) {
    MachineROMImage rom;
    rom.page = page;
    rom.bytes = std::move(bytes);
    m_romImages.push_back(std::move(rom));
  }

  std::set<int32_t> unsupported;
  mutable std::vector<uint16_t> pressed;
  int resets = 0;
  // All bits set marks that no reset has happened yet, since 0 is a legitimate count.
  uint64_t completedAtReset = ~0ull;

 private:
  TestZ80 m_z80;
};

// Records notifications and hands out a fixed seed; peripherals come from
// the factory a test hands it (none without one).
class FakeHostLink : public NullMachineContext {
 public:
  void NotifyObservers(int32_t code, int32_t value) override {
    notifications.emplace_back(code, value);
  }
  uint32_t DrawRAMFillSeed() override { return seed; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    // A null result makes the attach fail, as it does when the factory refuses an id.
    return peripherals ? peripherals->CreatePeripheral(machine, id, argument) : nullptr;
  }

  std::vector<std::pair<int32_t, int32_t>> notifications;
  uint32_t seed = 12345;
  PeripheralFactory* peripherals = nullptr;
};

// A peripheral whose map and features a test sets up through the factory.
class TestPeripheral : public Peripheral {
 public:
  TestPeripheral(Machine* machine, int32_t id, int* detaches)
      : Peripheral(machine, static_cast<PeripheralId>(id)), m_detaches(detaches) {}
  // Until SetMap supplies entries, the peripheral counts as one that pages no memory.
  bool PagesMemory() const override { return !m_memoryMap.empty(); }
  void OnDetach() override {
    if (m_detaches) ++*m_detaches;
  }
  // Only stores the values and does not ask the machine to rebuild its map.
  void SetMap(MemoryMapEntries entries, bool pagedIn) {
    m_memoryMap = std::move(entries);
    m_pagedIn = pagedIn;
  }
  // Memory the peripheral frees when it is destroyed.
  void OwnBuffer(std::vector<uint8_t>* buffer) { m_buffer.reset(buffer); }
  void SetFeatures(uint32_t offered, uint32_t active) {
    m_supportedFeatures = offered;
    m_featureState = active;
  }

 private:
  int* m_detaches;
  // Map entries may point into this buffer, so they must not be used once the peripheral is
  // destroyed.
  std::unique_ptr<std::vector<uint8_t>> m_buffer;
};

// The cast is unchecked, so p must be a TestPeripheral, as those from FakePeripheralFactory are.
inline void SetPeripheralMap(Peripheral& p, MemoryMapEntries entries, bool pagedIn) {
  static_cast<TestPeripheral&>(p).SetMap(std::move(entries), pagedIn);
}
inline void SetPeripheralFeatures(Peripheral& p, uint32_t offered, uint32_t active) {
  static_cast<TestPeripheral&>(p).SetFeatures(offered, active);
}

// Makes the peripherals of the host's machines while it lives.
class FakePeripheralFactory : public PeripheralFactory {
 public:
  // The host holds one factory pointer, so only one factory should be live per host.
  explicit FakePeripheralFactory(FakeHostLink& host) : m_host(host) { host.peripherals = this; }
  ~FakePeripheralFactory() override { m_host.peripherals = nullptr; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    // Recorded before the refusal check, so it is updated for refused ids too.
    lastArgument = argument;
    if (refuse.count(id)) return nullptr;
    auto peripheral = std::make_unique<TestPeripheral>(&machine, id, &detaches);
    // Runs before the machine receives the peripheral, so a map or features set here are already
    // present when it is attached.
    if (setUp) setUp(*peripheral);
    return peripheral;
  }

  std::set<int32_t> refuse;
  std::function<void(Peripheral&)> setUp;
  std::optional<int32_t> lastArgument;
  int detaches = 0;

 private:
  FakeHostLink& m_host;
};

// Captures the "[MACH] " lines logged while it lives.
class MachLogCapture : public velvtest::LogCapture {
 public:
  MachLogCapture() : velvtest::LogCapture({"MACH"}) {}
};

// Sets the context's HardwareLogLevel for a scope and puts it back afterwards.
class ScopedHardwareLogLevel : public velvtest::ScopedSetting<int32_t> {
 public:
  // The context must outlive this object, because the old level is written back to its settings at
  // the end of the scope.
  ScopedHardwareLogLevel(NullMachineContext& context, int32_t level)
      : ScopedSetting(context.Settings().HardwareLogLevel, level) {}
};

}  // namespace machinetest
