// The .z80 reader and writer on a real 16K/48K machine: header fields,
// refused and malformed files, round trips, the oracle tools, and a booted
// 48K that runs on identically after a save and a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "core/snapshot/snapshot_factory.h"
#include "../../models/spectrum/speccy_test_util.h"
#include "snapdump.h"
#include "test_support.h"
#include "z80_test_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using H = Z80SnapshotHeader;
using z80test::MemorySource;
using Z80TestHost = z80test::TestHost;

void PutZ80Word(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A version 2/3 header of `extra` additional bytes for a hardware type.
Bytes V23Header(uint16_t extra, uint8_t hardware, uint8_t flags3 = 0) {
  Bytes b(std::max<std::size_t>(32 + extra, H::kMinimumV2Length), 0);
  PutZ80Word(b, H::kExtraLength, extra);
  b[H::kHardware] = hardware;
  b[H::kFlags3] = flags3;
  return b;
}

void AddStoredBlock(Bytes& file, uint8_t page, uint8_t fill) {
  file.insert(file.end(), {0xFF, 0xFF, page});
  file.insert(file.end(), z80format::kPageSize, fill);
}

struct Loaded {
  Status status;
  std::size_t dataEnd;
};

Loaded LoadBytes(Z80TestHost& host, const Bytes& bytes) {
  SnapshotZ80 reader(host.Host(), MemorySource(bytes));
  const Status status = reader.Load();
  return {status, reader.GetDataEndOffset()};
}

Bytes SaveBytes(Z80TestHost& host) {
  SnapshotWriterZ80 writer(host.Host());
  EXPECT_EQ(writer.Write(), Status::ok);
  return writer.ConcatenateBlocks();
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Z80Snapshot, RefusedAndMalformedFiles) {
  struct Case {
    const char* name;
    Bytes file;
    Status status;
    std::string message;  // the last load message, also logged behind the tag
  };
  Bytes v1Empty(30, 0);
  v1Empty[H::kPC] = 1;
  Bytes v3Page3 = V23Header(54, 0);
  AddStoredBlock(v3Page3, 3, 0);
  Bytes v3Short = V23Header(54, 0);
  v3Short.insert(v3Short.end(), {0xFF, 0xFF, 8, 1, 2, 3});
  Bytes v3Lying = V23Header(54, 0);
  v3Lying.insert(v3Lying.end(), {0x10, 0x00, 8, 1, 2, 3});
  Bytes bodyPastEnd = V23Header(23, 0);
  PutZ80Word(bodyPastEnd, H::kExtraLength, 200);
  const Case cases[] = {
      {"29 bytes", Bytes(29, 0), Status::bad_size, "Invalid file size for a Z80 snapshot: 29 bytes"},
      {"version 1 without a dump", v1Empty, Status::malformed,
       "The memory dump is an invalid size: 0 (expected 49152)"},
      {"version 2 under 86 bytes", Bytes(85, 0), Status::bad_size,
       "Bad file size for a Z80 v2 snapshot: 85 bytes"},
      {"hardware 5 in version 2", V23Header(23, 5), Status::unsupported_hardware,
       "Unsupported hardware type 5. Model modifier: 0"},
      {"Pentagon without substitution", V23Header(54, 9, 0x80), Status::unsupported_hardware,
       "Unsupported hardware type 9. Model modifier: 128"},
      {"hardware 14", V23Header(55, 14), Status::unsupported_hardware,
       "Unsupported hardware type 14. Model modifier: 0"},
      {"+3 not available", V23Header(54, 7), Status::error_creating_machine,
       "Unable to create machine: ZX Spectrum +3"},
      {"128K without pages", V23Header(54, 4), Status::malformed, "The snapshot holds no RAM pages"},
      {"extra header past the end", bodyPastEnd, Status::malformed, "The file's body exceeds its length"},
      {"page 3 on a 48K", v3Page3, Status::malformed, "Unsupported RAM page #3"},
      {"stored block cut short", v3Short, Status::malformed,
       "The block size (16384) for page 8 is greater than the remaining bytes (3)"},
      {"length past the end", v3Lying, Status::malformed,
       "The block size (16) for page 8 is greater than the remaining bytes (3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Z80TestHost host;
    EXPECT_EQ(LoadBytes(host, c.file).status, c.status);
    ASSERT_FALSE(host.loadMessages.empty());
    EXPECT_EQ(host.loadMessages.back(), c.message);
    const auto log = host.TakeLog();
    EXPECT_TRUE(HasLine(log, "[Z80R] " + c.message) || HasLine(log, "[SNPR] " + c.message));
    // Judged whole before any machine is built.
    EXPECT_EQ(host.machine, nullptr);
    EXPECT_EQ(host.instantiations, 0);
  }
}

// A version 1 header with every register distinct.
Bytes V1Header(uint8_t flags, uint8_t flags2) {
  Bytes b(30);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x11 * (i % 15) + i);
  PutZ80Word(b, H::kPC, 0x8123);
  b[H::kI] = 0x3F;
  b[H::kR] = 0x85;
  b[H::kFlags] = flags;
  b[H::kIFF1] = 7;
  b[H::kIFF2] = 0;
  b[H::kFlags2] = flags2;
  return b;
}

Bytes RandomRAM(uint32_t seed, std::size_t size) {
  std::mt19937 rng(seed);
  Bytes ram(size);
  for (std::size_t i = 0; i < ram.size(); ++i) {
    // Runs and EDs among noise, so the code has something to do.
    ram[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 4096) : static_cast<uint8_t>(rng());
    if (rng() % 17 == 0) ram[i] = 0xED;
  }
  return ram;
}

TEST(Z80Snapshot, Version1PlainAndCompressed) {
  const Bytes ram = RandomRAM(7, z80format::kV1DumpSize);
  Bytes scratch(z80format::kV1DumpSize * 2);
  std::size_t encoded = 0;
  // The version 1 code is the page code over the whole 48 KB.
  encoded = z80format::Encode(ram.data(), ram.size(), scratch.data(), scratch.size());
  ASSERT_GT(encoded, 0u);

  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    Z80TestHost host;
    Bytes file = V1Header(compressed ? 0x2B : 0x0A, 0x47);  // border 5, issue 2, IM 3, Kempston
    if (compressed) {
      file.insert(file.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(encoded));
      file.insert(file.end(), {0x00, 0xED, 0xED, 0x00});  // the old end marker
    } else {
      file.insert(file.end(), ram.begin(), ram.end());
    }
    const Loaded l = LoadBytes(host, file);
    ASSERT_EQ(l.status, Status::ok);
    EXPECT_EQ(l.dataEnd, 30 + (compressed ? encoded : ram.size()));
    Speccy48* m = host.Spectrum();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModel(), 1);
    EXPECT_EQ(m->GetRAM(), ram);
    const auto& z = m->GetZ80();
    EXPECT_EQ(z.A(), file[0]);
    EXPECT_EQ(z.F(), file[1]);
    EXPECT_EQ(z.BC.W, file[2] | file[3] << 8);
    EXPECT_EQ(z.HL.W, file[4] | file[5] << 8);
    EXPECT_EQ(z.PC, 0x8123);
    EXPECT_EQ(z.SP, file[8] | file[9] << 8);
    EXPECT_EQ(z.I, 0x3F);
    EXPECT_EQ(z.GetR(), compressed ? 0x85 : 0x05);  // bit 7 comes from the flags byte
    EXPECT_EQ(z.DE.W, file[13] | file[14] << 8);
    EXPECT_EQ(z.BC_.W, file[15] | file[16] << 8);
    EXPECT_EQ(z.DE_.W, file[17] | file[18] << 8);
    EXPECT_EQ(z.HL_.W, file[19] | file[20] << 8);
    EXPECT_EQ(z.AF_.W, file[21] << 8 | file[22]);
    EXPECT_EQ(z.IY.W, file[23] | file[24] << 8);
    EXPECT_EQ(z.IX.W, file[25] | file[26] << 8);
    EXPECT_EQ(z.IFF1, 1);
    EXPECT_EQ(z.IFF2, 0);
    EXPECT_EQ(z.InterruptMode, 1);  // IM 3 with I = 0x3F
    EXPECT_TRUE(m->IsIssue2());
    EXPECT_EQ((m->GetLastPortFEWrite() & 7), 5);
    EXPECT_EQ(host.loadMessages.front(), "This is a Z80 version 1 snapshot");
    EXPECT_TRUE(HasLine(host.loadMessages, "Joystick type: 1"));
  }
}

// A compressed version 1 dump followed by more than 30 bytes of something
// else (an SLT file's tables): the Z80 data still ends where the dump did.
TEST(Z80Snapshot, Version1DataEndOfALongCompressedFile) {
  Bytes ram(z80format::kV1DumpSize);
  for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 7 / 3);
  Bytes scratch(ram.size() + 100);
  const std::size_t encoded = z80format::Encode(ram.data(), ram.size(), scratch.data(), scratch.size());
  ASSERT_GT(encoded, 40000u);
  Bytes file = V1Header(0x20, 1);
  file.insert(file.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(encoded));
  file.insert(file.end(), 20000, 0x99);
  ASSERT_GT(file.size(), 49182u);

  Z80TestHost host;
  const Loaded l = LoadBytes(host, file);
  ASSERT_EQ(l.status, Status::ok);
  EXPECT_EQ(l.dataEnd, 30 + encoded);
  EXPECT_EQ(host.Spectrum()->GetRAM(), ram);
  EXPECT_TRUE(HasLine(host.loadMessages,
                       "Truncating the memory dump to 49152 bytes, as it's reporting " +
                           std::to_string(file.size() - 30) + " bytes"));
}

TEST(Z80Snapshot, VersionThreeHeaderFields) {
  struct Case {
    uint16_t extra;
    uint8_t hardware;
    uint8_t flags3;
    uint8_t flags;
    int model;
    std::string versionLine;
  } cases[] = {
      {54, 0, 0x80, 0xFF, 0, "Z80 version 3 snapshot. Additional bytes: 54"},
      {55, 3, 0x00, 0x06, 1, "Z80 version 3 snapshot. Additional bytes: 55"},
      {23, 0, 0x00, 0x06, 1, "Z80 version 2 snapshot. Additional bytes: 23"},
      {30, 0, 0x80, 0x06, 0, "Z80 version 2 snapshot. Additional bytes: 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.versionLine);
    Bytes file = V23Header(c.extra, c.hardware, c.flags3);
    file[H::kFlags] = c.flags;
    file[H::kI] = 0xFE;
    file[H::kFlags2] = 0xC3;  // IM 3, joystick 3
    PutZ80Word(file, H::kPC2, 0x1234);
    PutZ80Word(file, H::kTStatesLow, 17472 - 1 - 100);  // 100 T-states into the second quarter
    file[H::kTStatesHigh] = 0;
    file.resize(32 + c.extra);
    AddStoredBlock(file, 8, 0x44);
    if (c.model == 1) {  // a 48K file holds all three pages
      AddStoredBlock(file, 4, 0);
      AddStoredBlock(file, 5, 0);
    }
    const std::size_t end = file.size();
    file.insert(file.end(), {0, 0, 0, 9, 9});
    Z80TestHost host;
    const Loaded l = LoadBytes(host, file);
    ASSERT_EQ(l.status, Status::ok);
    EXPECT_EQ(l.dataEnd, end);
    Speccy48* m = host.Spectrum();
    EXPECT_EQ(m->GetModel(), c.model);
    EXPECT_EQ(m->GetZ80().PC, 0x1234);
    EXPECT_EQ(m->GetZ80().InterruptMode, 2);  // IM 3 with I = 0xFE
    EXPECT_EQ(m->GetZ80().GetR() & 0x80, c.flags == 0xFF ? 0x80 : 0);
    EXPECT_EQ((m->GetLastPortFEWrite() & 7), c.flags == 0xFF ? 0 : 3);
    EXPECT_EQ(m->GetTStates(), c.extra >= 54 ? 17472u + 100u : 0u);
    EXPECT_EQ(m->ReadByte(0x4000), 0x44);
    EXPECT_EQ(host.loadMessages.front(), c.versionLine);
    EXPECT_TRUE(HasLine(host.loadMessages, "Joystick type: 3"));
    EXPECT_TRUE(HasLine(host.loadMessages,
                         "Invalid Z80 interrupt mode of IM3. Assuming it should be IM2"));
  }
}

TEST(Z80Snapshot, PentagonSubstitutionTellsTheUser) {
  Z80TestHost host;
  host.Settings().SubstitutePentagon128K = true;
  const Loaded l = LoadBytes(host, V23Header(54, 9));
  // The file was taken for a 128K; it holds no pages, so none was built.
  EXPECT_EQ(l.status, Status::malformed);
  EXPECT_EQ(host.machine, nullptr);
  EXPECT_TRUE(HasLine(host.loadMessages, "Substituting a Spectrum 128 for a Pentagon 128K"));
  ASSERT_EQ(host.userMessages.size(), 1u);
  EXPECT_EQ(host.userMessages[0],
            "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.");
}

// Fills a machine with a state that touches every field the format holds.
void ScrambleForZ80(Speccy48& m, uint32_t seed) {
  std::mt19937 rng(seed);
  const Bytes ram = RandomRAM(seed, m.GetRAM().size());
  std::copy(ram.begin(), ram.end(), m.GetRAM().begin());  // the memory map points into it
  m.GetRAM()[0x3FFF] = 0xED;  // a page ending in a lone ED
  m.GetRAM()[0x7FFE] = 0x00;
  m.GetRAM()[0x7FFF] = 0xED;
  auto& z = m.GetZ80();
  for (velvz80::RegPair* r : {&z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.AF_, &z.BC_, &z.DE_, &z.HL_}) {
    r->W = static_cast<uint16_t>(rng());
  }
  z.SP = static_cast<uint16_t>(rng());
  z.PC = static_cast<uint16_t>(rng() | 1);
  z.I = static_cast<uint8_t>(rng());
  z.R7 = (rng() & 1) ? 0x80 : 0;
  z.R = static_cast<uint8_t>((rng() & 0x7F) | z.R7);
  z.IFF1 = rng() & 1;
  z.IFF2 = rng() & 1;
  z.InterruptMode = static_cast<uint8_t>(rng() % 3);
  m.SetIssue2(rng() & 1);
  m.WritePort(0x00FE, static_cast<uint8_t>(rng() & 7));
  m.SetTStates(static_cast<uint32_t>(rng() % 69888));
}

void ExpectSameState(Speccy48& a, Speccy48& b) {
  EXPECT_EQ(a.GetModel(), b.GetModel());
  const std::size_t ramUsed = a.GetModel() == 0 ? 0x4000 : 0xC000;
  EXPECT_TRUE(std::equal(a.GetRAM().begin(), a.GetRAM().begin() + static_cast<std::ptrdiff_t>(ramUsed),
                         b.GetRAM().begin()));
  const auto& x = a.GetZ80();
  const auto& y = b.GetZ80();
  for (auto [p, q] : {std::pair{x.AF.W, y.AF.W}, {x.BC.W, y.BC.W}, {x.DE.W, y.DE.W},
                      {x.HL.W, y.HL.W}, {x.IX.W, y.IX.W}, {x.IY.W, y.IY.W}, {x.AF_.W, y.AF_.W},
                      {x.BC_.W, y.BC_.W}, {x.DE_.W, y.DE_.W}, {x.HL_.W, y.HL_.W}, {x.SP, y.SP},
                      {x.PC, y.PC}}) {
    EXPECT_EQ(p, q);
  }
  EXPECT_EQ(x.I, y.I);
  EXPECT_EQ(x.GetR(), y.GetR());
  EXPECT_EQ(x.R7, y.R7);
  EXPECT_EQ(x.IFF1, y.IFF1);
  EXPECT_EQ(x.IFF2, y.IFF2);
  EXPECT_EQ(x.InterruptMode, y.InterruptMode);
  EXPECT_EQ(a.GetTStates(), b.GetTStates());
  EXPECT_EQ(a.IsIssue2(), b.IsIssue2());
  EXPECT_EQ(a.GetLastPortFEWrite() & 7, (b.GetLastPortFEWrite() & 7));
}

TEST(Z80Snapshot, RoundTrips) {
  for (Model model : {Model::spectrum_48k, Model::spectrum_16k}) {
    for (bool compress : {true, false}) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "model " << static_cast<int>(model) << " compress "
                                          << compress << " seed " << seed);
        Z80TestHost saver;
        ASSERT_NE(saver.InstantiateMachine(model), nullptr);
        ScrambleForZ80(*saver.Spectrum(), seed);
        saver.Settings().CompressZ80Snapshot = compress;
        const Bytes file = SaveBytes(saver);
        std::unique_ptr<Machine> original = std::move(saver.machine);

        Z80TestHost loader;
        const Loaded l = LoadBytes(loader, file);
        ASSERT_EQ(l.status, Status::ok);
        EXPECT_EQ(l.dataEnd, file.size());
        ExpectSameState(*dynamic_cast<Speccy48*>(original.get()), *loader.Spectrum());
        if (!compress) {
          EXPECT_EQ(file.size(), 86 + (model == Model::spectrum_48k ? 3u : 1u) * (3 + 16384));
        } else {
          EXPECT_LT(file.size(), 86 + 3 * (3 + 16384));
        }
      }
    }
  }
}

TEST(Z80Snapshot, WriterHeaderBytes) {
  Z80TestHost host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_16k), nullptr);
  Speccy48& m = *host.Spectrum();
  m.GetZ80().InterruptMode = 1;
  m.SetIssue2(true);
  m.GetZ80().R = 0x85;
  m.GetZ80().R7 = 0x80;
  m.WritePort(0xFE, 0x06);
  m.SetTStates(0);
  std::fill(m.GetRAM().begin(), m.GetRAM().begin() + 0x4000, uint8_t{0x55});
  const Bytes file = SaveBytes(host);
  ASSERT_EQ(file.size(), 86u + 3 + 260);
  EXPECT_EQ(file[H::kPC], 0);
  EXPECT_EQ(file[H::kPC + 1], 0);
  EXPECT_EQ(file[H::kR], 0x85);
  EXPECT_EQ(file[H::kFlags], (6 << 1) | 1);
  EXPECT_EQ(file[H::kFlags2], 0x15);
  EXPECT_EQ(file[H::kExtraLength], 54);
  EXPECT_EQ(file[H::kHardware], 0);
  EXPECT_EQ(file[H::kFlags3], 0x83);
  EXPECT_EQ(file[H::kTStatesLow] | file[H::kTStatesLow + 1] << 8, 69888 / 4 - 1);
  EXPECT_EQ(file[H::kTStatesHigh], 3);
  EXPECT_EQ(file[H::kROMAt0000], 0xFF);
  EXPECT_EQ(file[H::kROMAt2000], 0xFF);
  EXPECT_EQ(Bytes(file.begin() + 86, file.begin() + 89), (Bytes{4, 1, 8}));  // 260 bytes, page 8
}

// Every prefix through the headers and a stride through the memory loads or
// fails cleanly (the block walk's own prefixes are tested without a machine).
TEST(Z80Snapshot, PrefixesOfAWrittenFile) {
  Z80TestHost saver;
  ASSERT_NE(saver.InstantiateMachine(Model::spectrum_48k), nullptr);
  ScrambleForZ80(*saver.Spectrum(), 9);
  const Bytes v3 = SaveBytes(saver);
  const Bytes ram = RandomRAM(10, z80format::kV1DumpSize);
  Bytes scratch(ram.size() * 2);
  Bytes v1 = V1Header(0x20, 1);  // compressed
  v1.insert(v1.end(), scratch.begin(),
            scratch.begin() + static_cast<std::ptrdiff_t>(
                                  z80format::Encode(ram.data(), ram.size(), scratch.data(), scratch.size())));
  for (const Bytes* file : {&v3, static_cast<const Bytes*>(&v1)}) {
    for (std::size_t n = 0; n < file->size(); n += n < 100 ? 1 : 1009) {
      Bytes prefix(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n));
      prefix.shrink_to_fit();
      Z80TestHost host;
      const Status s = LoadBytes(host, prefix).status;
      EXPECT_TRUE(s == Status::ok || s == Status::malformed || s == Status::bad_size) << n;
    }
  }
}

// Plain add-ons (no memory, no ports) for any id, remembering the argument
// each was made with.
class AddOnFactory : public PeripheralFactory {
 public:
  class AddOn : public Peripheral {
   public:
    AddOn(Machine& machine, int32_t id) : Peripheral(&machine, static_cast<PeripheralId>(id)) {}
    bool PagesMemory() const override { return false; }
  };
  // Serves the host's machines while it lives.
  explicit AddOnFactory(Z80TestHost& host) : m_host(host) { host.peripherals = this; }
  ~AddOnFactory() override { m_host.peripherals = nullptr; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    arguments[id] = argument.value_or(-1);
    return std::make_unique<AddOn>(machine, id);
  }
  std::map<int32_t, int32_t> arguments;

 private:
  Z80TestHost& m_host;
};

// The add-ons a header names are attached, and a save of that machine names
// them again.
TEST(Z80Snapshot, AddOnsAttachedAndWrittenBack) {
  struct Case {
    const char* name;
    uint8_t hardware;
    uint8_t if1Paged;
    uint8_t flags3;
    uint8_t flags2;
    bool multiface;
    std::map<int32_t, int32_t> attached;  // id -> construction argument
    uint8_t writtenFlags3;
  } cases[] = {
      {"Interface 1 paged, Fuller Box, MicroSpeech, Kempston", 1, 0xFF, 0x4F, 0x41, false,
       {{4, 8}, {2, 0}, {7, 0}, {0, -1}}, 0x4F},
      {"Melodik and a Multiface ROM", 0, 0x00, 0x04, 0x01, true, {{12, 0}, {13, 0}}, 0x07},
      {"nothing", 0, 0x00, 0x00, 0x01, false, {}, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Z80TestHost host;
    AddOnFactory addOns(host);
    Bytes file = V23Header(54, c.hardware, c.flags3);
    file[H::kIF1Paged] = c.if1Paged;
    file[H::kFlags2] = c.flags2;
    AddStoredBlock(file, 8, 0x11);
    AddStoredBlock(file, 4, 0);  // a 48K file holds all three pages
    AddStoredBlock(file, 5, 0);
    if (c.multiface) AddStoredBlock(file, 11, 0x22);
    ASSERT_EQ(LoadBytes(host, file).status, Status::ok);
    EXPECT_EQ(addOns.arguments, c.attached);
    Speccy48& m = *host.Spectrum();
    for (const auto& [id, argument] : c.attached) {
      EXPECT_TRUE(m.IsPeripheralAttached(id)) << id;
      if (id == 0) continue;  // the joystick is reported by its selection
      EXPECT_TRUE(HasLine(host.loadMessages, PeripheralName(static_cast<PeripheralId>(id)) + " is present"))
          << id;
    }
    if (c.hardware == 1) {
      EXPECT_TRUE(m.GetPeripheral(4)->IsPagedIn());
    }

    const Bytes saved = SaveBytes(host);
    EXPECT_EQ(saved[H::kHardware], c.hardware);
    EXPECT_EQ(saved[H::kIF1Paged], c.if1Paged);
    EXPECT_EQ(saved[H::kFlags3], c.writtenFlags3);
    EXPECT_EQ(saved[H::kFlags2], (c.flags2 & 0x43) | 0x10);
    // The Multiface's ROM goes back out as page 11 (a plain add-on has none,
    // so it is 16 KB of zeros).
    const Bytes tail(saved.end() - 3 - 260, saved.end() - 260);
    EXPECT_EQ(tail == (Bytes{4, 1, 11}), c.multiface);
  }
}

TEST(Z80Snapshot, FactoriesMakeTheZ80ReaderAndWriter) {
  Z80TestHost host;
  auto reader = SnapshotReaderFactory::Create(host.Host(), FileType::z80, MemorySource({}));
  ASSERT_NE(dynamic_cast<SnapshotZ80*>(reader.get()), nullptr);
  EXPECT_EQ(reader->GetFileType(), FileType::z80);
  auto writer = SnapshotWriterFactory::Create(host.Host(), FileType::z80);
  ASSERT_NE(dynamic_cast<SnapshotWriterZ80*>(writer.get()), nullptr);
  EXPECT_EQ(writer->GetFileType(), FileType::z80);
  // Without a Spectrum there is nothing a .z80 file could hold.
  EXPECT_EQ(writer->Write(), Status::unsupported);
}

// Runs a booted machine's frame loop up to T-state `stop` of the current
// frame, dispatching the events due before it.
void RunTo(Speccy& m, uint32_t stop) {
  FrameRunOptions options;
  options.stopAt = stop;
  m.RunFrame(options);
}

// A 48K booted on its ROM and running a small interrupt-driven loop, saved
// at several points of a frame and loaded: both copies run on identically.
TEST(Z80Snapshot, BootedMachineRunsOnIdentically) {
  // Inside the interrupt pulse, just after it and in mid-frame.
  for (uint32_t stop : {0u, 100u, 30000u}) {
    SCOPED_TRACE(stop);
    Z80TestHost saver;
    ASSERT_NE(saver.InstantiateMachine(Model::spectrum_48k), nullptr);
    Speccy48& a = *saver.Spectrum();
    speccytest::RunFrames(a, 120);
    // A loop at 0x8000 that waits for each interrupt, then copies FRAMES to
    // the screen and the border and counts in screen memory.
    const Bytes code = {0xFB, 0x76, 0x3A, 0x78, 0x5C, 0x32, 0x00, 0x40, 0xE6, 0x07,
                        0xD3, 0xFE, 0x21, 0x01, 0x40, 0x34, 0x18, 0xEF};
    a.Memory().PokeBytes(memview(code.data(), code.size()), 0x8000);
    a.GetZ80().PC = 0x8000;
    speccytest::RunFrames(a, 3);
    RunTo(a, stop);
    const Bytes file = SaveBytes(saver);

    Z80TestHost loader;
    ASSERT_EQ(LoadBytes(loader, file).status, Status::ok);
    Speccy48& b = *loader.Spectrum();
    ExpectSameState(a, b);
    // Waiting at its HALT (at 0 and 30000) is what the file cannot say.
    EXPECT_EQ(a.GetZ80().Halted, stop != 100);
    EXPECT_EQ(b.GetZ80().Halted, a.GetZ80().Halted);
    for (int frame = 0; frame < 25; ++frame) {
      speccytest::RunFrame(a);
      speccytest::RunFrame(b);
    }
    ExpectSameState(a, b);
    EXPECT_EQ(a.GetLastPortFEWrite(), b.GetLastPortFEWrite());
    EXPECT_NE(a.ReadByte(0x4000), 0);
  }
}

using velvtest::SnapDump;
using velvtest::SnapDumpHex;

// What libspectrum reads from our files, and what we read from files its
// writer made.
TEST(Z80Snapshot, AgreesWithLibspectrum) {
  VELV_REQUIRE_TOOL("snapdump");
  VELV_REQUIRE_TOOL("snapconv");
  const auto dir = velvtest::MakeTempDir("z80oracle");
  for (Model model : {Model::spectrum_48k, Model::spectrum_16k}) {
    SCOPED_TRACE(static_cast<int>(model));
    Z80TestHost saver;
    ASSERT_NE(saver.InstantiateMachine(model), nullptr);
    Speccy48& m = *saver.Spectrum();
    ScrambleForZ80(m, 77);
    m.SetTStates(12345);
    const std::string ours = (dir / "ours.z80").string();
    {
      SnapshotWriterZ80 writer(saver.Host());
      ASSERT_EQ(writer.Write(), Status::ok);
      ASSERT_EQ(writer.SaveToFile(ours), Status::ok);
    }
    auto f = SnapDump(ours);
    const auto& z = m.GetZ80();
    EXPECT_EQ(f["machine"], model == Model::spectrum_48k ? "Spectrum 48K" : "Spectrum 16K");
    EXPECT_EQ(f["PC"], SnapDumpHex(z.PC, 4));
    EXPECT_EQ(f["SP"], SnapDumpHex(z.SP, 4));
    EXPECT_EQ(f["AF"], SnapDumpHex(z.AF.W, 4));
    EXPECT_EQ(f["AF'"], SnapDumpHex(z.AF_.W, 4));
    EXPECT_EQ(f["BC"], SnapDumpHex(z.BC.W, 4));
    EXPECT_EQ(f["DE'"], SnapDumpHex(z.DE_.W, 4));
    EXPECT_EQ(f["HL"], SnapDumpHex(z.HL.W, 4));
    EXPECT_EQ(f["IX"], SnapDumpHex(z.IX.W, 4));
    EXPECT_EQ(f["IY"], SnapDumpHex(z.IY.W, 4));
    EXPECT_EQ(f["I"], SnapDumpHex(z.I, 2));
    EXPECT_EQ(f["R"], SnapDumpHex(z.GetR(), 2));
    EXPECT_EQ(f["IFF1"], std::to_string(z.IFF1));
    EXPECT_EQ(f["IFF2"], std::to_string(z.IFF2));
    EXPECT_EQ(f["IM"], std::to_string(z.InterruptMode));
    EXPECT_EQ(f["tstates"], "12345");
    EXPECT_EQ(f["ram_page_5"], m.Memory().Sha1OfMemory(0x4000, 0x4000));
    if (model == Model::spectrum_48k) {
      EXPECT_EQ(f["ram_page_2"], m.Memory().Sha1OfMemory(0x8000, 0x4000));
      EXPECT_EQ(f["ram_page_0"], m.Memory().Sha1OfMemory(0xC000, 0x4000));
    }

    // Their writer's file, read by us. (libspectrum's .z80 writer crashes on
    // every 16K machine, whatever file it came from.)
    if (model == Model::spectrum_16k) continue;
    const std::string theirs = (dir / "theirs.z80").string();
    std::string out;
    ASSERT_EQ(velvtest::RunCommand("snapconv '" + ours + "' '" + theirs + "' 2>&1", &out), 0) << out;
    const Bytes bytes = velvtest::ReadFileBytes(theirs);
    Z80TestHost loader;
    ASSERT_EQ(LoadBytes(loader, bytes).status, Status::ok);
    Speccy48& back = *loader.Spectrum();
    EXPECT_EQ(back.GetTStates(), m.GetTStates());
    ExpectSameState(m, back);
  }
}

// The position in the frame, at the edges of the header's quarter counters,
// means the same to libspectrum as to us, both ways: our file tells it the
// T-state the machine was at, and its file, made from our SZX (whose count
// is plain), resumes here at the SZX's T-state. A count off by one would
// start every loaded program one T-state away from the machine that was
// saved.
TEST(Z80Snapshot, FramePositionAsLibspectrumCountsIt) {
  VELV_REQUIRE_TOOL("snapdump");
  VELV_REQUIRE_TOOL("snapconv");
  const auto dir = velvtest::MakeTempDir("z80tstates");
  for (Model model : {Model::spectrum_48k, Model::spectrum_128k}) {
    const uint32_t frame = model == Model::spectrum_48k ? 69888 : 70908;
    const uint32_t q = frame / 4;
    for (uint32_t t : {0u, 1u, q - 1, q, 2 * q + 7, frame - 1}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(model) << " T " << t);
      Z80TestHost saver;
      ASSERT_NE(saver.InstantiateMachine(model), nullptr);
      saver.machine->SetTStates(t);
      const auto ours = dir / "ours.z80";
      velvtest::WriteFileBytes(ours, SaveBytes(saver));
      EXPECT_EQ(SnapDump(ours)["tstates"], std::to_string(t));

      auto szxWriter = SnapshotWriterFactory::Create(saver.Host(), FileType::szx);
      ASSERT_EQ(szxWriter->Write(), Status::ok);
      const auto szx = dir / "ours.szx";
      velvtest::WriteFileBytes(szx, szxWriter->ConcatenateBlocks());
      const auto theirs = dir / "theirs.z80";
      std::string out;
      ASSERT_EQ(velvtest::RunCommand("snapconv '" + szx.string() + "' '" + theirs.string() +
                                         "' 2>&1",
                                     &out),
                0)
          << out;
      Z80TestHost loader;
      ASSERT_EQ(LoadBytes(loader, velvtest::ReadFileBytes(theirs)).status, Status::ok);
      EXPECT_EQ(loader.machine->GetTStates(), t);
    }
  }
}

}  // namespace
