// The +2A and +3 in .z80 and .szx files: both ports and every page survive
// a round trip through our writer and reader, and libspectrum's snapdump
// reads the same machine from our files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "core/snapshot/formats/snapshot_szx.h"
#include "core/snapshot/formats/snapshot_writer_szx.h"
#include "snapdump.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

// Builds the +2A and +3 the readers ask for.
class Plus3Host : public NullMachineContext {
 public:
  // The ROMs have to be located before a machine is built, because InstantiateMachine fails when
  // Initialise does.
  Plus3Host() { speccytest::LocateRoms(); }
  Machine* GetMachine() override { return machine.get(); }
  Machine* InstantiateMachine(Model model) override {
    // The previous machine is destroyed before the new one is built, so a refused model or a
    // failed Initialise leaves the host empty. Pointers handed out by earlier calls are dead from
    // here on.
    machine.reset();
    if (model != Model::spectrum_plus2A && model != Model::spectrum_plus3) return nullptr;
    auto m = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), *this);
    if (m->Initialise() != Status::ok) return nullptr;
    // The host takes ownership only after Initialise has succeeded, so GetMachine answers either
    // null or an initialised machine. The caller gets a borrowed pointer.
    machine = std::move(m);
    return machine.get();
  }
  SpeccyPlus3* Plus3() const { return dynamic_cast<SpeccyPlus3*>(machine.get()); }

  std::unique_ptr<Machine> machine;
};

// Registers, pages and both paging ports set to values of their own.
void Scramble(SpeccyPlus3& m, uint32_t seed, uint8_t port1FFD, uint8_t port7FFD) {
  // A fixed seed makes the page contents the same on every run.
  std::mt19937 rng(seed);
  for (uint8_t page = 0; page < 8; ++page) {
    uint8_t* bytes = m.GetRAMPagePointer(page);
    // Roughly one byte in seven is random and the others hold the page number. That mixes runs
    // with irregular data, and two pages that change places no longer compare equal.
    for (uint32_t i = 0; i < 0x4000; ++i) bytes[i] = static_cast<uint8_t>(rng() % 7 == 0 ? rng() : page);
  }
  velvz80::Z80& z = m.GetZ80();
  z.AF.W = 0x1A2B; z.BC.W = 0x3C4D; z.DE.W = 0x5E6F; z.HL.W = 0x7081;
  z.AF_.W = 0x92A3; z.BC_.W = 0xB4C5; z.DE_.W = 0xD6E7; z.HL_.W = 0xF809;
  z.IX.W = 0x1357; z.IY.W = 0x2468; z.SP = 0xFF42; z.PC = 0x8123;
  z.I = 0x3F;
  z.SetR(0x45);
  z.IFF1 = z.IFF2 = 1;
  z.InterruptMode = 1;
  // This lies inside the frame of 70908 T-states.
  m.SetTStates(23456);
  // 7FFD has to go first, since its bit 5 locks both ports. With 0x36 (lock, ROM bit 4, page 6)
  // the 1FFD write below is ignored and its latch stays 0; in the other order 0x04 would be
  // latched.
  m.WritePort(0x7FFD, port7FFD);
  m.WritePort(0x1FFD, port1FFD);
}

void ExpectSameMachine(const SpeccyPlus3& a, const SpeccyPlus3& b) {
  // The qualified call bypasses the override, which answers spectrum_48k once paging is locked. In
  // the locked case a plain call could not tell a +2A from a +3.
  EXPECT_EQ(b.Machine::GetModel(), a.Machine::GetModel());
  EXPECT_EQ(b.GetLast1FFD(), a.GetLast1FFD());
  EXPECT_EQ(b.GetLast7FFD(), a.GetLast7FFD());
  for (uint8_t page = 0; page < 8; ++page) {
    EXPECT_EQ(std::memcmp(a.GetRAMPagePointer(page), b.GetRAMPagePointer(page), 0x4000), 0) << int(page);
  }
  // Equal port latches don't prove that the reader applied them, so the resulting map is compared
  // too, in 64 slots of 1 KB. For 1FFD = 0x05, slots 0-15 must show RAM page 4 and slots 48-63
  // page 3.
  for (uint32_t slot = 0; slot < 64; ++slot) {
    EXPECT_EQ(b.Memory().GetSlotROMPage(slot), a.Memory().GetSlotROMPage(slot)) << slot;
    EXPECT_EQ(b.Memory().GetSlotRAMPage(slot), a.Memory().GetSlotRAMPage(slot)) << slot;
  }
  EXPECT_EQ(b.ContendedRegions(), a.ContendedRegions());
  // The registers are sampled. The two bytes of HL' differ, so swapped halves would show.
  EXPECT_EQ(b.GetZ80().PC, a.GetZ80().PC);
  EXPECT_EQ(b.GetZ80().SP, a.GetZ80().SP);
  EXPECT_EQ(b.GetZ80().HL_.W, a.GetZ80().HL_.W);
  EXPECT_EQ(b.GetZ80().GetR(), a.GetZ80().GetR());
}

std::shared_ptr<DataSource> Memory(const std::vector<uint8_t>& bytes, const std::string& name) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

struct PagingCase {
  Model model;
  // Both port fields hold the values written, not necessarily the ones latched: a lock in port7FFD
  // keeps port1FFD out.
  uint8_t port1FFD;
  uint8_t port7FFD;
  const char* name;  // as snapdump names the machine
};

const PagingCase kCases[] = {
    {Model::spectrum_plus3, 0x04, 0x13, "Spectrum +3"},   // normal paging, ROM 3, page 3
    {Model::spectrum_plus3, 0x05, 0x08, "Spectrum +3"},   // all-RAM 4 5 6 3, screen 7
    {Model::spectrum_plus2A, 0x07, 0x00, "Spectrum +2A"},  // all-RAM 4 7 6 3
    {Model::spectrum_plus2A, 0x04, 0x36, "Spectrum +2A"},  // locked first: 1FFD stays 0
};

TEST(SpeccyPlus3Snapshot, RoundTripsInZ80AndSZX) {
  for (const PagingCase& c : kCases) {
    for (bool z80 : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (z80 ? " z80 " : " szx ") + std::to_string(c.port1FFD));
      Plus3Host saver;
      ASSERT_NE(saver.InstantiateMachine(c.model), nullptr);
      SpeccyPlus3& m = *saver.Plus3();
      Scramble(m, 99, c.port1FFD, c.port7FFD);
      std::vector<uint8_t> bytes;
      if (z80) {
        SnapshotWriterZ80 writer(saver);
        // Write builds the blocks that ConcatenateBlocks then joins, so it has to come first.
        ASSERT_EQ(writer.Write(), Status::ok);
        bytes = writer.ConcatenateBlocks();
      } else {
        SnapshotWriterSZX writer(saver);
        ASSERT_EQ(writer.Write(), Status::ok);
        bytes = writer.ConcatenateBlocks();
      }
      // The loader starts without a machine. The reader has to ask for one through
      // InstantiateMachine, so a non-null Plus3() below shows that it requested a +2A or +3.
      Plus3Host loader;
      Status loaded;
      if (z80) {
        SnapshotZ80 reader(loader, Memory(bytes, "t.z80"));
        loaded = reader.Load();
      } else {
        SnapshotSZX reader(loader, Memory(bytes, "t.szx"));
        loaded = reader.Load();
      }
      ASSERT_EQ(loaded, Status::ok);
      ASSERT_NE(loader.Plus3(), nullptr);
      ExpectSameMachine(m, *loader.Plus3());
    }
  }
}

TEST(SpeccyPlus3Snapshot, SnapdumpReadsOurFiles) {
  VELV_REQUIRE_TOOL("snapdump");
  const auto dir = velvtest::MakeTempDir("plus3snap");
  for (const PagingCase& c : kCases) {
    for (bool z80 : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (z80 ? " z80 " : " szx ") + std::to_string(c.port1FFD));
      Plus3Host saver;
      ASSERT_NE(saver.InstantiateMachine(c.model), nullptr);
      SpeccyPlus3& m = *saver.Plus3();
      Scramble(m, 7, c.port1FFD, c.port7FFD);
      // The two names are reused for each case, so a file has to be dumped before the next pass
      // writes over it.
      const auto path = dir / (z80 ? "ours.z80" : "ours.szx");
      if (z80) {
        SnapshotWriterZ80 writer(saver);
        ASSERT_EQ(writer.Write(), Status::ok);
        ASSERT_EQ(writer.SaveToFile(path), Status::ok);
      } else {
        SnapshotWriterSZX writer(saver);
        ASSERT_EQ(writer.Write(), Status::ok);
        ASSERT_EQ(writer.SaveToFile(path), Status::ok);
      }
      auto d = velvtest::SnapDump(path);
      EXPECT_EQ(d["machine"], c.name);
      EXPECT_EQ(d["PC"], "0x8123");
      EXPECT_EQ(d["HL'"], "0xF809");
      // The lock of the last case kept 1FFD at its reset value.
      EXPECT_EQ(d["+3 mem"], velvtest::SnapDumpHex(m.GetLast1FFD(), 2)) << path;
      // The case's own value is right here even when it locks: the write that sets the lock is
      // itself still latched, so 0x36 is expected in full.
      EXPECT_EQ(d["128 mem"], velvtest::SnapDumpHex(c.port7FFD, 2)) << path;
      for (uint8_t page = 0; page < 8; ++page) {
        // Each 16 KB page is compared by its SHA-1 digest, so a mismatch tells which page differs
        // but not where.
        EXPECT_EQ(d["ram_page_" + std::to_string(page)], utils::SHA1Hex(memview(m.GetRAMPagePointer(page), 0x4000))) << int(page);
      }
    }
  }
}

}  // namespace
