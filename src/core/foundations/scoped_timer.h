#pragma once

// A named stopwatch on the monotonic clock that reports how long a step took
// through the log hub: "[TIMR] <name> took <ms>ms." at severity 0. It reports
// once: when stopped and reported explicitly, or at destruction if it is still
// running then. A timer belongs to one thread.

#include <cstdint>
#include <string>

class ScopedTimer {
 public:
  explicit ScopedTimer(std::string name);
  ~ScopedTimer();
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  // Restarts the timer under a name: reads the clock, clears the elapsed
  // time and the stopped flag.
  void Start(std::string name);
  // Stops the timer and returns (and keeps) the elapsed seconds.
  float Stop();
  // Logs the kept elapsed time.
  void Report();
  // Stop and Report, unless already stopped.
  void StopAndReport();

  bool IsStopped() const { return m_stopped; }
  float GetElapsed() const { return m_elapsed; }

 private:
  std::string m_name;
  int64_t m_start = 0;  // steady-clock nanoseconds
  float m_elapsed = 0.0f;
  bool m_stopped = false;
};
