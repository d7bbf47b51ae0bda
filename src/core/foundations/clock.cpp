/*
 * Converts each clock's count since its own epoch to whole units, dropping fractions; steady
 * values compare only with each other.
 */
#include "core/foundations/clock.h"

#include <chrono>

namespace utils {

int64_t SteadyNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t UtcMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace utils
