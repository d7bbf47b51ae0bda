// A thread's processor-time alarm: it rings once, on that thread, after the
// thread has run for the time given; sleeping does not bring it nearer, and
// once stopped it does not ring.

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/thread_cpu_alarm.h"

namespace {

int64_t ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

struct Rings {
  std::atomic<int> count{0};
  std::atomic<pid_t> thread{0};
  std::atomic<int64_t> at{0};
};

// The callback, in the signal handler.
void Ring(void* data) {
  auto* rings = static_cast<Rings*>(data);
  rings->thread.store(gettid());
  rings->at.store(ThreadCpuNanoseconds());
  rings->count.fetch_add(1);
}

// Keeps the thread busy until it has rung or `limit` of its processor time
// has gone.
void RunUntilRung(const Rings& rings, int64_t limit) {
  const int64_t start = ThreadCpuNanoseconds();
  while (rings.count.load() == 0 && ThreadCpuNanoseconds() - start < limit) {
  }
}

constexpr int64_t kMillisecond = 1000000;

TEST(ThreadCpuAlarm, RingsOnceOnItsThreadAfterItsProcessorTime) {
  platform::ThreadCpuAlarm* alarm = platform::ThreadCpuAlarm::OfThisThread();
  if (alarm == nullptr) GTEST_SKIP() << "no processor-time alarm in this build";
  EXPECT_EQ(platform::ThreadCpuAlarm::OfThisThread(), alarm);

  Rings rings;
  const int64_t start = ThreadCpuNanoseconds();
  ASSERT_TRUE(alarm->Start(30 * kMillisecond, Ring, &rings));
  EXPECT_EQ(alarm->ArmedFor(Ring), &rings);
  // Asleep for longer than the alarm's time: it has not run, so no ring.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rings.count.load(), 0);
  RunUntilRung(rings, 10000 * kMillisecond);
  EXPECT_EQ(rings.count.load(), 1);
  EXPECT_EQ(rings.thread.load(), gettid());
  EXPECT_GE(rings.at.load() - start, 30 * kMillisecond);
  EXPECT_EQ(alarm->ArmedFor(Ring), nullptr);

  // Stopped, or replaced by a later Start, it does not ring.
  Rings stopped;
  ASSERT_TRUE(alarm->Start(5 * kMillisecond, Ring, &stopped));
  alarm->Stop();
  EXPECT_EQ(alarm->ArmedFor(Ring), nullptr);
  RunUntilRung(stopped, 50 * kMillisecond);
  EXPECT_EQ(stopped.count.load(), 0);

  // Another thread has an alarm of its own.
  platform::ThreadCpuAlarm* other = nullptr;
  std::thread([&other] { other = platform::ThreadCpuAlarm::OfThisThread(); }).join();
  EXPECT_NE(other, alarm);
}

}  // namespace
