#include "platform/debug_output.h"

#include <cstdio>

namespace platform {

void WriteDebugOutput(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
