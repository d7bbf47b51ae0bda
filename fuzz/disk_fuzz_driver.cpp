// libFuzzer entry point for the +3 disk image reader: the input is loaded as
// a .dsk file. A failed load leaves no tracks. Of an accepted image every
// sector is read (each stored copy in turn), and the image written back in the
// extended layout, unless the layout refuses it, parses again and writes
// back the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "core/storage/disk_image.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VelvyLog::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  DiskImage disk;
  if (disk.Load(velvfuzz::MemorySource("fuzz.dsk", data, size)) != Status::ok) {
    velvfuzz::Check(disk.trackList.empty() && !disk.inserted);
    return 0;
  }
  std::vector<uint8_t> sector;
  for (const DiskTrack& track : disk.trackList) {
    for (const DiskSector& s : track.sectors) {
      const uint8_t chrn[4] = {s.C, s.H, s.R, s.N};
      for (int copy = 0; copy <= s.copies; ++copy) {
        // The first track of this cylinder and side may be another one
        // that lacks the sector: only the read itself is checked.
        (void)disk.ReadSector(sector, chrn, track.track, track.side, copy);
      }
    }
  }
  std::vector<std::string> state;
  disk.GetStateText(state);

  std::vector<uint8_t> first;
  const Status encoded = disk.Encode(first);
  if (encoded != Status::ok) {
    velvfuzz::Check(encoded == Status::too_big || encoded == Status::unsupported);
    return 0;
  }
  const auto again = velvfuzz::MemorySource("again.dsk", first.data(), first.size());
  DiskImage back;
  velvfuzz::Check(back.Parse(*again) == Status::ok);
  std::vector<uint8_t> second;
  velvfuzz::Check(back.Encode(second) == Status::ok);
  velvfuzz::Check(first == second);
  return 0;
}
