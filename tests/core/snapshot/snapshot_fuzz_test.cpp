// The decoders alone over mutated seed files: no crash, no sanitiser report,
// every image within a Spectrum's bounds. The long suite runs a million
// inputs per codec.

#include <gtest/gtest.h>

#include "snapshot_fuzz.h"

namespace {

using namespace snapfuzz;

class SnapshotFuzz : public ::testing::TestWithParam<Codec> {};

TEST_P(SnapshotFuzz, SeedsDecode) {
  const std::vector<Bytes> seeds = Seeds(GetParam());
  ASSERT_GE(seeds.size(), 3u);
  for (const Bytes& seed : seeds) {
    SnapshotImage image;
    SnapshotDecodeListener quiet;
    Status status;
    z80codec::DecodeResult result;
    switch (GetParam()) {
      case Codec::sna: status = sna::Decode(seed.data(), seed.size(), image, quiet); break;
      case Codec::z80: status = z80codec::Decode(seed.data(), seed.size(), image, quiet, result); break;
      default: status = szxcodec::Decode(seed.data(), seed.size(), image, quiet); break;
    }
    EXPECT_EQ(status, Status::ok) << seed.size();
  }
}

TEST_P(SnapshotFuzz, TwentyThousandMutatedInputs) {
  EXPECT_EQ(RunMutationLoop(GetParam(), 20000, 7), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SnapshotFuzz,
                         ::testing::Values(Codec::sna, Codec::z80, Codec::szx),
                         [](const auto& info) { return std::string(CodecName(info.param)); });

}  // namespace
