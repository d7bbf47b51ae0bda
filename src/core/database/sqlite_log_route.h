#pragma once

// Routes SQLite's own error log into the log hub as "[SQLT] " lines at
// severity 1, kept away from the database log emitter.
//
// SQLite calls its log function from inside its own calls, often while it
// holds a connection's mutex, and forbids calling SQLite from it. Handing the
// line to the hub right there could dead-lock: the database emitter runs
// under the hub's lock and needs that same connection. So the log function
// only queues the line (behind a lock of its own that guards nothing else),
// and the database wrappers deliver the queue to the hub once the SQLite call
// has returned and no SQLite lock is held.

#include <atomic>
#include <cstddef>

// Registers SqliteLogCallback as SQLite's process-wide log function. Must run
// before the first connection is opened (SQLite accepts the setting only
// before it initialises); false when SQLite refused it.
bool RouteSqliteLogToHub();

// SQLite's log function: queues "[SQLT] " + message.
void SqliteLogCallback(void* context, int resultCode, const char* message);

// Lines queued and not yet delivered; the queue holds at most this many
// (further lines are counted and reported once with the next delivery).
inline constexpr std::size_t kSqliteLogQueueLimit = 256;

namespace sqlite_log_detail {
extern std::atomic<bool> g_pending;
void Deliver();
}  // namespace sqlite_log_detail

// Hands queued SQLite log lines to the hub. Cheap when nothing is queued.
inline void DeliverPendingSqliteLog() {
  if (sqlite_log_detail::g_pending.load(std::memory_order_acquire)) sqlite_log_detail::Deliver();
}
