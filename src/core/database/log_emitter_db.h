#pragma once

// The log emitter that keeps every log line in the table log of the
// application database (one row per line: severity, time stamp, text).
//
// It runs under the log hub's lock, on whichever thread logs, and writes
// through the application database's connection (SQLite's serialised mode
// keeps it apart from the connection's other users). It must not log: a
// failure of its own is lost with the line, and the next line tries again.
// SQLite's own messages about such a failure are queued by the SQLite log
// route and reach the other emitters once SQLite has returned.

#include <cstdint>
#include <memory>
#include <string>

#include "core/database/sqlite_db.h"
#include "core/foundations/velvy_log.h"

class VelvyLogEmitterDB : public VelvyLogEmitter {
 public:
  // The connection is borrowed from the application database; the emitter is
  // removed from the hub before that database closes.
  explicit VelvyLogEmitterDB(Database& connection);
  ~VelvyLogEmitterDB() override;

  void Emit(int32_t severity, const std::string& time, const std::string& text) override;

 private:
  Database& m_connection;
  std::unique_ptr<Statement> m_insert;
  // The connection handle the insert was prepared on; a reopened connection
  // needs a new one.
  const void* m_preparedOn = nullptr;
};
