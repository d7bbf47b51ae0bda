#include "core/database/trevix3.h"

#include "core/database/config.h"
#include "core/database/config_serialiser.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

const std::array<const char*, 21> kSchema = {
    "PRAGMA page_size=16384;",
    "CREATE TABLE IF NOT EXISTS configuration (cfg_key TEXT, cfg_value TEXT, UNIQUE (cfg_key));",
    "INSERT OR IGNORE INTO configuration VALUES('created by', 'Velvane 2.0.7');",
    "CREATE TABLE IF NOT EXISTS scripts (scr_filename TEXT, UNIQUE (scr_filename));",
    "CREATE TABLE IF NOT EXISTS log (log_severity INTEGER, log_date TEXT, log_text TEXT);",
    "CREATE TABLE IF NOT EXISTS archive (arc_id INTEGER PRIMARY KEY, arc_set INTEGER, "
    "arc_name TEXT, arc_date_added TEXT, arc_selections INTEGER, arc_selected INTEGER, "
    "arc_omit INTEGER, arc_date_last_selected TEXT, arc_sortval INTEGER, "
    "UNIQUE(arc_set, arc_name));",
    "CREATE TABLE IF NOT EXISTS guiconfig (cfg_key TEXT, cfg_value TEXT, UNIQUE(cfg_key));",
    "CREATE TABLE IF NOT EXISTS peripherals (per_model INTEGER PRIMARY KEY, "
    "per_peripherals INTEGER, UNIQUE(per_model));",
    "CREATE TABLE IF NOT EXISTS recent (rec_type INTEGER, rec_order INTEGER, rec_filename TEXT);",
    "CREATE TABLE IF NOT EXISTS blob (blb_id INTEGER PRIMARY KEY, blb_type INTEGER, "
    "blb_originalsize INTEGER, blb_compression INTEGER, blb_timestamp TEXT, blb_freetext TEXT, "
    "blb_data BLOB);",
    "CREATE TABLE IF NOT EXISTS windows (win_id INTEGER, win_x INTEGER, win_y INTEGER, "
    "win_width INTEGER, win_height INTEGER, win_state INTEGER, UNIQUE (win_id));",
    "CREATE TABLE IF NOT EXISTS breakpoints (brk_id, brk_machine INTEGER, brk_type INTEGER, "
    "brk_address INTEGER, brk_addressmask INTEGER, brk_rom INTEGER, brk_ram INTEGER, "
    "brk_enabled INTEGER, brk_oneshot INTEGER, brk_condition TEXT, brk_hitcounttype INTEGER, "
    "brk_hitcount INTEGER, brk_hitcountparam INTEGER, brk_text TEXT);",
    "CREATE TABLE IF NOT EXISTS messages_shown (msh_id INTEGER, UNIQUE(msh_id));",
    "CREATE TABLE IF NOT EXISTS rzxpart (rzp_type INTEGER, rzp_id INTEGER, "
    "rzp_creationtime TEXT, rzp_blobid INTEGER, rzp_snaptype INTEGER, rzp_snapformat INTEGER, "
    "rzp_tstates INTEGER, UNIQUE(rzp_id));",
    "CREATE TABLE IF NOT EXISTS dbgmemorytab (dmt_tabnum INTEGER, dmt_address INTEGER, "
    "dmt_expression TEXT, dmt_follow INTEGER, dmt_finddata TEXT, dmt_replacedata TEXT, "
    "dmt_count TEXT, dmt_tab_name TEXT, UNIQUE(dmt_tabnum));",
    "CREATE TABLE IF NOT EXISTS rom (rom_type INTEGER PRIMARY KEY, rom_userom INTEGER, "
    "rom_romfile TEXT, rom_usesymbol INTEGER, rom_symboltype INTEGER, rom_symbolfile TEXT, "
    "rom_uselisting INTEGER, rom_listingfile TEXT);",
    "CREATE TABLE IF NOT EXISTS dbgcache (dch_id INTEGER PRIMARY KEY, dch_type INTEGER, "
    "dch_srctype INTEGER, dch_origfile TEXT, dch_origfiletime INTEGER, dch_blobid INTEGER);",
    "CREATE TABLE IF NOT EXISTS snapcustom (snc_uuid TEXT, snc_displayname TEXT, "
    "snc_model INTEGER, snc_peripherals INTEGER, snc_ambiguousmodel INTEGER, snc_profile TEXT, "
    "UNIQUE(snc_uuid));",
    "CREATE TABLE IF NOT EXISTS snippet (snp_type INTEGER, snp_num INTEGER, snp_name TEXT, "
    "snp_code TEXT);",
    "CREATE TABLE IF NOT EXISTS profile (prf_profile_name TEXT, prf_ctrl_name TEXT, "
    "prf_emulated_joy INTEGER, prf_creation_date TEXT, prf_keys TEXT);",
    "CREATE TABLE IF NOT EXISTS watch (wat_num INTEGER, wat_expression TEXT, "
    "wat_last_value TEXT, wat_options TEXT);",
};

const std::array<const char*, 19> kTables = {
    "configuration", "scripts",  "log",          "archive",  "guiconfig",
    "peripherals",   "recent",   "blob",         "windows",  "breakpoints",
    "messages_shown", "rzxpart", "dbgmemorytab", "rom",      "dbgcache",
    "snapcustom",    "snippet",  "profile",      "watch",
};

// The companion files SQLite keeps beside a database; they belong to it and
// travel with it when it is moved aside.
const std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

void LogTrevix(int32_t severity, const std::string& text) { VelvyLog::Get().Log(severity, text); }

// Renames with the retries a file still held by another program may need:
// at once, then after 250, 500 and 750 ms.
bool RenameWithRetries(const fs::path& from, const fs::path& to) {
  for (int attempt = 1; attempt <= 4; ++attempt) {
    if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(250 * (attempt - 1)));
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
  }
  return false;
}

bool AnyExists(const fs::path& base) {
  std::error_code ec;
  if (fs::exists(base, ec)) return true;
  for (const char* suffix : kCompanionSuffixes) {
    if (fs::exists(fs::path(base.string() + suffix), ec)) return true;
  }
  return false;
}

}  // namespace

const std::array<const char*, 21>& Trevix3::Schema() { return kSchema; }
const std::array<const char*, 19>& Trevix3::TableNames() { return kTables; }

Trevix3::Trevix3() = default;

Trevix3::~Trevix3() {
  CloseDatabase();
  FinaliseStatements();
  m_db.Close();
}

void Trevix3::FinaliseStatements() {
  for (auto& slot : m_statements) slot.reset();
}

bool Trevix3::FailOpen(const char* what, const std::string& reason, int32_t rc) {
  LogTrevix(2, fmt::format("{}{} {}: {} (result {})", kTag, what, Quoted(m_databasePath), reason, rc));
  ReportDamage();
  return false;
}

void Trevix3::ReportDamage() {
  if (m_damageReported || !m_db.IsCorrupt() || m_storageMode != kStorageFile) return;
  m_damageReported = true;
  LogTrevix(2, fmt::format("{}The database {} is damaged or is not a database; it will be moved "
                     "aside when the program ends and a new one created at the next start.",
                     kTag, Quoted(m_databasePath)));
}

bool Trevix3::OpenDatabase() {
  m_damageReported = false;
  int32_t rc = 0;
  // Another program holding the database delays the start no longer than it
  // would delay the end: the opening waits for it as long as the write at
  // exit does, all statements together, and then goes on.
  struct StartupWait {
    Database& db;
    ~StartupWait() { db.SetBusyTimeout(Database::kDefaultBusyTimeoutMs); }
  } startupWait{m_db};
  const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWriteWaitMs);
  if (m_storageMode == kStorageFile && OpensNewerReadOnly(waitUntil)) return true;
  if (m_storageMode == kStorageFile) {
    rc = m_db.Open(m_databasePath);
    m_db.WaitNoLongerThan(waitUntil);
    if (rc == 0 && m_db.HasHandle()) {
      // The page size only takes effect while the file is still empty, so it
      // is set before the version stamp below writes the first page.
      m_db.Execute("PRAGMA page_size=16384;");
      int32_t version = 0;
      if (m_db.QueryInt("PRAGMA user_version;", version)) {
        if (version == kSchemaVersion) {
          // A table of an earlier layout.
          m_db.Execute("DROP TABLE IF EXISTS file;");
        } else if (version < kSchemaVersion) {
          m_db.SetUserVersion(kSchemaVersion);
        }
      }
    }
  } else {
    rc = m_db.OpenUTF8(":memory:");
  }
  if (rc != 0) {
    const char* text = sqlite3_errstr(rc);
    return FailOpen("Unable to open the database", text ? text : "unknown error", rc);
  }

  // IMMEDIATE: the schema texts read before they write, and SQLite does not
  // wait out another program's write lock for a transaction that has begun
  // reading (it answers "busy" at once to avoid a dead-lock). Taking the
  // write lock first lets the busy timeout absorb the other program.
  rc = m_db.Execute("BEGIN IMMEDIATE;");
  if (rc == SQLITE_BUSY && m_storageMode == kStorageFile) {
    LogTrevix(1, fmt::format("{}The database {} is held by another program: gave up waiting for it "
                             "after {} seconds, as long as the write at exit waits, and going on "
                             "with what can be read",
                             kTag, Quoted(m_databasePath), kExitWriteWaitMs / 1000));
    return false;
  }
  if (rc != 0)
    return FailOpen("Unable to create the tables of the database", m_db.GetErrorMessage(), rc);

  for (const char* sql : kSchema) {
    rc = m_db.Execute(sql);
    if (rc != 0) {
      std::string reason = m_db.GetErrorMessage();
      // Without this the transaction would stay open and every later write
      // of the run would be rolled back with it when the connection closes.
      m_db.Execute("ROLLBACK;");
      m_db.StoreResult(rc);
      return FailOpen("Unable to create the tables of the database", reason, rc);
    }
  }

  rc = m_db.Execute("COMMIT;");
  if (rc != 0) {
    std::string reason = m_db.GetErrorMessage();
    if (m_db.InTransaction()) {
      m_db.Execute("ROLLBACK;");
      m_db.StoreResult(rc);
    }
    return FailOpen("Unable to create the tables of the database", reason, rc);
  }

  if (m_storageMode == kStorageFile && m_useWAL) {
    rc = m_db.Execute("PRAGMA journal_mode=WAL;");
    if (rc != 0)
      LogTrevix(2, fmt::format("{}Unable to switch the database {} to write-ahead logging: {} "
                         "(result {})",
                         kTag, Quoted(m_databasePath), m_db.GetErrorMessage(), rc));
  }

  // A snapcustom table made before the profile column existed gains it.
  // (An empty-text default written with single quotes: a double-quoted ""
  // relies on SQLite's tolerance of double-quoted string literals.)
  if (sqlite3* handle = m_db.Handle()) {
    int mrc = sqlite3_table_column_metadata(handle, nullptr, "snapcustom", "snc_profile", nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    if (mrc != SQLITE_OK) {
      m_db.Execute(fmt::format("ALTER TABLE {} ADD COLUMN {} TEXT DEFAULT '';", "snapcustom",
                               "snc_profile"));
    }
  }
  return rc == 0;
}

bool Trevix3::OpensNewerReadOnly(std::chrono::steady_clock::time_point waitUntil) {
  // Looked at without the right to write first, so that a file a newer
  // version made is not touched at all: not its layout, not its journal.
  int32_t version = 0;
  // No file yet (a first start): nothing to look at, and SQLite would log
  // its failure to open one as an error.
  std::error_code missing;
  if (!std::filesystem::exists(m_databasePath, missing)) return false;
  if (m_db.OpenReadOnly(m_databasePath) != 0) {
    m_db.Close();
    return false;
  }
  m_db.WaitNoLongerThan(waitUntil);
  if (!m_db.QueryInt("PRAGMA user_version;", version) ||
      version <= kSchemaVersion) {
    m_db.Close();
    return false;
  }
  LogTrevix(1, fmt::format("{}The database {} was made by a newer version of Velvane (layout {}; this version "
                           "knows layout {}): its settings are read, but nothing is stored in it",
                           kTag, Quoted(m_databasePath), version, kSchemaVersion));
  return true;
}

void Trevix3::CloseDatabase() {
  if (!m_open) return;
  FinaliseStatements();
  const bool corrupt = m_db.IsCorrupt();
  if (corrupt) ReportDamage();
  m_db.Execute("pragma optimize;");
  m_db.Close();
  m_liveAttached = false;
  if (corrupt && m_storageMode == kStorageFile) RenameCorruptedDatabase(m_databasePath);
  m_open = false;
}

void Trevix3::RenameCorruptedDatabase(const fs::path& path) {
  fs::path target;
  for (int n = 1;; ++n) {
    target = fs::path(path.string() + "_corrupted_" + std::to_string(n) + ".sqlite");
    // A name is free only when neither it nor any companion of it exists, so
    // that no earlier moved-aside file is overwritten.
    if (!AnyExists(target)) break;
  }
  if (!RenameWithRetries(path, target)) {
    LogTrevix(2, fmt::format("{}Unable to move the damaged database {} to {}", kTag, Quoted(path),
                       Quoted(target)));
    return;
  }
  LogTrevix(1, fmt::format("{}Moved the damaged database {} to {}; a new database is created at the "
                     "next start",
                     kTag, Quoted(path), Quoted(target)));
  for (const char* suffix : kCompanionSuffixes) {
    fs::path from(path.string() + suffix);
    std::error_code ec;
    if (!fs::exists(from, ec)) continue;
    fs::path to(target.string() + suffix);
    if (RenameWithRetries(from, to)) continue;
    // A journal left behind would be applied to the new database that the
    // next start creates under the old name; better lose it.
    fs::remove(from, ec);
    LogTrevix(2, fmt::format("{}Unable to move {} beside the damaged database; it was removed", kTag,
                       Quoted(from)));
  }
}

void Trevix3::AttachLiveFileTable() {
  if (m_liveAttached) return;
  int32_t rc = m_db.Execute("ATTACH database ':memory:' AS live;");
  if (rc == 0) {
    rc = m_db.Execute("CREATE TABLE live.file(fil_name text primary key);");
    if (rc != 0) {
      // Leave nothing attached, or the next attempt would fail for good.
      m_db.Execute("DETACH live;");
      m_db.StoreResult(rc);
    }
  }
  m_liveAttached = rc == 0;
  if (!m_liveAttached) return;
  if (!m_statements[0])
    m_statements[0] = m_db.PrepareSQL("INSERT OR IGNORE INTO live.file(fil_name) VALUES(?);");
  if (m_statements[0]) m_statements[0]->ClearResults();
}

Statement* Trevix3::CachedStatement(int slot, const char* sql) {
  auto& stmt = m_statements[static_cast<size_t>(slot)];
  if (!stmt) stmt = m_db.PrepareSQL(sql);
  if (stmt) stmt->ClearResults();
  return stmt.get();
}

// The library settings as the process-wide settings object holds them.
static LibrarySettings LibrarySettingsFromConfig() {
  const Config& cfg = Config::Get();
  LibrarySettings s;
  s.archiveFolder = cfg.ArchiveFolder;
  s.libraryFolders.assign(cfg.recent_library_folders.Items().begin(),
                          cfg.recent_library_folders.Items().end());
  s.includeDefaultArchive = cfg.IncludeDefaultArchive;
  s.includeCompressedFilesInArchive = cfg.IncludeCompressedFilesInArchive;
  s.screenSaverEdition = cfg.edition == edition::kScreenSaver;
  s.verboseInformation = cfg.VerboseInformation;
  return s;
}

LibrarySettings Trevix3::CurrentSettings() const {
  LibrarySettings settings = m_settingsSource ? m_settingsSource() : LibrarySettingsFromConfig();
  if (settings.snapshotFolder.empty()) settings.snapshotFolder = Folders::Get().GetSnapshotFolder();
  return settings;
}
