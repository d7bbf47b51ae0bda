#pragma once

// Captures every log line logged while it exists (tag kept, time dropped).

#include <memory>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"

namespace hosttest {

class LogCapture {
 public:
  LogCapture() {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{});
    emitter->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~LogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, false);
  }
  // The lines beginning with a tag, e.g. "[AGIF] ".
  std::vector<std::string> Tagged(const std::string& tag) {
    std::vector<std::string> out;
    for (const auto& line : Lines())
      if (line.rfind(tag, 0) == 0) out.push_back(line);
    return out;
  }

 private:
  uint64_t m_handle = 0;
};

}  // namespace hosttest
