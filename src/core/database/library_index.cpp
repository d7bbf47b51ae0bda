// The software library index ("Trevix"): the table archive of the
// application database, filled by scanning folders, read by no-repeat random
// picks, by position, and by listing and search.
//
// A scan never queries the archive table per file: the walk only inserts
// names into an in-memory table (schema "live") whose primary key removes
// duplicates, and two set statements then bring the set up to date.

#include <algorithm>
#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "core/database/trevix3.h"
#include "core/foundations/file_types.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// Cached statement slots.
constexpr int kSlotLiveInsert = 0;
constexpr int kSlotSelectNext = 1;
constexpr int kSlotMarkSelected = 2;
constexpr int kSlotList = 3;
// The sort direction is part of the SQL text and cannot be bound as a parameter, so the
// newest-first variants need statements and slots of their own.
constexpr int kSlotListNewest = 4;
constexpr int kSlotSearch = 5;
constexpr int kSlotSearchNewest = 6;
constexpr int kSlotAtPosition = 7;
constexpr int kSlotSelectionInfo = 10;

// Takes the unselected, non-omitted row with the lowest arc_sortval. Those values are random, so
// the pick looks random while the query itself stays deterministic until a row is marked or the
// set is reshuffled.
constexpr const char kSqlSelectNext[] =
    "SELECT arc_name, arc_selections FROM archive WHERE arc_set=? AND arc_selected=0 AND "
    "arc_omit=0 ORDER by arc_sortval LIMIT 1;";
// The database does the increment, so the caller's copy of the count is out of date afterwards;
// MarkSelected reads it back. datetime('now') is in UTC.
constexpr const char kSqlMarkSelected[] =
    "UPDATE archive SET arc_selected=1, arc_selections=(arc_selections+1),"
    "arc_date_last_selected=datetime('now') WHERE arc_set=? AND arc_name=?;";
constexpr const char kSqlList[] =
    "SELECT arc_name,arc_date_added,arc_selections,arc_date_last_selected FROM archive WHERE "
    "arc_set=?;";
// datetime('now') writes year first at fixed width, so sorting the text in descending order also
// sorts by time.
constexpr const char kSqlListNewest[] =
    "SELECT arc_name,arc_date_added,arc_selections,arc_date_last_selected FROM archive WHERE "
    "arc_set=? ORDER BY arc_date_added DESC;";
constexpr const char kSqlSearch[] =
    "SELECT arc_name,arc_date_added,arc_selections,arc_date_last_selected FROM archive WHERE "
    "arc_set=? AND arc_name LIKE ?;";
constexpr const char kSqlSearchNewest[] =
    "SELECT arc_name,arc_date_added,arc_selections,arc_date_last_selected FROM archive WHERE "
    "arc_set=? AND arc_name LIKE ? ORDER BY arc_date_added DESC;";
constexpr const char kSqlAtPosition[] =
    "SELECT arc_name,arc_selections,arc_date_last_selected FROM archive WHERE arc_set=? LIMIT 1 "
    "OFFSET ?;";
constexpr const char kSqlSelectionInfo[] =
    "SELECT arc_selections,arc_date_last_selected FROM archive WHERE arc_set=? AND arc_name=?;";

void LogLibrary(int32_t severity, const std::string& text) { VelvyLog::Get().Log(severity, text); }

std::string AsciiLower(std::string text) {
  // The cast to unsigned char is required: std::tolower has undefined behaviour for negative
  // values, which bytes above 127 become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The error_code overload does not throw, so a folder that cannot be examined simply counts as not
// excluded.
bool HoldsExcludeFile(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kFolderScanExcludeFileName, ec);
}

}  // namespace

// Splits the filter at spaces: "ext:" pieces give extensions, the others are rejoined with single
// spaces as the name. "blue  ext:Z80,,tap moon" yields ".z80" and ".tap" plus the name "blue
// moon". Both outputs are appended to, so the caller passes them empty.
void ParseLibraryFilter(const std::string& filter, std::vector<std::string>& extensions,
                        std::string& name) {
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(' ', start);
    if (end == std::string::npos) end = filter.size();
    std::string piece = filter.substr(start, end - start);
    // After the last piece end equals the size, so start becomes size + 1 and the loop stops.
    start = end + 1;
    if (piece.empty()) continue;
    // The prefix is matched case-sensitively, so "EXT:tap" becomes part of the name. compare
    // clamps to the piece's length, so pieces shorter than four characters are fine.
    if (piece.compare(0, 4, "ext:") == 0) {
      std::string list = AsciiLower(piece.substr(4));
      size_t from = 0;
      while (from <= list.size()) {
        size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        std::string ext = list.substr(from, comma - from);
        // The dot is added here because Search compares against an extension that includes it.
        if (!ext.empty()) extensions.push_back("." + ext);
        from = comma + 1;
      }
      continue;
    }
    if (!name.empty()) name += ' ';
    name += piece;
  }
}

// Runs at most once until ClearCache lowers m_scanned. With a rescan due it walks the folders;
// otherwise the rows already in the table are used and just their number is loaded.
void Trevix3::EnsureScanned() {
  if (m_scanned) return;
  m_scanned = true;
  if (m_rescanDue) {
    ClearCache();
    ScanArchive();
    // ClearCache has lowered the flag again, so it must be raised a second time or the next call
    // would repeat the scan.
    m_scanned = true;
    return;
  }
  int32_t count = 0;
  if (m_db.QueryInt(fmt::format("SELECT COUNT(*) FROM archive WHERE arc_set={};", m_librarySet)
                        .c_str(),
                    count))
    m_fileCount = static_cast<uint32_t>(count);
}

// Collects names from all the configured folders first and updates the table once at the end. It
// relies on m_fileCount starting at 0, which ClearCache sees to.
void Trevix3::ScanArchive() {
  const LibrarySettings settings = CurrentSettings();
  if (!settings.archiveFolder.empty() && m_storageMode == kStorageFile) {
    LogLibrary(0, fmt::format("{}Scanning the main archive folder: {}", kTag,
                       settings.archiveFolder.string()));
    ScanFolder(settings.archiveFolder);
  }
  if (!settings.screenSaverEdition) {
    for (const fs::path& folder : settings.libraryFolders) {
      LogLibrary(0, fmt::format("{}Scanning library folder: {}", kTag, folder.string()));
      ScanFolder(folder);
    }
  }
  // The snapshots folder is also the fallback: when the folders before it gave no file, it is
  // scanned whatever the setting says.
  if (settings.includeDefaultArchive || m_fileCount == 0) {
    LogLibrary(0, fmt::format("{}Scanning the Velvane snapshots folder: {}", kTag,
                       settings.snapshotFolder.string()));
    ScanFolder(settings.snapshotFolder);
  }
  // This has to follow the last ScanFolder, since rows whose names are not in the live table by
  // now are deleted.
  UpdateArchiveTable();
  m_db.VacuumIfWorthwhile();
}

void Trevix3::ScanFolder(const fs::path& folder) {
  AttachLiveFileTable();
  const uint32_t before = m_fileCount;
  // An excluded or empty root is not walked, but still gets its entry in m_folderCounts, with 0.
  if (!folder.empty() && HoldsExcludeFile(folder)) {
    LogLibrary(0, fmt::format("{}Excluding following folder from Trevix: \"{}\"", kTag, folder.string()));
  } else if (!folder.empty()) {
    const bool includeZip = CurrentSettings().includeCompressedFilesInArchive;
    std::error_code ec;
    // Folders that cannot be opened are skipped; the rest of the tree is
    // still walked. Symbolic links to folders are not followed, so a link
    // loop cannot make the walk endless.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    // A root that cannot be opened, such as a missing folder, sets ec in the constructor, so the
    // loop body never runs.
    while (!ec && it != end) {
      const fs::directory_entry& entry = *it;
      // A separate error code keeps a failed type query from ending the walk; such an entry counts
      // as no folder and is judged by its path.
      std::error_code typeEc;
      if (entry.is_directory(typeEc)) {
        // The iterator would enter this folder on the next increment, so recursion has to be
        // called off before that.
        if (HoldsExcludeFile(entry.path())) it.disable_recursion_pending();
      } else {
        const fs::path& path = entry.path();
        if (FileTypeFromPath(path) != FileType::none || (includeZip && IsZipPath(path)))
          AddFileName(path);
      }
      it.increment(ec);
      if (ec) {
        // An entry that cannot be read ends its folder, not the scan: step
        // out of it and go on with the next one.
        while (ec && it != end && it.depth() > 0) {
          ec.clear();
          it.pop(ec);
        }
      }
    }
  }
  // Stores the growth of m_fileCount during this call, not the running total: from 120 to 150
  // gives 30.
  m_folderCounts[folder] = static_cast<int64_t>(m_fileCount) - static_cast<int64_t>(before);
}

void Trevix3::AddFileName(const fs::path& file) {
  Statement* stmt = m_statements[kSlotLiveInsert].get();
  if (!stmt) return;
  stmt->BindString(1, file.string());
  // 101 is SQLITE_DONE. The name counts just when its insert ran to completion; on another result
  // m_fileCount stays unchanged.
  if (stmt->Step() == 101) ++m_fileCount;
  stmt->ResetKeepBindings();
}

void Trevix3::UpdateArchiveTable() {
  AttachLiveFileTable();
  // Deletes before inserting, so that each statement's change count can be read on its own. If the
  // live table is empty, NOT IN holds for every row and the whole set is removed.
  int32_t rc = m_db.Execute(fmt::format(
      "DELETE FROM archive WHERE arc_set={} AND arc_name NOT IN (SELECT fil_name FROM "
      "live.file);",
      m_librarySet));
  if (rc != 0) {
    LogLibrary(0, fmt::format("{}Unable to update the file database from the in-memory version: {}",
                       kTag, m_db.GetErrorMessage()));
    m_removedCount = 0;
  } else {
    // SQLite reports the changes of the latest completed write, so this must be read before the
    // insert below runs.
    m_removedCount = static_cast<uint32_t>(m_db.GetChanges());
  }
  // OR IGNORE skips rows that would break a uniqueness constraint instead of failing the
  // statement. New rows start unselected with a count of 0, and random() is evaluated per row,
  // giving each its own place in the pick order.
  rc = m_db.Execute(fmt::format(
      "INSERT OR IGNORE INTO archive (arc_set, arc_name, arc_date_added, arc_selections, "
      "arc_selected, arc_omit, arc_date_last_selected, arc_sortval) SELECT {}, fil_name, "
      "datetime('now'), 0, 0, 0, '', random() FROM live.file;",
      m_librarySet));
  if (rc != 0) {
    LogLibrary(0, fmt::format("{}Unable to update the file database from the in-memory version:{}", kTag,
                       m_db.GetErrorMessage()));
    m_addedCount = 0;
  } else {
    m_addedCount = static_cast<uint32_t>(m_db.GetChanges());
  }
  // The live insert refers to the schema about to go; it is prepared again
  // when the next scan attaches it.
  m_statements[kSlotLiveInsert].reset();
  m_db.Execute("DETACH live;");
  // The flag must follow the detach, so that the next scan attaches a fresh live table.
  m_liveAttached = false;
  LogLibrary(0, fmt::format("{}{} total files in the library, {} added, {} no longer in library", kTag,
                     m_fileCount, m_addedCount, m_removedCount));
  for (const auto& [folder, count] : m_folderCounts)
    LogLibrary(0, fmt::format("{}  {} supported files found in {}", kTag, count, folder.string()));
}

// Resets the counters and drops the prepared statements; the archive rows stay. The next
// EnsureScanned then loads or scans again.
void Trevix3::ClearCache() {
  m_fileCount = 0;
  m_addedCount = 0;
  m_removedCount = 0;
  m_scanned = false;
  m_folderCounts.clear();
  FinaliseStatements();
}

// Returns the next file of the current round. With record false the row is not marked, so a
// repeated call gives the same file again.
bool Trevix3::SelectNext(ArchiveEntry& entry, bool record) {
  EnsureScanned();
  entry.Clear();
  if (m_fileCount == 0) return false;
  // The second pass serves the end of a round. With three files, the fourth recorded pick finds no
  // row, ResetSelection frees all three, and pass two picks one. If every row is omitted, both
  // passes find nothing and the result is false.
  for (int pass = 0; pass < 2; ++pass) {
    Statement* stmt = CachedStatement(kSlotSelectNext, kSqlSelectNext);
    if (!stmt) return false;
    stmt->BindInt(1, m_librarySet);
    int32_t rc = stmt->Step();
    if (rc == 100) {
      bool ok = stmt->GetColumnString(0, entry.name);
      // The read stands left of "&& ok" so that it still runs when an earlier column failed.
      ok = stmt->GetColumnInt(1, entry.selections) && ok;
      // The values are already in entry, so the select can end before MarkSelected writes to the
      // same table.
      stmt->Reset();
      if (ok && record) MarkSelected(entry);
    } else {
      stmt->Reset();
      // Only 101, no row left, starts a new round; an error must not wipe the selection marks.
      if (rc == 101) ResetSelection();
    }
    if (!entry.name.empty()) return true;
  }
  return !entry.name.empty();
}

// Marks the file and refreshes entry from the stored row: a count read as 4 comes back as 5, with
// the new date. Returns true only when both values were read back, so a name not in the set gives
// false.
bool Trevix3::MarkSelected(ArchiveEntry& entry) {
  Statement* update = CachedStatement(kSlotMarkSelected, kSqlMarkSelected);
  if (!update) return false;
  update->Bind(1, m_librarySet, entry.name);
  bool result = false;
  if (update->Step() == 101) {
    Statement* info = CachedStatement(kSlotSelectionInfo, kSqlSelectionInfo);
    if (info) {
      info->Bind(1, m_librarySet, entry.name);
      if (info->Step() == 100) {
        bool ok = info->GetColumnInt(0, entry.selections);
        result = info->GetColumnString(1, entry.dateLastSelected) && ok;
      }
      info->Reset();
    }
  }
  update->Reset();
  return result;
}

// Drawing new sort values gives the next round a different order; clearing arc_selected alone
// would replay the previous one. The selection counts are kept.
void Trevix3::ResetSelection() {
  int32_t rc = m_db.Execute(fmt::format(
      "UPDATE archive SET arc_selected=0, arc_sortval=random() WHERE arc_set={};", m_librarySet));
  if (rc != 0)
    LogLibrary(0, fmt::format("{}Unable to set all files ready for selection.", kTag));
  else
    LogLibrary(0, fmt::format("{}All files selected. All files are eligible for selection again.", kTag));
}

// Zero-based: with 5 files, 0 to 4 are accepted. Unlike SelectNext it also reaches omitted and
// already selected rows.
bool Trevix3::GetEntryAt(ArchiveEntry& entry, uint64_t index, bool record) {
  EnsureScanned();
  entry.Clear();
  if (index >= m_fileCount) return false;
  Statement* stmt = CachedStatement(kSlotAtPosition, kSqlAtPosition);
  if (!stmt) return false;
  stmt->Bind(1, m_librarySet, static_cast<int32_t>(index));
  if (stmt->Step() == 100) {
    bool ok = stmt->GetColumnString(0, entry.name);
    ok = stmt->GetColumnInt(1, entry.selections) && ok;
    ok = stmt->GetColumnString(2, entry.dateLastSelected) && ok;
    if (ok && record) MarkSelected(entry);
  }
  stmt->Reset();
  return !entry.name.empty();
}

// The column numbers follow the select list shared by the list and search statements; a change
// there must be made in all four and here.
bool Trevix3::ReadListRow(Statement& stmt, ArchiveEntry& entry) {
  entry.Clear();
  bool ok = stmt.GetColumnString(0, entry.name);
  ok = stmt.GetColumnString(1, entry.dateAdded) && ok;
  ok = stmt.GetColumnInt(2, entry.selections) && ok;
  ok = stmt.GetColumnString(3, entry.dateLastSelected) && ok;
  return ok;
}

// Appends to entries without clearing it and returns just the number added. It reads the table as
// it stands; Search calls EnsureScanned beforehand.
size_t Trevix3::ListEntries(std::vector<ArchiveEntry>& entries, bool newestFirst) {
  Statement* stmt = newestFirst ? CachedStatement(kSlotListNewest, kSqlListNewest)
                                : CachedStatement(kSlotList, kSqlList);
  if (!stmt) return 0;
  stmt->BindInt(1, m_librarySet);
  size_t appended = 0;
  while (stmt->Step() == 100) {
    ArchiveEntry entry;
    if (!ReadListRow(*stmt, entry)) continue;
    entries.push_back(std::move(entry));
    ++appended;
  }
  stmt->Reset();
  return appended;
}

// The name is matched in SQL, the extensions afterwards in the loop. A filter such as "ext:" or a
// lone space yields neither, and the whole set is listed.
size_t Trevix3::Search(std::vector<ArchiveEntry>& entries, const std::string& filter,
                       bool newestFirst) {
  std::vector<std::string> extensions;
  std::string name;
  ParseLibraryFilter(filter, extensions, name);
  EnsureScanned();
  // Room for the largest possible result, every file matching, so the vector need not grow on the
  // way.
  entries.reserve(entries.size() + m_fileCount);
  if (extensions.empty() && name.empty()) return ListEntries(entries, newestFirst);

  // With extensions alone the pattern is "%%", which matches every name.
  const std::string pattern = "%" + name + "%";
  Statement* stmt = newestFirst ? CachedStatement(kSlotSearchNewest, kSqlSearchNewest)
                                : CachedStatement(kSlotSearch, kSqlSearch);
  if (!stmt) return 0;
  stmt->Bind(1, m_librarySet, pattern);
  size_t appended = 0;
  while (stmt->Step() == 100) {
    ArchiveEntry entry;
    if (!ReadListRow(*stmt, entry)) continue;
    if (!extensions.empty()) {
      size_t dot = entry.name.rfind('.');
      // A name without a dot gives an empty string, which matches nothing because each listed
      // extension starts with a dot.
      std::string ext = dot == std::string::npos ? std::string() : AsciiLower(entry.name.substr(dot));
      if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    }
    entries.push_back(std::move(entry));
    ++appended;
  }
  stmt->Reset();
  return appended;
}
