#pragma once

#include <cstdint>

namespace utils {

// Nanoseconds of the monotonic clock (for measuring intervals only).
int64_t SteadyNanoseconds();
// Microseconds since 1970-01-01T00:00:00 UTC from the system clock.
int64_t UtcMicroseconds();

}  // namespace utils
