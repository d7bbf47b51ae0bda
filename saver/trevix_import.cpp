/*
 * Inflates a compressed list of file records into the archive table, one record at a time, and
 * copies old registry values into the settings. Each record carries the length of the next, so the
 * reader sizes its buffer from the record just finished, starting with a length from the
 * uncompressed header. Rows go in through ArchiveInserter in batches, and those stored before a
 * failure stay. ImportEarlierVersion runs both halves and skips the list when the set already has
 * rows.
 */
#include "trevix_import.h"

#include <zlib.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "core/foundations/velvy_log.h"
#include "platform/registry.h"

namespace trevix_import {

namespace {

constexpr const char* kImportTag = "[VL1I] ";
constexpr const char* kFirstVersionKey = "Software\\Harrowmere Software\\Velvane";
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kRecordFixed = 21;

void LogImport(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, kImportTag + text);
}

// Builds the value byte by byte, lowest first, so neither the buffer's alignment nor the machine's
// byte order matters: 18 00 00 00 reads as 24.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int64_t I64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

// Takes seconds since 1970: 86400 gives "1970-01-02 00:00:00". A time that gmtime_r cannot express
// gives an empty string, which Insert then stores as the date.
std::string UtcText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return std::string();
  char text[32];
  if (std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm) == 0) return std::string();
  return text;
}

// Opens a transaction at the first row and commits it when kRowsPerTransaction rows have gone
// through or at Finish, which may be called repeatedly. 8000 rows take three transactions: 3999,
// 3999 and 2. The destructor commits whatever is still open, also when an exception unwinds the
// import.
class ArchiveInserter {
 public:
  ArchiveInserter(Database& db, int32_t set) : m_db(db), m_set(set) {}
  ~ArchiveInserter() { Finish(); }

  void Insert(const std::string& path, int64_t added, int32_t selections, bool selected) {
    if (!m_open) {
      m_db.Execute("BEGIN;");
      m_open = true;
      m_pending = 0;
      ++transactions;
    }
    // Prepared at the first row and kept across transactions; the Reset after each Step makes it
    // ready for the next row's values.
    if (!m_stmt) {
      m_stmt = m_db.PrepareSQL(
          "INSERT INTO archive (arc_set, arc_name, arc_date_added, arc_selections, arc_selected, "
          "arc_omit, arc_date_last_selected, arc_sortval)VALUES(?,?,?,?,?,0,'none',random());");
      if (!m_stmt) return;
    }
    m_stmt->BindInt(1, m_set);
    m_stmt->BindString(2, path);
    m_stmt->BindString(3, UtcText(added));
    m_stmt->BindInt(4, selections);
    m_stmt->BindInt(5, selected ? 1 : 0);
    if (m_stmt->Step() == SQLITE_DONE) ++inserted;
    m_stmt->Reset();
    if (++m_pending >= kRowsPerTransaction) Finish();
  }

  void Finish() {
    if (m_open) m_db.Execute("COMMIT;");
    m_open = false;
  }

  int32_t inserted = 0;
  int32_t transactions = 0;

 private:
  Database& m_db;
  int32_t m_set;
  std::unique_ptr<Statement> m_stmt;
  bool m_open = false;
  int32_t m_pending = 0;
};

}  // namespace

// A query that fails counts as 0, so a caller cannot tell it from an empty set.
int32_t CountSet(Database& db, int32_t set) {
  int32_t count = 0;
  const std::string sql = "SELECT COUNT(*) FROM archive WHERE arc_set=" + std::to_string(set) + ";";
  if (!db.QueryInt(sql.c_str(), count)) return 0;
  return count;
}

TrevixResult ImportTrevixFile(const std::filesystem::path& file, Database& db, int32_t set) {
  TrevixResult result;
  std::ifstream in(file, std::ios::binary);
  if (!in) return result;
  result.opened = true;
  auto fail = [&](Status status) {
    result.status = status;
    LogImport(2, "Error loading Trevix state: " + StatusToString(status));
    return result;
  };

  uint8_t header[kHeaderSize];
  if (!in.read(reinterpret_cast<char*>(header), kHeaderSize)) {
    LogImport(2, "Trevix - general file error");
    return fail(Status::error_opening_file);
  }
  if (std::memcmp(header, "TRVL", 4) != 0) {
    LogImport(0, "File not a Trevix file");
    return fail(Status::unsupported);
  }
  LogImport(0, "Loaded Trevix header: header size = " + std::to_string(U32(header + 4)) +
             ", number of files = " + std::to_string(U32(header + 12)) +
             ", first block size = " + std::to_string(U32(header + 16)));
  if (U32(header + 8) != kHeaderSize) return fail(Status::unsupported);

  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) {
    LogImport(0, "Unable to initialise zlib inflate");
    return fail(Status::compression_error);
  }
  // Declared right after the successful init, so the inflate state is released on every way out of
  // the function from here on.
  std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&z, [](z_stream* s) { inflateEnd(s); });
  ArchiveInserter inserter(db, set);
  std::vector<uint8_t> input(16384);
  // Record layout as read below: bytes 0-7 the date added, 12-15 the next record's length, 16-19
  // the selections, 20 the selected flag, and the path from byte 21.
  std::vector<uint8_t> record;
  uint32_t length = U32(header + 16);
  std::size_t filled = 0;
  bool streamEnded = false;
  Status status = Status::ok;

  // The shortest record is 22 bytes, an empty path with its zero. The check comes before the
  // buffer is sized, so a damaged length cannot cause a huge allocation.
  auto badLength = [](uint32_t n) { return n < kRecordFixed + 1 || n > kMaxRecordLength; };
  if (badLength(length)) status = Status::malformed;
  if (status == Status::ok) record.assign(length, 0);

  while (status == Status::ok && !streamEnded) {
    if (z.avail_in == 0) {
      in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    // The output space ends exactly where the record does, so inflate stops there and the next
    // length can be read before more is unpacked.
    z.next_out = record.data() + filled;
    z.avail_out = static_cast<uInt>(record.size() - filled);
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible; the loop then fetches more input.
    if (rc < 0 && rc != Z_BUF_ERROR) {
      status = Status::compression_error;
      break;
    }
    filled = record.size() - z.avail_out;
    if (rc == Z_STREAM_END) streamEnded = true;
    // If the stream ended here with the record part full, the loop condition stops the loop and
    // the leftover `filled` turns the status into incomplete.
    if (filled < record.size()) continue;
    // A whole record: its path must end inside it.
    const uint8_t* pathStart = record.data() + kRecordFixed;
    const void* zero = std::memchr(pathStart, 0, record.size() - kRecordFixed);
    if (zero == nullptr) {
      status = Status::malformed;
      break;
    }
    const std::string path(reinterpret_cast<const char*>(pathStart),
                           static_cast<const uint8_t*>(zero) - pathStart);
    inserter.Insert(path, I64(record.data()), static_cast<int32_t>(U32(record.data() + 16)),
                    record[20] != 0);
    const uint32_t next = U32(record.data() + 12);
    filled = 0;
    if (streamEnded) break;
    if (badLength(next)) {
      // The last record of a file may name no next one; anything more in
      // the stream after a bad length is damage.
      uint8_t probe = 0;
      // All data bytes may be out before inflate has read the stream's closing checksum, so one
      // more byte is asked for. Z_STREAM_END without that byte is a proper end; getting the byte
      // means data follows a record that named no valid successor.
      for (;;) {
        if (z.avail_in == 0) {
          in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
          const std::streamsize got = in.gcount();
          if (got <= 0) {
            status = Status::incomplete;
            break;
          }
          z.next_in = input.data();
          z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = &probe;
        z.avail_out = 1;
        const int more = inflate(&z, Z_NO_FLUSH);
        if (more == Z_STREAM_END && z.avail_out == 1) {
          streamEnded = true;
          break;
        }
        if (z.avail_out == 0) {
          status = Status::malformed;
          break;
        }
        if (more < 0 && more != Z_BUF_ERROR) {
          status = Status::compression_error;
          break;
        }
      }
      break;
    }
    length = next;
    record.assign(length, 0);
  }
  // Success needs both the end of the stream and a record boundary; input that runs out earlier
  // leaves one of them unmet.
  if (status == Status::ok && (!streamEnded || filled != 0)) status = Status::incomplete;
  inserter.Finish();
  result.imported = inserter.inserted;
  result.transactions = inserter.transactions;
  if (status != Status::ok) return fail(status);
  LogImport(0, "Successfully read information for " + std::to_string(result.imported) +
             " files from the Trevix state");
  return result;
}

bool ImportEarlierRegistrySettings(Config& config) {
  int count = 0;
  // Base 0 lets the text be decimal or prefixed, so "31" and "0x1F" both give 31, while "31x" is
  // refused because not all of it was used. Every parsed value adds to the count, even one the
  // caller then finds out of range.
  auto number = [&](const char* name) -> std::optional<uint32_t> {
    const std::optional<std::string> text = platform::ReadRegistryValue(kFirstVersionKey, name);
    if (!text) return std::nullopt;
    try {
      std::size_t used = 0;
      const unsigned long value = std::stoul(*text, &used, 0);
      if (used != text->size()) return std::nullopt;
      ++count;
      return static_cast<uint32_t>(value);
    } catch (...) {
      return std::nullopt;
    }
  };
  // A missing or unreadable value leaves the target at its present setting.
  auto flag = [&](const char* name, bool& target) {
    if (auto v = number(name)) target = *v != 0;
  };
  if (auto v = number("Play Selection"); v && *v < 2) config.PlaySelection = static_cast<int32_t>(*v);
  if (auto v = number("Play Mode"); v && *v < 2) config.PlayMode = static_cast<int32_t>(*v);
  if (auto v = number("Play Time")) config.PlayTime = static_cast<int32_t>(*v);
  if (auto text = platform::ReadRegistryValue(kFirstVersionKey, "Archive Folder")) {
    config.ArchiveFolder = *text;
    ++count;
  }
  if (auto v = number("Hot Key")) config.HotKey = static_cast<int32_t>(*v);
  flag("Emulate Beeper", config.EmulateBeeper);
  flag("Emulate AY", config.EmulateAY);
  flag("Include Default Archive", config.IncludeDefaultArchive);
  flag("Vertical Sync", config.VerticalSync);
  flag("Log", config.Log);
  return count != 0;
}

bool ImportEarlierVersion(Config& config, Database& db, int32_t set,
                          const std::filesystem::path& trevixFile) {
  bool listImported = false;
  // An already filled set keeps its list, but the registry values are still imported.
  if (CountSet(db, set) != 0) {
    LogImport(0, "Not importing VL1's file list as it's already populated for VL2");
  } else {
    const TrevixResult r = ImportTrevixFile(trevixFile, db, set);
    listImported = r.opened && r.status == Status::ok;
  }
  const bool registry = ImportEarlierRegistrySettings(config);
  if (listImported) LogImport(0, "Imported file list from VL1 Trevix file");
  if (registry) LogImport(0, "Imported configuration from VL1 registry");
  return listImported || registry;
}

}  // namespace trevix_import
