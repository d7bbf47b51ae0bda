// The blob store (table blob) and the stored log (table log) of the
// application database.

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "core/database/trevix3.h"
#include "core/foundations/compression.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/scoped_timer.h"

namespace {

// Blobs that record an expanded size up to this are inflated in one pass
// into a buffer of that size; larger ones (or a damaged size) grow their
// buffer as the stream expands.
constexpr int64_t kOnePassInflateLimit = 0x2000000;  // 32 MiB

}  // namespace

bool Trevix3::InsertBlob(const std::vector<uint8_t>& data, int32_t type, bool compress,
                         const std::string& label, int64_t& id) {
  id = 0;
  std::vector<uint8_t> deflated;
  int32_t compression = 0;
  if (compress && !data.empty() &&
      utils::ZlibDeflate(deflated, data.data(), data.size(), -1) && !deflated.empty() &&
      deflated.size() < data.size()) {
    compression = 1;
  }
  const std::vector<uint8_t>& stored = compression == 1 ? deflated : data;

  auto stmt = m_db.PrepareSQL(
      "INSERT INTO blob(blb_type, blb_originalsize, blb_compression, blb_timestamp, "
      "blb_freetext, blb_data) VALUES(?,?,?,datetime('now'),?,?);");
  if (!stmt) return false;
  if (stmt->BindInt(1, type) != 0) return false;
  if (stmt->BindInt64(2, static_cast<int64_t>(data.size())) != 0) return false;
  if (stmt->Bind(3, compression, label, stored) != 0) return false;
  int32_t rc = stmt->Step();
  if (rc != 0 && rc != 101) {
    VelvyLog::Get().Log(2, fmt::format("{}Unable to store a blob of {} bytes: {} (result {})",
                                       kTag, data.size(), m_db.GetErrorMessage(), rc));
    return false;
  }
  id = m_db.GetLastInsertRowId();
  return true;
}

bool Trevix3::ReadBlob(int64_t id, std::string_view caller, std::string& label,
                       std::string& timestamp, std::vector<uint8_t>& data) {
  std::optional<ScopedTimer> timer;
  if (CurrentSettings().verboseInformation)
    timer.emplace(fmt::format("Read blob #{} ({})", id, caller));

  data.clear();
  auto stmt = m_db.PrepareSQL("SELECT * FROM blob WHERE blb_id=?;");
  if (!stmt) return false;
  stmt->BindInt64(1, id);
  if (stmt->Step() != 100) {
    VelvyLog::Get().Log(2, fmt::format("{}Blob #{} not found", kTag, id));
    return false;
  }
  int64_t originalSize = 0;
  int32_t compression = 0;
  stmt->GetColumnInt64(2, originalSize);
  stmt->GetColumnInt(3, compression);
  if (!stmt->GetColumnString(4, timestamp)) return false;
  if (!stmt->GetColumnString(5, label)) return false;

  int64_t storedSize = 0;
  const void* bytes = stmt->GetBlob(storedSize, 6);
  if (!bytes) return false;
  const auto* first = static_cast<const uint8_t*>(bytes);

  if (compression == 0) {
    if (originalSize < 0 || originalSize > storedSize) {
      // Never read past the stored bytes, whatever the row claims.
      VelvyLog::Get().Log(2, fmt::format("{}Blob #{} holds {} bytes but records {}", kTag, id,
                                         storedSize, originalSize));
      return false;
    }
    data.assign(first, first + originalSize);
    return true;
  }
  if (compression == 1) {
    // The recorded size bounds the expansion, so a damaged row cannot make
    // the reader take all memory.
    size_t bound = originalSize > 0 ? static_cast<size_t>(originalSize) : 0;
    Status st = originalSize > 0 && originalSize <= kOnePassInflateLimit
                    ? utils::ZlibInflateBounded(first, static_cast<size_t>(storedSize), data, bound)
                    : utils::ZlibInflate(first, static_cast<size_t>(storedSize), data, bound);
    if (st != Status::ok) {
      VelvyLog::Get().Log(2, fmt::format("{}Zlib inflation error reading blob #{}. Result: {}",
                                         kTag, id, StatusToString(st)));
      return false;
    }
    return true;
  }
  VelvyLog::Get().Log(2, fmt::format("{}Unknown blob compression type {} reading blob #{}", kTag,
                                     compression, id));
  return false;
}

int64_t Trevix3::GetLogCount() {
  int64_t count = 0;
  if (!m_db.QueryInt64("SELECT COUNT(*) FROM log;", count)) return 0;
  return count;
}

void Trevix3::ReadDBLog(
    const std::function<bool(const std::vector<VelvyLog::Entry>&)>& callback) {
  auto stmt = m_db.PrepareSQL("SELECT * FROM log ORDER BY log_date;");
  if (!stmt) return;
  std::vector<VelvyLog::Entry> batch;
  batch.reserve(kLogBatchSize);
  while (stmt->Step() == 100) {
    VelvyLog::Entry entry;
    stmt->GetColumnInt(0, entry.severity);
    if (!stmt->GetColumnString(1, entry.time) || !stmt->GetColumnString(2, entry.text)) continue;
    batch.push_back(std::move(entry));
    if (batch.size() == kLogBatchSize) {
      bool more = callback(batch);
      batch.clear();
      if (!more) return;
    }
  }
  if (!batch.empty()) callback(batch);
}

Status Trevix3::ExportDBLog(const std::filesystem::path& path) {
  // Written aside: the export takes its name only when complete, so a
  // failure leaves an earlier file of that name as it was.
  utils::ReplacementFile file;
  std::FILE* out = file.Open(path) == Status::ok ? file.Stream() : nullptr;
  bool good = out != nullptr;
  if (good) {
    ReadDBLog([out, &good](const std::vector<VelvyLog::Entry>& batch) {
      for (const auto& entry : batch) {
        const std::string line = entry.time + ' ' + entry.text + '\n';
        good = good && std::fwrite(line.data(), 1, line.size(), out) == line.size();
      }
      // Stop reading as soon as the file refuses what was written.
      return good;
    });
  }
  if (!good || file.Commit() != Status::ok) {
    VelvyLog::Get().Log(2, fmt::format("{}Unable to write the log export \"{}\"", kTag,
                                       path.string()));
    return Status::error_saving_file;
  }
  return Status::ok;
}
