#pragma once

// Captures the log lines of the given tags (all lines when no tag is given)
// while it lives; lines keep their tag and lose their time stamp.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/velvy_log.h"

namespace velvtest {

class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> tags = {}) {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::move(tags));
    emitter->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~LogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, false);
  }
  // The lines so far, and the capture starts afresh.
  std::vector<std::string> Take() {
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, true);
  }
  void Clear() { Take(); }
  // The lines beginning with a tag, e.g. "[AGIF] ".
  std::vector<std::string> Tagged(const std::string& tag) {
    std::vector<std::string> out;
    for (const auto& line : Lines())
      if (line.rfind(tag, 0) == 0) out.push_back(line);
    return out;
  }
  int Count(const std::string& fragment) {
    int n = 0;
    for (const auto& line : Lines())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
  bool Contains(const std::string& fragment) { return Count(fragment) > 0; }

 private:
  uint64_t m_handle = 0;
};

}  // namespace velvtest
