#pragma once

// Damaged .dsk images for the robustness tests: every parse must stay inside
// the bytes it was given and end with a status; whatever parses must write
// back to bytes that parse again and write back the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/storage/disk_image.h"
#include "dsk_builder.h"

namespace dsktest {

// Two sides, copies, short and odd stored lengths, an unformatted track.
inline std::vector<uint8_t> SmallExtendedImage() {
  TrackSpec t0 = PlainTrack(0, 0, 3, 1);
  t0.sectors[1].data = Fill(768, 5);  // three copies of 256
  t0.sectors[2].data = Fill(40, 9);   // short
  TrackSpec t1 = PlainTrack(0, 1, 2, 0);
  t1.sectors[0].stored = 200;  // odd stored length, data follows
  t1.sectors[0].data = Fill(200, 1);
  TrackSpec t2;
  t2.formatted = false;
  TrackSpec t3 = PlainTrack(1, 1, 1, 2);
  return BuildExtended(2, 2, {t0, t1, t2, t3});
}

inline std::vector<uint8_t> SmallStandardImage() {
  TrackSpec t0 = PlainTrack(0, 0, 2, 1);
  t0.sectors[1].N = 0;
  t0.sectors[1].data.resize(128);
  return BuildStandard(2, 1, {t0, PlainTrack(1, 0, 2, 1)});
}

// Parses `bytes`; on success checks that saving is stable. Returns the status.
inline Status ParseAndCheck(DataSource& source, DiskImage& disk) {
  disk.Clear();
  const Status status = disk.Parse(source);
  if (status != Status::ok) return status;
  std::vector<uint8_t> first;
  const Status encoded = disk.Encode(first);
  if (encoded != Status::ok) {
    EXPECT_TRUE(encoded == Status::too_big || encoded == Status::unsupported)
        << static_cast<int>(encoded);
    return status;
  }
  DataSource again;
  again.SetNameAndData("again.dsk", first);
  DiskImage back;
  EXPECT_EQ(back.Parse(again), Status::ok);
  std::vector<uint8_t> second;
  EXPECT_EQ(back.Encode(second), Status::ok);
  EXPECT_TRUE(first == second) << "saving a reloaded image changed it";
  return status;
}

// Sets a few bytes to random values, mostly in the Disk-Info block and the
// first Track-Info block, where the structure lives.
inline void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng) {
  const int changes = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < changes; ++k) {
    size_t at;
    switch (rng() % 3) {
      case 0:
        at = rng() % std::min<size_t>(bytes.size(), 256);
        break;
      case 1:
        at = 256 + rng() % 256;
        break;
      default:
        at = rng() % bytes.size();
        break;
    }
    if (at >= bytes.size()) at = rng() % bytes.size();
    bytes[at] = (rng() % 4 == 0) ? static_cast<uint8_t>(rng())
                                 : static_cast<uint8_t>(bytes[at] ^ (1u << (rng() % 8)));
  }
}

}  // namespace dsktest
