#include "core/database/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>

#include "core/database/sqlite_log_route.h"

namespace {

// SQLite may have queued log lines while it held the connection's mutex;
// they are handed to the log hub only once the call has returned.
inline void AfterSqliteCall() { DeliverPendingSqliteLog(); }

}  // namespace

// ---------------------------------------------------------------------------
// TableResult

TableResult::TableResult(char** c, int32_t rows, int32_t columns)
    : cells(c), rowCount(rows), columnCount(columns) {}

TableResult::~TableResult() {
  if (cells) sqlite3_free_table(cells);
}

const char* TableResult::Cell(int32_t column) const {
  if (!cells || column < 0 || column >= columnCount || currentRow < 0 || currentRow >= rowCount)
    return nullptr;
  return cells[static_cast<size_t>(currentRow + 1) * static_cast<size_t>(columnCount) +
               static_cast<size_t>(column)];
}

// ---------------------------------------------------------------------------
// Statement

Statement::Statement(sqlite3_stmt* statement, Database* connection)
    : m_statement(statement), m_connection(connection) {}

Statement::~Statement() {
  if (m_statement) {
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    AfterSqliteCall();
  }
}

int32_t Statement::Step() {
  if (!m_statement) {
    m_stepResult = 12;
    return 12;
  }
  m_stepResult = sqlite3_step(m_statement);
  if (m_connection) m_connection->NoteStepResult(m_stepResult);
  AfterSqliteCall();
  return m_stepResult;
}

bool Statement::GetColumnBool(int column, bool& out) {
  int32_t v = 0;
  GetColumnInt(column, v);
  out = v != 0;
  return true;
}

bool Statement::GetColumnUInt8(int column, uint8_t& out) {
  int64_t v = 0;
  GetColumnInt64(column, v);
  out = static_cast<uint8_t>(v);
  return true;
}

bool Statement::GetColumnUInt16(int column, uint16_t& out) {
  int64_t v = 0;
  GetColumnInt64(column, v);
  out = static_cast<uint16_t>(v);
  return true;
}

bool Statement::GetColumnInt(int column, int32_t& out) {
  out = m_statement ? sqlite3_column_int(m_statement, column) : 0;
  return true;
}

bool Statement::GetColumnInt64(int column, int64_t& out) {
  out = m_statement ? sqlite3_column_int64(m_statement, column) : 0;
  return true;
}

bool Statement::GetColumnString(int column, std::string& out) {
  if (!m_statement) return false;
  const unsigned char* text = sqlite3_column_text(m_statement, column);
  if (!text) return false;
  int bytes = sqlite3_column_bytes(m_statement, column);
  out.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
  return true;
}

bool Statement::GetColumnWString(int column, std::u16string& out) {
  if (!m_statement) return false;
  const void* text = sqlite3_column_text16(m_statement, column);
  if (!text) return false;
  int bytes = sqlite3_column_bytes16(m_statement, column);
  out.assign(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2);
  return true;
}

bool Statement::GetColumnPath(int column, std::filesystem::path& out) {
  // The bytes as stored (see BindPath): never through UTF-16, which would
  // replace the bytes of a name that is not UTF-8.
  std::string text;
  if (!GetColumnString(column, text)) return false;
  out = std::filesystem::path(text);
  return true;
}

const void* Statement::GetBlob(int64_t& size, int column) {
  size = 0;
  if (!m_statement) return nullptr;
  const void* data = sqlite3_column_blob(m_statement, column);
  int bytes = sqlite3_column_bytes(m_statement, column);
  if (!data || bytes <= 0) return nullptr;
  size = bytes;
  return data;
}

namespace {
inline int32_t KeepBind(int32_t rc, int32_t& last) {
  if (rc != 0) last = rc;
  return rc;
}
}  // namespace

int32_t Statement::BindInt(int parameter, int32_t value) {
  if (!m_statement) return m_lastResult = 12;
  return KeepBind(sqlite3_bind_int(m_statement, parameter, value), m_lastResult);
}

int32_t Statement::BindInt64(int parameter, int64_t value) {
  if (!m_statement) return m_lastResult = 12;
  return KeepBind(sqlite3_bind_int64(m_statement, parameter, value), m_lastResult);
}

int32_t Statement::BindString(int parameter, std::string_view value) {
  if (!m_statement) return m_lastResult = 12;
  // A null data pointer would bind NULL; an empty text must stay a text.
  const char* data = value.data() ? value.data() : "";
  return KeepBind(sqlite3_bind_text64(m_statement, parameter, data, value.size(),
                                      m_copyValues == 1 ? SQLITE_TRANSIENT : SQLITE_STATIC,
                                      SQLITE_UTF8),
                  m_lastResult);
}

int32_t Statement::BindWString(int parameter, std::u16string_view value) {
  if (!m_statement) return m_lastResult = 12;
  const char16_t* data = value.data() ? value.data() : u"";
  return KeepBind(sqlite3_bind_text64(m_statement, parameter, reinterpret_cast<const char*>(data),
                                      value.size() * 2,
                                      m_copyValues == 1 ? SQLITE_TRANSIENT : SQLITE_STATIC,
                                      SQLITE_UTF16),
                  m_lastResult);
}

int32_t Statement::BindPath(int parameter, const std::filesystem::path& value) {
  // Never through UTF-16: a name that is not UTF-8 cannot be converted.
  return BindString(parameter, value.native());
}

int32_t Statement::BindBlob(int parameter, const std::vector<uint8_t>& value) {
  if (!m_statement) return m_lastResult = 12;
  // An empty vector binds a blob of no bytes (not NULL).
  static const uint8_t kNothing = 0;
  const void* data = value.empty() ? &kNothing : value.data();
  return KeepBind(sqlite3_bind_blob64(m_statement, parameter, data, value.size(),
                                      m_copyValues == 1 ? SQLITE_TRANSIENT : SQLITE_STATIC),
                  m_lastResult);
}

int32_t Statement::BindKey(std::string_view key) { return BindString(1, key); }

int32_t Statement::StoreReset(int32_t rc) {
  m_lastResult = 0;
  m_stepResult = 12;
  if (rc != 0) m_lastResult = rc;
  return rc;
}

int32_t Statement::Reset() {
  if (!m_statement) return m_lastResult = 12;
  sqlite3_clear_bindings(m_statement);
  int32_t rc = StoreReset(sqlite3_reset(m_statement));
  AfterSqliteCall();
  return rc;
}

int32_t Statement::ResetKeepBindings() {
  if (!m_statement) return m_lastResult = 12;
  int32_t rc = StoreReset(sqlite3_reset(m_statement));
  AfterSqliteCall();
  return rc;
}

// ---------------------------------------------------------------------------
// Database

Database::Database() = default;

Database::~Database() { Close(); }

int32_t Database::StoreResult(int32_t rc) {
  m_lastResult = rc;
  if (IsCorruptionCode(rc)) m_corrupt = true;
  return rc;
}

void Database::NoteStepResult(int32_t rc) {
  if (IsCorruptionCode(rc)) m_corrupt = true;
}

int32_t Database::Open(const std::filesystem::path& path) { return OpenUTF8(path.string()); }

int32_t Database::OpenUTF8(const std::string& path) {
  return OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

int32_t Database::OpenReadOnly(const std::filesystem::path& path) {
  return OpenWithFlags(path.string(), SQLITE_OPEN_READONLY);
}

int32_t Database::OpenWithFlags(const std::string& path, int flags) {
  Close();
  m_corrupt = false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands out a handle even when opening fails; it only carries the
    // error message, so it is closed again.
    if (db) sqlite3_close_v2(db);
    AfterSqliteCall();
    return StoreResult(rc);
  }
  sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
  m_waitLimitNs = 0;
  m_readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
  m_handle = db;
  AfterSqliteCall();
  return StoreResult(0);
}

void Database::Close() {
  m_readOnly = false;
  sqlite3* db = m_handle.exchange(nullptr);
  if (db) {
    // A statement still alive (its owner forgot to drop it) keeps the
    // connection until it is finalised instead of leaking it for good.
    sqlite3_close_v2(db);
    AfterSqliteCall();
  }
}

void Database::SetBusyTimeout(int milliseconds) {
  m_waitLimitNs = 0;
  if (sqlite3* db = Handle()) sqlite3_busy_timeout(db, milliseconds);
}

void Database::WaitNoLongerThan(std::chrono::steady_clock::time_point deadline) {
  // Never 0, which stands for no limit.
  const int64_t limit = std::max<int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count(), 1);
  const int64_t set = m_waitLimitNs.load();
  if (set != 0 && set <= limit) return;
  m_waitLimitNs = limit;
  if (sqlite3* db = Handle()) sqlite3_busy_handler(db, &Database::WaitUntilLimit, this);
}

int Database::WaitUntilLimit(void* connection, int) {
  const int64_t limit = static_cast<Database*>(connection)->m_waitLimitNs.load();
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (limit == 0 || now >= limit) return 0;  // report busy
  // Short steps, so that a lock given up is taken soon after.
  std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<int64_t>(limit - now, 5'000'000)));
  return 1;
}

int32_t Database::Execute(const char* sql) {
  sqlite3* db = Handle();
  if (!db) return 12;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  AfterSqliteCall();
  return StoreResult(rc);
}

std::unique_ptr<Statement> Database::PrepareSQL(const char* sql) {
  sqlite3* db = Handle();
  if (!db) return nullptr;
  sqlite3_stmt* stmt = nullptr;
  // -1: read up to the terminating NUL.
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  AfterSqliteCall();
  if (rc != SQLITE_OK || !stmt) {
    if (stmt) sqlite3_finalize(stmt);
    // Empty SQL prepares to no statement with result 0; there is nothing to
    // run, which callers treat as a statement that failed to prepare.
    StoreResult(rc);
    return nullptr;
  }
  StoreResult(0);
  return std::make_unique<Statement>(stmt, this);
}

std::unique_ptr<Statement> Database::Prepare(const std::string& sql) {
  return PrepareSQL(sql.c_str());
}

std::unique_ptr<Statement> Database::PrepareWithText(const std::string& sql,
                                                     std::u16string_view text) {
  auto stmt = Prepare(sql);
  if (!stmt) return nullptr;
  if (stmt->BindWString(1, text) != 0) return nullptr;
  return stmt;
}

std::unique_ptr<TableResult> Database::GetTable(const char* sql) {
  sqlite3* db = Handle();
  if (!db) return nullptr;
  char** cells = nullptr;
  int rows = 0;
  int columns = 0;
  int rc = sqlite3_get_table(db, sql, &cells, &rows, &columns, nullptr);
  AfterSqliteCall();
  if (rc != SQLITE_OK) {
    if (cells) sqlite3_free_table(cells);
    StoreResult(rc);
    return nullptr;
  }
  if (!cells) {
    StoreResult(SQLITE_NOMEM);
    return nullptr;
  }
  StoreResult(0);
  return std::make_unique<TableResult>(cells, rows, columns);
}

template <typename T, typename Reader>
bool Database::QueryOne(const char* sql, T& out, Reader read) {
  if (!HasHandle()) return false;
  auto stmt = PrepareSQL(sql);
  if (!stmt) return false;
  int32_t rc = stmt->Step();
  if (rc != SQLITE_ROW) {
    // Keep the reason of a failed query where callers look for it.
    if (rc != SQLITE_DONE) StoreResult(rc);
    return false;
  }
  return read(*stmt, out);
}

bool Database::QueryInt(const char* sql, int32_t& out) {
  return QueryOne(sql, out, [](Statement& s, int32_t& o) { return s.GetColumnInt(0, o); });
}

bool Database::QueryInt64(const char* sql, int64_t& out) {
  return QueryOne(sql, out, [](Statement& s, int64_t& o) { return s.GetColumnInt64(0, o); });
}

bool Database::QueryString(const char* sql, std::string& out) {
  return QueryOne(sql, out, [](Statement& s, std::string& o) { return s.GetColumnString(0, o); });
}

int32_t Database::VacuumIfWorthwhile() {
  int32_t freePages = 0;
  int32_t pages = 0;
  bool ok = QueryInt("PRAGMA main.freelist_count", freePages);
  if (ok) ok = QueryInt("PRAGMA main.page_count", pages);
  if (!ok || freePages < pages * 25 / 100) return 101;
  if (!HasHandle()) return 12;
  return Execute("VACUUM;");
}

int32_t Database::SetUserVersion(int32_t version) {
  if (!HasHandle()) return 12;
  std::string sql = "PRAGMA user_version=" + std::to_string(version) + ";";
  return Execute(sql.c_str());
}

int32_t Database::GetChanges() {
  sqlite3* db = Handle();
  return db ? sqlite3_changes(db) : 0;
}

int64_t Database::GetLastInsertRowId() {
  sqlite3* db = Handle();
  return db ? sqlite3_last_insert_rowid(db) : 0;
}

std::string Database::GetErrorMessage() {
  sqlite3* db = Handle();
  if (!db) return "no database connection";
  const char* msg = sqlite3_errmsg(db);
  return msg ? msg : "";
}

bool Database::InTransaction() {
  sqlite3* db = Handle();
  return db && sqlite3_get_autocommit(db) == 0;
}

// ---------------------------------------------------------------------------
// DbTransaction

DbTransaction::DbTransaction(Database& connection) : m_connection(connection) {
  if (m_connection.HasHandle()) {
    m_beginResult = m_connection.Execute("BEGIN;");
    m_active = m_beginResult == 0;
  }
}

DbTransaction::~DbTransaction() {
  if (m_active) Commit();
}

int32_t DbTransaction::Commit() {
  if (!m_active) return 12;
  m_active = false;
  if (!m_connection.HasHandle()) return 12;
  int32_t rc = m_connection.Execute("COMMIT;");
  if (rc != 0 && m_connection.InTransaction()) {
    // A commit that failed (busy, for example) leaves the transaction open;
    // every later write of the run would then vanish with it. Abandon it and
    // keep the commit's code as the connection's last result.
    m_connection.Execute("ROLLBACK;");
    m_connection.StoreResult(rc);
  }
  return rc;
}

int32_t DbTransaction::Rollback() {
  if (!m_active) return 12;
  m_active = false;
  if (!m_connection.HasHandle()) return 12;
  // SQLite may have rolled back by itself already (after some I/O errors);
  // a second ROLLBACK would only report an error.
  if (!m_connection.InTransaction()) return 0;
  return m_connection.Execute("ROLLBACK;");
}
