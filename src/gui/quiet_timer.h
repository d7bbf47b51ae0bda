#pragma once

// A periodic timer on the toolkit's main loop (GLib's) for a heartbeat whose
// ticks often find nothing to do. A wxTimer tick also wakes the toolkit's
// idle processing, which sends an idle event to every window; a tick of this
// one runs only its own function, which wakes the idle processing itself
// (wxWakeUpIdle) when it leaves work for it.

#include <functional>

class QuietTimer {
 public:
  explicit QuietTimer(std::function<void()> tick);
  ~QuietTimer();
  QuietTimer(const QuietTimer&) = delete;
  QuietTimer& operator=(const QuietTimer&) = delete;

  // Starts (or restarts) ticking every `milliseconds`.
  void Start(int milliseconds);
  void Stop();
  bool IsRunning() const { return m_source != 0; }

 private:
  static int OnTick(void* self);

  std::function<void()> m_tick;
  unsigned m_source = 0;
};
