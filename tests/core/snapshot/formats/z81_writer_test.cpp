// Z81 text snapshots written: the memory dump, the RAM pack word, the text
// of each section, and round trips through the reader at 1, 3 and 16 KB
// with a Chroma 81 and a ZX Printer.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "core/foundations/formatting.h"
#include "core/peripherals/colour_boards.h"
#include "processor_state.h"
#include "z81_test_host.h"

namespace {

using z81test::Z81Host;

// A run is written as an asterisk, a four-digit hex count and the byte, and other bytes stand as
// they are. Four or more equal bytes make a run here, while the three AB stay plain. The largest
// count is FFFF, so 65536 zeros become one run of 65535 and a single 00.
TEST(Z81Writer, MemoryDump) {
  using Bytes = std::vector<uint8_t>;
  const auto dump = [](const Bytes& b) { return WriteZ81MemoryDump(memview(b)); };
  EXPECT_EQ(dump({}), "\n");
  EXPECT_EQ(dump({0, 0, 0, 0, 0, 1, 1, 2}), "*0005 00 01 01 02 \n");
  EXPECT_EQ(dump({0xAB, 0xAB, 0xAB, 0xC, 0xC, 0xC, 0xC}), "AB AB AB *0004 0C \n");
  EXPECT_EQ(dump(Bytes(16384, 0x76)), "*4000 76 \n");
  // A run longer than one item can carry is split; the reader takes both.
  EXPECT_EQ(dump(Bytes(65536, 0)), "*FFFF 00 00 \n");
}

// The word names the total RAM, not what the pack adds, so 2048 bytes give 2K. Only the 1 KB case
// reads None.
TEST(Z81Writer, RamPackWord) {
  EXPECT_EQ(Z81RamPackText(1024), "None");
  EXPECT_EQ(Z81RamPackText(2048), "2K");
  EXPECT_EQ(Z81RamPackText(3072), "3K");
  EXPECT_EQ(Z81RamPackText(15360), "15K");
  EXPECT_EQ(Z81RamPackText(16384), "16K");
}

// A machine with every state the file carries set to something other than
// what a new machine has.
void PrepareZ81(Z81Host& host, Model model, uint32_t ramSize, bool chroma, bool printer,
             uint32_t seed) {
  // A fatal assertion leaves only this helper, so the calling test goes on after a failure here.
  ASSERT_NE(host.InstantiateMachine(model), nullptr);
  ZX81& zx = *host.ZX();
  // The size is set before the fill below, which writes exactly ramSize bytes from 0x4000.
  zx.SetRAMSize(ramSize);
  if (chroma) {
    ASSERT_TRUE(zx.SetPeripheralAttached(PeripheralNumber(PeripheralId::chroma_81), true));
  }
  if (printer) {
    ASSERT_TRUE(zx.SetPeripheralAttached(PeripheralNumber(PeripheralId::zx_printer), true));
  }

  // The fixed seed gives the same RAM and colours on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<uint8_t> ram(ramSize);
  // About a third of the bytes are forced to zero, so the dump meets short runs as well as mixed
  // bytes.
  for (auto& b : ram) b = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
  zx.Memory().PokeBytes(memview(ram), 0x4000);

  velvz80::Z80& z = zx.GetZ80();
  z.PC = 0x0229;
  // Four bytes below the top of RAM: with 1024 bytes this is 0x43FC, the SP that SectionText
  // expects.
  z.SP = static_cast<uint16_t>(0x3FFC + ramSize);
  // Each pair gets a value of its own, so two registers swapped in the file show up in the
  // comparison.
  z.AF.W = 0x1234;
  z.BC.W = 0x2345;
  z.DE.W = 0x3456;
  z.HL.W = 0x4567;
  z.AF_.W = 0x5678;
  z.BC_.W = 0x6789;
  z.DE_.W = 0x789A;
  z.HL_.W = 0x89AB;
  z.IX.W = 0x0281;
  z.IY.W = 0x4000;
  z.I = 0x1E;
  // Bit 7 is set on purpose: a writer that kept only the low seven bits would give 27 instead of
  // A7.
  z.SetR(0xA7);
  z.InterruptMode = 2;
  // The two flip-flops differ, so reading one for the other is noticed.
  z.IFF1 = 1;
  z.IFF2 = 0;
  z.WZ = 0xBEEF;
  z.Halted = true;
  z.PostEI = true;
  z.LastInstructionSetFlags = true;
  z.WaitLine = LineState::low;
  zx.ApplyZ81DisplayState(true, !zx.IsZX80Model(), 77);

  // Without the board the lookup gives null and the colour setup is skipped.
  if (Chroma81* board = GetChroma81(zx)) {
    std::vector<uint8_t> colours(16384);
    // The mask binds before the question mark: one byte in sixteen on average becomes 0x70, the
    // others a fresh random value.
    for (auto& b : colours) b = static_cast<uint8_t>(random() & 0x0F ? random() : 0x70);
    ASSERT_EQ(board->SetRAM(colours), Status::ok);
    board->Write(ChromaBoard::kControlPort, 0x27);
    // The two features are set opposite ways, so the file's two enable lines cannot be mixed up
    // unnoticed.
    board->SetFeatureState(PeripheralFeature::colour_board, true);
    board->SetFeatureState(PeripheralFeature::character_generator, false);
  }
}

void ExpectSameZ81State(Machine& a, Machine& b) {
  EXPECT_EQ(a.GetModel(), b.GetModel());
  const memview ra = a.GetRAMPage(0);
  const memview rb = b.GetRAMPage(0);
  ASSERT_EQ(ra.size, rb.size);
  EXPECT_EQ(std::vector<uint8_t>(ra.begin(), ra.end()), std::vector<uint8_t>(rb.begin(), rb.end()));

  const velvz80::Z80& x = a.GetZ80();
  const velvz80::Z80& y = b.GetZ80();
  velvtest::ExpectSameRegisters(x, y);
  EXPECT_EQ(x.PostEI, y.PostEI);
  EXPECT_EQ(x.LastInstructionSetFlags, y.LastInstructionSetFlags);
  EXPECT_EQ(x.WaitLine, y.WaitLine);

  // A cast to a reference throws for a machine that lacks this interface, so the test fails
  // instead of following a null pointer.
  const auto& sa = dynamic_cast<const Z81MachineState&>(a).GetZ81DisplayState();
  const auto& sb = dynamic_cast<const Z81MachineState&>(b).GetZ81DisplayState();
  EXPECT_EQ(sa.vsync, sb.vsync);
  EXPECT_EQ(sa.nmiGenerator, sb.nmiGenerator);
  EXPECT_EQ(sa.lineCounter, sb.lineCounter);

  EXPECT_EQ(a.GetAttachedPeripheralMask(), b.GetAttachedPeripheralMask());
  const Chroma81* ca = GetChroma81(a);
  const Chroma81* cb = GetChroma81(b);
  // Both machines have the board or neither does. This must be fatal, because cb is dereferenced
  // below after a check of ca alone.
  ASSERT_EQ(ca == nullptr, cb == nullptr);
  if (ca != nullptr) {
    EXPECT_EQ(ca->GetRAM(), cb->GetRAM());
    EXPECT_EQ(ca->GetLastPortValue(), cb->GetLastPortValue());
    EXPECT_EQ(ca->GetColourMode(), cb->GetColourMode());
    EXPECT_EQ(ca->GetFeatureStateBits(), cb->GetFeatureStateBits());
  }
}

TEST(Z81Writer, RoundTripsAtOneThreeAndSixteenKWithChromaAndPrinter) {
  // The range ends at 0x4000 plus the size less one: 3072 is 0xC00, which gives 4BFF.
  const struct {
    uint32_t size;
    const char* pack;
    const char* range;
  } cases[] = {{1024, "RAM_PACK None\n", "MEMRANGE 4000 43FF\n"},
               {3072, "RAM_PACK 3K\n", "MEMRANGE 4000 4BFF\n"},
               {16384, "RAM_PACK 16K\n", "MEMRANGE 4000 7FFF\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Z81Host saved;
    PrepareZ81(saved, Model::zx81, c.size, true, true, c.size);
    const auto text = saved.Save();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(c.pack), std::string::npos);
    EXPECT_NE(text->find(c.range), std::string::npos);
    EXPECT_NE(text->find("ZX_PRINTER 01\n"), std::string::npos);

    Z81Host loaded;
    ASSERT_EQ(loaded.Load(*text), Status::ok);
    ExpectSameZ81State(*saved.machine, *loaded.machine);
    // What loads back saves as the same text.
    EXPECT_EQ(loaded.Save(), text);
  }
}

TEST(Z81Writer, ZX80RoundTripWithSoundBoardAndPrinter) {
  Z81Host saved;
  PrepareZ81(saved, Model::zx80, 4096, false, true, 80);
  ASSERT_TRUE(saved.machine->SetPeripheralAttached(PeripheralNumber(PeripheralId::qsboard), true));
  const auto text = saved.Save();
  ASSERT_TRUE(text);
  // Searching backwards from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(text->rfind("[MACHINE]\nMODEL ZX80\n\n[CPU]\n", 0), 0u);
  EXPECT_NE(text->find("[SOUND]\nTYPE Quicksilva\n\n"), std::string::npos);
  Z81Host loaded;
  ASSERT_EQ(loaded.Load(*text), Status::ok);
  ExpectSameZ81State(*saved.machine, *loaded.machine);
}

TEST(Z81Writer, SectionText) {
  Z81Host host;
  PrepareZ81(host, Model::zx81, 1024, false, false, 1);
  // With both sound boards attached the file names just one, and the tail below expects
  // Quicksilva.
  ASSERT_TRUE(host.machine->SetPeripheralAttached(PeripheralNumber(PeripheralId::qsboard), true));
  ASSERT_TRUE(host.machine->SetPeripheralAttached(PeripheralNumber(PeripheralId::zon_x81), true));
  const auto text = host.Save();
  ASSERT_TRUE(text);
  const std::string cpu =
      "[CPU]\n"
      "PC 0229    SP  43FC\n"
      "HL 4567    HL_ 89AB\n"
      "DE 3456    DE_ 789A\n"
      "BC 2345    BC_ 6789\n"
      "AF 1234    AF_ 5678\n"
      "IX 0281    IY  4000\n"
      "IR 1EA7\n"
      "IM 02      IF1 01\n"
      "HT 01      IF2 00\n"
      "WZ BEEF    PEI 01\n"
      "WT 01      AFF 01\n\n"
      "[ZX81]\nNMI 01     SYNC 01\nLINE 04D\n\n[MEMORY]\nRAM_PACK None\n8K_RAM_ENABLED 00\n"
      "8K_RAM_PROTECTED 00\nMEMRANGE 4000 43FF\n";
  EXPECT_NE(text->find(cpu), std::string::npos);
  const std::string tail =
      "\n\n[ADVANCED]\nPROTECT_ROM 01\nM1NOT 00\nIMPROVED_WAIT 00\nFLOATING_POINT_FIX 00\n"
      "FRAME_RATE_60HZ 00\n\n[SOUND]\nTYPE Quicksilva\n\n[COLOUR]\nTYPE None\n\n"
      "[CHR$_GENERATOR]\nTYPE None\n\n[INTERFACES]\nZX_PRINTER 00\n\n[ABOUT]\nCREATOR " +
      ProductNameText + "\nVERSION " + ReleaseVersionText + "_" + velv::BuildTag() +
      "\n\n[EOF]\n";
  // Checked first because the subtraction in the next check is unsigned and would wrap for a
  // shorter text.
  ASSERT_GE(text->size(), tail.size());
  EXPECT_EQ(text->substr(text->size() - tail.size()), tail);
  // Only the eleven sections, in order, each header once.
  std::size_t at = 0;
  for (Z81Section s :
       {Z81Section::machine, Z81Section::cpu, Z81Section::zx81, Z81Section::memory,
        Z81Section::advanced, Z81Section::sound, Z81Section::colour, Z81Section::chr_generator,
        Z81Section::interfaces, Z81Section::about, Z81Section::eof}) {
    const std::size_t found = text->find(std::string(Z81SectionName(s)) + "\n", at);
    ASSERT_NE(found, std::string::npos) << Z81SectionName(s);
    // The next search starts past this header, so a section that appears only before it is not
    // found.
    at = found + 1;
  }
}

TEST(Z81Writer, ChromaSectionsAndZonX) {
  Z81Host host;
  PrepareZ81(host, Model::zx81, 2048, true, false, 2);
  ASSERT_TRUE(host.machine->SetPeripheralAttached(PeripheralNumber(PeripheralId::zon_x81), true));
  Chroma81* board = GetChroma81(*host.machine);
  // One value throughout replaces the random colours, so each dump is a single run: 0x4000 bytes
  // under COLOUR and 0x0400 under the character generator.
  ASSERT_EQ(board->SetRAM(std::vector<uint8_t>(16384, 0x5A)), Status::ok);
  const auto text = host.Save();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[SOUND]\nTYPE Zon_X\n\n"), std::string::npos);
  EXPECT_NE(text->find("[COLOUR]\nTYPE Chroma\n*4000 5A \nCHROMA_MODE 27\nCOLOUR_ENABLED 01\n\n"),
            std::string::npos);
  EXPECT_NE(text->find("[CHR$_GENERATOR]\nTYPE Quicksilva\n*0400 5A \nENABLED 00\n\n"),
            std::string::npos);
}

TEST(Z81Writer, WithoutAZX81ThereIsNothingToWrite) {
  Z81Host host;
  // The factory hands out a writer even though the host has no machine; the refusal comes from
  // Write, and no bytes are left behind.
  auto writer = SnapshotWriterFactory::Create(host, FileType::z81);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->Write(), Status::unsupported);
  EXPECT_EQ(writer->GetTotalSize(), 0u);
}

}  // namespace

namespace {

// The picture as cells of 8 pixels: every pattern byte of the shown buffer.
std::vector<uint8_t> Picture(Machine& machine) {
  // Lines are 64 bytes apart and the first 32 of each are taken, so a full picture is 192 * 32 =
  // 6144 bytes. A short buffer gives fewer, and an empty one none.
  const std::vector<uint8_t>& copy = machine.GetDisplay().screenCopy;
  std::vector<uint8_t> patterns;
  for (std::size_t line = 0; line + 64 <= copy.size() && line < 192 * 64; line += 64) {
    patterns.insert(patterns.end(), copy.begin() + static_cast<std::ptrdiff_t>(line),
                    copy.begin() + static_cast<std::ptrdiff_t>(line + 32));
  }
  return patterns;
}

TEST(Z81Writer, ARunningZX81GoesOnFromItsSnapshot) {
  Z81Host saved;
  ASSERT_NE(saved.InstantiateMachine(Model::zx81), nullptr);
  // The ROM needs time to start up; the check that follows confirms that these frames were enough.
  for (int k = 0; k < 200; ++k) saved.machine->RunFrame();
  ASSERT_TRUE(saved.ZX()->IsAtEditLine());
  const auto text = saved.Save();
  ASSERT_TRUE(text);

  Z81Host loaded;
  ASSERT_EQ(loaded.Load(*text), Status::ok);
  // Both machines run the same number of frames, so their pictures are compared at the same point.
  for (int k = 0; k < 50; ++k) {
    saved.machine->RunFrame();
    loaded.machine->RunFrame();
  }
  // The ROM waits at its edit line in both, showing the same picture.
  EXPECT_TRUE(loaded.ZX()->IsAtEditLine());
  const std::vector<uint8_t> picture = Picture(*saved.machine);
  // Two blank or empty pictures would also be equal, so at least one pattern byte must be non-zero
  // for the comparison to mean anything.
  std::size_t inked = 0;
  for (uint8_t b : picture) inked += b != 0;
  EXPECT_GT(inked, 0u);
  EXPECT_EQ(Picture(*loaded.machine), picture);
}

}  // namespace
