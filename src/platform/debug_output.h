#pragma once

#include <string_view>

namespace platform {

// The debugger output channel: the text goes to standard error as it is, in
// one write, so lines from several threads do not interleave.
void WriteDebugOutput(std::string_view text);

}  // namespace platform
