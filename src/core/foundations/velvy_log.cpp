#include "core/foundations/velvy_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "core/foundations/clock.h"

namespace {

// Handles are never reused within a run, also across hubs.
std::atomic<uint64_t> g_nextHandle{1};

// The hubs whose lock this thread holds, innermost last. An emitter that
// logs from Emit finds its hub here and queues the line instead of taking
// the (non-recursive) lock a second time.
// Plain arrays, so that they stay usable while static objects are destroyed
// at exit (an emitter's destructor may log then).
constexpr int kMaxHeldHubs = 16;
thread_local const VelvyLog* t_heldHubs[kMaxHeldHubs];
thread_local int t_heldCount = 0;

class HoldMark {
 public:
  explicit HoldMark(const VelvyLog* hub) {
    if (t_heldCount < kMaxHeldHubs) t_heldHubs[t_heldCount] = hub;
    ++t_heldCount;
  }
  ~HoldMark() { --t_heldCount; }
  HoldMark(const HoldMark&) = delete;
  HoldMark& operator=(const HoldMark&) = delete;
};

std::unique_ptr<VelvyLog> g_hub;

}  // namespace

// ---------------------------------------------------------------------------
// VelvyLogEmitter

VelvyLogEmitter::VelvyLogEmitter(VelvyLogEmitterType kind) : m_kind(kind) {}

VelvyLogEmitter::VelvyLogEmitter(const std::vector<std::string>& tags)
    : m_kind(VelvyLogEmitterType::Capture) {
  for (const auto& tag : tags) {
    if (tag.empty() || tag.size() > 4) continue;
    std::string padded = tag;
    padded.resize(4, ' ');
    m_tagFilter.insert(std::move(padded));
  }
}

VelvyLogEmitter::~VelvyLogEmitter() = default;

void VelvyLogEmitter::Log(int32_t severity, const std::string& time, const std::string& text) {
  if (!m_tagFilter.empty()) {
    // The tag's four characters follow the opening bracket.
    if (text.size() < 5 || m_tagFilter.count(text.substr(1, 4)) == 0) return;
  }
  if (m_capture) m_captured.push_back(time + " " + text);
  Emit(severity, time, text);
}

std::vector<std::string> VelvyLogEmitter::GetCapturedLines(bool keepTime, bool keepTag,
                                                           bool clear) {
  std::vector<std::string> result;
  if (keepTime && keepTag) {
    result = m_captured;
  } else {
    result.reserve(m_captured.size());
    for (const auto& line : m_captured) {
      auto open = line.find('[');
      if (open == std::string::npos || line.size() < open + 7) continue;
      std::string rebuilt;
      if (keepTime) rebuilt.append(line, 0, open);
      if (keepTag) rebuilt.append(line, open, 7);
      rebuilt.append(line, open + 7, std::string::npos);
      result.push_back(std::move(rebuilt));
    }
  }
  if (clear) m_captured.clear();
  return result;
}

VelvyLogEmitterNull::VelvyLogEmitterNull(VelvyLogEmitterType kind) : VelvyLogEmitter(kind) {}

VelvyLogEmitterNull::VelvyLogEmitterNull(const std::vector<std::string>& tags)
    : VelvyLogEmitter(tags) {}

void VelvyLogEmitterNull::Emit(int32_t, const std::string&, const std::string&) {}

// ---------------------------------------------------------------------------
// VelvyLog

VelvyLog::VelvyLog() = default;

VelvyLog::~VelvyLog() {
  // Destroy the emitters outside the lock: a destructor that logs must find
  // the hub usable (and empty) rather than locked.
  std::vector<Slot> slots;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    slots.swap(m_slots);
  }
  while (!slots.empty()) slots.pop_back();
}

VelvyLog& VelvyLog::Get() {
  if (!g_hub) g_hub = std::make_unique<VelvyLog>();
  return *g_hub;
}

void VelvyLog::Destroy() {
  std::unique_ptr<VelvyLog> old = std::move(g_hub);
  old.reset();
}

bool VelvyLog::HeldByThisThread() const {
  const int n = std::min(t_heldCount, kMaxHeldHubs);
  for (int i = 0; i < n; ++i) {
    if (t_heldHubs[i] == this) return true;
  }
  return false;
}

std::string VelvyLog::FormatTimeStamp(int64_t utcMicroseconds) {
  int64_t seconds = utcMicroseconds / 1000000;
  int64_t micros = utcMicroseconds % 1000000;
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (micros != 0 && n > 0 && static_cast<size_t>(n) < sizeof buf) {
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%06d", static_cast<int>(micros));
  }
  return buf;
}

std::string VelvyLog::Now() { return FormatTimeStamp(utils::UtcMicroseconds()); }

void VelvyLog::Log(int32_t severity, std::string_view text, VelvyLogEmitterType excludeKind) {
  if (text.size() <= 6) return;
  std::string time = Now();
  std::string line(text);

  if (HeldByThisThread()) {
    // Logged from inside an emitter (or an emitter's destructor) of this
    // hub: the lock is ours already. Queue the line for delivery after the
    // current one; drop it when it comes from delivering a queued line.
    if (m_deliveringQueued) return;
    m_pending.push_back({severity, std::move(time), std::move(line), excludeKind, m_emitting});
    return;
  }

  std::lock_guard<std::mutex> lock(m_mutex);
  HoldMark mark(this);
  DeliverLocked(severity, time, line, excludeKind, nullptr);
  KeepLocked(severity, time, line);
  DrainPendingLocked();
}

void VelvyLog::LogStream(int32_t severity, const std::ostringstream& stream) {
  Log(severity, stream.str());
}

void VelvyLog::LogStream(int32_t severity, const std::stringstream& stream) {
  Log(severity, stream.str());
}

void VelvyLog::DeliverLocked(int32_t severity, const std::string& time, const std::string& text,
                             VelvyLogEmitterType exclude, const VelvyLogEmitter* skip) {
  for (auto& slot : m_slots) {
    VelvyLogEmitter* e = slot.emitter.get();
    if (e == skip) continue;
    if (exclude != VelvyLogEmitterType::None && e->GetKind() == exclude) continue;
    m_emitting = e;
    try {
      e->Log(severity, time, text);
    } catch (...) {
      // An emitter that fails loses the line; logging never fails.
    }
    m_emitting = nullptr;
  }
}

void VelvyLog::KeepLocked(int32_t severity, const std::string& time, const std::string& text) {
  if (!m_keepHistory || m_historyLimit == 0) return;
  while (m_history.size() >= m_historyLimit) m_history.pop_front();
  m_history.push_back({time, text, severity});
}

void VelvyLog::DrainPendingLocked() {
  if (m_pending.empty()) return;
  // Lines logged while these are delivered are dropped (m_deliveringQueued),
  // so the queue does not grow during this loop.
  m_deliveringQueued = true;
  std::vector<Pending> pending;
  pending.swap(m_pending);
  for (const auto& p : pending) {
    DeliverLocked(p.severity, p.time, p.text, p.exclude, p.producer);
    KeepLocked(p.severity, p.time, p.text);
  }
  m_deliveringQueued = false;
  m_pending.clear();
}

uint64_t VelvyLog::AddEmitter(std::unique_ptr<VelvyLogEmitter> emitter) {
  if (!emitter) return 0;
  if (HeldByThisThread()) return 0;  // refused from inside an emitter
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slots.size() < kMaxEmitters) {
      uint64_t handle = g_nextHandle.fetch_add(1);
      m_slots.push_back({handle, std::move(emitter)});
      return handle;
    }
  }
  // Destroyed here, outside the lock.
  return 0;
}

bool VelvyLog::RemoveEmitter(uint64_t handle) {
  if (handle == 0 || HeldByThisThread()) return false;
  std::unique_ptr<VelvyLogEmitter> removed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_slots.begin(), m_slots.end(),
                           [handle](const Slot& s) { return s.handle == handle; });
    if (it == m_slots.end()) return false;
    removed = std::move(it->emitter);
    m_slots.erase(it);
  }
  // The emitter's destructor runs outside the lock.
  return true;
}

void VelvyLog::EnableHistory() {
  if (HeldByThisThread()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_keepHistory = true;
}

void VelvyLog::LimitHistory(std::size_t maxEntries) {
  if (HeldByThisThread()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_historyLimit = maxEntries;
  while (m_history.size() > m_historyLimit) m_history.pop_front();
}

void VelvyLog::StopHistory() {
  if (HeldByThisThread()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_keepHistory = false;
}

bool VelvyLog::ReplayHistory(VelvyLogEmitterType kind) {
  if (HeldByThisThread()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  HoldMark mark(this);
  auto it = std::find_if(m_slots.begin(), m_slots.end(),
                         [kind](const Slot& s) { return s.emitter->GetKind() == kind; });
  if (it == m_slots.end()) return false;
  VelvyLogEmitter* e = it->emitter.get();
  m_emitting = e;
  for (const auto& entry : m_history) {
    try {
      e->Log(entry.severity, entry.time, entry.text);
    } catch (...) {
    }
  }
  m_emitting = nullptr;
  DrainPendingLocked();
  return true;
}

std::vector<std::string> VelvyLog::GetCapturedText(uint64_t handle, bool keepTime, bool keepTag,
                                                   bool clear) {
  if (HeldByThisThread()) return {};
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& slot : m_slots) {
    if (slot.handle == handle) return slot.emitter->GetCapturedLines(keepTime, keepTag, clear);
  }
  return {};
}

bool VelvyLog::ClearCapturedText(uint64_t handle) {
  if (HeldByThisThread()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& slot : m_slots) {
    if (slot.handle == handle) {
      slot.emitter->ClearCapturedLines();
      return true;
    }
  }
  return false;
}

std::size_t VelvyLog::EmitterCount() const {
  if (HeldByThisThread()) return m_slots.size();
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_slots.size();
}

std::size_t VelvyLog::HistorySize() const {
  if (HeldByThisThread()) return m_history.size();
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history.size();
}
