#include <gtest/gtest.h>

#include "wav_test_support.h"

// LOAD "" from the recording in every encoding lands the same program.
TEST(WavLoadLong, EveryEncodingLoadsOnThe48K) {
  VELV_REQUIRE_TOOL("tape2wav");
  VELV_REQUIRE_TOOL("sox");
  for (const auto& r : wavtest::SierpinskyRecordings()) {
    SCOPED_TRACE(r.what);
    wavtest::ExpectLoads(r.path);
  }
}
