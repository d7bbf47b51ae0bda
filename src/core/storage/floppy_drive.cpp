#include "core/storage/floppy_drive.h"

bool FloppyDrive::RotateDisk(uint8_t id[6], bool& found) {
  found = false;
  const DiskTrack* track = CurrentTrack();
  if (!track || track->sectorCount == 0) return true;
  if (overIndexHole) {
    overIndexHole = false;
    return false;
  }
  if (sectorIndex < track->sectorCount) {
    if (sectorIndex < track->sectors.size()) {
      const DiskSector& s = track->sectors[sectorIndex];
      id[0] = s.C;
      id[1] = s.H;
      id[2] = s.R;
      id[3] = s.N;
      id[4] = s.ST1;
      id[5] = s.ST2;
      found = true;
    }
    ++sectorIndex;
  }
  if (sectorIndex >= track->sectorCount) {
    sectorIndex = 0;
    overIndexHole = true;
  }
  return overIndexHole;
}

// The state dump and its log lines follow with the disk image's own.
void FloppyDrive::GetStateText(std::vector<std::string>& lines) const {
  disk.GetStateText(lines);
}
void FloppyDrive::LogStateText() const {}
