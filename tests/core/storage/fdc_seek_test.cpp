// Head movement (SEEK, RECALIBRATE), the motor and ready-change interrupts.

#include "fdc_fixture.h"

namespace fdctest {
namespace {

using Bytes = std::vector<uint8_t>;
// The exact product is 21281.4 and the fraction is dropped. The tests look one T-state before a
// multiple of this and again on it, so rounding it differently would break them.
constexpr uint64_t kStep = 21281;  // 6 ms at 3546900 Hz

// Five cylinders take six step times. The fifth step falls at 1000 + 5 * 21281 = 107405, and the
// drive then stays in Seeking for one more step time, until 128686.
TEST_F(FdcTest, SeekStepsOncePerStepTime) {
  MakeDisk(0);
  MotorOn();
  Specify();
  SetTime(1000);
  Write({0x0F, 0x00, 5});
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x81);
  fdc.OnFrameEnd(1000 + 5 * kStep - 1);
  EXPECT_EQ(fdc.GetDrive(0).headPosition, 4);
  fdc.OnFrameEnd(1000 + 5 * kStep);
  EXPECT_EQ(fdc.GetDrive(0).headPosition, 5);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Seeking);
  fdc.OnFrameEnd(1000 + 6 * kStep - 1);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Seeking);
  fdc.OnFrameEnd(1000 + 6 * kStep);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Idle);
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x81);  // until SENSE INTERRUPT STATUS
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x20, 5}));
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
  // The first SENSE INTERRUPT STATUS used up the only pending interrupt, so a second one is
  // answered as an invalid command, 0x80.
  Write({0x08});
  EXPECT_EQ(Result(), Bytes{0x80});
}

// A seek of zero cylinders still ends by interrupt one step time later, with no step counted.
TEST_F(FdcTest, SeekToPresentCylinderTakesOneStepTime) {
  MakeDisk(0);
  MotorOn();
  Specify();
  SetTime(500);
  Write({0x0F, 0x00, 0});
  fdc.OnFrameEnd(500 + kStep - 1);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Seeking);
  fdc.OnFrameEnd(500 + kStep);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Idle);
  EXPECT_EQ(fdc.GetDrive(0).stepCount, 0);
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x20, 0}));
}

// The head stops at 79 while the controller goes on counting to 90, so the two values part. The
// low bits of 0x21 carry unit 1.
TEST_F(FdcTest, SeekBeyondLastCylinderStopsTheHead) {
  MakeDisk(1);
  MotorOn();
  Specify();
  Write({0x0F, 0x01, 90});
  EXPECT_EQ(RunSeekToEnd(), (Bytes{0x21, 90}));
  EXPECT_EQ(fdc.GetDrive(1).headPosition, 79);
  EXPECT_EQ(fdc.GetDrive(1).presentCylinder, 90);
}

// RECALIBRATE counts the believed cylinder down from 0 and gives up after 78
// steps without reaching track 0.
TEST_F(FdcTest, Recalibrate) {
  struct Case {
    uint8_t from;
    Bytes sense;
    uint8_t head;
  };
  // From 79 the 78 steps leave the head on 1 and the believed cylinder at 0 - 78, which is 178 in
  // a byte; 0x70 adds the failure bits to seek end. From 78 the last permitted step just reaches
  // track 0.
  for (const Case& c : {Case{79, {0x70, 178}, 1}, Case{78, {0x20, 0}, 0},
                        Case{3, {0x20, 0}, 0}}) {
    SCOPED_TRACE(int(c.from));
    MakeDisk(0);
    MotorOn();
    Specify();
    fdc.GetDrive(0).headPosition = c.from;
    fdc.GetDrive(0).presentCylinder = c.from;
    Write({0x07, 0x00});
    // The believed cylinder is zeroed as the command is accepted, before the head has moved.
    EXPECT_EQ(fdc.GetDrive(0).presentCylinder, 0);
    EXPECT_EQ(RunSeekToEnd(), c.sense);
    EXPECT_EQ(fdc.GetDrive(0).headPosition, c.head);
    // Stopping the motor raises a ready-change interrupt. It is read here so that the next case
    // starts with none pending.
    fdc.SetMotor(false);
    Write({0x08});
    Result();
  }
}

TEST_F(FdcTest, SeekWithMotorOffFailsAtOnce) {
  MakeDisk(0);
  fdc.GetDrive(0).presentCylinder = 7;
  Write({0x0F, 0x00, 20});
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
  // The busy bit 0x10 stays set with no drive bit, until the failure has been sensed.
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x90);
  fdc.OnFrameEnd(10 * kStep);
  EXPECT_EQ(fdc.GetDrive(0).headPosition, 0);
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x68, 7}));
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
}

TEST_F(FdcTest, SeekOnDisconnectedUnitFails) {
  fdc.ConnectDrive(1, false);
  fdc.SetMotor(true);
  Write({0x0F, 0x01, 3});
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x68, 0}));
}

TEST_F(FdcTest, UnitsSeekSideBySide) {
  MakeDisk(0);
  MakeDisk(1);
  MotorOn();
  Specify();
  SetTime(0);
  Write({0x0F, 0x00, 2});
  Write({0x0F, 0x01, 4});
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x83);
  fdc.OnFrameEnd(5 * kStep);
  // Both seeks are over by now, after three and five step times. Each sense reports one unit, the
  // lower number first, and clears just that unit's busy bit.
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x20, 2}));
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x82);  // unit 1 not examined yet
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0x21, 4}));
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0x80);
}

// A data command while any unit moves its head is refused.
TEST_F(FdcTest, DataCommandWhileSeekingIsInvalid) {
  MakeDisk(0);
  MotorOn();
  Specify();
  Write({0x0F, 0x01, 4});
  // The read addresses unit 0 although unit 1 is the one seeking. No time passes between the two
  // commands, so the seek is still under way.
  Write({0x46, 0x00, 0, 0, 1, 2, 1, 0x2A, 0xFF});
  EXPECT_EQ(Result(), Bytes{0x80});
}

TEST_F(FdcTest, MotorRaisesReadyChanges) {
  MakeDisk(0);
  fdc.GetDrive(0).presentCylinder = 3;
  fdc.SetMotor(true);
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0xC0, 3}));
  Write({0x08});
  EXPECT_EQ(Result(), Bytes{0x80});
  fdc.SetMotor(false);
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0xC0, 3}));
  // Ejecting while the motor runs is noticed at the next update.
  MotorOn();
  EXPECT_EQ(fdc.EjectDisk(0), Status::ok);
  fdc.UpdateReadyState();
  Write({0x08});
  EXPECT_EQ(Result(), (Bytes{0xC0, 3}));
}

}  // namespace
}  // namespace fdctest
