#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundations/velvy_log.h"

namespace platform {

// The debugger output channel: the text goes to standard error as it is, in
// one write, so lines from several threads do not interleave.
void WriteDebugOutput(std::string_view text);

}  // namespace platform

// Sends "time text\n" to the debugger output channel.
class VelvyLogEmitterDebugOutput : public VelvyLogEmitter {
 public:
  VelvyLogEmitterDebugOutput();
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;
};
