#pragma once

// The storage media a snapshot records beside the machine: the +3's floppy
// drives and the disks in them, and the tape in the host's deck. Disks are
// recorded by name only; a tape either by name or with its image.

#include <cstdint>
#include <string>
#include <vector>

// The +3's drives: how many are connected and whether their motor runs.
struct SnapshotFloppyDrives {
  uint8_t driveCount = 1;  // 2 or more connects drive B
  bool motorOn = false;

  bool operator==(const SnapshotFloppyDrives&) const = default;
};

// A disk image in a drive, by the display path of its source (a file, or an
// archive's path, a colon and a member's name).
struct SnapshotDisk {
  uint8_t drive = 0;  // 0 A, 1 B
  std::string name;

  bool operator==(const SnapshotDisk&) const = default;
};

// A tape for the host's deck: embedded (its image bytes, parsed by the
// extension) or linked (the path of its file).
struct SnapshotTape {
  uint16_t currentBlock = 0;
  bool embedded = false;
  std::string extension;       // embedded: without the dot ("tzx")
  std::vector<uint8_t> bytes;  // embedded: the image as it was inflated
  std::string path;            // linked: the file's path in UTF-8

  bool operator==(const SnapshotTape&) const = default;
};
