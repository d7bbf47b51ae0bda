#pragma once

// One of the floppy controller's four drive units: the disk in it, the head
// and the spinning disk (modelled in sector steps: each step brings the next
// sector ID under the head, and after the last sector the index hole passes),
// and the controller's own state for the unit.

#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/disk_image.h"

enum class FloppyDriveState : int32_t {
  Idle = 0,
  Recalibrating = 1,
  Seeking = 2,
  Reading = 3,  // a read command is transferring from this unit
  Writing = 4,  // a write, format or scan command expects bytes for it
};

class FloppyDrive {
 public:
  explicit FloppyDrive(uint8_t unitNumber = 0) : unit(unitNumber) {}

  // Advances the disk by one step. `id` receives C, H, R, N, ST1, ST2 of the
  // sector that passed under the head and `found` tells whether one did.
  // True when the index hole has just been reached, or when no formatted
  // track with sectors is under the head. logLevel is the controller's
  // FloppyLogLevel setting.
  bool RotateDisk(uint8_t id[6], bool& found, int32_t logLevel = 0);
  // Clears the disk; when one was in, the head goes back to track 0 and the
  // disk to its index hole. True when a disk was in.
  bool EjectDisk();
  // The track under the head, or null.
  DiskTrack* CurrentTrack() { return disk.FindTrack(headPosition, head); }

  void GetStateText(std::vector<std::string>& lines) const;
  void LogStateText() const;

  DiskImage disk;
  uint8_t unit = 0;
  uint8_t head = 0;
  uint8_t headPosition = 0;
  uint8_t maxHeadPosition = 79;
  uint8_t sectorIndex = 0;
  bool overIndexHole = true;

  // The controller's state for this unit.
  FloppyDriveState state = FloppyDriveState::Idle;
  int32_t stepCount = 0;
  uint8_t interruptPending = 0;
  uint8_t connected = 0;
  uint8_t seekBusy = 0;
  uint8_t targetCylinder = 0;   // NCN
  uint8_t presentCylinder = 0;  // PCN
  uint8_t unitSt0 = 0;
  uint8_t ready = 0;
  uint64_t lastStepTime = 0;
};
