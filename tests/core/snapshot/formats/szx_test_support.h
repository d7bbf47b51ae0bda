#pragma once

// Helpers of the SZX tests: a host stand-in that builds the machines the
// reader asks for, a log capture, and small file builders.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/foundations/compression.h"
#include "core/foundations/formatting.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/machine/peripheral.h"
#include "core/models/spectrum/speccy48.h"
#include "core/snapshot/formats/snapshot_szx.h"
#include "core/snapshot/formats/snapshot_writer_szx.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/z80/z80.h"
#include "../../models/spectrum/speccy_test_util.h"
#include "captured_log.h"
#include "../spectrum_maker.h"

namespace szxtest {

// Builds the 16K, 48K, 128K and +2 on request; other models fail as a host
// without them would. Peripherals come from the maker a test gives it.
class TestHost : public NullMachineContext {
 public:
  TestHost() { speccytest::LocateRoms(); }

  Machine* GetMachine() override { return machine.get(); }
  Machine* InstantiateMachine(Model model) override {
    machine.reset();
    ++created;
    machine = snaptest::MakeSpectrum(model, *this);
    return machine.get();
  }
  void CollectLoadMessage(const std::string& text) override { loadMessages.push_back(text); }
  void AddMessageForUser(const std::string& text, MessageStyle, uint32_t) override {
    userMessages.push_back(text);
  }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> argument) override {
    return peripherals ? peripherals->CreatePeripheral(m, id, argument) : nullptr;
  }

  MachineTapeDeck* GetTapeDeck() override { return tapeDeck; }

  Speccy48* speccy() const { return dynamic_cast<Speccy48*>(machine.get()); }
  Speccy* spectrum() const { return dynamic_cast<Speccy*>(machine.get()); }
  // A booted machine of the model held by the host.
  Speccy48& Make(Model model) {
    InstantiateMachine(model);
    return *speccy();
  }

  std::unique_ptr<Machine> machine;
  std::vector<std::string> loadMessages;
  std::vector<std::string> userMessages;
  int created = 0;
  MachineTapeDeck* tapeDeck = nullptr;
  PeripheralFactory* peripherals = nullptr;
};

// Add-ons without devices of their own: a slot holder that answers no port.
class PlainPeripheral : public Peripheral {
 public:
  PlainPeripheral(Machine& machine, int32_t id)
      : Peripheral(&machine, static_cast<PeripheralId>(id)) {}
  bool PagesMemory() const override { return false; }
};

// Makes plain add-ons for the host's machines, for the ids it is given,
// while it lives.
class PlainPeripheralFactory : public PeripheralFactory {
 public:
  PlainPeripheralFactory(TestHost& host, std::initializer_list<PeripheralId> ids) : m_host(host) {
    for (PeripheralId id : ids) m_ids.push_back(static_cast<int32_t>(id));
    host.peripherals = this;
  }
  ~PlainPeripheralFactory() override { m_host.peripherals = nullptr; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end()) return nullptr;
    return std::make_unique<PlainPeripheral>(machine, id);
  }

 private:
  TestHost& m_host;
  std::vector<int32_t> m_ids;
};

// Captures the log lines of the given tags (text without time and tag).
class LogCapture : public velvtest::LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> tags = {"SZXR", "SZXW", "SNPR"})
      : velvtest::LogCapture(std::move(tags)) {}
  bool Has(const std::string& text) { return Contains(text); }
};

// The file header alone: a file of nothing more holds no RAM and is refused.
inline std::vector<uint8_t> BareHeader(uint8_t machineId, uint8_t major = 1, uint8_t minor = 5,
                                       uint8_t flags = 0) {
  return EncodeSZXHeader({major, minor, machineId, flags});
}

// The RAM pages a file of the machine id must carry, zero-filled and
// deflated: page 5 for the 16K, pages 5, 2 and 0 for the 48K, pages 0 to 7
// for the 128K models; none for an id no model answers to.
inline std::vector<uint8_t> ZeroRAMBlocks(uint8_t machineId) {
  std::vector<uint8_t> pages;
  if (machineId == 0) {
    pages = {5};
  } else if (machineId == 1) {
    pages = {5, 2, 0};
  } else if (machineId <= 5 || machineId == 7) {
    pages = {0, 1, 2, 3, 4, 5, 6, 7};
  }
  const std::vector<uint8_t> zeros(kSZXPageSize, 0);
  std::vector<uint8_t> blocks;
  std::vector<uint8_t> scratch;
  for (uint8_t page : pages) {
    const auto block = EncodeSZXRAMPage(page, zeros.data(), true, scratch);
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  return blocks;
}

// The header of a valid file: the file header and the machine's RAM pages,
// so that the blocks a test appends make a whole file.
inline std::vector<uint8_t> Header(uint8_t machineId, uint8_t major = 1, uint8_t minor = 5,
                                   uint8_t flags = 0) {
  std::vector<uint8_t> b = BareHeader(machineId, major, minor, flags);
  const std::vector<uint8_t> ram = ZeroRAMBlocks(machineId);
  b.insert(b.end(), ram.begin(), ram.end());
  return b;
}

// A block with a raw id and body.
inline std::vector<uint8_t> RawBlock(const char (&id)[5], const std::vector<uint8_t>& body,
                                     uint32_t claimed) {
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), id, 4);
  SZXWrite32(b.data() + 4, claimed);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline std::vector<uint8_t> RawBlock(const char (&id)[5], const std::vector<uint8_t>& body) {
  return RawBlock(id, body, static_cast<uint32_t>(body.size()));
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::shared_ptr<DataSource> Memory(const std::vector<uint8_t>& bytes) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("test.szx", bytes);
  return source;
}

inline Status Read(MachineContext& host, const std::vector<uint8_t>& bytes) {
  SnapshotSZX reader(host, Memory(bytes));
  return reader.Load();
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The file the writer makes of the host's machine.
inline std::vector<uint8_t> Save(MachineContext& host, std::optional<bool> compress = {}) {
  SnapshotWriterSZX writer(host);
  writer.SetCompressionOverride(compress);
  if (writer.Write() != Status::ok) return {};
  return writer.ConcatenateBlocks();
}

// Every block of a file: (id text, offset of its header).
inline std::vector<std::pair<std::string, size_t>> Blocks(const std::vector<uint8_t>& file) {
  std::vector<std::pair<std::string, size_t>> out;
  size_t at = kSZXHeaderSize;
  while (at + 8 <= file.size()) {
    std::string id;
    SZXIdText(file.data() + at, id);
    out.emplace_back(id, at);
    at += 8 + SZXRead32(file.data() + at + 4);
  }
  return out;
}

// The ids of a file's blocks, in order.
inline std::vector<std::string> Ids(const std::vector<uint8_t>& file) {
  std::vector<std::string> ids;
  for (const auto& [id, at] : Blocks(file)) ids.push_back(id);
  return ids;
}

// The bytes as a zlib stream at the best compression.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(utils::ZlibDeflate(out, raw.data(), raw.size(), 9));
  return out;
}

// The SHA-1 of the bytes in hex, as snapdump shows it.
inline std::string Sha1(const uint8_t* bytes, size_t n) {
  return utils::SHA1Hex(memview(bytes, n));
}

// Everything of the processor that a snapshot carries.
struct CpuState {
  uint16_t af, bc, de, hl, af2, bc2, de2, hl2, ix, iy, sp, pc, wz;
  uint8_t i, r, iff1, iff2, im;
  bool halted, postEI, setFlags;
  uint32_t tstates;
  bool operator==(const CpuState&) const = default;
};

inline CpuState Cpu(const velvz80::Z80& z) {
  return {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.AF_.W, z.BC_.W, z.DE_.W, z.HL_.W,
          z.IX.W, z.IY.W, z.SP,   z.PC,   z.WZ,   z.I,    z.GetR(), z.IFF1,
          z.IFF2, z.InterruptMode, z.Halted, z.PostEI, z.LastInstructionSetFlags, z.TStates};
}

}  // namespace szxtest
