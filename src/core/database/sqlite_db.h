#pragma once

// Thin wrappers that put SQLite behind the conventions of the rest of the
// program: nothing throws, every operation answers an SQLite result code or a
// boolean, and the connection remembers the code of its last operation so
// that callers can log the reason of a failure.
//
// Result codes the wrappers themselves give meaning to:
//   0   success
//   7   out of memory (GetTable)
//   11  the file is corrupt: sets the connection's sticky corrupt flag
//   12  no connection handle or no prepared statement; also the step result
//       of a statement not stepped since its preparation or last reset
//   26  the file is not a database: treated like 11, so that the file is
//       moved aside when the application database closes
//   100 a step produced a row
//   101 a step finished; also VacuumIfWorthwhile deciding not to vacuum
//
// The wrappers never log: the database log emitter runs them while the log
// hub is locked. SQLite's own log is routed separately (sqlite_log_route.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Database;

// The owned result of Database::GetTable: SQLite's table layout (first the
// column names, then every row's cells row by row; a NULL cell is a null
// pointer).
class TableResult {
 public:
  TableResult(char** cells, int32_t rows, int32_t columns);
  ~TableResult();
  TableResult(const TableResult&) = delete;
  TableResult& operator=(const TableResult&) = delete;

  char** cells = nullptr;
  int32_t rowCount = 0;
  int32_t columnCount = 0;
  // Advanced by the caller; the cell of the current row is
  // cells[(currentRow + 1) * columnCount + column].
  int32_t currentRow = 0;

  // The cell of the current row, or null for NULL or outside the table.
  const char* Cell(int32_t column) const;
};

// One prepared statement. Column indexes count from 0, parameters from 1.
class Statement {
 public:
  Statement(sqlite3_stmt* statement, Database* connection);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Steps once and keeps the result as the step result (12 without a
  // statement). A result of 11 or 26 also flags the connection as corrupt.
  int32_t Step();

  // Integer readers: SQLite's integer value of the column (0 for NULL),
  // truncated to the reader's width. They always succeed.
  bool GetColumnBool(int column, bool& out);
  bool GetColumnUInt8(int column, uint8_t& out);
  bool GetColumnUInt16(int column, uint16_t& out);
  bool GetColumnInt(int column, int32_t& out);
  bool GetColumnInt64(int column, int64_t& out);
  // Text readers: false for NULL, leaving the output unchanged.
  bool GetColumnString(int column, std::string& out);
  bool GetColumnWString(int column, std::u16string& out);
  bool GetColumnPath(int column, std::filesystem::path& out);
  // The bytes of a blob column (column 6 is blb_data in a whole row of the
  // blob table); null when the column holds no bytes.
  const void* GetBlob(int64_t& size, int column = 6);

  // Every bind returns 0 on success; a failure is kept as the last result.
  int32_t BindInt(int parameter, int32_t value);
  int32_t BindInt64(int parameter, int64_t value);
  int32_t BindString(int parameter, std::string_view value);
  int32_t BindWString(int parameter, std::u16string_view value);
  // A path as the text of its bytes. A name that is valid UTF-8 is stored
  // as the same text as before; any other name (a Latin-1 one, say) keeps
  // its bytes unchanged, which SQLite stores and hands back as they are, so
  // GetColumnPath gives back exactly the path bound.
  int32_t BindPath(int parameter, const std::filesystem::path& value);
  int32_t BindBlob(int parameter, const std::vector<uint8_t>& value);
  // Binds the text to parameter 1 (the key of the settings statements).
  int32_t BindKey(std::string_view key);

  // Binds each value to the next parameter, starting at the given one:
  // integers of up to 32 bits as integers, wider ones as 64-bit integers,
  // texts as text, paths as BindPath binds them, byte vectors as blobs (an
  // empty vector binds no bytes).
  // Stops at the first failure and returns its code.
  template <typename... Values>
  int32_t Bind(int first, const Values&... values) {
    int32_t rc = 0;
    int parameter = first;
    ((rc == 0 ? (rc = BindOne(parameter++, values)) : rc), ...);
    return rc;
  }

  // Clears every binding, then resets for a new run.
  int32_t Reset();
  // Resets for a new run and keeps the bindings.
  int32_t ResetKeepBindings();
  // Sets the kept results back to their fresh state (last result 0, step
  // result 12) without touching the SQLite statement.
  void ClearResults() {
    m_lastResult = 0;
    m_stepResult = 12;
  }

  int32_t LastResult() const { return m_lastResult; }
  int32_t StepResult() const { return m_stepResult; }
  sqlite3_stmt* Handle() const { return m_statement; }

 private:
  template <typename T>
  int32_t BindOne(int parameter, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      return BindInt(parameter, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      if constexpr (sizeof(T) <= 4 && !(std::is_unsigned_v<T> && sizeof(T) == 4))
        return BindInt(parameter, static_cast<int32_t>(value));
      else
        return BindInt64(parameter, static_cast<int64_t>(value));
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
      return BindBlob(parameter, value);
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
      return BindPath(parameter, value);
    } else {
      return BindString(parameter, std::string_view(value));
    }
  }
  int32_t StoreReset(int32_t rc);

  int32_t m_lastResult = 0;
  int32_t m_stepResult = 12;
  sqlite3_stmt* m_statement = nullptr;
  // 1: SQLite copies every bound text or blob. Every statement here has 1.
  int32_t m_copyValues = 1;
  Database* m_connection = nullptr;
};

// One SQLite connection with the result code of its last operation and a
// sticky corrupt flag.
class Database {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 10000;

  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating when missing) the file; a previous handle is closed and
  // the corrupt flag cleared first. Installs the busy timeout.
  int32_t Open(const std::filesystem::path& path);
  int32_t OpenUTF8(const std::string& path);
  // Opens an existing file without the right to write to it: every write
  // then fails (SQLite's result 8). A missing file is not created.
  int32_t OpenReadOnly(const std::filesystem::path& path);
  // Closes the handle when there is one. Statements not yet finalised keep
  // the connection alive until they are, so nothing leaks.
  void Close();

  // Runs SQL text once without a row callback; 12 without a handle.
  int32_t Execute(const char* sql);
  int32_t Execute(const std::string& sql) { return Execute(sql.c_str()); }

  std::unique_ptr<Statement> Prepare(const std::string& sql);
  std::unique_ptr<Statement> PrepareSQL(const char* sql);
  // Prepares, then binds the text to parameter 1 as UTF-16.
  std::unique_ptr<Statement> PrepareWithText(const std::string& sql, std::u16string_view text);
  std::unique_ptr<TableResult> GetTable(const char* sql);

  // One-row, one-column queries: true only when a row came back and its
  // column 0 was read (a NULL reads as 0 for the integer forms, as failure
  // for the text form).
  bool QueryInt(const char* sql, int32_t& out);
  bool QueryInt64(const char* sql, int64_t& out);
  bool QueryString(const char* sql, std::string& out);

  // Vacuums when at least a quarter of the pages are free (always for files
  // of fewer than 4 pages); 101 when it decides not to.
  int32_t VacuumIfWorthwhile();
  int32_t SetUserVersion(int32_t version);
  // Rows changed by the most recent insert, update or delete; 0 without a
  // handle.
  int32_t GetChanges();
  // Row id of the most recent insert; 0 without a handle.
  int64_t GetLastInsertRowId();
  // SQLite's message for the connection's most recent failure.
  std::string GetErrorMessage();
  // Whether a transaction is open on the connection.
  bool InTransaction();
  // How long a statement that meets another connection's lock keeps retrying.
  // Ends a wait limit set by WaitNoLongerThan.
  void SetBusyTimeout(int milliseconds);
  // From now on the statements that meet another connection's lock wait
  // until `deadline`, all of them together: past it each reports busy at
  // once. For the last writes of a program that ends, which must not each
  // wait the whole busy timeout. A limit already set is only ever brought
  // forward.
  void WaitNoLongerThan(std::chrono::steady_clock::time_point deadline);

  bool HasHandle() const { return m_handle.load() != nullptr; }
  sqlite3* Handle() const { return m_handle.load(); }
  int32_t GetLastResult() const { return m_lastResult.load(); }
  bool IsCorrupt() const { return m_corrupt.load(); }
  // Whether the open file was opened by OpenReadOnly.
  bool IsReadOnly() const { return m_readOnly.load(); }

  // Keeps a result code as the last result; 11 and 26 set the corrupt flag.
  int32_t StoreResult(int32_t rc);
  // Sets the corrupt flag without changing the last result (a statement's
  // step met a damaged file).
  void NoteStepResult(int32_t rc);

  // Whether a result code says the file is damaged or not a database.
  static bool IsCorruptionCode(int32_t rc) { return rc == 11 || rc == 26; }

 private:
  template <typename T, typename Reader>
  bool QueryOne(const char* sql, T& out, Reader read);
  int32_t OpenWithFlags(const std::string& path, int flags);

  // SQLite's busy handler while a wait limit is set.
  static int WaitUntilLimit(void* connection, int attempts);

  std::atomic<sqlite3*> m_handle{nullptr};
  std::atomic<int32_t> m_lastResult{0};
  std::atomic<bool> m_corrupt{false};
  std::atomic<bool> m_readOnly{false};
  // The wait limit as steady-clock nanoseconds; 0 for none.
  std::atomic<int64_t> m_waitLimitNs{0};
};

// Brings a group of statements into one transaction. The scope begins it;
// Commit or Rollback end it early; leaving the scope commits what is still
// open. A commit that fails rolls the transaction back, so that no
// transaction is ever left open to swallow the writes that follow.
class DbTransaction {
 public:
  explicit DbTransaction(Database& connection);
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;

  // Commits now; answers the COMMIT result (12 when nothing is open).
  int32_t Commit();
  // Abandons every change of the scope; answers the ROLLBACK result (12 when
  // nothing is open).
  int32_t Rollback();

  int32_t GetBeginResult() const { return m_beginResult; }
  // True while this scope's transaction is open (begun and not yet ended).
  bool IsActive() const { return m_active; }

 private:
  Database& m_connection;
  int32_t m_beginResult = 12;
  bool m_active = false;
};
