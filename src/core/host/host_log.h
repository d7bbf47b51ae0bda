#pragma once

// The host's log lines: each begins with the host's tag and has the severity
// of a message style.

#include <cstdint>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/velvy_log.h"

inline constexpr const char* kHostTag = "[HOST] ";

inline void LogHost(MessageStyle severity, const std::string& text) {
  VelvyLog::Get().Log(static_cast<int32_t>(severity), kHostTag + text);
}

// An information line.
inline void LogHost(const std::string& text) { LogHost(MessageStyle::info, text); }
