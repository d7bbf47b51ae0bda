#pragma once

// The saver's screen tests look at a real X server from outside the saver:
// a condition on the screen is polled until it holds or the time is up.

#include <unistd.h>

#include <functional>

namespace savertest {

// True once the condition holds, polled every tenth of a second for up to
// `seconds` seconds (and once more at the end).
inline bool WaitUntil(const std::function<bool()>& condition, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (condition()) return true;
    usleep(100000);
  }
  return condition();
}

}  // namespace savertest
