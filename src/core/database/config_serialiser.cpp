#include "core/database/config_serialiser.h"

#include "core/database/config_keys.h"
#include "core/database/sqlite_db.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

namespace {

constexpr int32_t kRow = 100;
constexpr int32_t kDone = 101;

// The text of a stored value that is not a whole number; nothing when it is
// one (an integer, or text that reads wholly as one).
std::optional<std::string> NotAnInteger(Statement& statement) {
  sqlite3_stmt* handle = statement.Handle();
  if (handle == nullptr) return std::nullopt;
  const int type = sqlite3_column_type(handle, 0);
  if (type == SQLITE_INTEGER) return std::nullopt;
  const unsigned char* raw = sqlite3_column_text(handle, 0);
  std::string text = raw ? reinterpret_cast<const char*>(raw) : "";
  if (type == SQLITE_TEXT && !text.empty()) {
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

ConfigSerialiser::ConfigSerialiser(Config& settings, Database* connection)
    : db_(connection),
      table_(settings.edition == edition::kScreenSaver ? "configuration" : "guiconfig"),
      select_text_("SELECT cfg_value FROM " + table_ + " WHERE cfg_key=?;"),
      insert_text_("INSERT OR REPLACE INTO " + table_ + " VALUES (?,?);"),
      settings_(settings),
      profiles_(&StoredControllerProfiles::Get()) {}

ConfigSerialiser::~ConfigSerialiser() = default;

std::unique_ptr<Statement> ConfigSerialiser::Prepare(const char* sql) {
  if (db_ == nullptr) {
    read_failed_ = true;
    return nullptr;
  }
  auto statement = db_->PrepareSQL(sql);
  if (!statement) read_failed_ = true;
  return statement;
}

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
  if (cached_ && cached_is_insert_) cached_.reset();
  if (!cached_) {
    cached_ = Prepare(select_text_.c_str());
    cached_is_insert_ = false;
  }
  if (!cached_) return false;
  bool result = false;
  if (cached_->BindKey(key) == 0) {
    const int32_t rc = cached_->Step();
    NoteReadResult(rc);
    if (rc == kRow) {
      result = get(*cached_, value);
    } else if (missing_keys_ != nullptr) {
      missing_keys_->emplace_back(key);
    } else {
      VelvyLog::Get().Log(1, "[CSBS] Couldn't query config key: " + std::string(key));
    }
  }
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

template <typename Binder>
bool ConfigSerialiser::WriteKeyWith(std::string_view key, Binder bind) {
  if (cached_ && !cached_is_insert_) cached_.reset();
  if (!cached_ && db_ != nullptr) {
    cached_ = db_->Prepare(insert_text_);
    cached_is_insert_ = true;
  }
  if (!cached_) return false;
  bool result = false;
  if (cached_->BindKey(key) == 0 && bind(*cached_) == 0) result = cached_->Step() == kDone;
  cached_->ResetKeepBindings();
  return result;
}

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
  return WriteKeyWith(key, [&](Statement& s) { return s.BindWString(2, value.u16string()); });
}

void ConfigSerialiser::ReadKeys() {
  // Inside Read the missing keys are reported once the whole read is done.
  if (missing_keys_ != nullptr) {
    ReadEachKey();
    return;
  }
  std::vector<std::string> missing;
  missing_keys_ = &missing;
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
  for (const ConfigKey& key : GetConfigKeys()) {
    if (!key.read_back) continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings_.*member)>;
          T& field = settings_.*member;
          if constexpr (std::is_same_v<T, int32_t>) {
            int32_t v = 0;
            std::optional<std::string> unreadable;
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
            if (ApplyKeyRange(key, wide)) {
              field = static_cast<int32_t>(wide);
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
              wide = v;
            } else if (!ReadKey(key.key, wide)) {
              return;
            }
            if (ApplyKeyRange(key, wide)) field = static_cast<uint64_t>(wide);
          } else if constexpr (std::is_same_v<T, double>) {
            double v = 0;
            if (!ReadKey(key.key, v)) return;
            if (ApplyKeyRange(key, v)) field = v;
          } else {
            T v = field;
            if (ReadKey(key.key, v)) field = std::move(v);
          }
        },
        key.field);
  }
}

bool ConfigSerialiser::WriteKeys() {
  if (!BeginTableChange()) return false;
  bool ok = true;
  for (const ConfigKey& key : GetConfigKeys()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings_.*member)>;
          const T& field = settings_.*member;
          bool stored;
          if constexpr (std::is_same_v<T, uint64_t>) {
            stored = WriteKey(key.key, static_cast<int64_t>(field));
          } else if constexpr (std::is_same_v<T, std::string>) {
            stored = WriteKey(key.key, std::string_view(field));
          } else {
            stored = WriteKey(key.key, field);
          }
          ok = ok && stored;
        },
        key.field);
  }
  return EndTableChange(ok, nullptr);
}

// ---------------------------------------------------------------------------
// Table changes

bool ConfigSerialiser::BeginTableChange() {
  if (db_ == nullptr || !db_->HasHandle()) return false;
  return db_->Execute("SAVEPOINT settings_table;") == 0;
}

bool ConfigSerialiser::EndTableChange(bool ok, std::function<void()> clear_flags) {
  if (ok) ok = db_->Execute("RELEASE settings_table;") == 0;
  if (!ok) {
    const int32_t failure = db_->GetLastResult();
    db_->Execute("ROLLBACK TO settings_table;");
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
  snippet_rows_ = -1;
  customisation_rows_ = -1;
  cached_.reset();

  std::vector<std::string> missing;
  missing_keys_ = &missing;
  ReadKeys();
  ReadPeripherals();
  ReadSnapshotCustomisations();

  if (auto recent = Prepare("SELECT rec_filename FROM recent WHERE rec_type=? ORDER BY rec_order;")) {
    static const int32_t kReadOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 11, 12, 13, 10, 16, 15, 17};
    for (int32_t type : kReadOrder) {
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
      Write(write_reason::kEverything);
    }
  }
  return found_;
}

bool ConfigSerialiser::Write(int32_t reason) {
  std::optional<ScopedTimer> timer;
  if (settings_.VerboseInformation)
    timer.emplace("ConfigSerialiser::Write (" + std::to_string(reason) + ")");

  cached_.reset();
  if (db_ == nullptr || !db_->HasHandle()) return false;
  if (db_->Execute("BEGIN;") != 0) return false;

  in_write_ = true;
  pending_clears_.clear();
  bool ok = true;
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
    static const int32_t kWriteOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 11, 12, 13, 10, 15, 16, 17};
    for (int32_t type : kWriteOrder) {
      if (RecentList* list = settings_.RecentListOfType(type)) {
        run(WriteRecentList(*list, type));
      } else if (HistoryList* history = settings_.HistoryOfType(type)) {
        run(WriteHistory(*history, type));
      }
    }
  }
  cached_.reset();
  in_write_ = false;

  const int32_t commit = db_->Execute("COMMIT;");
  if (commit != 0) {
    if (db_->InTransaction()) db_->Execute("ROLLBACK;");
    db_->StoreResult(commit);
    pending_clears_.clear();
    return false;
  }
  for (auto& clear : pending_clears_) clear();
  pending_clears_.clear();
  return ok;
}
