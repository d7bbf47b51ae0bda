#pragma once

// Helpers shared by the database tests: a capture of the log hub's lines,
// raw SQLite access for setting up files and reading them back, and the
// sqlite3 command-line tool as an outside oracle.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "captured_log.h"
#include "test_support.h"

namespace dbtest {

// Captures every line the process-wide hub delivers while it lives.
using LogCapture = velvtest::LogCapture;

// A raw connection of our own, independent of the wrappers under test.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  ~RawDb() { Close(); }
  void Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
  // The first column of the first row as text ("<null>" for NULL, "<none>"
  // without a row).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "<error>";
    std::string out = "<none>";
    if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "<null>";
    }
    sqlite3_finalize(st);
    return out;
  }
  int64_t Int(const std::string& sql) {
    std::string t = Text(sql);
    return std::strtoll(t.c_str(), nullptr, 10);
  }
  sqlite3* Handle() { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

// Output of the sqlite3 tool for one statement, without the final newline.
inline std::string Sqlite3Tool(const std::filesystem::path& db, const std::string& sql) {
  std::string out;
  velvtest::RunCommand("sqlite3 '" + db.string() + "' \"" + sql + "\" 2>&1", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace dbtest
