#pragma once

// The process-wide log hub and its emitters.
//
// Every component logs a severity (0 notice, 1 warning, 2 failure) and a text
// that begins with a four-character tag in brackets and a blank ("[HOST] ").
// The hub stamps each line with the UTC time and hands it, in registration
// order, to every registered emitter whose tag filter accepts it.
//
// Re-entrancy: emitters run under the hub's lock. A line that an emitter logs
// from inside its own Emit (for example the database emitter whose SQLite
// call fails, with SQLite's log routed into the hub) is not delivered there
// and then: it is queued and delivered by the same thread right after the
// line being delivered, to every emitter except the one that produced it.
// Lines logged while such a queued line is delivered are dropped, so two
// emitters that log from Emit cannot feed each other forever. Managing the
// hub (adding or removing emitters, replaying, reading captures, history
// settings) from inside Emit is refused instead of dead-locking.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// What an emitter is, to find or exclude emitters by kind. None (0) stands
// for "no kind" where an operation takes a kind to exclude.
enum class VelvyLogEmitterType : int32_t {
  None = 0,
  DebugOutput = 2,
  File = 3,
  DB = 4,
  Window = 5,
  StdOut = 6,
  Capture = 7,
};

// Where log lines go. The hub calls Log, which applies the tag filter and the
// capture and then calls the subclass's Emit.
class VelvyLogEmitter {
 public:
  explicit VelvyLogEmitter(VelvyLogEmitterType kind);
  // A capture emitter (kind Capture) whose filter holds the given tags: each
  // entry of one to four characters is padded with blanks to four; empty and
  // longer entries are skipped. Capture stays off until SetCapture(true).
  explicit VelvyLogEmitter(const std::vector<std::string>& tags);
  virtual ~VelvyLogEmitter();

  VelvyLogEmitter(const VelvyLogEmitter&) = delete;
  VelvyLogEmitter& operator=(const VelvyLogEmitter&) = delete;

  // The hub's way into the emitter: filter by tag, capture, then Emit.
  void Log(int32_t severity, const std::string& time, const std::string& text);

  // The captured lines ("time text"), optionally without the time and its
  // blank and/or without the tag and its blank; clear empties the capture
  // afterwards. Lines without '[' or too short to hold a tag are left out
  // unless both keep flags are set.
  std::vector<std::string> GetCapturedLines(bool keepTime, bool keepTag, bool clear);
  void ClearCapturedLines() { m_captured.clear(); }

  // The subclass's output. Called under the hub's lock, one line at a time.
  virtual void Emit(int32_t severity, const std::string& time, const std::string& text) = 0;

  VelvyLogEmitterType GetKind() const { return m_kind; }
  const std::set<std::string>& GetTagFilter() const { return m_tagFilter; }
  void SetCapture(bool on) { m_capture = on; }
  bool IsCapturing() const { return m_capture; }

 private:
  VelvyLogEmitterType m_kind;
  std::set<std::string> m_tagFilter;
  std::vector<std::string> m_captured;
  bool m_capture = false;
};

// Writes nothing; log captures are built on it.
class VelvyLogEmitterNull : public VelvyLogEmitter {
 public:
  explicit VelvyLogEmitterNull(VelvyLogEmitterType kind = VelvyLogEmitterType::Capture);
  explicit VelvyLogEmitterNull(const std::vector<std::string>& tags);
  void Emit(int32_t severity, const std::string& time, const std::string& text) override;
};

class VelvyLog {
 public:
  // A line as the history keeps it.
  struct Entry {
    std::string time;
    std::string text;
    int32_t severity = 0;
  };

  static constexpr std::size_t kMaxEmitters = 100;
  // The history keeps at most this many of the newest lines until its owner
  // sets another limit, so a program that never replays cannot grow it
  // without bound.
  static constexpr std::size_t kDefaultHistoryLimit = 65536;

  // Tests may build private hubs; the programs use Get().
  VelvyLog();
  ~VelvyLog();
  VelvyLog(const VelvyLog&) = delete;
  VelvyLog& operator=(const VelvyLog&) = delete;

  // The process-wide hub, created on first use (no emitters, history off).
  static VelvyLog& Get();
  // Deletes the process-wide hub now (the windowed program does this as the
  // last step of its shutdown); a later Get() creates a fresh one.
  static void Destroy();

  // Logs one line. Texts of 6 characters or fewer are dropped. excludeKind
  // None delivers to every emitter; another kind skips emitters of it.
  void Log(int32_t severity, std::string_view text,
           VelvyLogEmitterType excludeKind = VelvyLogEmitterType::None);
  // Logs the whole contents of a stream built by the caller, tag first.
  void LogStream(int32_t severity, const std::ostringstream& stream);
  void LogStream(int32_t severity, const std::stringstream& stream);

  // Takes ownership. Returns the new emitter's handle (never 0), or 0 when
  // 100 emitters are registered already (the emitter is then destroyed).
  uint64_t AddEmitter(std::unique_ptr<VelvyLogEmitter> emitter);
  // Destroys the emitter with that handle; false when none has it.
  bool RemoveEmitter(uint64_t handle);

  // Starts keeping every line logged from now on for ReplayHistory.
  void EnableHistory();
  // Keeps at most the newest maxEntries lines from now on, trimming at once;
  // 0 keeps none. Owners call it once their start-up replays are done.
  void LimitHistory(std::size_t maxEntries);
  // Keeps no further lines; those kept stay for ReplayHistory (the windowed
  // program keeps the lines of its start-up so for every messages window).
  void StopHistory();
  // Sends the history, oldest first, to the first registered emitter of that
  // kind; false when none is registered.
  bool ReplayHistory(VelvyLogEmitterType kind);

  // GetCapturedLines of the emitter with that handle; empty when none has it.
  std::vector<std::string> GetCapturedText(uint64_t handle, bool keepTime, bool keepTag,
                                           bool clear);
  // Empties the captured lines of the emitter with that handle; false when
  // none has it.
  bool ClearCapturedText(uint64_t handle);

  std::size_t EmitterCount() const;
  std::size_t HistorySize() const;

  // ISO 8601 extended UTC time of a count of microseconds since 1970:
  // YYYY-MM-DDTHH:MM:SS, then "." and six digits when the fraction is not 0.
  static std::string FormatTimeStamp(int64_t utcMicroseconds);
  // The current UTC time in that form.
  static std::string Now();

 private:
  struct Slot {
    uint64_t handle;
    std::unique_ptr<VelvyLogEmitter> emitter;
  };
  struct Pending {
    int32_t severity;
    std::string time;
    std::string text;
    VelvyLogEmitterType exclude;
    const VelvyLogEmitter* producer;
  };

  bool HeldByThisThread() const;
  void DeliverLocked(int32_t severity, const std::string& time, const std::string& text,
                     VelvyLogEmitterType exclude, const VelvyLogEmitter* skip);
  void KeepLocked(int32_t severity, const std::string& time, const std::string& text);
  void DrainPendingLocked();

  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::deque<Entry> m_history;
  bool m_keepHistory = false;
  std::size_t m_historyLimit = kDefaultHistoryLimit;

  // Touched only by the thread that holds m_mutex.
  std::vector<Pending> m_pending;
  const VelvyLogEmitter* m_emitting = nullptr;
  bool m_deliveringQueued = false;
};
