#pragma once

// The few settings the foundations read, behind one seam: they come from the
// settings object (Config), so the foundations need not include it.

namespace utils {

// Whether debugger-facing numbers are written in hexadecimal (true, the
// default) or in decimal.
bool DebuggerResolveInHex();
void SetDebuggerResolveInHex(bool inHex);

}  // namespace utils
