#include "core/foundations/scoped_timer.h"

#include <sstream>
#include <utility>

#include "core/foundations/clock.h"
#include "core/foundations/velvy_log.h"

ScopedTimer::ScopedTimer(std::string name) { Start(std::move(name)); }

ScopedTimer::~ScopedTimer() { StopAndReport(); }

void ScopedTimer::Start(std::string name) {
  m_name = std::move(name);
  m_start = utils::SteadyNanoseconds();
  m_elapsed = 0.0f;
  m_stopped = false;
}

float ScopedTimer::Stop() {
  m_stopped = true;
  const int64_t ns = utils::SteadyNanoseconds() - m_start;
  m_elapsed = static_cast<float>(static_cast<double>(ns) / 1e9);
  return m_elapsed;
}

void ScopedTimer::Report() {
  const float ms = m_elapsed * 1000.0f;
  std::ostringstream os;
  os << "[TIMR] " << m_name << " took " << ms << "ms.";
  VelvyLog::Get().LogStream(0, os);
}

void ScopedTimer::StopAndReport() {
  if (m_stopped) return;
  Stop();
  Report();
}
