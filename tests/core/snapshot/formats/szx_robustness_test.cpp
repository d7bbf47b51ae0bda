// The SZX reader over cut and damaged files: every answer is a status, never
// a read past the buffer (the sanitisers watch) or a runaway allocation.

#include <gtest/gtest.h>

#include "szx_test_support.h"

namespace {

using namespace szxtest;

// A saved machine with a custom ROM, so that every kind of block we read is
// in the file.
std::vector<uint8_t> SavedFixture(TestHost& host, bool compress) {
  Speccy48& m = host.Make(Model::spectrum_48k);
  speccytest::RunFrames(m, 20);
  std::vector<uint8_t> rom(kSZXPageSize);
  for (size_t k = 0; k < rom.size(); ++k) rom[k] = static_cast<uint8_t>(k * 7);
  m.SetROMImages(memview(rom.data(), rom.size()));
  // A little of everything in each page, kept small enough to try every
  // prefix of the compressed file.
  const auto noise = RandomBytes(200, 5);
  for (uint8_t page : {5, 2, 0}) {
    std::fill_n(m.GetRAMPagePointer(page), kSZXPageSize, 0);
    std::copy(noise.begin(), noise.end(), m.GetRAMPagePointer(page) + page * 1000);
  }
  auto file = Save(host, compress);
  // An AY block and an unknown block at the end.
  SZXAYRegisters ay;
  ay.flags = 3;
  const auto ayBlock = EncodeSZXAY(ay);
  file.insert(file.end(), ayBlock.begin(), ayBlock.end());
  const auto odd = RawBlock("ODD!", {1, 2, 3, 4});
  file.insert(file.end(), odd.begin(), odd.end());
  return file;
}

void ReadPrefixes(TestHost& host, const std::vector<uint8_t>& file, size_t stride) {
  for (size_t n = 0; n < file.size(); n += (n < 64 ? 1 : stride)) {
    const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(n));
    const Status s = Read(host, prefix);
    // A cut inside a block is always malformed; a cut after a whole block
    // may pass, with at most seven stray bytes.
    EXPECT_TRUE(s == Status::ok || s == Status::malformed) << n << " " << static_cast<int>(s);
  }
}

TEST(SZXRobustness, EveryPrefixOfACompressedFile) {
  TestHost host;
  LogCapture quiet;  // keeps the lines out of the test's output
  const auto file = SavedFixture(host, true);
  ASSERT_EQ(Read(host, file), Status::ok);
  ReadPrefixes(host, file, 1);
}

TEST(SZXRobustness, PrefixesOfAnUncompressedFile) {
  TestHost host;
  LogCapture quiet;
  const auto file = SavedFixture(host, false);
  ASSERT_EQ(Read(host, file), Status::ok);
  ReadPrefixes(host, file, 211);
  // Each block boundary, and one byte either side of it.
  for (const auto& [id, at] : Blocks(file)) {
    for (size_t n : {at - 1, at, at + 1, at + 8, at + 9}) {
      if (n > file.size()) continue;
      const Status s = Read(host, std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(n)));
      EXPECT_TRUE(s == Status::ok || s == Status::malformed) << id << " " << n;
    }
  }
}

TEST(SZXRobustness, DamagedBytes) {
  TestHost host;
  LogCapture quiet;
  const auto file = SavedFixture(host, true);
  std::mt19937 rng(99);
  for (int round = 0; round < 400; ++round) {
    auto copy = file;
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < hits; ++k) {
      copy[rng() % copy.size()] = static_cast<uint8_t>(rng());
    }
    const Status s = Read(host, copy);
    EXPECT_NE(s, Status::out_of_memory) << round;
  }
}

}  // namespace
