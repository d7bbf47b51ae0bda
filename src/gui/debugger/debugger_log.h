#pragma once

// The debugger window's trace lines: "[DBGW] " and the text as a notice,
// written only while the debugger's log level is above 2.

#include <string>
#include <string_view>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"

inline void DebuggerLogLine(std::string_view text) {
  if (Config::Get().DebuggerLogLevel > 2) VelvyLog::Get().Log(0, "[DBGW] " + std::string(text));
}
