#pragma once

// ThreadCpuAlarm: a one-shot alarm on the processor time of one thread. Once
// the thread has run for the time given (its own processor time: a thread
// that waits or sleeps does not bring the alarm nearer), a signal handler on
// that same thread calls the function given, wherever the thread is.
//
// The signal is one of the real-time ones, installed with SA_RESTART, so that
// a system call it cuts into starts again where the system allows; the few
// the system never restarts (poll, select, nanosleep and the like) return
// EINTR. A processor-time alarm rings only while the thread runs, so a call
// that waits is reached only in the moment before it blocks.
//
// Each thread has its own alarm, made at its first use and deleted when the
// thread ends. Start, Stop and ArmedFor are for the alarm's own thread.

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace platform {

class ThreadCpuAlarm {
 public:
  // Runs in the signal handler, on the alarm's thread: async-signal-safe
  // code only.
  using Callback = void (*)(void* data);

  // The calling thread's alarm; null where the system cannot time a thread
  // (no such timers, or the signal taken by someone else), and then the
  // caller must do without.
  static ThreadCpuAlarm* OfThisThread();

  // Arms the alarm afresh for `nanoseconds` more of the thread's processor
  // time (an armed one is replaced). False when the system refused: nothing
  // is armed then.
  bool Start(int64_t nanoseconds, Callback callback, void* data);
  // Disarms it: once this returns the callback is not called (not before
  // the next Start).
  void Stop();
  // The data of the alarm armed with `callback`; null when none is armed
  // with it (or it has rung).
  void* ArmedFor(Callback callback) const {
    return m_callback.load() == callback ? m_data.load() : nullptr;
  }

  ~ThreadCpuAlarm();
  ThreadCpuAlarm(const ThreadCpuAlarm&) = delete;
  ThreadCpuAlarm& operator=(const ThreadCpuAlarm&) = delete;

 private:
  ThreadCpuAlarm();
  static void OnSignal(int signal, siginfo_t* info, void* context);

  timer_t m_timer{};
  bool m_made = false;
  std::atomic<Callback> m_callback{nullptr};
  std::atomic<void*> m_data{nullptr};
};

}  // namespace platform
