/*
 * Checks that the steady clock advances by at least the time slept and that the UTC clock agrees
 * with the system clock.
 */
#include "core/foundations/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(Clock, SteadyNanosecondsAdvance) {
  int64_t a = utils::SteadyNanoseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int64_t b = utils::SteadyNanoseconds();
  EXPECT_GE(b - a, 1000000);
}

TEST(Clock, UtcMicrosecondsIsTheSystemTime) {
  using namespace std::chrono;
  int64_t sys = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  int64_t ours = utils::UtcMicroseconds();
  // Five seconds of slack cover a pause between the two readings.
  EXPECT_LT(std::llabs(ours - sys), 5000000);
  EXPECT_GT(ours, int64_t{1600000000} * 1000000);  // after 2020
}
