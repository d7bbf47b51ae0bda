/*
 * Parses damaged disk images in bulk through ParseAndCheck, either cut down byte by byte or
 * changed at random by Mutate. Each test reuses one DataSource and one DiskImage throughout, so
 * every parse starts from whatever the one before left behind.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/storage/disk_image.h"
#include "disk_fuzz_support.h"
#include "test_support.h"

using namespace dsktest;

namespace {

TEST(DiskImageRobustnessLong, EveryPrefixOfTheTestDisk) {
  const auto path = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(path);
  const auto file = velvtest::ReadFileBytes(path);
  DataSource source;
  source.SetNameAndData("testdsk.dsk", file.data(), file.size());
  DiskImage disk;
  // The whole file has to parse first, or the failures of its prefixes would prove nothing.
  ASSERT_EQ(ParseAndCheck(source, disk), Status::ok);
  while (!source.GetData().empty()) {
    source.GetData().pop_back();
    ASSERT_NE(ParseAndCheck(source, disk), Status::ok) << source.GetData().size();
  }
}

TEST(DiskImageRobustnessLong, RandomDamage) {
  const auto path = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(path);
  const auto file = velvtest::ReadFileBytes(path);
  const std::vector<std::vector<uint8_t>> images = {std::vector<uint8_t>(file.begin(), file.end()),
                                                    SmallExtendedImage(), SmallStandardImage()};
  // The fixed seed repeats the same damage on each run.
  std::mt19937 rng(4150);
  DataSource source;
  DiskImage disk;
  int parsed = 0;
  for (int round = 0; round < 30000; ++round) {
    std::vector<uint8_t> damaged = images[round % images.size()];
    Mutate(damaged, rng);
    // Since 7 and 3 share no factor, the cuts reach all three images: rounds 0, 7 and 14 pick
    // images 0, 1 and 2. The + 1 allows the full length and avoids a modulo by zero.
    if (round % 7 == 0) damaged.resize(rng() % (damaged.size() + 1));
    source.SetNameAndData("damaged.dsk", damaged);
    if (ParseAndCheck(source, disk) == Status::ok) ++parsed;
    if (HasFatalFailure()) return;
  }
  // Most damage to sector data leaves a readable disk.
  EXPECT_GT(parsed, 1000);
}

}  // namespace
