#pragma once

// The few settings the foundations read, behind one seam. They are defined
// beside the settings object (Config) in the database layer, which reads and
// writes them there, so the foundations need not include it.

namespace utils {

// Whether debugger-facing numbers are written in hexadecimal (true, the
// default) or in decimal.
bool DebuggerResolveInHex();
void SetDebuggerResolveInHex(bool inHex);

}  // namespace utils
