/*
 * Checks the .sna reader and writer by building files as byte vectors, loading them into a host's
 * machine and comparing registers, RAM and log lines with what the layout puts there. The 48K form
 * has no place for PC: the writer pushes it onto the machine's stack, and the reader pops it and
 * zeroes the two bytes, so expected values differ by those bytes. The 128K form stores PC after
 * its third bank, so SP and the banks must come back unchanged. Round trips copy the machine's
 * state first, then save and load through the same host.
 */
#include "core/snapshot/formats/snapshot_sna.h"

#include <gtest/gtest.h>

#include <random>

#include "core/snapshot/snapshot_factory.h"
#include "sna_test_support.h"

namespace {

using snaptest::Bytes;
using snaptest::HostScope;
using snaptest::LogLines;
using snatest::Host128;
using snatest::LoadSNA;
using snatest::Paged128;

// A 48K file: header fields given, RAM byte i = f(i).
Bytes Make48K(uint16_t sp, uint8_t im, uint8_t i, uint8_t border, uint8_t fill = 0x11) {
  Bytes b(sna::kFile48K, fill);
  // Header bytes start as their own offsets, so a field read from the wrong place gives a wrong
  // value; the lines below then replace the ones the tests choose. Byte 19 is cleared to load with
  // interrupts off, and SP is stored low byte first: 0x8000 becomes 0x00, 0x80.
  for (std::size_t k = 0; k < 27; ++k) b[k] = static_cast<uint8_t>(k);
  b[0] = i;
  b[19] = 0;
  b[23] = static_cast<uint8_t>(sp);
  b[24] = static_cast<uint8_t>(sp >> 8);
  b[25] = im;
  b[26] = border;
  return b;
}

class SnaTest : public ::testing::Test {
 protected:
  HostScope scope;
};

TEST_F(SnaTest, HeaderFieldsLandInTheirRegisters) {
  Bytes b = Make48K(0x8000, 1, 0x3F, 0xFA);
  // Up to offset 18 each byte after the first equals its offset, so an expected pair names its own
  // source: HL' is 0x0201 because it comes from bytes 1 and 2, low byte first.
  const uint8_t header[27] = {0x3F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
                              0x12, 0xFB, 0x85, 0x13, 0x14, 0x00, 0x80, 0x01, 0xFA};
  std::copy(std::begin(header), std::end(header), b.begin());
  // RAM follows the 27 header bytes and starts at 0x4000, so address 0x8000 lies 0x4000 bytes into
  // it. SP points there, which makes these two bytes the PC that the load pops.
  b[27 + 0x4000] = 0x34;  // 0x8000: PC low
  b[27 + 0x4001] = 0x12;
  ASSERT_EQ(LoadSNA(scope.host, b), Status::ok);
  const velvz80::Z80& z = scope.host.machine->GetZ80();
  EXPECT_EQ(z.I, 0x3F);
  EXPECT_EQ(z.HL_.W, 0x0201);
  EXPECT_EQ(z.DE_.W, 0x0403);
  EXPECT_EQ(z.BC_.W, 0x0605);
  EXPECT_EQ(z.AF_.W, 0x0807);
  EXPECT_EQ(z.HL.W, 0x0A09);
  EXPECT_EQ(z.DE.W, 0x0C0B);
  EXPECT_EQ(z.BC.W, 0x0E0D);
  EXPECT_EQ(z.IY.W, 0x100F);
  EXPECT_EQ(z.IX.W, 0x1211);
  EXPECT_EQ(z.IFF1, 0);  // bit 2 of 0xFB is clear
  EXPECT_EQ(z.IFF2, 0);
  EXPECT_EQ(z.GetR(), 0x85);
  // R7 keeps bit 7 of R apart: 0x85 & 0x80 = 0x80.
  EXPECT_EQ(z.R7, 0x80);
  EXPECT_EQ(z.AF.W, 0x1413);
  EXPECT_EQ(z.PC, 0x1234);
  // 0x8000 in the header plus the two bytes popped for PC.
  EXPECT_EQ(z.SP, 0x8002);
  EXPECT_EQ(z.InterruptMode, 1);
  // Only the low three bits are the border: 0xFA & 7 = 2.
  EXPECT_EQ(scope.host.Speccy()->GetLastPortFEWrite() & 7, 2);
  // The popped stack bytes read 0 afterwards.
  EXPECT_EQ(scope.host.machine->ReadWord(0x8000), 0);
  // The fill byte just above the popped word survives, so no more than two bytes are cleared.
  EXPECT_EQ(scope.host.machine->ReadByte(0x8002), 0x11);
}

TEST_F(SnaTest, ProgramCounterIsPoppedThroughTheMemoryMap) {
  struct Case {
    uint16_t sp;
    uint16_t expectedSP;
    bool fromRom;
  };
  // SP 0xFFFF takes its high byte from ROM address 0; a stack in ROM takes
  // both bytes from ROM and the zero writes go nowhere.
  for (const Case c : {Case{0xFFFF, 0x0001, true}, Case{0x1000, 0x1002, true},
                       Case{0xC000, 0xC002, false}}) {
    Bytes b = Make48K(c.sp, 1, 0x3F, 0, 0x5A);
    ASSERT_EQ(LoadSNA(scope.host, b), Status::ok);
    Machine& m = *scope.host.machine;
    const uint8_t* rom = m.GetROMImages()[0].bytes.data();
    // With SP at 0xC000 both popped bytes are the RAM fill 0x5A. The two ROM cases below replace
    // this with bytes taken from the ROM image; at 0xFFFF the low byte is still the fill, and SP
    // wraps from 0xFFFF to 0x0001.
    uint16_t expectedPC = 0x5A5A;
    if (c.sp == 0xFFFF) expectedPC = static_cast<uint16_t>(0x5A | (rom[0] << 8));
    if (c.sp == 0x1000) expectedPC = static_cast<uint16_t>(rom[0x1000] | (rom[0x1001] << 8));
    EXPECT_EQ(m.GetZ80().PC, expectedPC) << c.sp;
    EXPECT_EQ(m.GetZ80().SP, c.expectedSP);
    if (c.fromRom) {
      EXPECT_EQ(m.ReadByte(0x1000), rom[0x1000]);
    }
  }
}

TEST_F(SnaTest, InterruptModeFromHeader) {
  ASSERT_EQ(LoadSNA(scope.host, Make48K(0x8000, 2, 0x3F, 0)), Status::ok);
  EXPECT_EQ(scope.host.machine->GetZ80().InterruptMode, 2);
  LogLines log;
  // A mode outside 0 to 2 does not refuse the file: the load still returns ok, falls back to IM1
  // and logs the change.
  ASSERT_EQ(LoadSNA(scope.host, Make48K(0x8000, 5, 0x3F, 0)), Status::ok);
  EXPECT_EQ(scope.host.machine->GetZ80().InterruptMode, 1);
  EXPECT_TRUE(log.Has(1, "[SNPR] Invalid Z80 interrupt mode of IM5. Assuming it should be IM1"));
}

TEST_F(SnaTest, LengthsOtherThanTheThreeKindsAreRefused) {
  // Below 27 bytes there is no whole header, which has its own message, apart from the one for an
  // unknown length.
  for (std::size_t length : {0ul, 1ul, 26ul}) {
    LogLines log;
    EXPECT_EQ(LoadSNA(scope.host, Bytes(length, 0)), Status::bad_size) << length;
    EXPECT_TRUE(log.Has(2, "[SNAR] The size of the .sna file is less than the expected 27 bytes minimum"));
  }
  // 27 bytes hold a header and nothing else. The other lengths lie one byte either side of the
  // three accepted: 49179 (27 + 49152), 131103 (49179 + 4 + 5 * 16384) and 147487 (one more bank).
  for (std::size_t length : {27ul, 49178ul, 49180ul, 131102ul, 131104ul, 147486ul, 147488ul}) {
    LogLines log;
    EXPECT_EQ(LoadSNA(scope.host, Bytes(length, 0)), Status::bad_size) << length;
    EXPECT_TRUE(log.Has(2, "[SNAR] Cannot determine the .sna type (48k/128k) from its length of " +
                               std::to_string(length) + " bytes"));
    EXPECT_EQ(scope.host.messages.back(),
              "Cannot determine the .sna type (48k/128k) from its length of " +
                  std::to_string(length) + " bytes");
  }
  // The length is judged before a machine is built, so a refused file costs the user no running
  // machine.
  EXPECT_EQ(scope.host.instantiations, 0);
}

TEST_F(SnaTest, EveryPrefixOfAFileIsHandled) {
  const Bytes full = Make48K(0x8000, 1, 0x3F, 0);
  // Goes byte by byte through the header and a little RAM, then in steps of 331, which keeps the
  // test to 213 short loads.
  for (std::size_t n = 0; n < full.size(); n += (n < 64 ? 1 : 331)) {
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(LoadSNA(scope.host, prefix), Status::bad_size) << n;
  }
  EXPECT_EQ(LoadSNA(scope.host, full), Status::ok);
}

TEST_F(SnaTest, RoundTrip48KAnd16K) {
  std::mt19937 rng(48);
  for (Model model : {Model::spectrum_48k, Model::spectrum_16k}) {
    ASSERT_NE(scope.host.InstantiateMachine(model), nullptr);
    Speccy48& m = *scope.host.Speccy();
    snatest::FillRandom(m.GetRAM().data(), m.GetRAM().size(), rng);
    snatest::RandomRegisters(m, rng);
    m.GetZ80().SP = 0x7000;  // within the 16K's RAM too
    m.GetZ80().PC = 0xBEEF;
    m.GetZ80().IFF1 = 1;  // the file keeps IFF2 only
    m.GetZ80().IFF2 = 0;
    // Taken by value before the save, because the writer pushes PC into this very RAM for a while
    // and must put the old bytes back.
    const Bytes ramBefore = m.GetRAM();
    auto expected = snatest::SnaRegisters(m);

    auto writer = SnapshotWriterFactory::Create(scope.host, FileType::sna);
    const Bytes file = snatest::Written(*writer);
    ASSERT_EQ(file.size(), sna::kFile48K);
    // SP 0x7000 less the two bytes of the pushed PC.
    EXPECT_EQ(file[23] | (file[24] << 8), 0x6FFE);  // SP field 2 below
    EXPECT_EQ(m.GetRAM(), ramBefore);                // the push was undone

    ASSERT_EQ(LoadSNA(scope.host, file), Status::ok);
    Speccy48& loaded = *scope.host.Speccy();
    // The file has the same form for both models, so a saved 16K comes back as a 48K.
    EXPECT_EQ(loaded.GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    // Index 14 of the SnaRegisters list is IFF1. SP and PC need no change, as the load's pop
    // undoes the writer's push.
    expected[14] = 0;  // IFF1 takes IFF2's value
    EXPECT_EQ(snatest::SnaRegisters(loaded), expected);
    Bytes ramExpected = ramBefore;
    ramExpected[0x6FFE - 0x4000] = 0;
    ramExpected[0x6FFF - 0x4000] = 0;
    EXPECT_EQ(loaded.GetRAM(), ramExpected);
  }
}

TEST_F(SnaTest, SavingWithTheStackInRomFails) {
  ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Machine& m = *scope.host.machine;
  LogLines log;
  // A push writes at SP - 1 and SP - 2, and one byte outside RAM is enough to refuse: 0x4001 gives
  // 0x4000, which is RAM, and 0x3FFF, which is ROM. From 0x0001 the address wraps to 0xFFFF, the
  // one named in the message below.
  for (uint16_t sp : {uint16_t{0x0001}, uint16_t{0x2000}, uint16_t{0x4001}}) {
    m.GetZ80().SP = sp;
    // A refused save must leave memory as it was, with no half-pushed PC.
    const Bytes ram = m.GetRAM();
    SnapshotWriterSNA writer(scope.host);
    EXPECT_EQ(writer.Write(), Status::unsupported) << sp;
    EXPECT_TRUE(writer.GetBlocks().empty());
    EXPECT_EQ(m.GetRAM(), ram);
  }
  EXPECT_EQ(log.Starting("[SNPW] A 48K .sna file cannot hold this machine").size(), 3u);
  EXPECT_TRUE(log.Has(2, "[SNPW] A 48K .sna file cannot hold this machine: the program counter "
                         "cannot be pushed onto the stack at $FFFF, which is not RAM"));
  // 0x4002: both bytes land in RAM.
  m.GetZ80().SP = 0x4002;
  SnapshotWriterSNA writer(scope.host);
  EXPECT_EQ(writer.Write(), Status::ok);
  // The 16K has nothing above 0x7FFF.
  ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_16k), nullptr);
  // The push would go to 0x8FFE and 0x8FFF, which are RAM on a 48K only.
  scope.host.machine->GetZ80().SP = 0x9000;
  SnapshotWriterSNA writer16(scope.host);
  EXPECT_EQ(writer16.Write(), Status::unsupported);
}

// ---- The 128K layout ----------------------------------------------------------

class Sna128Test : public ::testing::Test {
 protected:
  HostScope scope;  // settings and ROMs; the readers use host below
  Host128 host;
};

// A 128K file with bank b's bytes all equal to 0x10 + b.
Bytes Make128K(uint8_t port, bool longForm, bool sixthBankSeven = true) {
  // The low three bits of the port choose the bank at 0xC000, which the file stores third, after
  // banks 5 and 2.
  const uint8_t paged = port & 7;
  Bytes b(27, 0);
  b[23] = 0x00;
  b[24] = 0x80;
  b[25] = 1;
  auto bank = [&](uint8_t n) { b.insert(b.end(), sna::kBankSize, static_cast<uint8_t>(0x10 + n)); };
  bank(5);
  bank(2);
  bank(paged);
  // The four bytes between the third bank and the rest: PC 0x5678 low byte first, the port value
  // and the TR-DOS flag.
  b.push_back(0x78);
  b.push_back(0x56);
  b.push_back(port);
  b.push_back(1);  // TR-DOS: ignored
  // The remaining banks follow in rising order. With bank 5 or 2 paged, the third bank repeats one
  // already stored, so six are left instead of five.
  for (uint8_t n = 0; n < 8; ++n)
    if (n != 5 && n != 2 && n != paged) bank(n);
  // Six remaining banks already give the long size. With five, a filler bank of 0x99 makes up the
  // length, a value that no real bank has, so it shows if the reader uses it.
  if (longForm && b.size() < sna::kFile128KLong) b.insert(b.end(), sna::kBankSize, sixthBankSeven ? 0x99 : 0);
  // Cuts the sixth remaining bank, if there is one. That is bank 7, the last in order.
  if (!longForm) b.resize(sna::kFile128KShort);
  return b;
}

std::vector<uint8_t> PageValues(const Paged128& m) {
  std::vector<uint8_t> v;
  // Compares only the first and last byte of a page; 0xEE marks a page whose ends differ and
  // matches no expected value.
  for (const auto& p : m.pages) v.push_back(p[0] == p[0x3FFF] ? p[0] : 0xEE);
  return v;
}

TEST_F(Sna128Test, BanksComeFromTheirPlaces) {
  struct Case {
    uint8_t port;
    bool longForm;
    std::vector<uint8_t> pages;  // first byte of each page after the load
    bool warned;
  };
  // The case that expects this value runs last, after loads that put 0x17 in page 7, so it also
  // shows that a load starts with fresh pages.
  const uint8_t untouched = 0;  // the stand-in starts its pages at zero
  const Case cases[] = {
      // Bank 3 paged, ROM 1: 0, 1, 4, 6, 7 from the extension.
      {0x13, false, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, false},
      // Bank 5 paged: six banks, 7 from the last 16 KB.
      {0x05, true, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, false},
      // Bank 3 paged in a long file: the last 16 KB are ignored.
      {0x03, true, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, false},
      // Bank 2 paged in a short file: bank 7 is missing and reported.
      {0x02, false, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, untouched}, true},
  };
  for (const Case& c : cases) {
    LogLines log;
    ASSERT_EQ(LoadSNA(host, Make128K(c.port, c.longForm)), Status::ok) << int(c.port);
    Paged128& m = *host.Machine128();
    EXPECT_EQ(PageValues(m), c.pages) << int(c.port);
    EXPECT_EQ(m.GetLast7FFD(), c.port);
    EXPECT_EQ(m.GetZ80().PC, 0x5678);
    EXPECT_EQ(m.GetZ80().SP, 0x8000);  // no pop on the 128K
    EXPECT_EQ(!log.Starting("[SNAR] The .sna file does not hold RAM bank 7").empty(), c.warned);
  }
}

TEST_F(Sna128Test, PagingLockComesFromTheFile) {
  ASSERT_EQ(LoadSNA(host, Make128K(0x34, false)), Status::ok);
  Paged128& m = *host.Machine128();
  m.Write7FFD(0x01);
  EXPECT_EQ(m.GetLast7FFD(), 0x34);
}

TEST_F(Sna128Test, RoundTripAndFileSizes) {
  std::mt19937 rng(128);
  for (uint8_t port : {uint8_t{0x10}, uint8_t{0x05}, uint8_t{0x02}, uint8_t{0x17}}) {
    ASSERT_NE(host.InstantiateMachine(Model::spectrum_128k), nullptr);
    Paged128& m = *host.Machine128();
    for (auto& p : m.pages) snatest::FillRandom(p.data(), p.size(), rng);
    snatest::RandomRegisters(m, rng);
    m.GetZ80().SP = 0x1234;  // anywhere: the 128K file has a PC field
    m.GetZ80().PC = 0x4321;
    // Set directly, as Write7FFD would ignore the value if the lock bit were already set.
    m.last7FFD = port;
    // A copy, because Host128 destroys the old machine when it builds the next one, and m must not
    // be used after that.
    const auto pages = m.pages;
    const auto registers = snatest::SnaRegisters(m);

    SnapshotWriterSNA writer(host);
    const Bytes file = snatest::Written(writer);
    const bool six = (port & 7) == 5 || (port & 7) == 2;
    EXPECT_EQ(file.size(), six ? sna::kFile128KLong : sna::kFile128KShort) << int(port);

    ASSERT_EQ(LoadSNA(host, file), Status::ok);
    Paged128& loaded = *host.Machine128();
    // No byte is cleared here, unlike on the 48K, since PC never goes through the stack.
    EXPECT_EQ(loaded.pages, pages);
    EXPECT_EQ(loaded.GetLast7FFD(), port);
    auto expected = registers;
    expected[14] = expected[15];
    EXPECT_EQ(snatest::SnaRegisters(loaded), expected);
  }
}

TEST(SnaPlus3, WriterRefusesPort1FFDMachines) {
  HostScope scope;
  class Plus3Like : public Paged128 {
   public:
    explicit Plus3Like(MachineContext& context) : Paged128(context) {}
    bool Has1FFDPort() const override { return true; }
  };
  // Placed in the host by hand, so the test must call Initialise itself, which InstantiateMachine
  // otherwise does. It still reports port 7FFD, so the refusal has to come from port 1FFD.
  scope.host.machine = std::make_unique<Plus3Like>(scope.host);
  ASSERT_EQ(scope.host.machine->Initialise(), Status::ok);
  SnapshotWriterSNA writer(scope.host);
  EXPECT_EQ(writer.Write(), Status::unsupported);
  EXPECT_TRUE(writer.GetBlocks().empty());
}

TEST(SnaNoModel, A128KFileAsksForThe128K) {
  HostScope scope;
  LogLines log;
  EXPECT_EQ(LoadSNA(scope.host, Make128K(0x10, false)), Status::ok);
  EXPECT_TRUE(log.Has(0, "[SNPR] Creating machine: ZX Spectrum 128"));
  ASSERT_NE(scope.host.machine, nullptr);
  EXPECT_EQ(scope.host.machine->GetModel(), static_cast<int32_t>(Model::spectrum_128k));

  // A host that cannot build it: the file is refused.
  class No128 : public snaptest::TestHost {
   public:
    // Both ways of asking say no: this query answers false, and InstantiateMachine returns null
    // for the 128K.
    bool CanInstantiateMachine(Model model) override { return model != Model::spectrum_128k; }
    Machine* InstantiateMachine(Model model) override {
      machine.reset();
      return model == Model::spectrum_128k ? nullptr : TestHost::InstantiateMachine(model);
    }
  } host;
  EXPECT_EQ(LoadSNA(host, Make128K(0x10, false)), Status::unsupported_hardware);
}

}  // namespace
