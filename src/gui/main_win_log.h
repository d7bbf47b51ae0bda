#pragma once

// The main window's log lines: "[GUI ] " and the text, at the given
// severity.

#include <cstdint>
#include <string>

#include "core/foundations/velvy_log.h"

inline void MainWinLog(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, "[GUI ] " + text);
}
