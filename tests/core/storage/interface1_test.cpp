/*
 * Drives the interface through its ports and the tape of a single unit through direct calls.
 * Writes to the control port clock a motor bit from unit to unit, and reads of it return the
 * status and move the tape on to the next block. The data port then reads or writes the block
 * under the head, at the position kept in m_sector and m_cursor. Reading a block therefore needs a
 * motor first, then a status read, then the data reads; writing one needs a preamble before the
 * data as well. The serial port tests stand apart from the tape.
 */
#include <gtest/gtest.h>

#include <vector>

#include "captured_log.h"
#include "mdr_test_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using mdrtest::FileSource;
using mdrtest::Image;

// Bits 4 and 3 tell the ports apart: both clear for data, only bit 3 set for control, only bit 4
// set for serial. With both set, as in 0xFE, the interface does not answer.
constexpr uint16_t kData = 0xE7, kControl = 0xEF, kSerial = 0xF7;

class Interface1Test : public ::testing::Test {
 protected:
  // The initialisers run in the order of the member declarations, so the context exists before the
  // machine and the machine before the interface. Reordering those members would hand out
  // references to unbuilt objects.
  explicit Interface1Test(int32_t units = 8) : machine(context), interface1(machine, units) {}

  Microdrive& Unit(uint32_t n) { return *interface1.GetUnit(n); }
  uint8_t In(uint16_t port) {
    uint8_t value = 0;
    EXPECT_TRUE(interface1.Read(port, value));
    return value;
  }
  void Out(uint16_t port, uint8_t value) { EXPECT_TRUE(interface1.Write(port, value)); }
  // The ROM's way of starting unit 1: data 0 and a clock pulse.
  void StartUnit1() {
    // Bit 0 is the data bit, low to start a motor, and bit 1 the clock, which goes high and then
    // low. Pulses with 0xEF and 0xED keep bit 0 high and so shift the running motor along without
    // starting another.
    Out(kControl, 0xEE);
    Out(kControl, 0xEC);
  }
  void Insert(uint32_t unit, size_t sectors, bool protect = false) {
    // Each unit gets a file of its own, because a path already inserted in one unit is refused in
    // another.
    const fs::path path = dir / ("u" + std::to_string(unit) + ".mdr");
    velvtest::WriteFileBytes(path, Image(sectors));
    ASSERT_EQ(interface1.InsertCartridge(unit, FileSource(path), protect), Status::ok);
  }
  // Units count from 1, so entry 0 of the result is unit 1.
  std::vector<bool> Motors() {
    std::vector<bool> on;
    for (uint32_t n = 1; n <= interface1.GetMicrodriveCount(); ++n) on.push_back(Unit(n).m_motorOn);
    return on;
  }

  fs::path dir = velvtest::MakeTempDir("if1");
  mdrtest::RecordingContext context;
  machinetest::TestMachine machine;
  Interface1 interface1;
};

TEST_F(Interface1Test, PortsDecodeBitsThreeAndFour) {
  uint8_t value = 0x55;
  EXPECT_FALSE(interface1.Read(0xFE, value));
  EXPECT_FALSE(interface1.Write(0x1F, 0));
  EXPECT_EQ(value, 0x55);
  // The high address byte plays no part in the decoding.
  EXPECT_TRUE(interface1.Read(0x00E7 | 0x4000, value));
  EXPECT_TRUE(interface1.Write(kSerial, 0));  // accepted, no effect
}

TEST_F(Interface1Test, ControlPortStartsUnitOneAndTheNextStatusReadReportsIt) {
  Insert(1, 3);
  StartUnit1();
  EXPECT_TRUE(Unit(1).m_motorOn);
  EXPECT_EQ(interface1.GetActiveUnit(), 1u);
  // Starting a motor is not reported by the write itself. The next status read reports it, once,
  // and later reads stay silent.
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveActivity), 0);
  In(kControl);
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveActivity, 1), 1);
  In(kControl);
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveActivity, 1), 1);
}

TEST_F(Interface1Test, ClockPulsesWalkTheMotorThroughEightUnits) {
  StartUnit1();
  for (uint32_t n = 2; n <= 8; ++n) {
    Out(kControl, 0xEF);
    Out(kControl, 0xED);
    std::vector<bool> expected(8, false);
    // Each pulse moves the single running motor one unit up, so exactly one entry is true.
    expected[n - 1] = true;
    EXPECT_EQ(Motors(), expected) << n;
    EXPECT_EQ(interface1.GetActiveUnit(), n);
  }
  In(kControl);
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveActivity, 8), 1);
  // The ninth pulse pushes the bit out past unit 8 and all motors stop. This is reported as unit 0
  // without waiting for a status read.
  Out(kControl, 0xEF);
  Out(kControl, 0xED);
  EXPECT_EQ(Motors(), std::vector<bool>(8, false));
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveActivity, 0), 1);  // at once
}

TEST_F(Interface1Test, StatusGapAndSyncPattern) {
  Insert(1, 3);
  StartUnit1();
  std::vector<uint8_t> reads;
  for (int i = 0; i < 62; ++i) reads.push_back(In(kControl));
  for (int i = 0; i < 62; ++i) {
    // The pattern repeats every 31 reads: 15 idle reads of 0xFF, then 16 with bits 1 and 2 low,
    // which makes 0xF9. Reads 15 to 30 are active, and read 31 is idle again.
    const bool active = (i % 31) >= 15;
    EXPECT_EQ(reads[i], active ? 0xF9 : 0xFF) << i;
  }
}

TEST_F(Interface1Test, WriteProtectedUnitClearsBitZero) {
  Insert(1, 3, true);
  StartUnit1();
  // The first read falls in the idle part of the pattern, so only the protection bit is low.
  EXPECT_EQ(In(kControl), 0xFE);
}

TEST_F(Interface1Test, DataPortWithoutARunningUnitWarnsOnce) {
  EXPECT_EQ(In(kData), 0xFF);
  StartUnit1();  // a motor, but no cartridge
  EXPECT_EQ(In(kData), 0xFF);
  ASSERT_EQ(context.messages.size(), 1u);
  EXPECT_EQ(context.messages[0].second, MessageStyle::warning);
  EXPECT_EQ(context.messages[0].first,
            "Interface 1's Port $E7 has been read without any Microdrive units being ready and\n"
            "containing formatted cartridges. This would have frozen a real ZX Spectrum.");
  // The warning is given once in the life of the interface: a reset does not bring it back.
  interface1.Reset();
  EXPECT_EQ(In(kData), 0xFF);
  EXPECT_EQ(context.messages.size(), 1u);
}

TEST_F(Interface1Test, DataPortReadsTheBlockUnderTheHead) {
  Insert(1, 3);
  StartUnit1();
  const MDRSector& s = Unit(1).m_sectors[0];
  // A fresh tape already stands at the start of sector 0, so this read leaves it there and the
  // header comes first.
  In(kControl);  // to a block boundary
  std::vector<uint8_t> header;
  for (int i = 0; i < 15; ++i) header.push_back(In(kData));
  EXPECT_TRUE(std::equal(header.begin(), header.end(), s.bytes.begin()));
  // Reading past the end of a block does not run into the next one. The last header byte repeats
  // until a status read moves the tape on.
  EXPECT_EQ(In(kData), s.hdchk());  // sticks on the last byte
  In(kControl);                     // on to the record block
  EXPECT_EQ(In(kData), s.bytes[15]);
  EXPECT_EQ(Unit(1).m_cursor, 16u);
}

TEST_F(Interface1Test, SerialPortWithoutASource) {
  std::vector<uint8_t> reads;
  reads.push_back(In(kSerial));
  Out(kControl, 0x10 | 0x02);  // receiver on
  // With nothing to deliver, the first three of these reads give 0xFF and the later ones 0x7E,
  // with bits 0 and 7 low. Switching the receiver off leaves the last value standing.
  for (int i = 0; i < 6; ++i) reads.push_back(In(kSerial));
  Out(kControl, 0x02);  // and off
  reads.push_back(In(kSerial));
  EXPECT_EQ(reads, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x7E, 0x7E, 0x7E}));
}

TEST_F(Interface1Test, SerialPortDeliversASourceByteLowBitFirst) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("serial", std::vector<uint8_t>{0xA5});
  interface1.SetSerialInput(source);
  Out(kControl, 0x12);
  std::vector<uint8_t> bits;
  for (int i = 0; i < 12; ++i) bits.push_back(In(kSerial));
  // Three reads pass before the data. Reads 3 to 10 then carry the eight bits of 0xA5, lowest
  // first (1, 0, 1, 0, 0, 1, 0, 1), in bit 0 of a value whose other bits are high.
  EXPECT_EQ(bits[3], 0xFF);  // receiving, bit 0 of 0xA5
  EXPECT_EQ(bits[4], 0xFE);  // bit 1
  EXPECT_EQ(bits[5], 0xFF);  // bit 2
  EXPECT_EQ(bits[11] & 0x80, 0);  // the twelfth read ends the byte
}

TEST_F(Interface1Test, InsertCartridgeStatuses) {
  const fs::path path = dir / "a.mdr";
  velvtest::WriteFileBytes(path, Image(2));
  EXPECT_EQ(interface1.InsertCartridge(0, FileSource(path), false), Status::bad_param);
  EXPECT_EQ(interface1.InsertCartridge(9, FileSource(path), false), Status::bad_param);
  ASSERT_EQ(interface1.InsertCartridge(1, FileSource(path), false), Status::ok);
  EXPECT_EQ(interface1.InsertCartridge(2, FileSource(path), false), Status::in_use);
  EXPECT_EQ(interface1.InsertCartridge(1, FileSource(path), false), Status::ok);  // the same unit
  // Letter case counts in paths here: another case is another file.
  const fs::path other = dir / "A.mdr";
  velvtest::WriteFileBytes(other, Image(2));
  EXPECT_EQ(interface1.InsertCartridge(2, FileSource(other), false), Status::ok);
  Unit(3).m_motorOn = true;
  // This file already sits in unit 2, yet the answer is device_busy and not in_use: a running
  // motor in any unit, here unit 3, is checked first.
  EXPECT_EQ(interface1.InsertCartridge(4, FileSource(other), false), Status::device_busy);

  Interface1 small(machine, 2);
  // The upper limit follows the number of units the interface was built with, not the maximum of
  // 8.
  EXPECT_EQ(small.InsertCartridge(3, FileSource(path), false), Status::bad_param);
}

TEST_F(Interface1Test, MicrodriveCountAndDump) {
  Insert(2, 2);
  // Nine is cut to 8, the count already in force, and the cartridge stays in. The later change to
  // 3 empties unit 2 although that unit remains.
  interface1.SetMicrodriveCount(9);
  EXPECT_EQ(interface1.GetMicrodriveCount(), 8u);
  EXPECT_TRUE(Unit(2).m_cartridgePresent);
  std::vector<std::string> lines;
  interface1.DumpState(lines);
  // One heading and eight units, so the line of unit n has index n.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "  Microdrives Present:");
  EXPECT_EQ(lines[2], "    Microdrive #2 - Has Power: false, Has Cart: true");
  interface1.SetMicrodriveCount(3);
  EXPECT_EQ(interface1.GetMicrodriveCount(), 3u);
  EXPECT_FALSE(Unit(2).m_cartridgePresent);
}

// ---- Tape loop ----------------------------------------------------------------------

class TapeLoopTest : public Interface1Test {
 protected:
  TapeLoopTest() : Interface1Test(1) {}
  // Four sectors make the loop short enough to show the wrap from sector 3 to 0. The motor stays
  // off, since most of these tests call the unit directly.
  void SetUp() override { Insert(1, 4); }
  void WriteAll(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) Unit(1).WriteByte(b);
  }
  // The default is the shortest preamble accepted: ten zeros and two 0xFF, twelve bytes in all.
  static std::vector<uint8_t> Preamble(size_t zeros = 10) {
    std::vector<uint8_t> p(zeros, 0x00);
    p.push_back(0xFF);
    p.push_back(0xFF);
    return p;
  }
};

TEST_F(TapeLoopTest, AdvanceTapeMovesToABlockBoundary) {
  struct Case {
    uint32_t sector, cursor;
    uint32_t toSector, toCursor, blockSize;
  };
  // A sector is a header of 15 bytes and a record of 528. Cursor 0 stays put, 1 to 15 move to the
  // record at 15, and anything beyond goes to the header of the next sector, with 3 wrapping to 0.
  for (const Case& c : {Case{1, 0, 1, 0, 15}, Case{1, 7, 1, 15, 528}, Case{1, 14, 1, 15, 528},
                        Case{1, 15, 1, 15, 528}, Case{1, 200, 2, 0, 15}, Case{3, 200, 0, 0, 15}}) {
    Microdrive& u = Unit(1);
    u.m_sector = c.sector;
    u.m_cursor = c.cursor;
    u.AdvanceTape(std::nullopt);
    EXPECT_EQ(u.m_sector, c.toSector) << c.cursor;
    EXPECT_EQ(u.m_cursor, c.toCursor) << c.cursor;
    EXPECT_EQ(u.m_blockSize, c.blockSize) << c.cursor;
    EXPECT_TRUE(u.m_awaitingPreamble);
  }
}

TEST_F(TapeLoopTest, ATapeLeftAloneMovesOnOneSector) {
  for (uint64_t gap : {60000u, 60001u}) {
    Microdrive& u = Unit(1);
    u.m_sector = 0;
    u.m_cursor = 0;
    // Sets the time from which the gap is measured. The sector is then put back to 0, so that only
    // the second call's move counts.
    u.AdvanceTape(uint64_t{1000});
    u.m_sector = 0;
    u.AdvanceTape(1000 + gap);
    // The limit is exclusive: 60000 T-states leave the tape in place and 60001 move it one sector.
    EXPECT_EQ(u.m_sector, gap > 60000 ? 1u : 0u) << gap;
    EXPECT_EQ(u.m_lastAdvanceTState, 1000 + gap);
  }
}

TEST_F(TapeLoopTest, StartingTheMotorLateMovesTheHeadOnAtOnce) {
  // 70000 T-states without an advance exceed the limit of 60000, so starting the motor applies the
  // one-sector move itself, before any status read.
  machine.SetCompletedFrameTStates(70000);
  StartUnit1();
  EXPECT_EQ(Unit(1).m_sector, 1u);
  EXPECT_EQ(Unit(1).m_lastAdvanceTState, 70000u);
}

TEST_F(TapeLoopTest, AHeaderThenARecordWrittenInOnePass) {
  Microdrive& u = Unit(1);
  // Both flags are cleared so that the test can see each preamble set the flag of its own block,
  // before any data byte arrives.
  u.m_sectors[0].hdformatted = false;
  u.m_sectors[0].recformatted = false;
  u.AdvanceTape(std::nullopt);
  std::vector<uint8_t> header(15);
  for (size_t i = 0; i < 15; ++i) header[i] = static_cast<uint8_t>(0x40 + i);
  const auto before = u.m_sectors[0].bytes;
  WriteAll(Preamble());
  EXPECT_EQ(u.m_sectors[0].bytes, before);  // the preamble is not stored
  EXPECT_TRUE(u.m_sectors[0].hdformatted);
  EXPECT_FALSE(u.m_modified);
  WriteAll(header);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), u.m_sectors[0].bytes.begin()));
  // The cartridge counts as modified from the data on; the preamble alone does not mark it.
  EXPECT_TRUE(u.m_modified);
  // The full header ends the block by itself: the cursor stands on the record and a new preamble
  // is required before its 528 bytes.
  EXPECT_EQ(u.m_cursor, 15u);
  EXPECT_TRUE(u.m_awaitingPreamble);
  EXPECT_EQ(u.m_blockSize, 528u);

  std::vector<uint8_t> record(528);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 3);
  WriteAll(Preamble(20));  // only the last twelve bytes count
  EXPECT_TRUE(u.m_sectors[0].recformatted);
  WriteAll(record);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), u.m_sectors[0].bytes.begin() + 15));
  EXPECT_EQ(u.m_sector, 1u);
  EXPECT_EQ(u.m_cursor, 0u);
  const auto next = u.m_sectors[1].bytes;
  WriteAll({1, 2, 3});  // discarded until the tape is advanced
  EXPECT_EQ(u.m_sectors[1].bytes, next);
}

TEST_F(TapeLoopTest, NineZerosAreNoPreamble) {
  Microdrive& u = Unit(1);
  u.AdvanceTape(std::nullopt);
  WriteAll(Preamble(9));
  EXPECT_TRUE(u.m_awaitingPreamble);
  EXPECT_FALSE(u.m_modified);
}

TEST_F(TapeLoopTest, AProtectedUnitIgnoresWrites) {
  const auto protect = [](Microdrive& u, int how) {
    u.m_writeProtected = how == 0;
    // Each pass sets all the flags, so exactly one kind of protection is active at a time. The
    // protect byte counts together with the flag that says it exists.
    u.m_writeProtectByte = how == 1;
    u.m_hasWriteProtectByte = how == 1;
    u.m_locked = how == 2;
  };
  for (int how = 0; how < 3; ++how) {
    Microdrive& u = Unit(1);
    protect(u, how);
    // Cleared so that an accepted preamble would show up as a set flag.
    u.m_sectors[0].hdformatted = false;
    u.m_sector = 0;
    u.AdvanceTape(std::nullopt);
    const auto before = u.m_sectors[0].bytes;
    WriteAll(Preamble());
    WriteAll(std::vector<uint8_t>(15, 0x33));
    EXPECT_EQ(u.m_sectors[0].bytes, before) << how;
    EXPECT_FALSE(u.m_sectors[0].hdformatted) << how;
    EXPECT_FALSE(u.m_modified) << how;
  }
}

TEST_F(TapeLoopTest, WritesThroughThePortReachRunningUnits) {
  StartUnit1();
  // Brings the tape to a block boundary, where a preamble is expected. The sector is looked up
  // after the write, which is sound because one byte cannot finish a block.
  In(kControl);
  for (uint8_t b : Preamble()) Out(kData, b);
  Out(kData, 0x77);
  EXPECT_EQ(Unit(1).m_sectors[Unit(1).m_sector].bytes[0], 0x77);
  EXPECT_TRUE(Unit(1).m_modified);
}

}  // namespace
