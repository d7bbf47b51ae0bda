#include "core/foundations/settings_view.h"

#include "core/database/config.h"

namespace utils {

// The foundations read these settings from the process-wide settings object.
bool DebuggerResolveInHex() { return Config::Get().DebuggerResolveInHex; }

void SetDebuggerResolveInHex(bool inHex) { Config::Get().DebuggerResolveInHex = inHex; }

}  // namespace utils
