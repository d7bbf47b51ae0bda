/*
 * The callback and Deliver share a queue, a drop counter and a flag, all changed under one mutex,
 * so whenever that mutex is free the flag is up exactly when lines or a drop count wait.
 */
#include "core/database/sqlite_log_route.h"

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"

namespace sqlite_log_detail {

std::atomic<bool> g_pending{false};

namespace {
std::mutex g_queueMutex;
std::vector<std::string> g_queue;
std::size_t g_dropped = 0;
}  // namespace

void Deliver() {
  std::vector<std::string> lines;
  std::size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    lines.swap(g_queue);
    dropped = g_dropped;
    g_dropped = 0;
    // Lowered before the lock is released: done later, it could erase the signal of a message
    // queued after the swap, which would then wait until another one arrived.
    g_pending.store(false, std::memory_order_release);
  }
  // No lock of ours is held while the hub runs its emitters.
  VelvyLog& hub = VelvyLog::Get();
  for (const std::string& line : lines) hub.Log(1, line, VelvyLogEmitterType::DB);
  if (dropped != 0)
    hub.Log(1, "[SQLT] " + std::to_string(dropped) + " further SQLite messages were dropped",
            VelvyLogEmitterType::DB);
}

}  // namespace sqlite_log_detail

void SqliteLogCallback(void* /*context*/, int /*resultCode*/, const char* message) {
  using namespace sqlite_log_detail;
  // Called from C code inside SQLite: nothing may escape from here.
  try {
    std::string text = "[SQLT] ";
    if (message) text += message;
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // With 300 messages between two deliveries, the first 256 are kept and the last 44 only
    // counted.
    if (g_queue.size() < kSqliteLogQueueLimit)
      g_queue.push_back(std::move(text));
    else
      ++g_dropped;
    g_pending.store(true, std::memory_order_release);
  } catch (...) {
  }
}

bool RouteSqliteLogToHub() {
  return sqlite3_config(SQLITE_CONFIG_LOG, &SqliteLogCallback, nullptr) == SQLITE_OK;
}
