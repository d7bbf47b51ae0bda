#pragma once

// The application database: the one SQLite connection of a program, the file
// "Velvane.sqlite" shared by the three programs, its schema, the blob store,
// the stored log and the software library index ("Trevix").
//
// Every table is created with CREATE TABLE IF NOT EXISTS inside one
// transaction at every opening, so an existing file keeps its tables and
// rows. A file found damaged (SQLite result 11) or found not to be a
// database (26) during a run is moved aside when the database closes, under
// its name followed by "_corrupted_N.sqlite" (with its "-wal", "-shm" and
// "-journal" companions), and the next start creates a fresh file.
//
// Trevix3 has no lock of its own: the library and blob operations are used
// by one thread at a time. The connection runs in SQLite's serialised mode,
// so the database log emitter may write through it from any thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/sqlite_db.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"

// One library entry as the library operations hand it out.
struct ArchiveEntry {
  std::string name;  // arc_name: the file's full path
  std::string dateLastSelected;
  std::string dateAdded;
  int32_t selections = 0;

  void Clear() {
    name.clear();
    dateLastSelected.clear();
    dateAdded.clear();
    selections = 0;
  }
};

// The settings the library scan and the blob reader consult. The owner
// installs a source that reads them from the settings object at the moment
// they are needed (Trevix3::SetLibrarySettingsSource).
struct LibrarySettings {
  std::filesystem::path archiveFolder;                // ArchiveFolder
  std::vector<std::filesystem::path> libraryFolders;  // the "archive" recent list
  bool includeDefaultArchive = true;                  // IncludeDefaultArchive
  bool includeCompressedFilesInArchive = false;       // IncludeCompressedFilesInArchive
  bool screenSaverEdition = false;                    // settings edition 2
  bool verboseInformation = false;                    // VerboseInformation
  // The "Snapshots" support folder; empty takes the folder locator's.
  std::filesystem::path snapshotFolder;
};

// Splits a library search text at single spaces: pieces beginning with
// "ext:" give lower-cased extensions with a leading "." (split at commas);
// every other piece is appended to the name text, one space apart.
void ParseLibraryFilter(const std::string& filter, std::vector<std::string>& extensions,
                        std::string& name);

class Trevix3 {
 public:
  static constexpr int kStatementSlots = 11;
  static constexpr int32_t kSchemaVersion = 1;
  static constexpr int32_t kPageSize = 16384;
  static constexpr const char* kCreatedBy = "Velvane 2.0.7";
  // The tag of its log lines.
  static constexpr const char* kTag = "[TRV3] ";
  // Storage mode 1: the database is the file at the database path; any other
  // value: a private in-memory database.
  static constexpr int32_t kStorageFile = 1;

  // The schema, in the order it is executed at every opening: the page size,
  // the table configuration, its "created by" row, then the other 18 tables.
  static const std::array<const char*, 21>& Schema();
  // The 19 table names in creation order.
  static const std::array<const char*, 19>& TableNames();

  Trevix3();
  ~Trevix3();
  Trevix3(const Trevix3&) = delete;
  Trevix3& operator=(const Trevix3&) = delete;

  // --- Opening and closing -------------------------------------------------

  // Opens the connection according to the storage mode and brings the schema
  // up to date; true on success. A failure is logged with its reason and
  // leaves nothing half done: a schema transaction that failed is rolled
  // back. The storage mode, the path and the WAL flag are set before.
  // A file whose layout (user_version) is newer than this version knows is
  // opened read-only, with a warning, and its layout left as it is: nothing
  // is written to it (IsReadOnly).
  bool OpenDatabase();
  // Whether the open file may not be written: made by a newer version.
  bool IsReadOnly() const { return m_db.IsReadOnly(); }
  // Finalises the cached statements, optimises and closes the connection, and
  // moves a damaged file aside. Does nothing unless the object is open.
  void CloseDatabase();
  // Says once, when the connection has met a damaged file (at opening or in
  // any page read since), that the file will be moved aside on closing.
  void ReportDamage();
  // Attaches the in-memory schema "live" used by a library scan and prepares
  // the insert into it (statement slot 0).
  void AttachLiveFileTable();

  Database& GetDatabase() { return m_db; }

  void SetStorageMode(int32_t mode) { m_storageMode = mode; }
  int32_t GetStorageMode() const { return m_storageMode; }
  void SetDatabasePath(const std::filesystem::path& path) { m_databasePath = path; }
  const std::filesystem::path& GetDatabasePath() const { return m_databasePath; }
  void SetUseWAL(bool on) { m_useWAL = on; }
  bool GetUseWAL() const { return m_useWAL; }
  // The application sets the open flag right after OpenDatabase when the
  // connection holds a handle.
  void SetOpen(bool open) { m_open = open; }
  bool IsOpen() const { return m_open; }
  bool IsLiveTableAttached() const { return m_liveAttached; }

  // --- Blob store and stored log ---------------------------------------------

  // Stores one blob (compressed with zlib when asked and when that makes it
  // shorter); id receives its row id, 0 when nothing was stored.
  bool InsertBlob(const std::vector<uint8_t>& data, int32_t type, bool compress,
                  const std::string& label, int64_t& id);
  // Reads one blob back, inflating it when needed. caller names the reader
  // in the timing line written when VerboseInformation is on.
  bool ReadBlob(int64_t id, std::string_view caller, std::string& label, std::string& timestamp,
                std::vector<uint8_t>& data);

  // Number of stored log lines; 0 when the query fails.
  int64_t GetLogCount();
  // Hands every stored log line, oldest first, to the callback in batches of
  // at most kLogBatchSize; the callback answers false to stop.
  static constexpr size_t kLogBatchSize = 500;
  void ReadDBLog(const std::function<bool(const std::vector<VelvyLog::Entry>&)>& callback);
  // Writes the stored log to a text file, one "time text" line per entry.
  // Status::error_saving_file when the file cannot be opened or written.
  Status ExportDBLog(const std::filesystem::path& path);

  // --- Software library --------------------------------------------------------

  void SetLibrarySettingsSource(std::function<LibrarySettings()> source) {
    m_settingsSource = std::move(source);
  }
  void SetLibrarySet(int32_t set) { m_librarySet = set; }
  int32_t GetLibrarySet() const { return m_librarySet; }
  void SetRescanDue(bool due) { m_rescanDue = due; }
  bool IsRescanDue() const { return m_rescanDue; }
  void SetScanned(bool scanned) { m_scanned = scanned; }
  bool IsScanned() const { return m_scanned; }
  uint32_t GetFileCount() const { return m_fileCount; }
  uint32_t GetAddedCount() const { return m_addedCount; }
  uint32_t GetRemovedCount() const { return m_removedCount; }
  const std::map<std::filesystem::path, int64_t>& GetFolderCounts() const {
    return m_folderCounts;
  }

  // Prepares the library on first use: rescans when due, else counts the set.
  void EnsureScanned();
  // Scans every configured folder into the set.
  void ScanArchive();
  // Walks one folder tree into the live table.
  void ScanFolder(const std::filesystem::path& folder);
  // Offers one file to the live table.
  void AddFileName(const std::filesystem::path& file);
  // Merges the live table into the set and detaches it.
  void UpdateArchiveTable();
  // Forgets the counts, the scanned state and the cached statements.
  void ClearCache();

  // The next entry of the current no-repeat cycle; record marks it selected.
  bool SelectNext(ArchiveEntry& entry, bool record);
  // The entry at a position of the set.
  bool GetEntryAt(ArchiveEntry& entry, uint64_t index, bool record);
  // Records a selection of the named entry and reads back its count and date.
  bool MarkSelected(ArchiveEntry& entry);
  // Starts a new cycle with fresh random keys.
  void ResetSelection();
  // Appends every entry of the set; returns the number appended.
  size_t ListEntries(std::vector<ArchiveEntry>& entries, bool newestFirst);
  // Appends the entries matching a search text; returns the number appended.
  size_t Search(std::vector<ArchiveEntry>& entries, const std::string& filter, bool newestFirst);

 private:
  // Moves the file at path (and its SQLite companion files) aside.
  void RenameCorruptedDatabase(const std::filesystem::path& path);
  LibrarySettings CurrentSettings() const;
  void FinaliseStatements();
  // Prepares a cached slot when empty and clears its kept results; null when
  // it cannot be prepared.
  Statement* CachedStatement(int slot, const char* sql);
  bool ReadListRow(Statement& stmt, ArchiveEntry& entry);
  bool FailOpen(const char* what, const std::string& reason, int32_t rc);
  // Opens a file made by a newer version read-only (true); else leaves
  // nothing open (false).
  bool OpensNewerReadOnly(std::chrono::steady_clock::time_point waitUntil);

  int32_t m_storageMode = 0;
  bool m_rescanDue = true;
  uint32_t m_fileCount = 0;
  uint32_t m_addedCount = 0;
  uint32_t m_removedCount = 0;
  bool m_scanned = false;
  bool m_open = false;
  bool m_liveAttached = false;
  bool m_useWAL = true;
  bool m_damageReported = false;
  Database m_db;
  std::array<std::unique_ptr<Statement>, kStatementSlots> m_statements;
  std::filesystem::path m_databasePath;
  int32_t m_librarySet = 0;
  std::map<std::filesystem::path, int64_t> m_folderCounts;
  std::function<LibrarySettings()> m_settingsSource;
};
