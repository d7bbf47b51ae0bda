// A million mutated inputs per codec, decoded with no machine.

#include <gtest/gtest.h>

#include "snapshot_fuzz.h"

namespace {

using namespace snapfuzz;

class SnapshotFuzzLong : public ::testing::TestWithParam<Codec> {};

TEST_P(SnapshotFuzzLong, AMillionMutatedInputs) {
  EXPECT_EQ(RunMutationLoop(GetParam(), 1000000, 20240611), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SnapshotFuzzLong,
                         ::testing::Values(Codec::sna, Codec::z80, Codec::szx),
                         [](const auto& info) { return std::string(CodecName(info.param)); });

}  // namespace
