#pragma once

// Captures every log line logged while it exists (tag kept, time dropped).

#include "captured_log.h"

namespace hosttest {

using LogCapture = velvtest::LogCapture;

}  // namespace hosttest
