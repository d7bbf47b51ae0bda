// Where the 128K and +2 state sits in each file, and which sound chip an AY
// record reaches: the built-in chip, a Fuller Box's or a Didaktik Melodik's.

#include <gtest/gtest.h>

#include "core/snapshot/formats/sna_codec.h"
#include "core/snapshot/formats/z80_format.h"
#include "snapshot128_support.h"

namespace {

using namespace snap128test;
using szxtest::TestHost;
using H = Z80SnapshotHeader;

TEST(Snapshot128Layout, FieldsSitWhereTheFormatsPutThem) {
  TestHost host;
  for (Model model : {Model::spectrum_128k, Model::spectrum_plus2}) {
    SCOPED_TRACE(static_cast<int>(model));
    Speccy128& m = Make(host, model);
    Prepare(m, 9, 0x1C, 11);  // page 4, screen 7, ROM 1
    const PagedState paged = Paged(m);

    // SZX: machine id, SPCR's paging bytes, RAMP pages 0 to 7 in order, and
    // an AY block of the built-in chip (flags 0).
    const std::vector<uint8_t> szx = Save(host, Format::szx);
    EXPECT_EQ(szx[6], static_cast<uint8_t>(model));
    std::vector<int> ramp;
    int ayBlocks = 0;
    for (const auto& [id, at] : szxtest::Blocks(szx)) {
      const uint8_t* block = szx.data() + at;
      if (id == "SPCR") {
        EXPECT_EQ(block[9], 0x1C);
        EXPECT_EQ(block[10], 0);  // no port 1FFD
      } else if (id == "RAMP") {
        ramp.push_back(block[10]);
      } else if (id == "AY") {
        ++ayBlocks;
        EXPECT_EQ(block[8], 0);
        EXPECT_EQ(block[9], 11);
        EXPECT_TRUE(std::equal(paged.ayRegisters.begin(), paged.ayRegisters.end(), block + 10));
      }
    }
    EXPECT_EQ(ramp, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ayBlocks, 1);

    // .z80: version 3 with 54 extra bytes, the hardware type, 7FFD, the
    // selected register and registers 0 to 15.
    const std::vector<uint8_t> z80 = Save(host, Format::z80, false);
    const H h{z80.data()};
    EXPECT_EQ(h.Word(H::kExtraLength), 54);
    EXPECT_EQ(h.Byte(H::kHardware), model == Model::spectrum_128k ? 4 : 12);
    EXPECT_EQ(h.Byte(H::kFlags3) & H::kFlags3ModelModifier, 0);
    EXPECT_EQ(h.Byte(H::kLast7FFD), 0x1C);
    EXPECT_EQ(h.Byte(H::kLastFFFD), 11);
    EXPECT_TRUE(std::equal(paged.ayRegisters.begin(), paged.ayRegisters.end(),
                           z80.data() + H::kAYRegisters));
    EXPECT_EQ(z80.size(), 86u + 8 * (3 + 16384));

    // .sna: the paged bank third, then the PC, 7FFD and a clear TR-DOS byte.
    const std::vector<uint8_t> sna = Save(host, Format::sna);
    ASSERT_EQ(sna.size(), sna::kFile128KShort);
    EXPECT_TRUE(std::equal(sna.begin() + 27 + 2 * 16384, sna.begin() + 27 + 3 * 16384,
                           m.GetRAMPagePointer(4)));
    EXPECT_EQ(sna[sna::kPCOffset] | (sna[sna::kPCOffset + 1] << 8), m.GetZ80().PC);
    EXPECT_EQ(sna[sna::k7FFDOffset], 0x1C);
    EXPECT_EQ(sna[sna::k7FFDOffset + 1], 0);
    // Bank 5 or 2 paged in: the file holds it twice and is one bank longer.
    m.Write7FFD(0x05);
    EXPECT_EQ(Save(host, Format::sna).size(), sna::kFile128KLong);
  }
}

// Makes real AY boards: the Fuller Box and the Didaktik Melodik.
class SoundBoards : public PeripheralFactory {
 public:
  explicit SoundBoards(TestHost& host) : m_host(host) { host.peripherals = this; }
  ~SoundBoards() override { m_host.peripherals = nullptr; }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    if (id == static_cast<int32_t>(PeripheralId::fuller_box)) {
      return std::make_unique<FullerBox>(machine);
    }
    if (id == static_cast<int32_t>(PeripheralId::didaktic_melodik)) {
      return std::make_unique<AYBoardOf<PeripheralId::didaktic_melodik>>(machine);
    }
    return nullptr;
  }

 private:
  TestHost& m_host;
};

AY8912* BoardChip(Machine& m, PeripheralId id) {
  auto* board = dynamic_cast<AYBoard*>(m.GetPeripheral(static_cast<int32_t>(id)));
  return board != nullptr ? &board->GetChip() : nullptr;
}

// An SZX "AY" block with registers 0x01 to 0x0F (as the chip masks them)
// and register 9 selected.
std::vector<uint8_t> WithAYBlock(uint8_t machineId, uint8_t flags) {
  std::vector<uint8_t> body = {flags, 9};
  for (uint8_t reg = 0; reg < 16; ++reg) body.push_back(static_cast<uint8_t>(reg + 1));
  return szxtest::Join({szxtest::Header(machineId), szxtest::RawBlock("AY\0\0", body)});
}

TEST(Snapshot128Layout, TheAYBlockFlagsChooseTheChips) {
  TestHost host;
  SoundBoards boards(host);
  struct Case {
    uint8_t machineId;
    uint8_t flags;
    bool builtIn, fuller, melodik;  // which chips take the registers
  };
  const Case cases[] = {
      {2, 0, true, false, false},  {2, 1, false, true, false}, {2, 2, true, false, false},
      {2, 3, true, true, false},   {2, 4, false, false, false}, {3, 1, false, true, false},
      {1, 0, false, false, true},  {1, 3, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("machine " + std::to_string(c.machineId) + " flags " + std::to_string(c.flags));
    ASSERT_EQ(szxtest::Read(host, WithAYBlock(c.machineId, c.flags)), Status::ok);
    auto& m = dynamic_cast<Speccy&>(*host.machine);
    auto loaded = [](const AY8912* chip) {
      return chip != nullptr && chip->GetSelectedRegister() == 9 && chip->GetRegister(7) == 8;
    };
    EXPECT_EQ(loaded(m.GetBuiltInAY() ? &m.GetBuiltInAY()->GetChip() : nullptr), c.builtIn);
    EXPECT_EQ(loaded(BoardChip(m, PeripheralId::fuller_box)), c.fuller);
    EXPECT_EQ(loaded(BoardChip(m, PeripheralId::didaktic_melodik)), c.melodik);
  }
}

// A 48K saves the AY of its add-on: an SZX block with the add-on's flags,
// and in a .z80 the Fuller Box's registers but never the Melodik's.
TEST(Snapshot128Layout, A48KSavesItsAddOnsChip) {
  TestHost host;
  SoundBoards boards(host);
  for (PeripheralId id : {PeripheralId::fuller_box, PeripheralId::didaktic_melodik}) {
    SCOPED_TRACE(static_cast<int>(id));
    ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
    Machine& m = *host.machine;
    ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(id), true));
    AY8912& chip = *BoardChip(m, id);
    chip.SetRegister(0, 0xAB);
    chip.SelectRegister(5);
    const bool fuller = id == PeripheralId::fuller_box;

    const std::vector<uint8_t> szx = Save(host, Format::szx);
    int found = 0;
    for (const auto& [name, at] : szxtest::Blocks(szx)) {
      if (name != "AY") continue;
      ++found;
      EXPECT_EQ(szx[at + 8], fuller ? 1 : 2);
      EXPECT_EQ(szx[at + 9], 5);
      EXPECT_EQ(szx[at + 10], 0xAB);
    }
    EXPECT_EQ(found, 1);

    const std::vector<uint8_t> z80 = Save(host, Format::z80);
    EXPECT_EQ(z80[H::kLastFFFD], fuller ? 5 : 0);
    EXPECT_EQ(z80[H::kAYRegisters], fuller ? 0xAB : 0);

    // Loaded back, the SZX block reaches the add-on's chip.
    TestHost target;
    SoundBoards targetBoards(target);
    ASSERT_EQ(szxtest::Read(target, szx), Status::ok);
    const AY8912* back = BoardChip(*target.machine, id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRegister(0), 0xAB);
    EXPECT_EQ(back->GetSelectedRegister(), 5);
  }
}

}  // namespace
