/*
 * Moves a recording between the generator's list of parts and the tables rzxpart, blob and
 * guiconfig. Saving runs as one transaction: the creator text, a blob and a row for each part
 * marked as needing it, the removal of what the list no longer holds, then the open frames. The
 * marks are cleared after COMMIT, so a save that failed is tried again by the next one. Restoring
 * reads the rows first and then fetches each part's blob and open frame, which is found by the
 * part's ID. A failed step that throws ends up in the method's own catch, which logs it and
 * answers database_error.
 */
#include "core/rzx/rzx_serialiser.h"

#include <optional>
#include <stdexcept>

#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_context.h"
#include "core/rzx/rzx_generator.h"

namespace {

constexpr const char* kSerialiserTag = "[RZXS] ";
// DeleteStaleParts writes this number out again as blb_type=1 in its SQL, so the two must change
// together.
constexpr int32_t kBlobType = 1;

// Gives the bytes both for a part's whole run of frames and for a single open frame;
// RestoreFromDatabase reads both back with RZXFrames::Deserialise.
std::vector<uint8_t> FramesBlob(const RZXFrameList& frames) {
  std::vector<uint8_t> out;
  RZXFrames::Serialise(frames, out, false, false);
  return out;
}

// The frame a snapshot part carries when it was taken mid-frame is kept as
// a setting per part: its frame-data bytes in hexadecimal.
constexpr const char* kOpenFramePrefix = "RZXOpenFrame.";

// Two digits per byte, high half first: 0x3F becomes "3F". The digits must stay upper case, as
// FromHexText takes no others.
std::string ToHexText(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Appends to bytes and answers false for an odd length or a character outside 0-9 and A-F. What
// was decoded before a bad pair stays in bytes, so the caller must drop it on failure. "7F" gives
// 7 * 16 + 15 = 127; empty text succeeds with no bytes.
bool FromHexText(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

Status RZXSerialiser::SaveToDatabase() {
  // The generator's own flag counts even when no part needs writing: a part taken out of the list
  // leaves no mark on the others, yet its row has still to go.
  bool anyToSave = m_generator.IsChanged();
  for (const RZXPart& p : m_generator.GetParts()) anyToSave |= p.needsSaving;
  if (!anyToSave) return Status::ok;

  Database& db = m_database.GetDatabase();
  if (!db.HasHandle()) {
    VelvyLog::Get().Log(2, std::string(kSerialiserTag) +
                               "Unable to write in-progress RZX recording to database: the "
                               "database is not open");
    return Status::database_error;
  }
  if (db.StoreResult(db.Execute("BEGIN;")) != 0) {
    VelvyLog::Get().Log(2, std::string(kSerialiserTag) +
                               "Unable to write in-progress RZX recording to database: " +
                               db.GetErrorMessage());
    return Status::database_error;
  }
  try {
    {
      auto creator = db.PrepareSQL("INSERT OR REPLACE INTO guiconfig VALUES ('RZXImportedCreator', ?);");
      if (!creator) throw std::runtime_error("Unable to prepare SQL");
      if (creator->BindString(1, m_generator.GetCreator()) != 0) throw std::runtime_error("Unable to bind parameters");
      // 101 is SQLITE_DONE, the result of a statement that ran to its end with no row to give.
      db.StoreResult(creator->Step() == 101 ? 0 : db.GetLastResult());
    }
    (void)m_generator.Validate(true);
    for (RZXPart& part : m_generator.GetParts()) {
      if (!part.needsSaving) continue;
      if (m_generator.GetSettings().VerboseInformation) {
        VelvyLog::Get().Log(0, std::string(kSerialiserTag) + "Writing RZXPart #" + std::to_string(part.id) + " to DB...");
      }
      std::vector<uint8_t> data;
      if (part.type == RZXPartType::Snapshot) {
        data = part.snapshot->GetData();
      } else if (part.type == RZXPartType::InputFrames) {
        data = FramesBlob(part.frames);
      } else {
        throw std::runtime_error("Unable to write blob");
      }
      int64_t blobId = 0;
      // The blob goes in first because the row below stores its ID.
      if (!m_database.InsertBlob(data, kBlobType, true, part.creationTime, blobId)) {
        throw std::runtime_error("Unable to write blob");
      }
      auto row = db.PrepareSQL("INSERT OR REPLACE INTO rzxpart VALUES (?,?,?,?,?,?,?);");
      if (!row) throw std::runtime_error("Unable to prepare SQL");
      // RestoreFromDatabase hands this format to MakeDummy for a snapshot; for input frames it is
      // read but not used, hence the -1.
      const int32_t format = part.type == RZXPartType::Snapshot
                                 ? static_cast<int32_t>(part.snapshot->GetFileType())
                                 : -1;
      // The parameters follow the table's column order, which RestoreFromDatabase reads back by
      // index: parameter 1 here is column 0 there.
      if (row->BindInt(1, static_cast<int32_t>(part.type)) != 0 || row->BindInt(2, part.id) != 0 ||
          row->BindString(3, part.creationTime) != 0 || row->BindInt64(4, blobId) != 0 ||
          row->BindInt(5, static_cast<int32_t>(part.kind)) != 0 || row->BindInt(6, format) != 0 ||
          row->BindInt(7, part.startTStates) != 0) {
        throw std::runtime_error("Unable to bind parameters");
      }
      if (row->Step() != 101) throw std::runtime_error("Unable to write the rzxpart row: " + db.GetErrorMessage());
      part.blobId = blobId;
    }
    // Must come after the loop: a rewritten part's row now points at its new blob, which leaves
    // the old one without a row and ready for removal.
    DeleteStaleParts();
    // The open frames are all dropped and written afresh, so a part that is gone or has no open
    // frame any more leaves no setting behind. That is why the loop below takes every part, not
    // just the changed ones.
    db.StoreResult(db.Execute(std::string("DELETE FROM guiconfig WHERE cfg_key LIKE '") + kOpenFramePrefix + "%';"));
    for (const RZXPart& part : m_generator.GetParts()) {
      if (!part.openFrame) continue;
      auto open = db.PrepareSQL("INSERT OR REPLACE INTO guiconfig VALUES (?, ?);");
      if (!open) throw std::runtime_error("Unable to prepare SQL");
      // Part 3 is stored under the key "RZXOpenFrame.3", its value a list of exactly one frame.
      if (open->BindString(1, kOpenFramePrefix + std::to_string(part.id)) != 0 ||
          open->BindString(2, ToHexText(FramesBlob({*part.openFrame}))) != 0) {
        throw std::runtime_error("Unable to bind parameters");
      }
      if (open->Step() != 101) throw std::runtime_error("Unable to write the open frame: " + db.GetErrorMessage());
    }
    if (db.StoreResult(db.Execute("COMMIT;")) != 0) throw std::runtime_error("Unable to end transaction");
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(2, std::string(kSerialiserTag) + "Unable to write in-progress RZX recording to database: " + e.what());
    // A COMMIT that failed can leave the transaction open, so that case is rolled back here too.
    if (db.HasHandle()) db.StoreResult(db.Execute("ROLLBACK;"));
    return Status::database_error;
  }
  m_generator.SetChanged(false);
  for (RZXPart& p : m_generator.GetParts()) p.needsSaving = false;
  return Status::ok;
}

void RZXSerialiser::DeleteStaleParts() {
  Database& db = m_database.GetDatabase();
  if (m_generator.GetParts().empty()) {
    db.StoreResult(db.Execute("DELETE FROM rzxpart;"));
  } else {
    // Builds a list such as "1,2,5". An empty list has its own statement above.
    std::string ids;
    for (const RZXPart& p : m_generator.GetParts()) {
      if (!ids.empty()) ids += ",";
      ids += std::to_string(p.id);
    }
    db.StoreResult(db.Execute("DELETE FROM rzxpart WHERE rzp_id NOT IN (" + ids + ");"));
  }
  // Runs after the rows have gone, since the rows still present decide which blobs stay.
  db.StoreResult(db.Execute("DELETE FROM blob WHERE blb_type=1 AND blb_id NOT IN (SELECT rzp_blobid FROM rzxpart);"));
}

Status RZXSerialiser::RestoreFromDatabase() {
  std::optional<ScopedTimer> timer;
  if (m_generator.GetSettings().VerboseInformation) timer.emplace("RZXSerialiser::RestoreFromDatabase");
  m_generator.Reset();
  Database& db = m_database.GetDatabase();
  Status result = Status::ok;
  try {
    std::string creator;
    // A missing creator setting is no error: the text is just left empty.
    if (!db.QueryString("SELECT cfg_value FROM guiconfig WHERE cfg_key='RZXImportedCreator';", creator)) {
      creator.clear();
    }
    auto rows = db.PrepareSQL("SELECT * FROM rzxpart ORDER BY rzp_id;");
    if (!rows) throw std::runtime_error("Unable to prepare SQL");
    std::list<RZXPart>& parts = m_generator.GetParts();
    int32_t lastId = 0;
    bool any = false;
    while (rows->Step() == 100) {
      int32_t type = 0;
      int32_t id = 0;
      std::string created;
      int64_t blobId = 0;
      int32_t kind = 0;
      int32_t format = 0;
      int32_t tstates = 0;
      if (!rows->GetColumnInt(0, type) || !rows->GetColumnInt(1, id) || !rows->GetColumnString(2, created) ||
          !rows->GetColumnInt64(3, blobId) || !rows->GetColumnInt(4, kind) || !rows->GetColumnInt(5, format) ||
          !rows->GetColumnInt(6, tstates)) {
        throw std::runtime_error("Unable to retrieve rzxpart record values");
      }
      // The rows come in ID order, so this ends as the highest. It is taken before the type check
      // so that the ID of an ignored row isn't given out again: rows 1, 2 and 4 make the next ID
      // 5.
      lastId = id;
      any = true;
      if (type != 0 && type != 1) {
        VelvyLog::Get().Log(1, std::string(kSerialiserTag) + "Unexpected rzxpart.rzp_type value of " + std::to_string(type) +
                                   ". The record will be ignored, but it may break the recording");
        continue;
      }
      RZXPart part(static_cast<RZXPartType>(type), id);
      part.blobId = blobId;
      part.kind = static_cast<RZXSnapshotKind>(kind);
      part.startTStates = tstates;
      part.creationTime = created;
      part.needsSaving = false;
      if (part.type == RZXPartType::Snapshot) part.snapshot->MakeDummy(static_cast<FileType>(format));
      parts.push_back(std::move(part));
    }
    // Ends this query before the loop below runs queries of its own.
    rows.reset();
    if (any) {
      m_generator.SetNextPartId(lastId + 1);
      for (RZXPart& part : parts) {
        std::string label;
        std::string stamp;
        std::vector<uint8_t> data;
        const bool snapshot = part.type == RZXPartType::Snapshot;
        if (!m_database.ReadBlob(part.blobId, snapshot ? "RZX part snapshot" : "RZX part input frames", label,
                                 stamp, data)) {
          throw std::runtime_error("Unable to read rzx recording blob " + std::to_string(part.blobId));
        }
        if (snapshot) {
          part.snapshot->GetData() = std::move(data);
          std::string hex;
          const std::string sql = std::string("SELECT cfg_value FROM guiconfig WHERE cfg_key='") +
                                  kOpenFramePrefix + std::to_string(part.id) + "';";
          // No setting means the snapshot wasn't taken within a frame, and openFrame stays empty.
          if (db.QueryString(sql.c_str(), hex)) {
            std::vector<uint8_t> bytes;
            RZXFrameList open;
            if (!FromHexText(hex, bytes) || !RZXFrames::Deserialise(open, bytes.data(), bytes.size()) ||
                open.size() != 1) {
              throw std::runtime_error("Unable to de-serialise RZX frames");
            }
            part.openFrame = std::move(open.front());
          }
        } else if (!RZXFrames::Deserialise(part.frames, data.data(), data.size())) {
          throw std::runtime_error("Unable to de-serialise RZX frames");
        }
      }
    }
    m_generator.SetCreator(creator);
    m_generator.SetChanged(false);
    for (RZXPart& p : parts) p.needsSaving = false;
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(2, std::string(kSerialiserTag) + "Unable to restore the in-progress RZX recording: " + e.what());
    m_generator.Reset();
    result = Status::database_error;
  }
  // Listeners are told after a failure as well, because the earlier recording has been cleared by
  // then.
  m_generator.Notify();
  if (timer) timer->StopAndReport();
  return result;
}
