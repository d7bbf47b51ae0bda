#pragma once

// The few settings the foundations read, behind one seam so that the settings
// object can take them over in one place. Until then the values live here.

namespace utils {

// Whether debugger-facing numbers are written in hexadecimal (true, the
// default) or in decimal.
bool DebuggerResolveInHex();
void SetDebuggerResolveInHex(bool inHex);

}  // namespace utils
