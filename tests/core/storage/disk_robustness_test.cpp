/*
 * Runs truncated, bit-flipped and randomly changed images through ParseAndCheck in fairly small
 * numbers. Truncated images must be refused, while for flips and random damage the returned status
 * is ignored, because a change within sector data can still leave a readable disk. Each image's
 * source and disk are reused from one parse to the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/storage/disk_image.h"
#include "disk_fuzz_support.h"
#include "test_support.h"

using namespace dsktest;

namespace {

TEST(DiskImageRobustness, EveryPrefixOfSmallImagesFailsCleanly) {
  for (const auto& image : {SmallExtendedImage(), SmallStandardImage()}) {
    DataSource source;
    source.SetNameAndData("prefix.dsk", image);
    DiskImage disk;
    ASSERT_EQ(ParseAndCheck(source, disk), Status::ok);
    // Cut from the end, one byte at a time.
    while (!source.GetData().empty()) {
      source.GetData().pop_back();
      EXPECT_NE(ParseAndCheck(source, disk), Status::ok) << source.GetData().size();
    }
  }
}

TEST(DiskImageRobustness, PrefixesOfTheTestDisk) {
  const auto path = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(path);
  const auto file = velvtest::ReadFileBytes(path);
  DataSource source;
  source.SetNameAndData("testdsk.dsk", file.data(), file.size());
  DiskImage disk;
  ASSERT_EQ(ParseAndCheck(source, disk), Status::ok);
  // Lengths only shrink, so resize never adds bytes and what remains is a true prefix. The step is
  // 16 * 256 + 3, which moves each cut to another offset within a 256-byte unit. Near the end,
  // 5000 goes to 901 and then to 0, which stops the loop before the empty file.
  for (size_t length = file.size() - 1; length > 0; length = length > 4099 ? length - 4099 : 0) {
    source.GetData().resize(length);
    EXPECT_NE(ParseAndCheck(source, disk), Status::ok) << length;
  }
}

TEST(DiskImageRobustness, EveryByteOfASmallImageFlipped) {
  for (const auto& image : {SmallExtendedImage(), SmallStandardImage()}) {
    DataSource source;
    source.SetNameAndData("flip.dsk", image);
    DiskImage disk;
    for (size_t at = 0; at < image.size(); ++at) {
      // Flips the lowest bit, the highest bit and all bits: a 0x00 byte becomes 0x01, 0x80 and
      // 0xFF.
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        source.GetData()[at] = static_cast<uint8_t>(image[at] ^ mask);
        (void)ParseAndCheck(source, disk);
        // Putting the byte back keeps the damage to a single byte per parse.
        source.GetData()[at] = image[at];
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(DiskImageRobustness, RandomDamageToTheTestDisk) {
  const auto path = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(path);
  const auto file = velvtest::ReadFileBytes(path);
  const std::vector<uint8_t> image(file.begin(), file.end());
  std::mt19937 rng(20261217);
  DataSource source;
  DiskImage disk;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> damaged = image;
    Mutate(damaged, rng);
    source.SetNameAndData("damaged.dsk", damaged);
    (void)ParseAndCheck(source, disk);
    // A fatal failure inside a called function doesn't end the test by itself, so the loop stops
    // here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
