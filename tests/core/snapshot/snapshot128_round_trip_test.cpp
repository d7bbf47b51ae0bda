// The 128K and +2 through each snapshot format and back: the paging port
// (RAM at 0xC000, the second screen, the ROM and the lock), the sound chip's
// registers and selected register, and every RAM page survive.

#include <gtest/gtest.h>

#include "snapshot128_support.h"

namespace {

using namespace snap128test;
using szxtest::TestHost;

struct Processor {
  uint16_t af, bc, de, hl, af2, hl2, ix, iy, sp, pc;
  uint8_t i, r, iff1, im, border;
  bool operator==(const Processor&) const = default;
};

Processor ProcessorOf(Speccy& m) {
  const velvz80::Z80& z = m.GetZ80();
  return {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.AF_.W, z.HL_.W, z.IX.W, z.IY.W, z.SP, z.PC,
          z.I, z.GetR(), z.IFF1, z.InterruptMode,
          static_cast<uint8_t>(m.GetLastPortFEWrite() & 7)};
}

TEST(Snapshot128, RoundTripsKeepPagingSoundAndMemory) {
  TestHost source;
  TestHost target;
  // 7FFD values: page 0; page 3 with the 48 BASIC ROM; page 5 with the
  // second screen shown; page 2, screen 7, ROM 1 and the lock.
  const uint8_t ports[] = {0x00, 0x13, 0x0D, 0x3A};
  uint32_t seed = 0;
  for (Model model : {Model::spectrum_128k, Model::spectrum_plus2}) {
    for (Format format : {Format::sna, Format::z80, Format::szx}) {
      for (uint8_t port : ports) {
        for (bool compress : {true, false}) {
          if (format == Format::sna && !compress) continue;
          SCOPED_TRACE(std::string(Extension(format)) + " model " +
                       std::to_string(static_cast<int>(model)) + " 7FFD " + std::to_string(port) +
                       (compress ? " compressed" : " plain"));
          Speccy128& m = Make(source, model);
          ++seed;
          Prepare(m, seed, port, static_cast<uint8_t>(seed % 16));
          const PagedState paged = Paged(m);
          const Processor processor = ProcessorOf(m);
          const uint32_t tstates = m.GetTStates();
          ASSERT_EQ(paged.locked, (port & 0x20) != 0);

          const std::vector<uint8_t> file = Save(source, format, compress);
          ASSERT_FALSE(file.empty());
          ASSERT_EQ(Load(target, format, file), Status::ok);
          auto* back = dynamic_cast<Speccy128*>(target.machine.get());
          ASSERT_NE(back, nullptr);
          // The .sna names no model: every 128K-sized file loads on a 128K.
          const Model expected = format == Format::sna ? Model::spectrum_128k : model;
          EXPECT_EQ(back->Machine::GetModel(), static_cast<int32_t>(expected));

          PagedState want = paged;
          if (format == Format::sna) {
            // The .sna has no sound chip: a new machine's stays as it was.
            TestHost fresh;
            Speccy128& reset = Make(fresh, Model::spectrum_128k);
            want.aySelected = Chip(reset).GetSelectedRegister();
            for (uint8_t reg = 0; reg < 16; ++reg) want.ayRegisters[reg] = Chip(reset).GetRegister(reg);
          }
          EXPECT_EQ(Paged(*back), want);
          EXPECT_EQ(back->GetModel(), static_cast<int32_t>(
                                           paged.locked ? Model::spectrum_48k : expected));
          EXPECT_EQ(ProcessorOf(*back), processor);
          if (format != Format::sna) {
            EXPECT_EQ(back->GetTStates(), tstates);
          }
          // The memory map follows the port: what the processor sees at
          // 0xC000 is the page the port names.
          EXPECT_EQ(back->ReadByte(0xC123), back->GetRAMPagePointer(port & 7)[0x0123]);
        }
      }
    }
  }
}

// A locked machine stays locked: a program's later write to the port does
// not move the paging of the loaded machine.
TEST(Snapshot128, TheLockHoldsAfterLoading) {
  TestHost source;
  TestHost target;
  for (Format format : {Format::sna, Format::z80, Format::szx}) {
    SCOPED_TRACE(Extension(format));
    Speccy128& m = Make(source, Model::spectrum_128k);
    Prepare(m, 77, 0x24, 3);
    ASSERT_EQ(Load(target, format, Save(source, format)), Status::ok);
    auto& back = dynamic_cast<Speccy128&>(*target.machine);
    back.WritePort(0x7FFD, 0x01);
    EXPECT_EQ(back.GetLast7FFD(), 0x24);
    EXPECT_EQ(back.GetRAMPageAtC000(), 4);
  }
}

// Replacement ROMs travel in the .z80 (page 0 the 48 BASIC ROM, page 2 the
// editor) and the SZX, and come back in their places.
TEST(Snapshot128, CustomROMsComeBackInTheirPlaces) {
  TestHost source;
  TestHost target;
  for (Format format : {Format::z80, Format::szx}) {
    SCOPED_TRACE(Extension(format));
    Speccy128& m = Make(source, Model::spectrum_plus2);
    std::vector<uint8_t> roms(2 * Speccy128::kPageSize);
    for (std::size_t k = 0; k < roms.size(); ++k) roms[k] = static_cast<uint8_t>(k * 7 + k / 16384);
    ASSERT_TRUE(m.SetROMImages(memview(roms.data(), roms.size())));
    const std::vector<uint8_t> file = Save(source, format);
    if (format == Format::z80) {
      // The blocks: page 0 (the second image), page 2 (the first), RAM.
      const std::size_t first = 86;
      EXPECT_EQ(file[first + 2], 0);
    }
    ASSERT_EQ(Load(target, format, file), Status::ok);
    auto& back = dynamic_cast<Speccy128&>(*target.machine);
    for (uint8_t rom : {0, 1}) {
      back.Write7FFD(static_cast<uint8_t>(rom << 4));
      const std::vector<uint8_t>& bytes = back.GetPagedROM().bytes;
      ASSERT_EQ(bytes.size(), Speccy128::kPageSize);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), roms.begin() + rom * Speccy128::kPageSize))
          << "ROM " << int(rom);
    }
  }
}

}  // namespace
