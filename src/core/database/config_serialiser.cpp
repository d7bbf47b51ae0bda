/*
 * Copies a Config object to and from SQLite tables through prepared statements and savepoints.
 * Reading runs in one transaction and ends by recording, per key, the value in use and whether its
 * row was found, missing or unusable. Writing compares the settings with that record, so a write
 * is only exact after a read on the same Config. Each table change is bracketed by
 * BeginTableChange and EndTableChange, and the bookkeeping that marks data as stored waits for the
 * outer COMMIT. Failures during a read gather in read_failed_, which decides whether an empty
 * result may be filled with defaults.
 */
#include "core/database/config_serialiser.h"

#include "core/database/config_keys.h"
#include "core/database/sqlite_db.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace {

// The text of a stored value that is not a whole number; nothing when it is
// one (an integer, or text that reads wholly as one).
std::optional<std::string> NotAnInteger(Statement& statement) {
  // The column type has to be asked for before sqlite3_column_text, because SQLite leaves the type
  // undefined once a conversion has taken place. A NULL column gives a null text pointer and is
  // returned as an empty string, which counts as not a number.
  sqlite3_stmt* handle = statement.Handle();
  if (handle == nullptr) return std::nullopt;
  const int type = sqlite3_column_type(handle, 0);
  if (type == SQLITE_INTEGER) return std::nullopt;
  const unsigned char* raw = sqlite3_column_text(handle, 0);
  std::string text = raw ? reinterpret_cast<const char*>(raw) : "";
  if (type == SQLITE_TEXT && !text.empty()) {
    // strtoll sets errno on overflow but never clears it, so an old value would make good text
    // look bad. "128" passes; "48K" stops at the K and is returned as unreadable; "3000000000"
    // parses but exceeds INT32_MAX, so it is returned too.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX) {
      return std::nullopt;
    }
  }
  return text;
}

void WarnUnreadable(std::string_view key, const std::string& shown, int32_t fallback) {
  VelvyLog::Get().Log(1, "[CSBS] The stored value " + shown + " of " + std::string(key) +
                             " cannot be used; the default " + std::to_string(fallback) +
                             " is used instead");
}

}  // namespace

// Members are initialised in the order the class declares them: table_ must stay ahead of the
// three SQL texts built from it. settings_ is declared after them, which is why the edition is
// taken from the parameter and not from the member.
ConfigSerialiser::ConfigSerialiser(Config& settings, Database* connection)
    : db_(connection),
      table_(settings.edition == edition::kScreenSaver ? "configuration" : "guiconfig"),
      select_text_("SELECT cfg_value FROM " + table_ + " WHERE cfg_key=?;"),
      insert_text_("INSERT OR REPLACE INTO " + table_ + " VALUES (?,?);"),
      insert_missing_text_("INSERT OR IGNORE INTO " + table_ + " VALUES (?,?);"),
      settings_(settings),
      profiles_(&StoredControllerProfiles::Get()) {}

// Defined here, where Statement is a complete type; the header only declares it, and the
// unique_ptr members need the full type to destroy it.
ConfigSerialiser::~ConfigSerialiser() = default;

// Used for reading only. No connection counts as a failed read as well, which keeps Read from
// taking it for an empty database. The writing code calls the connection directly, so its failures
// do not touch read_failed_.
std::unique_ptr<Statement> ConfigSerialiser::Prepare(const char* sql) {
  if (db_ == nullptr) {
    read_failed_ = true;
    return nullptr;
  }
  auto statement = db_->PrepareSQL(sql);
  if (!statement) read_failed_ = true;
  return statement;
}

// Finishing without a row is a normal answer and not a failure. The flag is only ever raised here;
// Read lowers it when it starts.
void ConfigSerialiser::NoteReadResult(int32_t step_result) {
  if (step_result != kRow && step_result != kDone) read_failed_ = true;
}

int32_t ConfigSerialiser::StepRow(Statement& statement) {
  const int32_t rc = statement.Step();
  NoteReadResult(rc);
  return rc;
}

// ---------------------------------------------------------------------------
// Typed keys

template <typename T, typename Getter>
bool ConfigSerialiser::ReadKeyWith(std::string_view key, T& value, Getter get) {
  // One statement slot serves both directions, so an insert left by WriteKey is dropped first.
  // Over a run of reads the select is prepared once and only its key is bound anew.
  if (cached_ && cached_is_insert_) cached_.reset();
  if (!cached_) {
    cached_ = Prepare(select_text_.c_str());
    cached_is_insert_ = false;
  }
  if (!cached_) return false;
  bool result = false;
  // Found and converted are kept apart: when the row exists but get rejects its value, the method
  // returns false while key_row_found_ is true, and ReadEachKey records the key as unusable
  // instead of absent.
  key_row_found_ = false;
  if (cached_->BindKey(key) == 0) {
    const int32_t rc = cached_->Step();
    NoteReadResult(rc);
    key_row_found_ = rc == kRow;
    if (rc == kRow) {
      result = get(*cached_, value);
    } else if (missing_keys_ != nullptr) {
      missing_keys_->emplace_back(key);
    } else {
      VelvyLog::Get().Log(1, "[CSBS] Couldn't query config key: " + std::string(key));
    }
  }
  // The getter has to be done with the row by now. The reset is also needed before the next key,
  // since SQLite refuses to bind to a statement that has been stepped and not reset.
  cached_->ResetKeepBindings();
  if (result) found_ = true;
  return result;
}

bool ConfigSerialiser::ReadKey(std::string_view key, bool& value) {
  return ReadKeyWith(key, value, [](Statement& s, bool& v) { return s.GetColumnBool(0, v); });
}
bool ConfigSerialiser::ReadKey(std::string_view key, int32_t& value) {
  return ReadKeyWith(key, value, [](Statement& s, int32_t& v) { return s.GetColumnInt(0, v); });
}
bool ConfigSerialiser::ReadKey(std::string_view key, uint16_t& value) {
  return ReadKeyWith(key, value, [](Statement& s, uint16_t& v) { return s.GetColumnUInt16(0, v); });
}
bool ConfigSerialiser::ReadKey(std::string_view key, int64_t& value) {
  return ReadKeyWith(key, value, [](Statement& s, int64_t& v) { return s.GetColumnInt64(0, v); });
}
bool ConfigSerialiser::ReadKey(std::string_view key, double& value) {
  // SQLite converts whatever the column holds, and text that is no number arrives as 0.0. A row
  // that exists therefore counts as read, and checking the range is left to the caller.
  return ReadKeyWith(key, value, [](Statement& s, double& v) {
    v = sqlite3_column_double(s.Handle(), 0);
    return true;
  });
}
bool ConfigSerialiser::ReadKey(std::string_view key, std::string& value) {
  return ReadKeyWith(key, value,
                     [](Statement& s, std::string& v) { return s.GetColumnString(0, v); });
}
bool ConfigSerialiser::ReadKey(std::string_view key, std::filesystem::path& value) {
  return ReadKeyWith(key, value, [](Statement& s, std::filesystem::path& v) {
    return s.GetColumnPath(0, v);
  });
}

// The binder fills parameter 2 and returns 0 on success, as the key's own binding does. The two
// kinds of insert have a slot each, so WriteKeys can switch between them from key to key without
// preparing either again.
template <typename Binder>
bool ConfigSerialiser::WriteKeyWith(std::string_view key, Binder bind, bool onlyWhenMissing) {
  Statement* statement = nullptr;
  if (onlyWhenMissing) {
    if (!missing_insert_ && db_ != nullptr) missing_insert_ = db_->Prepare(insert_missing_text_);
    statement = missing_insert_.get();
  } else {
    if (cached_ && !cached_is_insert_) cached_.reset();
    if (!cached_ && db_ != nullptr) {
      cached_ = db_->Prepare(insert_text_);
      cached_is_insert_ = true;
    }
    statement = cached_.get();
  }
  if (statement == nullptr) return false;
  bool result = false;
  // An INSERT OR IGNORE that meets an existing row also ends with kDone, so leaving another
  // program's value in place counts as success.
  if (statement->BindKey(key) == 0 && bind(*statement) == 0) result = statement->Step() == kDone;
  statement->ResetKeepBindings();
  return result;
}

int32_t ConfigSerialiser::BindValue(Statement& statement, int parameter, const KeyValue& value) {
  return std::visit(
      [&](const auto& v) -> int32_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return statement.BindInt(parameter, v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint16_t>) {
          return statement.BindInt(parameter, v);
        } else if constexpr (std::is_same_v<T, uint64_t>) {
          // SQLite integers are signed, so the bits are kept and the upper half of the range is
          // stored as negative numbers: 18446744073709551615 goes in as -1. ReadEachKey casts in
          // the opposite direction.
          return statement.BindInt64(parameter, static_cast<int64_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return sqlite3_bind_double(statement.Handle(), parameter, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return statement.BindString(parameter, v);
        } else {
          return statement.BindPath(parameter, v);
        }
      },
      value);
}

// A bare string literal would choose this overload, because a pointer converts to bool in
// preference to a string_view. Callers pass text as std::string_view or std::string.
bool ConfigSerialiser::WriteKey(std::string_view key, bool value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindInt(2, value ? 1 : 0); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, int32_t value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindInt(2, value); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, uint16_t value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindInt(2, value); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, int64_t value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindInt64(2, value); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, double value) {
  return WriteKeyWith(key, [&](Statement& s) { return sqlite3_bind_double(s.Handle(), 2, value); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, std::string_view value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindString(2, value); });
}
bool ConfigSerialiser::WriteKey(std::string_view key, const std::filesystem::path& value) {
  return WriteKeyWith(key, [&](Statement& s) { return s.BindPath(2, value); });
}

void ConfigSerialiser::ReadKeys() {
  // Inside Read the missing keys are reported once the whole read is done.
  if (missing_keys_ != nullptr) {
    ReadEachKey();
    return;
  }
  std::vector<std::string> missing;
  missing_keys_ = &missing;
  // found_ is set aside so that the report judges this pass alone: a key read earlier through
  // ReadKey must not make an empty table look like one that lost its keys. Both results are joined
  // again afterwards.
  const bool foundBefore = found_;
  found_ = false;
  ReadEachKey();
  missing_keys_ = nullptr;
  const bool foundAny = found_;
  found_ = foundBefore || foundAny;
  ReportMissingKeys(missing, foundAny);
}

void ConfigSerialiser::ReportMissingKeys(const std::vector<std::string>& missing, bool foundAny) {
  if (missing.empty()) return;
  // A fresh database holds none of the keys: that is one fact, not one per
  // key. A database that lost some names each lost one.
  if (!foundAny && !read_failed_) {
    VelvyLog::Get().Log(0, "[CSBS] No settings stored yet: " + std::to_string(missing.size()) +
                               " keys take their defaults");
    return;
  }
  for (const std::string& key : missing) {
    VelvyLog::Get().Log(1, "[CSBS] Couldn't query config key: " + key);
  }
}

void ConfigSerialiser::ReadEachKey() {
  const std::span<const ConfigKey> keys = GetConfigKeys();
  // Runs parallel to the key table, and stored_keys is built in the same order. KeyNeedsWriting
  // looks a key up by that index alone, so all three must keep the same length and order.
  std::vector<StoredKey::State> states(keys.size(), StoredKey::State::kAbsent);
  bool foundAny = false;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const ConfigKey& key = keys[index];
    if (!key.read_back) continue;
    // Whether the stored value was taken as it is (not adjusted to its
    // range, not replaced by a default, not ignored).
    bool taken = false;
    // The type of the member pointer picks the branch at compile time. A return inside the lambda
    // leaves only the lambda: the state below is still recorded, with taken false.
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings_.*member)>;
          T& field = settings_.*member;
          if constexpr (std::is_same_v<T, int32_t>) {
            int32_t v = 0;
            std::optional<std::string> unreadable;
            // The text check runs inside the getter because the row is gone once ReadKeyWith has
            // reset the statement.
            const bool read = ReadKeyWith(key.key, v, [&](Statement& s, int32_t& out) {
              // A key that accepts only its own range of values (a model
              // number, say) takes nothing that is not a number.
              if (key.range == ConfigKeyRange::kAccept) unreadable = NotAnInteger(s);
              return s.GetColumnInt(0, out);
            });
            if (!read) return;
            const int32_t fallback = std::get<int32_t>(key.default_value);
            if (unreadable) {
              // SQLite would read the text as 0, a value of its own (the
              // 16K, for StartupModel).
              WarnUnreadable(key.key, "\"" + *unreadable + "\"", fallback);
              field = fallback;
              return;
            }
            int64_t wide = v;
            // The field takes the adjusted value, but the row does not count as taken. If a stored
            // 900 is changed to 500, the field holds 500, the key becomes kUnusable and the next
            // WriteKeys puts 500 in the table. When the value is refused, the field keeps what it
            // had.
            if (ApplyKeyRange(key, wide)) {
              field = static_cast<int32_t>(wide);
              taken = wide == v;
            } else {
              VelvyLog::Get().Log(1, "[CSBS] The stored value " + std::to_string(v) + " of " +
                                         std::string(key.key) +
                                         " is out of range; it is not used");
            }
          } else if constexpr (std::is_same_v<T, uint64_t>) {
            int64_t wide = 0;
            if (key.read_as_int32) {
              int32_t v = 0;
              if (!ReadKey(key.key, v)) return;
              // Widening keeps the sign, so a negative stored value is still negative when
              // ApplyKeyRange sees it and becomes a huge number only if it survives to the
              // unsigned cast below.
              wide = v;
            } else if (!ReadKey(key.key, wide)) {
              return;
            }
            const int64_t read = wide;
            if (ApplyKeyRange(key, wide)) {
              field = static_cast<uint64_t>(wide);
              taken = wide == read;
            }
          } else if constexpr (std::is_same_v<T, double>) {
            double v = 0;
            if (!ReadKey(key.key, v)) return;
            const double read = v;
            if (ApplyKeyRange(key, v)) {
              field = v;
              taken = v == read;
            }
          } else {
            // Read into a copy, so that a missing or unreadable row leaves the field as it was.
            T v = field;
            if (ReadKey(key.key, v)) {
              field = std::move(v);
              taken = true;
            }
          }
        },
        key.field);
    if (key_row_found_) {
      foundAny = true;
      states[index] = taken ? StoredKey::State::kStored : StoredKey::State::kUnusable;
    }
  }
  // A key that is only ever written has no row to find: it is there when
  // the others are.
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (!keys[index].read_back) {
      states[index] = foundAny ? StoredKey::State::kStored : StoredKey::State::kAbsent;
    }
  }
  // Built only after every field has settled, so the record holds the values in use and not the
  // raw rows. A key whose bad row was replaced by a default is remembered with that default, and
  // its state alone tells that the row is wrong.
  settings_.stored_keys.clear();
  settings_.stored_keys.reserve(keys.size());
  for (std::size_t index = 0; index < keys.size(); ++index) {
    settings_.stored_keys.push_back(StoredKey{KeyValueOf(settings_, keys[index]), states[index]});
  }
}

// A value changed since the read is written whatever its state: read as 3 and now 5, it replaces
// the row. Still 3, it is skipped when stored, added if missing when absent, and written over the
// row when unusable. The size test has to come before the index is used.
bool ConfigSerialiser::KeyNeedsWriting(std::size_t index, const ConfigKey& key,
                                       bool& onlyWhenMissing) const {
  onlyWhenMissing = false;
  // Never read: this object is all there is to go by.
  if (settings_.stored_keys.size() != GetConfigKeys().size()) return true;
  const StoredKey& stored = settings_.stored_keys[index];
  if (KeyValueOf(settings_, key) != stored.value) return true;
  switch (stored.state) {
    case StoredKey::State::kStored: return false;
    // Unchanged, but unknown: another program may have stored it since.
    case StoredKey::State::kAbsent: onlyWhenMissing = true; return true;
    // The row is mended with the value that was used instead.
    case StoredKey::State::kUnusable: return true;
  }
  return true;
}

bool ConfigSerialiser::WriteKeys() {
  if (!BeginTableChange()) return false;
  const std::span<const ConfigKey> keys = GetConfigKeys();
  bool ok = true;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const ConfigKey& key = keys[index];
    bool onlyWhenMissing = false;
    if (!KeyNeedsWriting(index, key, onlyWhenMissing)) continue;
    const KeyValue value = KeyValueOf(settings_, key);
    const bool stored = WriteKeyWith(
        key.key, [&](Statement& s) { return BindValue(s, 2, value); }, onlyWhenMissing);
    // A failed key does not end the loop, but it makes EndTableChange undo all the keys of this
    // pass, including those that went in.
    ok = ok && stored;
  }
  missing_insert_.reset();
  // Marks each key as stored with the value held here, so a second write finds nothing to do. That
  // includes a key whose INSERT OR IGNORE left another program's row alone: it is not written
  // again until its value changes here. Inside Write this runs after COMMIT.
  return EndTableChange(ok, [this] {
    const std::span<const ConfigKey> all = GetConfigKeys();
    settings_.stored_keys.clear();
    settings_.stored_keys.reserve(all.size());
    for (const ConfigKey& key : all) {
      settings_.stored_keys.push_back(StoredKey{KeyValueOf(settings_, key), StoredKey::State::kStored});
    }
  });
}

// ---------------------------------------------------------------------------
// Table changes

bool ConfigSerialiser::BeginTableChange() {
  if (db_ == nullptr || !db_->HasHandle()) return false;
  return db_->Execute("SAVEPOINT settings_table;") == 0;
}

bool ConfigSerialiser::EndTableChange(bool ok, std::function<void()> clear_flags) {
  // A failing RELEASE is handled like a failing statement. Outside Write it is the step that
  // commits, so it can fail although every row went in.
  if (ok) ok = db_->Execute("RELEASE settings_table;") == 0;
  if (!ok) {
    // Fetched before the cleanup, whose own statements would replace it, and put back at the end
    // so that the caller sees the cause.
    const int32_t failure = db_->GetLastResult();
    db_->Execute("ROLLBACK TO settings_table;");
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE takes
    // it off.
    db_->Execute("RELEASE settings_table;");
    // Outside Write's transaction the savepoint was the transaction; a
    // release that could not commit must not leave it open.
    if (!in_write_ && db_->InTransaction()) db_->Execute("ROLLBACK;");
    if (failure != 0) db_->StoreResult(failure);
    return false;
  }
  if (clear_flags) {
    if (in_write_) {
      pending_clears_.push_back(std::move(clear_flags));
    } else {
      clear_flags();
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Read and Write

bool ConfigSerialiser::Read() {
  found_ = false;
  read_failed_ = false;
  // -1 stands for a table that was not read. The defaults below are filled in only on an exact 0,
  // so a failed query is not mistaken for an empty table.
  snippet_rows_ = -1;
  customisation_rows_ = -1;
  cached_.reset();

  // One read transaction for every query below: outside one, each
  // statement takes and drops the database's read lock by itself (a dozen
  // system calls a key at start-up).
  std::optional<DbTransaction> reading;
  // SQLite does not nest BEGIN, so a transaction the caller already has open is used as it is and
  // left open.
  if (db_ != nullptr && db_->HasHandle() && !db_->InTransaction()) reading.emplace(*db_);

  std::vector<std::string> missing;
  missing_keys_ = &missing;
  ReadKeys();
  ReadPeripherals();
  ReadSnapshotCustomisations();

  if (auto recent = Prepare("SELECT rec_filename FROM recent WHERE rec_type=? ORDER BY rec_order;")) {
    static const int32_t kReadOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 11, 12, 13, 10, 16, 15, 17};
    for (int32_t type : kReadOrder) {
      // One prepared statement serves all the types. A number is tried as a recent list first and
      // then as a history; one that is neither in these settings is skipped.
      if (RecentList* list = settings_.RecentListOfType(type)) {
        ReadRecentList(*list, type, recent.get());
      } else if (HistoryList* history = settings_.HistoryOfType(type)) {
        ReadHistory(*history, type, recent.get());
      }
    }
  }

  ReadSnippets();
  ReadWatches();
  ReadProfiles();
  ReadWindows();
  ReadROMSettings();
  ReadMessagesShown();
  ReadMemoryTabs();

  cached_.reset();
  // Ended before a first start writes the defaults below.
  if (reading && reading->IsActive()) reading->Commit();
  // The vector is local to this call, so the pointer must not outlast the gathering; later
  // single-key reads log their own misses again.
  missing_keys_ = nullptr;
  ReportMissingKeys(missing, found_);

  if (!found_) {
    if (read_failed_) {
      // A database that is locked by another program, or damaged, is not a
      // new one: writing defaults now would overwrite what is stored.
      VelvyLog::Get().Log(1, "[CSBS] The settings could not be read; nothing was written");
    } else {
      // A first start of this edition. Only what is really absent gets its
      // default: the shared tables may hold what another program stored.
      settings_.SetKeyDefaults();
      if (customisation_rows_ == 0) settings_.SetDefaultCustomisations();
      if (snippet_rows_ == 0) Config::SetDefaultSnippets(settings_.snippets);
      // The selected profile names are stored only with the profiles; store
      // them now too, or every later start warns that they are missing.
      if (profiles_) profiles_->modified = true;
      // After an empty read every key is marked absent, so those whose value has not changed since
      // go in with INSERT OR IGNORE and yield to rows another program has added meanwhile. The
      // result is not passed on: what fails stays pending for the next write.
      Write(write_reason::kEverything);
    }
  }
  // Still false after a first start, even when the defaults have just been stored.
  return found_;
}

namespace {

// What a recent list or history holds, as the user would name it.
std::string ListName(int32_t rec_type) {
  switch (rec_type) {
    case recent_type::kSnapshot: return "the recent snapshot files";
    case recent_type::kScript: return "the recent script files";
    case recent_type::kMicrodrive: return "the recent microdrive cartridges";
    case recent_type::kPoke: return "the recent POK files";
    case recent_type::kPrinterRoll: return "the recent ZX Printer rolls";
    case recent_type::kDisk: return "the recent disk images";
    case recent_type::kGoToAddressHistory: return "the Go To Address history";
    case recent_type::kTape: return "the recent tape files";
    case recent_type::kKeyAssistZX80: return "the ZX80 Keyboard Assist history";
    case recent_type::kAssemblerSource: return "the recent assembler sources";
    case recent_type::kKeyAssistZX81: return "the ZX81 Keyboard Assist history";
    case recent_type::kKeyAssist48K: return "the 48K Keyboard Assist history";
    case recent_type::kKeyAssist128K: return "the 128K Keyboard Assist history";
    case recent_type::kKeyAssistAce: return "the Jupiter Ace Keyboard Assist history";
    case recent_type::kLibraryFolder: return "the library folders";
    case recent_type::kScreenshot: return "the recent screenshots";
    case recent_type::kScriptBarHistory: return "the script bar history";
    default: return "the list " + std::to_string(rec_type);
  }
}

// PendingChanges and Write both walk this array, so a list type left out of it is neither reported
// as pending nor written.
constexpr int32_t kListWriteOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 11, 12, 13, 10, 15, 16, 17};

// SQLite's "busy" and "locked", with or without an extended code.
bool IsLockedOut(int32_t rc) { return (rc & 0xFF) == 5 || (rc & 0xFF) == 6; }

}  // namespace

// Write returns early when this list is empty, so it is more than a report. A new table needs its
// modified flag tested here under the same reasons as in Write; otherwise a change to that table
// alone would never be stored.
std::vector<std::string> ConfigSerialiser::PendingChanges(int32_t reason) const {
  std::vector<std::string> names;
  const bool everything = reason == write_reason::kEverything;
  if (everything) {
    const std::span<const ConfigKey> keys = GetConfigKeys();
    if (settings_.stored_keys.size() != keys.size()) {
      names.emplace_back("every setting");
    } else {
      for (std::size_t index = 0; index < keys.size(); ++index) {
        bool onlyWhenMissing = false;
        if (KeyNeedsWriting(index, keys[index], onlyWhenMissing)) names.emplace_back(keys[index].key);
      }
    }
    if (settings_.model_peripherals_modified) names.emplace_back("the peripherals of each model");
    if (settings_.snapshot_customisations_modified) names.emplace_back("the snapshot customisations");
    // One changed placement is enough to name the table, hence the break; the ROM slots below work
    // the same way.
    for (const WindowPlacement& w : settings_.windows) {
      if (w.modified) {
        names.emplace_back("the tool window placements");
        break;
      }
    }
    for (const RomSlotSettings& r : settings_.rom_slots) {
      if (r.modified) {
        names.emplace_back("the ROM settings");
        break;
      }
    }
    if (settings_.messages_shown_modified) names.emplace_back("the messages not to show again");
    if (settings_.memory_tabs.AnyModified()) names.emplace_back("the debugger memory tabs");
  }
  if ((everything || reason == write_reason::kSnippets) && settings_.snippets.modified) {
    names.emplace_back("the snippets");
  }
  if ((everything || reason == write_reason::kWatches) && settings_.watches.modified) {
    names.emplace_back("the watches");
  }
  if ((everything || reason == write_reason::kProfiles) && profiles_ && profiles_->modified) {
    names.emplace_back("the controller profiles");
  }
  if (everything || reason == write_reason::kRecentLists) {
    for (int32_t type : kListWriteOrder) {
      const RecentList* list = settings_.RecentListOfType(type);
      const HistoryList* history = settings_.HistoryOfType(type);
      if ((list && list->modified) || (history && history->modified)) names.push_back(ListName(type));
    }
  }
  return names;
}

bool ConfigSerialiser::Write(int32_t reason) {
  std::optional<ScopedTimer> timer;
  if (settings_.VerboseInformation)
    timer.emplace("ConfigSerialiser::Write (" + std::to_string(reason) + ")");

  cached_.reset();
  if (db_ == nullptr || !db_->HasHandle()) return false;
  // Nothing to store: no transaction, so no wait for another program.
  if (PendingChanges(reason).empty()) return true;
  // A file of a newer version is only read (Trevix3::OpenDatabase).
  if (db_->IsReadOnly()) return false;
  // IMMEDIATE: the list writers read the rows they merge with before they
  // write, and SQLite does not wait out another program's lock for a
  // transaction that has begun reading. Taking the write lock first makes
  // the wait one wait, here, and the reads see what is stored now.
  if (db_->Execute("BEGIN IMMEDIATE;") != 0) return false;

  in_write_ = true;
  pending_clears_.clear();
  bool ok = true;
  // The step has already run when its result arrives here as an argument, so a failure is
  // remembered without holding back the tables after it.
  auto run = [&ok](bool step_ok) { ok = step_ok && ok; };

  if (reason == write_reason::kEverything) {
    run(WriteKeys());
    run(WritePeripherals());
    run(WriteSnapshotCustomisations());
    run(WriteWindows());
    run(WriteROMSettings());
    run(WriteMessagesShown());
    run(WriteMemoryTabs());
  }
  if (reason == write_reason::kEverything || reason == write_reason::kSnippets) run(WriteSnippets());
  if (reason == write_reason::kEverything || reason == write_reason::kWatches) run(WriteWatches());
  if (reason == write_reason::kEverything || reason == write_reason::kProfiles) run(WriteProfiles());
  if (reason == write_reason::kEverything || reason == write_reason::kRecentLists) {
    for (int32_t type : kListWriteOrder) {
      if (RecentList* list = settings_.RecentListOfType(type)) {
        run(WriteRecentList(*list, type));
      } else if (HistoryList* history = settings_.HistoryOfType(type)) {
        run(WriteHistory(*history, type));
      }
    }
  }
  cached_.reset();
  missing_insert_.reset();
  in_write_ = false;

  // Committed even when a step failed, since that table has already been rolled back to its own
  // savepoint. If the snippets fail and the watches succeed, the watches are stored and lose their
  // flag, the snippets stay pending and the method returns false.
  const int32_t commit = db_->Execute("COMMIT;");
  if (commit != 0) {
    // A COMMIT refused because of a lock leaves the transaction open, while other errors may
    // already have ended it, so this is checked first. The failed COMMIT's code is stored
    // afterwards for WriteAtExit to read.
    if (db_->InTransaction()) db_->Execute("ROLLBACK;");
    db_->StoreResult(commit);
    pending_clears_.clear();
    return false;
  }
  // Only now are flags and key records brought up to date. On the failure path above they are
  // dropped unrun, so everything still counts as changed.
  for (auto& clear : pending_clears_) clear();
  pending_clears_.clear();
  return ok;
}

ExitWriteResult ConfigSerialiser::WriteAtExit(int wait_ms) {
  ExitWriteResult result;
  // Tested before the connection, so a run that changed nothing reports success even with no
  // database open.
  if (PendingChanges(write_reason::kEverything).empty()) return result;
  if (db_ == nullptr || !db_->HasHandle()) {
    result.saved = false;
    result.unsaved = PendingChanges(write_reason::kEverything);
    result.reason = "the database is not open";
    return result;
  }
  // The limit covers the whole write (the lock, and a commit that waits for
  // readers) and stays for the rest of the shutdown, so that once another
  // program has kept the database for the whole wait nothing waits again.
  db_->WaitNoLongerThan(std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::max(wait_ms, 0)));
  result.saved = Write(write_reason::kEverything);
  const int32_t last = db_->GetLastResult();
  // Only the low byte of the code is compared, so extended codes count too: 517 & 0xFF is 5, which
  // is busy.
  result.busy = !result.saved && IsLockedOut(last);
  if (!result.saved) {
    // Asked again after the attempt, because tables that did commit have lost their flags; only
    // what is really left is named.
    result.unsaved = PendingChanges(write_reason::kEverything);
    if (result.busy) {
      result.reason = "another program kept the database busy";
    } else if (db_->IsReadOnly()) {
      result.reason = "the database was made by a newer version of Velvane and is only read";
    } else {
      result.reason = db_->GetErrorMessage();
      // "not an error" is SQLite's text for a result of success, which would explain nothing here,
      // so the bare result number is given instead.
      if (result.reason.empty() || result.reason == "not an error") {
        result.reason = "result " + std::to_string(last);
      }
    }
  }
  return result;
}
