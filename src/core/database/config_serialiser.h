#pragma once

// Moves the settings object between memory and the application database.
// The keyed settings live in one two-column table per edition ("guiconfig"
// for the windowed and console programs, "configuration" for the screen
// saver); the list-shaped settings live in tables of their own that all three
// programs share.
//
// A short-lived object: construct it on the connection, call Read or Write,
// destroy it. One thread at a time.
//
// Other programs share the database and may change it while this one runs,
// so a write stores only what this program changed since it read the
// settings: the keys whose value differs from the one read, the tables whose
// modified flag is set, and the recent lists and histories merged with the
// rows stored now (see settings_lists.h). A write with nothing to store
// starts no transaction.
//
// Writing is all or nothing per table: each table's change runs inside a
// savepoint, and a statement that fails rolls that table back and leaves its
// modified flags set, so that the next write tries again. The flags are
// cleared only once the whole write has committed.

#include "core/database/config.h"
#include "core/database/settings_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Database;
class Statement;

// What ConfigSerialiser::Write stores.
namespace write_reason {
inline constexpr int32_t kEverything = 0;
inline constexpr int32_t kRecentLists = 1;
inline constexpr int32_t kSnippets = 2;
inline constexpr int32_t kProfiles = 3;
inline constexpr int32_t kWatches = 4;
}  // namespace write_reason

// How long a program that ends waits in all for another program that holds
// the database before it gives up writing its settings.
inline constexpr int kExitWriteWaitMs = 2000;

// What a write at the end of a run came to.
struct ExitWriteResult {
  bool saved = true;  // everything this run changed is stored (or nothing was changed)
  bool busy = false;  // another program held the database for the whole wait
  // What was not stored, as ConfigSerialiser::PendingChanges names it.
  std::vector<std::string> unsaved;
  std::string reason;  // why not, when not saved
};

struct ConfigKey;

class ConfigSerialiser {
 public:
  ConfigSerialiser(Config& settings, Database* connection);
  ~ConfigSerialiser();
  ConfigSerialiser(const ConfigSerialiser&) = delete;
  ConfigSerialiser& operator=(const ConfigSerialiser&) = delete;

  // Reads every setting. True when at least one key was found in the
  // settings table. On a database that holds no settings at all, the keyed
  // defaults are written, together with the default contents of any shared
  // table that is really empty; tables that another program filled are kept.
  // When the settings could not be read (a locked or damaged database),
  // nothing is written.
  bool Read();
  // Writes part of the settings (see write_reason) in one transaction; true
  // only when every statement of it succeeded. The transaction takes the
  // write lock first, so a program holding the database is waited for once
  // (the connection's busy timeout), not at every statement.
  bool Write(int32_t reason);
  // Writes everything that is pending, waiting at most `wait_ms` in all
  // (and no longer than a wait limit already set on the connection) for
  // another program that holds the database; when that program still holds
  // it, nothing is written. The limit stays on the connection for the rest
  // of the shutdown (Database::WaitNoLongerThan).
  ExitWriteResult WriteAtExit(int wait_ms = kExitWriteWaitMs);
  // What a Write of the reason would store, one name per changed key
  // ("EmulationSpeedPercent") or table ("the recent tape files"); empty
  // when nothing is pending.
  std::vector<std::string> PendingChanges(int32_t reason) const;

  // Reads every keyed setting. When none is stored (a fresh database) that is
  // logged as one line; otherwise each missing key is logged by name. Keeps
  // what was found in the settings' stored_keys.
  void ReadKeys();
  // Writes the keys that differ from stored_keys (every key when the
  // settings were never read); a key the table did not hold and that this
  // program left alone is added only when it is still missing.
  bool WriteKeys();

  // Typed single-key reads: true when the key's row exists and gave a value
  // (the out value is left alone otherwise). A missing key is logged.
  bool ReadKey(std::string_view key, bool& value);
  bool ReadKey(std::string_view key, int32_t& value);
  bool ReadKey(std::string_view key, uint16_t& value);
  bool ReadKey(std::string_view key, int64_t& value);
  bool ReadKey(std::string_view key, double& value);
  bool ReadKey(std::string_view key, std::string& value);
  bool ReadKey(std::string_view key, std::filesystem::path& value);
  // Typed single-key writes ("INSERT OR REPLACE"): true when stored.
  bool WriteKey(std::string_view key, bool value);
  bool WriteKey(std::string_view key, int32_t value);
  bool WriteKey(std::string_view key, uint16_t value);
  bool WriteKey(std::string_view key, int64_t value);
  bool WriteKey(std::string_view key, double value);
  bool WriteKey(std::string_view key, std::string_view value);
  bool WriteKey(std::string_view key, const std::filesystem::path& value);

  // Recent lists, histories and snippets. The list readers take the
  // prepared statement "SELECT rec_filename FROM recent WHERE rec_type=?
  // ORDER BY rec_order;".
  void ReadRecentList(RecentList& list, int32_t rec_type, Statement* statement);
  bool WriteRecentList(RecentList& list, int32_t rec_type);
  void ReadHistory(HistoryList& list, int32_t rec_type, Statement* statement);
  bool WriteHistory(HistoryList& list, int32_t rec_type);
  void ReadSnippets();
  bool WriteSnippets();

  // A machine model's breakpoints. Writing replaces the model's rows when
  // `modified` is set, in a transaction of its own, and clears the flag only
  // when everything was stored; hidden and not-saved breakpoints are left
  // out. Reading appends the stored breakpoints to `out` in the table's row
  // order.
  bool WriteBreakpoints(Database* connection, Model model,
                        const std::vector<BreakpointRecord>& breakpoints, bool& modified);
  bool ReadBreakpoints(Model model, std::vector<BreakpointRecord>& out);

  void ReadWatches();
  bool WriteWatches();
  void ReadMemoryTabs();
  bool WriteMemoryTabs();

  void ReadProfiles();
  bool WriteProfiles();
  void ReadWindows();
  bool WriteWindows();
  void ReadMessagesShown();
  bool WriteMessagesShown();
  void ReadROMSettings();
  bool WriteROMSettings();
  void ReadPeripherals();
  bool WritePeripherals();
  void ReadSnapshotCustomisations();
  bool WriteSnapshotCustomisations();

  // The controller profiles read and written with the table `profile`;
  // the process-wide store unless a caller points elsewhere.
  void SetProfileStore(StoredControllerProfiles* store) { profiles_ = store; }

  const std::string& TableName() const { return table_; }

 private:
  // The step results of a statement (sqlite_db.h): a row was produced; the
  // statement has finished.
  static constexpr int32_t kRow = 100;
  static constexpr int32_t kDone = 101;

  // ReadKeys's loop over the keyed settings.
  void ReadEachKey();
  // Logs the keys a read found missing: one line when none was found at all
  // (a fresh database), else one line per missing key.
  void ReportMissingKeys(const std::vector<std::string>& missing, bool foundAny);
  template <typename T, typename Getter>
  bool ReadKeyWith(std::string_view key, T& value, Getter get);
  template <typename Binder>
  bool WriteKeyWith(std::string_view key, Binder bind, bool onlyWhenMissing = false);
  static int32_t BindValue(Statement& statement, int parameter, const KeyValue& value);
  // Whether WriteKeys writes the key (at `index` of the key table), and
  // whether only when its row is missing.
  bool KeyNeedsWriting(std::size_t index, const ConfigKey& key, bool& onlyWhenMissing) const;
  // Steps through the stored rows of one recent list or history in order;
  // false when they could not all be read.
  bool ReadStoredRows(int32_t rec_type, const std::function<void(Statement&)>& row);

  std::unique_ptr<Statement> Prepare(const char* sql);
  // Steps a statement that reads rows; notes a failure that is not the end.
  int32_t StepRow(Statement& statement);
  void NoteReadResult(int32_t step_result);

  // One table's change: a savepoint around it, rolled back when `ok` is
  // false. On success `clear_flags` runs once the change is committed.
  bool BeginTableChange();
  bool EndTableChange(bool ok, std::function<void()> clear_flags);

  Database* db_;
  std::string table_;
  std::string select_text_;
  std::string insert_text_;
  std::string insert_missing_text_;
  bool found_ = false;
  // Whether the last single-key read found the key's row.
  bool key_row_found_ = false;
  // The single-key statement of the current phase: the select while
  // reading, the insert while writing (a key written during a read, or read
  // during a write, swaps it).
  std::unique_ptr<Statement> cached_;
  bool cached_is_insert_ = false;
  // The "INSERT OR IGNORE" of WriteKeys, for keys added only when missing.
  std::unique_ptr<Statement> missing_insert_;
  Config& settings_;
  StoredControllerProfiles* profiles_;

  // Reading: whether any statement failed (other than finding no row), and
  // how many rows the tables whose defaults are not empty held (-1: not
  // read).
  bool read_failed_ = false;
  // While Read or ReadKeys runs: where the keys found missing are gathered.
  std::vector<std::string>* missing_keys_ = nullptr;
  int32_t snippet_rows_ = -1;
  int32_t customisation_rows_ = -1;

  // Writing: inside Write's transaction, the flag clearing waits for COMMIT.
  bool in_write_ = false;
  std::vector<std::function<void()>> pending_clears_;
};
