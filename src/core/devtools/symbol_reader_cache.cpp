// The symbol reader cache on the application database.

#include "core/devtools/symbol_reader_cache.h"

#include <chrono>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/database/trevix3.h"
#include "core/devtools/symbol_reader.h"
#include "core/foundations/data_source.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/text_utils.h"

namespace {

// The type number handed to InsertBlob with each container stored here. Deletion never selects by
// it: blobs are found through dch_blobid in dbgcache, so a blob whose dbgcache row has gone is out
// of this cache's reach.
constexpr int32_t kBlobTypeSymbolCache = 2;

// A LIKE pattern that matches the text itself, letter case aside: "%", "_"
// and the escape character lose their wildcard meaning (a file named
// "a_b.sym" must not take the entry of "axb.sym" with it).
// The path's bytes are taken as they are (see Statement::BindPath).
std::string LikeLiteral(const std::filesystem::path& path) {
  // native() is a std::string only where paths are made of plain chars, as on POSIX systems.
  const std::string& text = path.native();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The backslash goes in before the special character, matching the ESCAPE clause in
    // StoreContainer: "a_b%.sym" becomes "a\_b\%.sym". A backslash in the name is doubled, or it
    // would escape the character after it.
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Takes both 0 and 101 as success, the same 101 that StoreContainer expects when a delete or
// insert has finished stepping. Callers chain calls with && so that the first failure leads to a
// rollback.
bool Run(Database& db, const std::string& sql) {
  const int32_t rc = db.Execute(sql);
  return rc == 0 || rc == 101;
}

}  // namespace

bool GetSymbolFileTime(const std::filesystem::path& path, int64_t& seconds) {
  DataSource source;
  source.SetPath(path);
  std::error_code error;
  // The error_code overload reports a missing or unreadable file without throwing. The function
  // then returns false and leaves the output untouched.
  const auto written = std::filesystem::last_write_time(source.GetPath(), error);
  if (error) return false;
  const auto system = std::chrono::file_clock::to_sys(written);
  // Fractions are dropped by flooring, towards the past even before 1970. Both the stored and the
  // compared time come through here, so they can be tested for equality.
  seconds = std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
  return true;
}

std::string FormatCacheFileTime(int64_t seconds) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  const sys_seconds when{std::chrono::seconds(seconds)};
  // Flooring keeps the time of day from going negative: -1 gives 1969-Dec-31 23:59:59. As a normal
  // case, 1752509777 is day 20283 plus 58577 seconds, printed as 2025-Jul-14 16:16:17.
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{when - day};
  return fmt::format("{:04}-{}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     kMonths[static_cast<unsigned>(date.month()) - 1],
                     static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

// Finds the row by kind and exact path, checks its time against the file, then lets the reader
// rebuild its map from the blob. The format type is set last, so it changes only when the map was
// filled.
bool SymbolReaderCache::LoadContainer(const std::filesystem::path& path, SymbolReader& reader,
                                      int kind) {
  std::optional<ScopedTimer> timer;
  if (reader.GetLogLevel() != 0) {
    timer.emplace("SymbolReaderCache::LoadContainer for " + utils::PathToUTF8(path));
  }
  if (!m_database) return false;
  Database& db = m_database->GetDatabase();
  auto query = db.PrepareSQL(
      "SELECT dch_id,dch_srctype,dch_origfiletime,dch_blobid FROM dbgcache WHERE dch_type=? AND "
      "dch_origfile=?;");
  if (!query) return false;
  if (query->BindInt(1, kind) != 0 || query->BindPath(2, path) != 0) return false;
  if (query->Step() != 100) return false;
  int64_t id = 0;
  int32_t sourceType = 0;
  int64_t storedTime = 0;
  int64_t blobId = 0;
  if (!query->GetColumnInt64(0, id) || !query->GetColumnInt(1, sourceType) ||
      !query->GetColumnInt64(2, storedTime) || !query->GetColumnInt64(3, blobId)) {
    return false;
  }
  // The four columns are already copied, so the select is released before the deletes below touch
  // the same table.
  query.reset();

  int64_t fileTime = 0;
  // Any difference counts, not just a newer file: restoring an older copy also makes the entry
  // stale. The false result tells the caller that the cache did not fill the reader.
  if (!GetSymbolFileTime(path, fileTime) || fileTime != storedTime) {
    // The file changed or is gone: the entry is stale.
    if (Run(db, "BEGIN;")) {
      const bool removed = Run(db, "DELETE FROM dbgcache WHERE dch_id=" + std::to_string(id) + ";") &&
                           Run(db, "DELETE FROM blob WHERE blb_id=" + std::to_string(blobId) + ";");
      (void)Run(db, removed ? "COMMIT;" : "ROLLBACK;");
    }
    return false;
  }

  std::string label;
  std::string timestamp;
  std::vector<uint8_t> data;
  const std::string caller = fmt::format("cached {} for {}", kind == 0 ? "symbols" : "listing",
                                         utils::PathToUTF8(path));
  if (!m_database->ReadBlob(blobId, caller, label, timestamp, data)) return false;
  // Deserialise returns false when no entry was read, so an empty result counts as a miss. The
  // bytes do not carry the assembler type, which is why it comes from dch_srctype.
  if (!reader.Deserialise(kind, data)) return false;
  if (kind == SymbolReader::kSymbols) {
    reader.SetSymbolType(static_cast<AssemblerImportType>(sourceType));
  } else {
    reader.SetListingType(static_cast<AssemblerImportType>(sourceType));
  }
  return true;
}

void SymbolReaderCache::StoreContainer(const std::filesystem::path& path, SymbolReader& reader,
                                       int kind) {
  if (!m_database) return;
  int64_t fileTime = 0;
  if (!GetSymbolFileTime(path, fileTime)) return;
  std::vector<uint8_t> data;
  reader.Serialise(kind, data);
  // An empty map serialises to no bytes, and leaving here, before the transaction, keeps any
  // earlier entry as it was.
  if (data.empty()) return;

  Database& db = m_database->GetDatabase();
  if (!Run(db, "BEGIN;")) return;
  bool ok = false;
  {
    // Blobs must go before rows, because the subselect finds their ids through dbgcache. The
    // enclosing block destroys both statements before the transaction ends.
    auto removeBlobs = db.PrepareSQL(
        "DELETE FROM blob WHERE blb_id IN (SELECT dch_blobid FROM dbgcache WHERE dch_origfile "
        "LIKE ? ESCAPE '\\');");
    auto removeRows =
        db.PrepareSQL("DELETE FROM dbgcache WHERE dch_origfile LIKE ? ESCAPE '\\';");
    const std::string pattern = LikeLiteral(path);
    ok = removeBlobs && removeRows && removeBlobs->BindString(1, pattern) == 0 &&
         removeBlobs->Step() == 101 && removeRows->BindString(1, pattern) == 0 &&
         removeRows->Step() == 101;
  }
  int64_t blobId = 0;
  if (ok) {
    // The blob is inserted first because the dbgcache row needs the id it returns.
    ok = m_database->InsertBlob(data, kBlobTypeSymbolCache, true, utils::PathToUTF8(path), blobId);
  }
  if (ok) {
    auto insert = db.PrepareSQL(
        "INSERT INTO dbgcache(dch_type, dch_srctype, dch_origfile, dch_origfiletime, "
        "dch_blobid)VALUES(?,?,?,?,?);");
    const int32_t sourceType = static_cast<int32_t>(
        kind == SymbolReader::kSymbols ? reader.GetSymbolType() : reader.GetListingType());
    ok = insert && insert->BindInt(1, kind) == 0 && insert->BindInt(2, sourceType) == 0 &&
         insert->BindPath(3, path) == 0 && insert->BindInt64(4, fileTime) == 0 &&
         insert->BindInt64(5, blobId) == 0 && insert->Step() == 101;
  }
  // A half-done replacement is not kept: the old entry stays or the new one
  // arrives whole.
  (void)Run(db, ok ? "COMMIT;" : "ROLLBACK;");
}

// Deletes in the same order as StoreContainer, blobs while the rows still name them. The vacuum is
// called after the transaction has ended, and also when BEGIN failed; 12 is returned only when
// there is no database.
int32_t SymbolReaderCache::ClearAll() {
  if (!m_database) return 12;
  Database& db = m_database->GetDatabase();
  if (Run(db, "BEGIN;")) {
    const bool removed =
        Run(db, "DELETE FROM BLOB WHERE blb_id IN (SELECT dch_blobid FROM dbgcache);") &&
        Run(db, "DELETE FROM dbgcache;");
    (void)Run(db, removed ? "COMMIT;" : "ROLLBACK;");
  }
  return db.VacuumIfWorthwhile();
}

bool SymbolReaderCache::ListCached(std::vector<CachedSymbolFile>& out) {
  out.clear();
  if (!m_database) return false;
  auto query = m_database->GetDatabase().PrepareSQL(
      "\n\t\tSELECT d.dch_origfile,d.dch_origfiletime,b.blb_originalsize,LENGTH(b.blb_data)\n"
      "\t\tFROM dbgcache d, blob b\n\t\tWHERE b.blb_id = d.dch_blobid;");
  if (!query) return false;
  // Any result other than 100 ends the list. The join leaves out cache rows whose blob does not
  // exist, and a row with an unreadable column is skipped without ending the loop.
  while (query->Step() == 100) {
    CachedSymbolFile row;
    if (!query->GetColumnPath(0, row.file) || !query->GetColumnInt64(1, row.fileTime) ||
        !query->GetColumnInt64(2, row.uncompressedSize) ||
        !query->GetColumnInt64(3, row.storedSize)) {
      continue;
    }
    row.timeText = FormatCacheFileTime(row.fileTime);
    out.push_back(std::move(row));
  }
  return true;
}
