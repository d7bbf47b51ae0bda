// The ZX80 and ZX81 machine: memory map and RAM sizes, reset, state text,
// peripherals and booting the shared ROMs.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "captured_log.h"
#include "test_support.h"
#include "zx81_test_util.h"

namespace {

using zx81test::Rig;
using zx81test::TestZX81;

// Each test builds its own Rig and checks the machine's memory, registers, log or state text
// against fixed values; only the boot test runs frames. ReadRom takes the expected ROM bytes from
// the image on disk, not from the machine being checked. It returns an empty vector when the file
// cannot be opened, so callers assert on the size before they index it. The log tests create their
// LogCapture after the Rig and before the call whose lines they examine.
std::vector<uint8_t> ReadRom(const std::string& name) {
  std::ifstream in(velvtest::SharedPath("roms/" + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ZX81Machine, MemoryMapMirrorsRAMAndROM) {
  struct Case {
    Model model;
    uint16_t ramKB;
    // Each entry is the start of a RAM copy. The mirror write below uses the last entry plus one,
    // so the list must not be empty: with 1K, 0xFC01 is the second byte of a copy and lands at
    // 0x4001.
    std::vector<uint16_t> aliases;   // read back the byte written at 0x4000
    std::vector<uint16_t> unmapped;  // read 0xFF
    uint16_t ramTop;
  };
  // RAM repeats in whole copies from 0x4000 and again from 0xC000. 3K is 0xC00 bytes, so five
  // copies end at 0x7BFF and the last 1K of the 16K window stays unmapped, while 1K fills it
  // evenly. The ZX80 row has holes in the ROM areas because its 4K image covers only half of each
  // 8K block.
  const Case cases[] = {
      {Model::zx81, 1, {0x4400, 0x7C00, 0xC000, 0xFC00}, {}, 0x43FF},
      {Model::zx81, 3, {0x4C00, 0x7000, 0xC000, 0xF000}, {0x7C00, 0x7FFF, 0xFC00, 0xFFFF}, 0x4BFF},
      {Model::zx81, 16, {0xC000}, {}, 0x7FFF},
      {Model::zx80, 16, {0xC000}, {0x1000, 0x1FFF, 0x3000, 0x9000, 0xB000}, 0x7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(c.model) << ", " << c.ramKB << "K");
    Rig rig(c.model, c.ramKB);
    ZX81& m = *rig.m;
    EXPECT_EQ(m.GetRAM().size(), c.ramKB * 1024u);
    // Both start at values the call must replace, so a range left unset fails.
    uint16_t first = 1, last = 0;
    m.GetRAMRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, c.ramTop);
    m.WriteByte(0x4000, 0xA5);
    for (uint16_t a : c.aliases) EXPECT_EQ(m.ReadByte(a), 0xA5) << std::hex << a;
    // A write through a mirror lands in the same RAM.
    m.WriteByte(static_cast<uint16_t>(c.aliases.back() + 1), 0x5A);
    EXPECT_EQ(m.ReadByte(0x4001), 0x5A);
    for (uint16_t a : c.unmapped) EXPECT_EQ(m.ReadByte(a), 0xFF) << std::hex << a;

    // The ROM at 0x0000 and its three mirrors; writes there are lost.
    const auto rom = ReadRom(c.model == Model::zx80 ? "zx80.rom" : "zx81.rom");
    ASSERT_FALSE(rom.empty());
    const uint16_t romSize = static_cast<uint16_t>(rom.size());
    for (uint16_t base : {0x0000, 0x2000, 0x8000, 0xA000}) {
      EXPECT_EQ(m.ReadByte(static_cast<uint16_t>(base + 0x10)), rom[0x10]);
      EXPECT_EQ(m.ReadByte(static_cast<uint16_t>(base + romSize - 1)), rom[romSize - 1]);
    }
    // The complement differs from the ROM byte in every bit, so a write that got through would
    // show.
    m.WriteByte(0x0010, static_cast<uint8_t>(~rom[0x10]));
    EXPECT_EQ(m.ReadByte(0x0010), rom[0x10]);
  }
}

TEST(ZX81Machine, ZX80OnTheZX81ROMMapsTheWholeImageAndHasNoNMIGenerator) {
  Rig rig(Model::zx80, 16, true);
  ZX81& m = *rig.m;
  const auto rom = ReadRom("zx81.rom");
  ASSERT_EQ(rom.size(), 8192u);
  EXPECT_EQ(m.GetROMType(), ROMType::zx81);
  EXPECT_FALSE(m.IsZX80ROM());
  // These two addresses lie in the upper half of an 8K block, which reads 0xFF with the 4K ROM.
  EXPECT_EQ(m.ReadByte(0x1FFF), rom[0x1FFF]);
  EXPECT_EQ(m.ReadByte(0x9000), rom[0x1000]);
  m.SetNMIGenerator(true);
  EXPECT_TRUE(m.IsNMIGeneratorOn());
  // The switch itself reads back as on, so the missing generator shows only in the schedule.
  // Scheduled events carry just an id, and the name comes from the registered events.
  for (const ScheduledEvent& e : m.GetScheduler().GetScheduledEvents()) {
    EXPECT_NE(m.GetScheduler().GetRegisteredEvents().at(e.id).name, "Generate NMI");
  }
  std::vector<std::string> lines;
  m.GetStateText(lines);
  // One line fewer than the four a ZX81 gives.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "                RAM Top: $7FFF");
}

TEST(ZX81Machine, UnsupportedRAMSizesFallBackTo16KWithAWarning) {
  // Above the 16K limit, zero, and a size that is not a whole number of K.
  for (uint32_t size : {17u * 1024u, 0u, 1536u}) {
    SCOPED_TRACE(size);
    // Starting at 2K means that the 16K found afterwards must come from the call.
    Rig rig(Model::zx81, 2);
    velvtest::LogCapture log({"ZX81"});
    EXPECT_TRUE(rig.m->SetRAMSize(size));
    EXPECT_EQ(rig.m->GetRAM().size(), 16384u);
    EXPECT_EQ(rig.m->GetRAMTop(), 0x7FFF);
    EXPECT_TRUE(log.Contains("[ZX81] Attempting to set " + ModelToString(Model::zx81) +
                             " RAM size to a size unsupported by Velvane: " +
                             std::to_string(size) + ". 16K will be used."))
        << testing::PrintToString(log.Lines());
  }
  // Sizes in steps of 1 K are taken.
  Rig rig(Model::zx80, 16);
  velvtest::LogCapture log({"ZX81"});
  EXPECT_TRUE(rig.m->SetRAMSize(5 * 1024));
  EXPECT_EQ(rig.m->GetRAM().size(), 5u * 1024u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ZX81Machine, MapLinesOnlyWithHardwareLogging) {
  Rig rig(Model::zx81, 4);
  velvtest::LogCapture log({"ZX81"});
  rig.host.Settings().HardwareLogLevel = 0;
  rig.m->BuildMemoryMap();
  EXPECT_TRUE(log.Take().empty());
  rig.host.Settings().HardwareLogLevel = 1;
  rig.m->BuildMemoryMap();
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 12u) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("  ROM mirror starting at $0000"), std::string::npos);
  EXPECT_NE(lines[3].find("  ROM mirror starting at $A000"), std::string::npos);
  EXPECT_NE(lines[4].find("  RAM starting at $4000"), std::string::npos);
  EXPECT_NE(lines[5].find("  RAM mirror starting at $5000"), std::string::npos);
  EXPECT_NE(lines[8].find("  RAM mirror starting at $C000"), std::string::npos);
}

TEST(ZX81Machine, ResetKeepsRAMAndVSyncWhileANewRAMSizeRefills) {
  Rig rig(Model::zx81, 16);
  TestZX81& m = *rig.m;
  m.WriteByte(0x4123, 0x42);
  m.SetVSync(true);
  m.SetNMIGenerator(true);
  m.displayLineCounter = 77;
  m.GetProcessor().PC = 0x1234;
  m.GetProcessor().BC.W = 0x5678;
  m.SetColourMode(ChromaColourMode::attribute_file);
  m.Reset();
  EXPECT_EQ(m.ReadByte(0x4123), 0x42);
  EXPECT_TRUE(m.IsVSyncActive());
  EXPECT_EQ(m.displayLineCounter, 77u);
  EXPECT_FALSE(m.IsNMIGeneratorOn());
  EXPECT_EQ(m.GetColourMode(), ChromaColourMode::disabled);
  const velvz80::Z80& z = m.GetZ80();
  EXPECT_EQ(z.PC, 0);
  EXPECT_EQ(z.AF.W, 0xFFFF);
  EXPECT_EQ(z.SP, 0xFFFF);
  EXPECT_EQ(z.BC.W, 0x5678) << "a warm reset leaves the other pairs";
  EXPECT_EQ(z.GetR(), 0);

  // Each new RAM size refills from where the seed stands.
  const std::vector<uint8_t> before = m.GetRAM();
  m.SetTStates(1000);
  // The size is unchanged, so the inequality below can come only from new contents. Even setting
  // the same size again loses what RAM held.
  m.SetRAMSize(16384);
  EXPECT_NE(m.GetRAM(), before);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 0u);
}

TEST(ZX81Machine, StateTextAndPeripherals) {
  Rig rig(Model::zx81, 2);
  rig.m->SetVSync(true);
  rig.m->displayLineCounter = 12;
  std::vector<std::string> lines;
  rig.m->GetStateText(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"                RAM Top: $47FF",
                                             "         V-Sync Enabled: true",
                                             "       ULA Line Counter: 12",
                                             "  NMI Generator Enabled: false"}));
  EXPECT_EQ(rig.m->GetNativeSnapshotType(), FileType::z81);
  EXPECT_TRUE(rig.m->IsSnapshotTypeSupported(FileType::scr));
  EXPECT_FALSE(rig.m->IsSnapshotTypeSupported(FileType::sna));
  EXPECT_EQ(rig.m->GetKeyboardAssistMode(), 2);

  Rig zx80(Model::zx80, 2);
  // The range starts at -1 so that a negative id is checked as well. Ids 6 and 9 are the ones both
  // machines take.
  for (int32_t id = -1; id <= 31; ++id) {
    const bool zx81Takes = id == 6 || id == 9 || id == 19 || id == 24 || id == 28 || id == 29 || id == 30;
    EXPECT_EQ(rig.m->IsPeripheralSupported(id), zx81Takes) << id;
    EXPECT_EQ(zx80.m->IsPeripheralSupported(id), id == 6 || id == 9) << id;
  }
}

// The ROMs run to their edit line: the K cursor in the display file and in
// the picture, drawn from the ROM's own character set.
TEST(ZX81Machine, BootsToTheKCursor) {
  struct Case {
    Model model;
    bool zx81ROM;
    // The 64 glyphs of 8 bytes fill the last 512 bytes of the ROM: 0x2000 - 0x200 = 0x1E00 for the
    // 8K image, 0x1000 - 0x200 = 0x0E00 for the 4K one. It follows the ROM and not the model, as
    // the third case shows.
    uint16_t charset;
  };
  for (const Case& c : {Case{Model::zx81, true, 0x1E00}, Case{Model::zx80, false, 0x0E00},
                        Case{Model::zx80, true, 0x1E00}}) {
    SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(c.model) << " zx81 ROM " << c.zx81ROM);
    Rig rig(c.model, 16, c.zx81ROM);
    // A fixed allowance, not a wait for a condition: the ROM must have finished its memory test
    // and drawn the cursor by then.
    rig.Frames(150);
    ZX81& m = *rig.m;
    if (c.zx81ROM) {
      // The system variable holds the first address past RAM, 0x4000 + 0x4000, one more than the
      // last address GetRAMTop returns.
      EXPECT_EQ(m.ReadWord(0x4004), 0x8000) << "RAMTOP after the memory test";
    }
    EXPECT_TRUE(zx81test::DisplayFileHolds(m, 0xB0)) << "inverse K in the display file";
    // 0xB0 is code 0x30 with the inverse bit 0x80, so the glyph is read at charset + 0x30 * 8,
    // which is 0x1F80 in the 8K ROM, and inverted before the search.
    const auto at = zx81test::FindShown(m, c.charset, 0xB0);
    ASSERT_TRUE(at.has_value()) << "the cursor in the picture";
    EXPECT_EQ(at->second, 0);
    // The pair is scan line, then column. A lower bound is used because the cell's top need not
    // fall on a multiple of 8; 160 leaves the last 32 of the 192 lines.
    EXPECT_GE(at->first, 160) << "on the bottom lines";
  }
}

}  // namespace
