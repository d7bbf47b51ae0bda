#pragma once

// Loading disk images from bytes and comparing them, for the disk tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/storage/disk_image.h"

namespace dsktest {

inline std::shared_ptr<DataSource> MemorySource(const std::vector<uint8_t>& bytes,
                                                const std::string& name = "test.dsk") {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

inline Status LoadBytes(DiskImage& disk, const std::vector<uint8_t>& bytes) {
  return disk.Load(MemorySource(bytes));
}

// Same tracks (by cylinder and side) with the same sector IDs and data.
inline void ExpectSameSectors(const DiskImage& a, const DiskImage& b) {
  size_t compared = 0;
  for (const auto& ta : a.trackList) {
    if (!ta.formatted) continue;
    const DiskTrack* tb = b.FindTrack(ta.track, ta.side);
    ASSERT_NE(tb, nullptr) << "track " << int(ta.track) << " side " << int(ta.side);
    ASSERT_EQ(ta.sectors.size(), tb->sectors.size()) << "track " << int(ta.track);
    EXPECT_EQ(ta.gap, tb->gap);
    EXPECT_EQ(ta.filler, tb->filler);
    for (size_t k = 0; k < ta.sectors.size(); ++k) {
      const DiskSector& sa = ta.sectors[k];
      const DiskSector& sb = tb->sectors[k];
      EXPECT_EQ(std::vector<int>({sa.C, sa.H, sa.R, sa.N, sa.ST1, sa.ST2, sa.copies}),
                std::vector<int>({sb.C, sb.H, sb.R, sb.N, sb.ST1, sb.ST2, sb.copies}))
          << "track " << int(ta.track) << " sector " << k;
      EXPECT_TRUE(sa.data == sb.data) << "track " << int(ta.track) << " sector " << k;
      ++compared;
    }
  }
  size_t formattedB = 0;
  for (const auto& tb : b.trackList) formattedB += tb.formatted ? tb.sectors.size() : 0;
  EXPECT_EQ(compared, formattedB);
}

}  // namespace dsktest
