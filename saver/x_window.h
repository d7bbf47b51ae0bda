#pragma once

// Questions to the X server that SDL cannot answer without ending the
// program: SDL takes over a foreign window by asking for its attributes,
// and Xlib's own error handler ends the process, dumping the raw request,
// when there is no such window.

#include <cstdint>

// Whether the X display ($DISPLAY) has a window of that id. True when the
// display cannot be opened: SDL then says what is wrong with it.
bool XWindowExists(uint64_t id);
