// The controller's registers, phases and housekeeping commands.

#include "fdc_fixture.h"

namespace fdctest {
namespace {

using Bytes = std::vector<uint8_t>;

TEST_F(FdcTest, FreshControllerIsIdle) {
  // 0x80 is RQM alone: ready for a command byte. Reading the data register with nothing to offer
  // gives 0xFF and changes no phase.
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
  EXPECT_EQ(fdc.ReadDataRegister(), 0xFF);
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
}

// A code outside the table and SENSE INTERRUPT STATUS with nothing pending
// both give the one-byte invalid result, shown with RQM, DIO and CB.
TEST_F(FdcTest, InvalidCommandResult) {
  // 0x08 is the one real command here, invalid only while no interrupt is pending. 0x41 shows that
  // the MF bit does not turn code 1 into a known command.
  for (uint8_t code : {0x00, 0x08, 0x1F, 0x0E, 0x41}) {
    SCOPED_TRACE(code);
    fdc.WriteDataRegister(code);
    EXPECT_EQ(fdc.GetPhase(), FDCPhase::Result);
    EXPECT_EQ(fdc.ReadMainStatusRegister(), 0xD0);
    // A write during the result phase is dropped.
    fdc.WriteDataRegister(0x55);
    // ST0 0x80 marks an invalid command. This single read ends the result phase and clears DIO and
    // CB.
    EXPECT_EQ(fdc.ReadDataRegister(), 0x80);
    EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
    EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
    EXPECT_EQ(fdc.ReadDataRegister(), 0xFF);
  }
}

TEST_F(FdcTest, CommandPhaseShowsBusyUntilLastByte) {
  MakeDisk(0);
  MotorOn();
  const Bytes command = {0x46, 0x00, 0, 0, 1, 2, 1, 0x2A, 0xFF};
  // Stops one byte short, since the ninth byte starts execution.
  for (size_t i = 0; i + 1 < command.size(); ++i) {
    fdc.WriteDataRegister(command[i]);
    // 0x90 is RQM and CB: busy, but still taking bytes from the processor.
    EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x90) << "after byte " << i;
    EXPECT_EQ(fdc.GetPhase(), FDCPhase::Command);
  }
  fdc.WriteDataRegister(command.back());
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Execution);
}

// SPECIFY 0xAF 0x03: 6 ms steps, non-DMA (EXM shown while data moves) and
// no result. With ND clear the controller is in DMA mode and hides EXM.
TEST_F(FdcTest, SpecifySetsStepRateAndMode) {
  MakeDisk(0);
  MotorOn();
  EXPECT_EQ(fdc.GetStepTime(), 16u * 3546900 / 1000);  // before the first SPECIFY
  struct Case {
    uint8_t hlt;
    uint8_t status;
  };
  // ND is bit 0 of the third byte: 0x03 sets it and gives 0xF0, while 0x02 clears it and gives
  // 0xD0, the same status without EXM (0x20).
  for (const Case& c : {Case{0x03, 0xF0}, Case{0x02, 0xD0}}) {
    Write({0x03, 0xAF, c.hlt});
    EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
    EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
    // The high digit of 0xAF is 10, and 16 - 10 = 6 ms. At 3546.9 T-states a millisecond that is
    // 21281.4, cut to 21281.
    EXPECT_EQ(fdc.GetStepTime(), 21281u);
    Write({0x46, 0x00, 0, 0, 1, 2, 1, 0x2A, 0xFF});
    EXPECT_EQ(fdc.ReadMainStatusRegister(), c.status);
    ReadData();
    EXPECT_EQ(Result().size(), 7u);
  }
  // A high digit of 0 means 16 ms, the slowest rate and also the one in force before any SPECIFY.
  Write({0x03, 0x0F, 0x03});
  EXPECT_EQ(fdc.GetStepTime(), 16u * 3546900 / 1000);
}

TEST_F(FdcTest, SenseDriveStatus) {
  struct Case {
    const char* name;
    bool motor, twoSided, writeProtected, locked;
    uint8_t cylinder;
    uint8_t unitByte;
    uint8_t st3;
  };
  // ST3 bits used here: 0x40 write protected, 0x20 ready, 0x10 track 0, 0x08 two sides. Motor on
  // over a two-sided disk at cylinder 0 gives 0x38. A locked disk reads as write-protected, and an
  // empty drive shows track 0 but not ready.
  const Case cases[] = {
      {"motor on, two sides, track 0", true, true, false, false, 0, 0x00, 0x38},
      {"motor off", false, true, false, false, 0, 0x00, 0x18},
      {"one side, away from track 0", true, false, false, false, 5, 0x00, 0x20},
      {"write protected", false, false, true, false, 0, 0x00, 0x50},
      {"locked", false, false, false, true, 0, 0x00, 0x50},
      {"unit 2 reaches drive 0", true, true, false, false, 0, 0x06, 0x38},
      {"drive B empty", true, false, false, false, 0, 0x01, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskImage& disk = MakeDisk(0, c.twoSided);
    disk.writeProtected = c.writeProtected;
    disk.locked = c.locked;
    // Set after MakeDisk, because the new disk belongs in place before the head is moved away from
    // track 0.
    fdc.GetDrive(0).headPosition = c.cylinder;
    fdc.SetMotor(c.motor);
    Write({0x04, c.unitByte});
    EXPECT_EQ(Result(), Bytes{c.st3});
  }
  fdc.ConnectDrive(1, false);
  Write({0x04, 0x01});
  // A drive that is not connected raises no line at all, not even track 0.
  EXPECT_EQ(Result(), Bytes{0x00});
}

TEST_F(FdcTest, CommandNames) {
  EXPECT_EQ(FDC::GetCommandName(2), "Read A Track");
  EXPECT_EQ(FDC::GetCommandName(8), "Sense Interrupt Status");
  // The number is the command code without its option bits: 0x5D & 0x1F is 29.
  EXPECT_EQ(FDC::GetCommandName(29), "Scan High Or Equal");
  std::string text;
  const uint8_t chrn[4] = {1, 0, 12, 2};
  FormatCHRN(text, chrn);
  // Values are padded to two places, so 12 follows its colon without a space.
  EXPECT_EQ(text, "C: 1, H: 0, R:12, N: 2");
}

TEST_F(FdcTest, LogLinesFollowTheLevel) {
  velvtest::LogCapture log({"FDC "});
  host.Settings().FloppyLogLevel = 1;
  Write({0x08});
  Result();
  // Has to be checked before level 2 is set, since the capture keeps growing and the same line is
  // expected further down.
  EXPECT_FALSE(log.Contains("Issuing invalid command response"));
  host.Settings().FloppyLogLevel = 2;
  Write({0x03, 0xAF, 0x03});
  Write({0x00});
  Result();
  host.Settings().FloppyLogLevel = 0;
  // The size counts the command byte itself: 0x03 plus two parameters.
  EXPECT_TRUE(log.Contains("[FDC ] Accepting command #3 (Specify) with expected data size of 3"));
  EXPECT_TRUE(log.Contains("[FDC ] Specify command bytes: 03AF03"));
  EXPECT_TRUE(log.Contains("[FDC ] Issuing invalid command response"));
  EXPECT_TRUE(log.Contains(
      "[FDC ] Result bytes: 80. Bytes read from disk: 0 (0x0). Bytes written to disk: 0 (0x0)"));
}

}  // namespace
}  // namespace fdctest
