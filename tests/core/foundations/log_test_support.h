#pragma once

// Emitters used by the log hub tests.

#include <functional>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"

namespace logtest {

struct Received {
  int32_t severity;
  std::string time;
  std::string text;
};

// Records every line it emits into a list the test owns, and optionally runs
// a hook from inside Emit (to log, or to call the hub, re-entrantly).
class RecordingEmitter : public VelvyLogEmitter {
 public:
  RecordingEmitter(VelvyLogEmitterType kind, std::vector<Received>* out,
                   std::function<void(const std::string&)> hook = {})
      : VelvyLogEmitter(kind), m_out(out), m_hook(std::move(hook)) {}
  void Emit(int32_t severity, const std::string& time, const std::string& text) override {
    if (m_out) m_out->push_back({severity, time, text});
    if (m_hook) m_hook(text);
  }

 private:
  std::vector<Received>* m_out;
  std::function<void(const std::string&)> m_hook;
};

// Counts its destructions.
class CountedEmitter : public VelvyLogEmitterNull {
 public:
  explicit CountedEmitter(int* destroyed) : m_destroyed(destroyed) {}
  ~CountedEmitter() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

inline std::vector<std::string> Texts(const std::vector<Received>& r) {
  std::vector<std::string> t;
  for (const auto& x : r) t.push_back(x.text);
  return t;
}

}  // namespace logtest
