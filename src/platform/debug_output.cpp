/*
 * Formats log entries and writes them to standard error, flushing after each.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace platform {

void WriteDebugOutput(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform

VelvyLogEmitterDebugOutput::VelvyLogEmitterDebugOutput()
    : VelvyLogEmitter(VelvyLogEmitterType::DebugOutput) {}

void VelvyLogEmitterDebugOutput::Emit(int32_t, const std::string& time, const std::string& text) {
  std::string line;
  // The 2 is for the blank and the line end: 8 characters of time and 5 of text make 15.
  line.reserve(time.size() + text.size() + 2);
  line.append(time).append(" ").append(text).append("\n");
  platform::WriteDebugOutput(line);
}
