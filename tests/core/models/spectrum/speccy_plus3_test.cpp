// The +2A and +3 without running their ROMs: port 1FFD's two paging modes,
// contention of pages 4-7 with the gate array's pattern and nothing else
// contended, the floating bus of the few ports that show it, the lock, the
// disk motor and the drives, the services' answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/observer.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/storage/fdc.h"
#include "core/tape/tape_deck.h"
#include "core/foundations/data_source.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

// Keeps the notifications.
class RecordingContext : public NullMachineContext {
 public:
  void NotifyObservers(int32_t code, int32_t value) override { events.emplace_back(code, value); }
  int Count(ObserverEvent event) const {
    int n = 0;
    for (const auto& e : events) n += e.first == ToCode(event) ? 1 : 0;
    return n;
  }
  std::vector<std::pair<int32_t, int32_t>> events;
};

std::unique_ptr<SpeccyPlus3> MakePlus3(MachineContext& context, Model model) {
  speccytest::LocateRoms();
  auto m = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), context);
  EXPECT_EQ(m->Initialise(), Status::ok);
  return m;
}

class SpeccyPlus3Test : public ::testing::Test {
 protected:
  void SetUp() override { m = MakePlus3(context, Model::spectrum_plus3); }

  // Runs one instruction placed at 0x8000 (page 2, never contended) from the
  // given T-state and answers the T-states it took.
  uint32_t Time(SpeccyPlus3& machine, std::vector<uint8_t> code, uint32_t at) {
    for (std::size_t i = 0; i < code.size(); ++i) machine.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    velvz80::Z80& z = machine.GetZ80();
    z.PC = 0x8000;
    z.IFF1 = z.IFF2 = 0;
    z.Halted = false;
    z.TStates = at;
    z.Step();
    return z.TStates - at;
  }

  RecordingContext context;
  std::unique_ptr<SpeccyPlus3> m;
};

TEST_F(SpeccyPlus3Test, SpecialConfigurationsMapRAMEverywhere) {
  struct Case {
    uint8_t port1FFD;
    std::array<uint8_t, 4> pages;
  };
  const Case cases[] = {
      {0x01, {0, 1, 2, 3}}, {0x03, {4, 5, 6, 7}}, {0x05, {4, 5, 6, 3}}, {0x07, {4, 7, 6, 3}},
  };
  for (uint8_t page = 0; page < 8; ++page) m->GetRAMPagePointer(page)[0x123] = static_cast<uint8_t>(0xA0 + page);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.port1FFD));
    m->WritePort(0x1FFD, c.port1FFD);
    EXPECT_EQ(m->GetSpecialPagingPages(), c.pages);
    for (uint32_t q = 0; q < 4; ++q) {
      const uint16_t base = static_cast<uint16_t>(q * 0x4000);
      EXPECT_EQ(m->ReadByte(static_cast<uint16_t>(base + 0x123)), 0xA0 + c.pages[q]);
      EXPECT_EQ(m->Memory().GetSlotRAMPage(base >> 10), static_cast<RAMPage>(c.pages[q]));
      EXPECT_EQ(m->Memory().GetSlotROMPage(base >> 10), ROMType::any);
      const bool contended = c.pages[q] >= 4;
      EXPECT_EQ(m->ContendedRegions()[2 * q], contended);
      EXPECT_EQ(m->ContendedRegions()[2 * q + 1], contended);
    }
    // Writes land in RAM at 0x0000 too.
    m->WriteByte(0x0010, 0x5A);
    EXPECT_EQ(m->GetRAMPagePointer(c.pages[0])[0x10], 0x5A);
    // 7FFD moves nothing while the special mode holds.
    m->WritePort(0x7FFD, 0x07);
    EXPECT_EQ(m->Memory().GetSlotRAMPage(0xC000 >> 10), static_cast<RAMPage>(c.pages[3]));
    m->WritePort(0x7FFD, 0x00);
  }
  // Back to normal paging: ROM 0, 5, 2, 0.
  m->WritePort(0x1FFD, 0x00);
  EXPECT_EQ(m->Memory().GetSlotROMPage(0), ROMType::zx_plus3_0);
  EXPECT_EQ(m->Memory().GetSlotRAMPage(0xC000 >> 10), static_cast<RAMPage>(0));
  EXPECT_FALSE(m->ContendedRegions()[0]);
}

TEST_F(SpeccyPlus3Test, ScreenWritesCountWhereTheVisiblePageIsMapped) {
  struct Case {
    uint8_t port1FFD, port7FFD;
    bool shown;
  };
  // 0x4000 holds page 7 in configuration 3 and page 5 in configurations 1
  // and 2 and in normal paging; page 1 in configuration 0.
  const Case cases[] = {{0x07, 0x08, true}, {0x07, 0x00, false}, {0x03, 0x00, true},
                        {0x03, 0x08, false}, {0x01, 0x00, false}, {0x00, 0x00, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.port1FFD) << " " << int(c.port7FFD));
    m->Reset();
    m->WritePort(0x7FFD, c.port7FFD);
    m->WritePort(0x1FFD, c.port1FFD);
    m->GetZ80().TStates = 100;  // the beam is above the display
    m->CaptureDisplayMemory();
    const uint8_t before = m->GetSpeccyDisplay().screenCopy[0];
    m->OnScreenWrite(0x4000, static_cast<uint8_t>(~before));
    EXPECT_EQ(m->GetSpeccyDisplay().screenCopy[0] != before, c.shown);
  }
}

TEST_F(SpeccyPlus3Test, NormalModeROMFromBothPorts) {
  struct Case {
    uint8_t port1FFD, port7FFD;
    ROMType rom;
  };
  const Case cases[] = {{0x00, 0x00, ROMType::zx_plus3_0}, {0x00, 0x10, ROMType::zx_plus3_1},
                        {0x04, 0x00, ROMType::zx_plus3_2}, {0x04, 0x10, ROMType::zx_plus3_3}};
  for (const Case& c : cases) {
    m->WritePort(0x7FFD, c.port7FFD);
    m->WritePort(0x1FFD, c.port1FFD);
    EXPECT_EQ(m->Memory().GetSlotROMPage(0), c.rom);
    EXPECT_EQ(m->GetPagedROM().page, c.rom);
    EXPECT_EQ(m->ReadByte(0x0100), m->GetPagedROM().bytes[0x100]);
    // The same ROM when the ports come in the other order.
    m->Reset();
    m->WritePort(0x1FFD, c.port1FFD);
    m->WritePort(0x7FFD, c.port7FFD);
    EXPECT_EQ(m->Memory().GetSlotROMPage(0), c.rom);
    m->Reset();
  }
  // Pages 4-7 are contended at 0xC000, 0-3 are not.
  for (uint8_t page = 0; page < 8; ++page) {
    m->WritePort(0x7FFD, page);
    EXPECT_EQ(m->ContendedRegions()[6], page >= 4) << int(page);
    EXPECT_EQ(m->ContendedRegions()[7], page >= 4) << int(page);
    EXPECT_TRUE(m->ContendedRegions()[2]);
    EXPECT_FALSE(m->ContendedRegions()[4]);
  }
}

TEST_F(SpeccyPlus3Test, TimingsAndContentionPattern) {
  const SpeccyTimings& t = m->GetSpeccyTimings();
  EXPECT_EQ(m->GetFrameLength(), 70908u);
  EXPECT_EQ(t.tstatesPerLine, 228u);
  EXPECT_EQ(t.firstContendedTState, 14361u);
  EXPECT_EQ(t.firstFetchTState, 14367u);
  EXPECT_EQ(t.intPulseLength, 32u);
  EXPECT_FALSE(m->SupportsLateTimings());
  const uint8_t pattern[8] = {1, 0, 7, 6, 5, 4, 3, 2};
  EXPECT_EQ(m->GetContentionDelay(14360), 0);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(m->GetContentionDelay(14361 + i), pattern[i & 7]) << i;
  EXPECT_EQ(m->GetContentionDelay(14361 + 128), 0);  // right border
  EXPECT_EQ(m->GetContentionDelay(14361 + 228 + 2), 7);
}

TEST_F(SpeccyPlus3Test, OnlyMemoryAccessesAreContended) {
  NullMachineContext other;
  speccytest::LocateRoms();
  auto m128 = std::make_unique<Speccy128>(static_cast<int32_t>(Model::spectrum_128k), other);
  ASSERT_EQ(m128->Initialise(), Status::ok);
  const uint32_t at = 14361 + 2;  // delay 7 on the +3, 4 on the 128K

  // LD A,(0x4000): the read of page 5 waits on both.
  EXPECT_GT(Time(*m, {0x3A, 0x00, 0x40}, at - 10), 13u);
  // IN A,(0xFE) and OUT (0xFE),A: 11 T-states whatever the beam does.
  for (uint32_t offset = 0; offset < 8; ++offset) {
    EXPECT_EQ(Time(*m, {0xDB, 0xFE}, at - 7 + offset), 11u) << offset;
    EXPECT_EQ(Time(*m, {0xD3, 0xFE}, at - 7 + offset), 11u) << offset;
  }
  // A port whose high byte is in contended memory, read with IN A,(C).
  m->GetZ80().BC.W = 0x40FF;
  EXPECT_EQ(Time(*m, {0xED, 0x78}, at - 8), 12u);
  // The 128K stretches the same access.
  m128->GetZ80().BC.W = 0x40FF;
  for (std::size_t i = 0; i < 2; ++i) m128->WriteByte(static_cast<uint16_t>(0x8000 + i), i ? 0x78 : 0xED);
  m128->GetZ80().PC = 0x8000;
  m128->GetZ80().TStates = at - 8;
  m128->GetZ80().Step();
  EXPECT_GT(m128->GetZ80().TStates - (at - 8), 12u);

  // INC BC with IR in page 5: its two internal T-states wait on the 128K
  // only.
  m->GetZ80().I = 0x40;
  for (uint32_t offset = 0; offset < 8; ++offset) {
    EXPECT_EQ(Time(*m, {0x03}, at - 4 + offset), 6u) << offset;
  }
}

TEST_F(SpeccyPlus3Test, LockFreezesAllThreePortsButNotTheControllerReads) {
  m->WritePort(0x1FFD, 0x04);
  m->WritePort(0x3FFD, 0x03);  // SPECIFY, first byte
  EXPECT_EQ(m->GetLast3FFD(), 0x03);
  m->Reset();
  EXPECT_EQ(m->GetLast1FFD(), 0x00);
  m->WritePort(0x7FFD, 0x30);  // lock with ROM bit 4
  EXPECT_EQ(m->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
  const uint8_t status = m->GetFDC()->ReadMainStatusRegister();
  m->WritePort(0x1FFD, 0x0D);
  m->WritePort(0x7FFD, 0x07);
  m->WritePort(0x3FFD, 0x4A);
  EXPECT_EQ(m->GetLast1FFD(), 0x00);
  EXPECT_EQ(m->GetLast7FFD(), 0x30);
  EXPECT_EQ(m->GetLast3FFD(), 0x03);
  EXPECT_EQ(m->Memory().GetSlotROMPage(0), ROMType::zx_plus3_1);
  EXPECT_FALSE(m->GetFDC()->IsMotorOn());
  EXPECT_EQ(m->ReadPort(0x2FFD), status);
  // Reset unlocks.
  m->Reset();
  m->WritePort(0x1FFD, 0x04);
  EXPECT_EQ(m->GetLast1FFD(), 0x04);
}

TEST_F(SpeccyPlus3Test, ReadingThePagingPortsChangesNothing) {
  m->WritePort(0x7FFD, 0x13);
  m->GetZ80().TStates = 14367;  // the ULA fetches, a read of 7FFD would pick it up
  m->GetRAMPagePointer(5)[0] = 0x07;
  m->ReadPort(0x7FFD);
  m->ReadPort(0x1FFD);
  EXPECT_EQ(m->GetLast7FFD(), 0x13);
  EXPECT_EQ(m->GetLast1FFD(), 0x00);
  EXPECT_EQ(m->GetRAMPageAtC000(), 3);
}

TEST_F(SpeccyPlus3Test, FloatingBusOnlyOnItsPorts) {
  uint8_t* screen = m->GetRAMPagePointer(5);
  for (uint32_t i = 0; i < 0x1B00; ++i) screen[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  screen[0x1AFF] = 0x42;
  screen[0x0000] = 0x80;  // bitmap of line 0, column 0
  screen[0x1800] = 0x10;  // attribute of column 0
  screen[0x0001] = 0x22;
  screen[0x1801] = 0x34;
  const uint32_t fetch = 14367;
  struct Case {
    uint32_t tstate;
    uint16_t port;
    uint8_t expected;
  };
  const Case cases[] = {
      {fetch, 0x0FFD, 0x81},           // bitmap, bit 0 forced
      {fetch + 1, 0x0FFD, 0x11},       // attribute
      {fetch + 2, 0x0FFD, 0x23},       // next bitmap byte
      {fetch + 3, 0x0FFD, 0x35},       // its attribute
      {fetch + 5, 0x0FFD, 0x35},       // between fetches: still that attribute
      {fetch + 200, 0x0FFD, static_cast<uint8_t>(screen[0x181F] | 1)},  // right border
      {fetch + 200 * 228, 0x0FFD, 0x43},  // bottom border: 0x5AFF
      {fetch + 200 * 228, 0x00FF, 0xFF},  // A1 set
      {fetch + 200 * 228, 0x1FFF, 0xFF},  // A12 set
      {fetch + 200 * 228, 0x0001, 0x43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tstate);
    m->GetZ80().TStates = c.tstate;
    EXPECT_EQ(m->ReadPort(c.port), c.expected);
  }
  // Before the first fetch the last byte on the bus shows.
  m->GetZ80().TStates = 100;
  EXPECT_EQ(m->ReadPort(0x0FFD), 0x43);
  m->lastContendedByte = 0x90;
  EXPECT_EQ(m->ReadPort(0x0FFD), 0x91);
  // The second screen when it is shown.
  m->WritePort(0x7FFD, 0x08);
  m->GetRAMPagePointer(7)[0x1AFF] = 0x66;
  m->GetZ80().TStates = fetch + 200 * 228;
  EXPECT_EQ(m->ReadPort(0x0FFD), 0x67);
  // Locked, nothing floats.
  m->WritePort(0x7FFD, 0x28);
  EXPECT_EQ(m->ReadPort(0x0FFD), 0xFF);
}

TEST_F(SpeccyPlus3Test, MotorBitNotifiesOncePerChange) {
  context.events.clear();
  m->WritePort(0x1FFD, 0x08);
  m->WritePort(0x1FFD, 0x0C);  // same motor bit, other ROM
  EXPECT_TRUE(m->GetFDC()->IsMotorOn());
  ASSERT_EQ(context.Count(ObserverEvent::FloppyMotor), 1);
  EXPECT_EQ(context.events.back(), std::make_pair(ToCode(ObserverEvent::FloppyMotor), 1));
  m->WritePort(0x1FFD, 0x00);
  EXPECT_FALSE(m->GetFDC()->IsMotorOn());
  EXPECT_EQ(context.Count(ObserverEvent::FloppyMotor), 2);
  EXPECT_EQ(context.events.back().second, 0);
  // A reset with the motor running stops it.
  m->WritePort(0x1FFD, 0x08);
  context.events.clear();
  m->Reset();
  EXPECT_FALSE(m->GetFDC()->IsMotorOn());
  EXPECT_EQ(context.Count(ObserverEvent::FloppyMotor), 1);
  m->Reset();
  EXPECT_EQ(context.Count(ObserverEvent::FloppyMotor), 1);
}

TEST_F(SpeccyPlus3Test, ThePlus2AHasNoController) {
  RecordingContext other;
  auto a = MakePlus3(other, Model::spectrum_plus2A);
  EXPECT_EQ(a->GetFDC(), nullptr);
  a->WritePort(0x1FFD, 0x0C);
  EXPECT_EQ(a->GetLast1FFD(), 0x0C);
  EXPECT_EQ(a->Memory().GetSlotROMPage(0), ROMType::zx_plus3_2);
  EXPECT_TRUE(other.events.empty());
  a->WritePort(0x3FFD, 0x08);
  EXPECT_EQ(a->GetLast3FFD(), 0xFF);
  // The controller's ports fall through to the ordinary decoding.
  a->GetZ80().TStates = 100;
  EXPECT_EQ(a->ReadPort(0x2FFD), 0xFF);
  EXPECT_EQ(a->ReadPort(0x3FFD), 0xFF);
  a->EjectDisks();
  EXPECT_TRUE(other.events.empty());
  std::vector<std::string> lines;
  a->StateDump().DumpState(lines);
}

TEST_F(SpeccyPlus3Test, DriveBFollowsItsSetting) {
  for (bool on : {false, true}) {
    context.Settings().EnablePlus3DriveB = on;
    ASSERT_EQ(m->Initialise(), Status::ok);
    ASSERT_NE(m->GetFDC(), nullptr);
    EXPECT_EQ(m->GetFDC()->GetDrive(0).connected, 1);
    EXPECT_EQ(m->GetFDC()->GetDrive(1).connected, on ? 1 : 0);
    // A drive that is not connected takes no disk.
    auto disk = std::make_shared<DataSource>();
    disk->SetPath(velvtest::SharedPath("testdata/disks/testdsk.dsk"));
    EXPECT_EQ(m->GetFDC()->InsertDisk(1, disk) == Status::ok, on);
    // Making the machine afresh empties both drives (one image is in one
    // drive at a time).
    ASSERT_EQ(m->GetFDC()->EjectDisk(1), Status::ok);
    ASSERT_EQ(m->GetFDC()->InsertDisk(0, disk), Status::ok);
  }
  ASSERT_EQ(m->Initialise(), Status::ok);
  EXPECT_FALSE(m->GetFDC()->GetDrive(0).disk.inserted);
}

TEST_F(SpeccyPlus3Test, StateTextOfBothModes) {
  m->WritePort(0x1FFD, 0x05);
  std::vector<std::string> lines;
  m->GetStateText(lines);
  auto at = std::find(lines.begin(), lines.end(), "Spectrum +3 State:");
  ASSERT_NE(at, lines.end());
  const std::vector<std::string> tail(at, lines.end());
  const std::vector<std::string> expected = {
      "Spectrum +3 State:",          "  Last port $1FFD value: $05", "  Paging mode: Special",
      "  RAM Page at    0: $04",     "  RAM Page at 4000: $05",      "  RAM Page at 8000: $06",
      "  RAM Page at c000: $03",
  };
  EXPECT_EQ(tail, expected);

  m->WritePort(0x1FFD, 0x04);
  m->WritePort(0x7FFD, 0x10);
  lines.clear();
  m->GetStateText(lines);
  EXPECT_EQ(lines.back(), "  ROM Paged In: 3");
  EXPECT_EQ(lines[lines.size() - 2], "  Paging mode: Normal");
}

TEST_F(SpeccyPlus3Test, ServicesAnswers) {
  EXPECT_TRUE(m->IsSnapshotTypeSupported(FileType::z80));
  EXPECT_TRUE(m->IsSnapshotTypeSupported(FileType::szx));
  EXPECT_FALSE(m->IsSnapshotTypeSupported(FileType::sna));
  for (int32_t id = -1; id < 32; ++id) {
    const bool expected = (id >= 0 && id <= 3) || id == 13 || id == 22 || id == 26 || id == 27;
    EXPECT_EQ(m->IsPeripheralSupported(id), expected) << id;
  }
  EXPECT_EQ(m->GetBASIC48ROMType(), ROMType::zx_plus3_3);
  // Banked reads: ROM 3 below 0x4000 and page 4 at 0xC000, but nothing in
  // the all-RAM configurations.
  PageDescriptor rom3;
  rom3.address = 0x0100;
  rom3.rom = ROMType::zx_plus3_3;
  uint8_t value = 0;
  EXPECT_TRUE(m->ReadBankedMemory(rom3, value));
  EXPECT_EQ(value, m->GetROMImages()[3].bytes[0x100]);
  m->WritePort(0x1FFD, 0x01);
  EXPECT_FALSE(m->ReadBankedMemory(rom3, value));
}

TEST_F(SpeccyPlus3Test, AutoLoadSelectsTheTapeOnlyOnThePlus3) {
  TapeDeck deck(context);
  std::vector<uint8_t> header(19, 0);
  header[1] = 3;  // CODE
  std::memcpy(&header[2], "name      ", 10);
  const std::vector<uint8_t> data = {0xFF, 1, 2, 3, 0xFF};
  for (const auto& bytes : {header, data}) {
    ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::zx_spectrum, 0, bytes.size(),
                                   CassetteBlock::TAPBlock{bytes}),
              Status::ok);
  }
  const std::string select = std::string("\x0A\x0D\x01\x01", 4);
  EXPECT_EQ(m->GetAutoLoadCommand(deck),
            select + "LOAD \"t:\"\r" + std::string(4, '\x01') + "LOAD \"\"CODE");
  RecordingContext other;
  auto a = MakePlus3(other, Model::spectrum_plus2A);
  EXPECT_EQ(a->GetAutoLoadCommand(deck), select + "LOAD \"\"CODE");
}

}  // namespace
