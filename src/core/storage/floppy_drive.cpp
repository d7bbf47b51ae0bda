#include "core/storage/floppy_drive.h"

#include <string_view>

#include "core/foundations/velvy_log.h"

namespace {

constexpr std::string_view kDriveTag = "[FLPD] ";
constexpr int32_t kDriveLogVerbose = 3;

void LogDrive(const std::string& text) { VelvyLog::Get().Log(0, std::string(kDriveTag) + text); }

}  // namespace

bool FloppyDrive::EjectDisk() {
  const bool had = disk.inserted;
  disk.Clear();
  if (had) {
    headPosition = 0;
    sectorIndex = 0;
    overIndexHole = true;
  }
  return had;
}

bool FloppyDrive::RotateDisk(uint8_t id[6], bool& found, int32_t logLevel) {
  const bool verbose = logLevel >= kDriveLogVerbose;
  if (verbose) LogDrive("RotateDisk");
  found = false;
  bool atHole = true;
  const DiskTrack* track = CurrentTrack();
  if (!track || track->sectorCount == 0) {
    // Nothing under the head: every step reads as the index hole.
  } else if (overIndexHole) {
    overIndexHole = false;
    atHole = false;
  } else {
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
    atHole = overIndexHole;
  }
  if (verbose) {
    LogDrive("Rotating disk. New sector = " + std::to_string(sectorIndex) + ". Over hole? " +
        (overIndexHole ? "true" : "false"));
  }
  return atHole;
}

void FloppyDrive::GetStateText(std::vector<std::string>& lines) const {
  const std::string heading = "Disk Drive #" + std::to_string(unit);
  const std::string rule(heading.size(), '-');
  lines.push_back(rule);
  lines.push_back(heading);
  lines.push_back(rule);
  lines.push_back("      Current Head: " + std::to_string(head));
  lines.push_back("     Head Position: " + std::to_string(headPosition));
  lines.push_back(" Max Head Position: " + std::to_string(maxHeadPosition));
  lines.push_back(std::string("   Over Index Hole: ") + (overIndexHole ? "true" : "false"));
  disk.GetStateText(lines);
}

void FloppyDrive::LogStateText() const {
  std::vector<std::string> lines;
  GetStateText(lines);
  for (const auto& line : lines) LogDrive(line);
}
