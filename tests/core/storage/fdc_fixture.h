#pragma once

// A floppy controller owned by a small test machine on the +3's clock, with
// helpers that talk to it through its two registers as the +3's ROM does.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../machine/machine_fixture.h"
#include "core/machine/observer.h"
#include "core/storage/fdc.h"

namespace fdctest {

// The test machine with the +3's clock and frame length.
class Plus3ClockMachine : public machinetest::TestMachine {
 public:
  explicit Plus3ClockMachine(MachineContext& context) : TestMachine(context) {
    m_timing[0] = 3546900;
    m_timing[1] = 70908;
  }
};

// The byte a test disk holds at `index` of sector R on (cylinder, side).
inline uint8_t PatternByte(uint8_t cylinder, uint8_t side, uint8_t r, size_t index) {
  return static_cast<uint8_t>(cylinder * 7 + side * 50 + r * 13 + index);
}

class FdcTest : public ::testing::Test {
 protected:
  FdcTest() : machine(host), fdc(machine, host, 1) {
    fdc.ConnectDrive(0, true);
    fdc.ConnectDrive(1, true);
  }

  void SetTime(uint64_t t) { machine.SetCompletedFrameTStates(t); }
  uint64_t Time() const { return machine.GetTotalTStates(); }

  void Write(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) fdc.WriteDataRegister(b);
  }
  void WriteBytes(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) fdc.WriteDataRegister(b);
  }

  // Reads the result bytes while the controller offers them.
  std::vector<uint8_t> Result() {
    std::vector<uint8_t> out;
    while (fdc.GetPhase() == FDCPhase::Result && (fdc.ReadMainStatusRegister() & 0xC0) == 0xC0) {
      out.push_back(fdc.ReadDataRegister());
    }
    return out;
  }

  // Reads execution-phase data while the controller offers it.
  std::vector<uint8_t> ReadData(size_t limit = SIZE_MAX) {
    std::vector<uint8_t> out;
    while (out.size() < limit && fdc.GetPhase() == FDCPhase::Execution &&
           (fdc.ReadMainStatusRegister() & 0xC0) == 0xC0) {
      out.push_back(fdc.ReadDataRegister());
    }
    return out;
  }

  // A formatted +3 disk (40 tracks, 9 or 18 sectors of 512 bytes) whose
  // sectors hold PatternByte data.
  DiskImage& MakeDisk(uint8_t unit, bool twoSided = false) {
    EXPECT_EQ(fdc.CreateBlankDisk(unit, twoSided, true), Status::ok);
    DiskImage& disk = fdc.GetDrive(unit).disk;
    for (auto& track : disk.trackList) {
      for (auto& sector : track.sectors) {
        for (size_t i = 0; i < sector.data.size(); ++i)
          sector.data[i] = PatternByte(track.track, track.side, sector.R, i);
      }
    }
    disk.modified = false;
    host.notifications.clear();
    return disk;
  }

  std::vector<uint8_t> Pattern(uint8_t cylinder, uint8_t side, uint8_t r, size_t size = 512) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = PatternByte(cylinder, side, r, i);
    return out;
  }

  // Motor on and the ready-change interrupts it raises taken away.
  void MotorOn() {
    fdc.SetMotor(true);
    for (int i = 0; i < 4; ++i) {
      Write({0x08});
      if (Result().size() == 1) break;
    }
  }

  void Specify() { Write({0x03, 0xAF, 0x03}); }

  // SEEK or RECALIBRATE left to run until it reports through SENSE
  // INTERRUPT STATUS; returns ST0 and PCN.
  std::vector<uint8_t> RunSeekToEnd() {
    for (int frame = 0; frame < 200; ++frame) {
      SetTime(Time() + 70908);
      fdc.OnFrameEnd(Time());
      if (fdc.GetDrive(0).state != FloppyDriveState::Seeking &&
          fdc.GetDrive(0).state != FloppyDriveState::Recalibrating &&
          fdc.GetDrive(1).state != FloppyDriveState::Seeking &&
          fdc.GetDrive(1).state != FloppyDriveState::Recalibrating) {
        break;
      }
    }
    Write({0x08});
    return Result();
  }

  int Notified(ObserverEvent event) const {
    int n = 0;
    for (const auto& [code, value] : host.notifications) n += code == ToCode(event);
    return n;
  }

  machinetest::FakeHostLink host;
  Plus3ClockMachine machine;
  FDC fdc;
};

}  // namespace fdctest
