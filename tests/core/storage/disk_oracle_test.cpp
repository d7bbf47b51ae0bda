// libdsk's dskid and dsktrans read the images this program saves, as an
// independent check of the extended layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/disk_image.h"
#include "disk_test_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Single quotes keep spaces in a path from splitting the shell commands built below; a path
// holding a single quote itself would end the quoting early.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The value after "label:" in dskid's report.
std::string Field(const std::string& report, const std::string& label) {
  // The match is case-sensitive and takes the first hit. For "Cylinders: 40" the value starts
  // after the label, the colon and the spaces, so the result is "40".
  const size_t at = report.find(label + ":");
  // An absent label yields "", which no expected value equals, so the caller's check fails and
  // prints the report.
  if (at == std::string::npos) return "";
  size_t from = report.find_first_not_of(' ', at + label.size() + 1);
  // Without a closing newline `to` is npos, and the oversized length makes substr run to the end
  // of the report.
  const size_t to = report.find('\n', from);
  return report.substr(from, to - from);
}

// Has dsktrans write the image's sectors as a flat file at `raw` and returns its bytes. A failed
// command is recorded but does not end the test, since gtest's ASSERT macros can't be used in a
// function that returns a value.
std::vector<uint8_t> RawSectors(const fs::path& image, const fs::path& raw) {
  std::string out;
  EXPECT_EQ(velvtest::RunCommand("dsktrans -otype raw " + Quote(image) + " " + Quote(raw) +
                                     " </dev/null >/dev/null 2>&1",
                                 &out),
            0);
  if (!fs::exists(raw)) return {};
  const auto bytes = velvtest::ReadFileBytes(raw);
  return {bytes.begin(), bytes.end()};
}

// The data of every track's sectors in the order of their R.
std::vector<uint8_t> SectorsInOrder(const DiskImage& disk) {
  std::vector<uint8_t> out;
  // Cylinder outside, side inside: 0/0, 0/1, 1/0 and so on, the order the raw output is compared
  // in.
  for (uint8_t c = 0; c < disk.tracks; ++c) {
    for (uint8_t h = 0; h < disk.sides; ++h) {
      const DiskTrack* t = disk.FindTrack(c, h);
      if (!t) continue;
      // Pointers are sorted instead of the sectors, so the const disk keeps its stored order,
      // which need not follow R.
      std::vector<const DiskSector*> order;
      for (const auto& s : t->sectors) order.push_back(&s);
      std::sort(order.begin(), order.end(),
                [](const DiskSector* a, const DiskSector* b) { return a->R < b->R; });
      for (const DiskSector* s : order) out.insert(out.end(), s->data.begin(), s->data.end());
    }
  }
  return out;
}

TEST(DiskImageOracle, LibdskReadsTheSavedTestDisk) {
  VELV_REQUIRE_TOOL("dskid");
  VELV_REQUIRE_TOOL("dsktrans");
  const fs::path original = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(original);
  DiskImage disk;
  ASSERT_EQ(disk.Load(std::make_shared<DataSource>(original.string())), Status::ok);
  const fs::path dir = velvtest::MakeTempDir("oracle");
  const fs::path saved = dir / "saved.dsk";
  ASSERT_EQ(disk.Save(saved), Status::ok);

  std::string report;
  ASSERT_EQ(velvtest::RunCommand("dskid " + Quote(saved) + " 2>/dev/null", &report), 0);
  EXPECT_EQ(Field(report, "Cylinders"), "40") << report;
  EXPECT_EQ(Field(report, "Heads"), "1") << report;
  EXPECT_EQ(Field(report, "Sectors"), "9") << report;
  EXPECT_EQ(Field(report, "First sector"), "1") << report;
  EXPECT_EQ(Field(report, "Sector size"), "512") << report;

  const auto fromOriginal = RawSectors(original, dir / "original.raw");
  const auto fromSaved = RawSectors(saved, dir / "saved.raw");
  // 40 tracks of 9 sectors of 512 bytes make 184320. This check has to stand beside the next one,
  // because two conversions that both gave nothing would compare equal.
  EXPECT_EQ(fromSaved.size(), 40u * 9 * 512);
  EXPECT_TRUE(fromSaved == fromOriginal);
  EXPECT_TRUE(fromSaved == SectorsInOrder(disk));
}

TEST(DiskImageOracle, LibdskReadsAFormattedDoubleSidedDisk) {
  VELV_REQUIRE_TOOL("dskid");
  VELV_REQUIRE_TOOL("dsktrans");
  DiskImage disk;
  disk.inserted = true;
  disk.sides = 2;
  disk.tracks = 80;
  ASSERT_EQ(disk.Format({}), Status::ok);
  // Give every sector data of its own so the order shows.
  for (auto& t : disk.trackList)
    for (auto& s : t.sectors)
      for (size_t k = 0; k < s.data.size(); ++k)
        s.data[k] = static_cast<uint8_t>(t.track * 3 + t.side * 101 + s.R * 7 + k);
  // libdsk takes the geometry from the +3 disk specification at the start
  // of the first sector: double sided, alternate sides, 80 tracks, 18
  // sectors of 512 bytes, gaps 0x2A and 0x52.
  const uint8_t spec[10] = {3, 1, 80, 18, 2, 1, 4, 4, 0x2A, 0x52};
  // Must come after the loop above, which would overwrite these ten bytes, and before Save, so
  // that both the file and the later in-memory comparison hold them.
  std::copy(spec, spec + 10, disk.FindTrack(0, 0)->sectors[0].data.begin());
  const fs::path dir = velvtest::MakeTempDir("oracle2");
  const fs::path saved = dir / "blank.dsk";
  ASSERT_EQ(disk.Save(saved), Status::ok);

  std::string report;
  ASSERT_EQ(velvtest::RunCommand("dskid " + Quote(saved) + " 2>/dev/null", &report), 0);
  EXPECT_EQ(Field(report, "Cylinders"), "80") << report;
  EXPECT_EQ(Field(report, "Heads"), "2") << report;
  EXPECT_EQ(Field(report, "Sectors"), "18") << report;
  EXPECT_EQ(Field(report, "Sector size"), "512") << report;
  const auto raw = RawSectors(saved, dir / "blank.raw");
  // 80 cylinders with 2 sides give the 160 tracks, 1474560 bytes in all.
  EXPECT_EQ(raw.size(), 160u * 18 * 512);
  // Outside the ten bytes of the specification, swapped sides would shift the values by 101 and
  // swapped neighbouring sectors by 7, so a wrong order shows up here too.
  EXPECT_TRUE(raw == SectorsInOrder(disk));
}

}  // namespace
