/*
 * Keeps the machine's state between runs as a blob of one reserved type in the database. Saving
 * turns the machine into native snapshot bytes first, then replaces the old row with the new one
 * in a single transaction. Restoring looks up the row's id, reads the blob and checks its stored
 * name, and then either loads the bytes into the host or writes them to the temporary folder. The
 * name carries the extension of the snapshot type chosen when saving.
 */
#include "auto_save.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_factory.h"

namespace auto_save {

namespace {

constexpr const char kTag[] = "[MAIN] ";
constexpr const char kNamePrefix[] = "auto-save";

void Log(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kTag) + text);
}

// The machine as the bytes of its native snapshot file: uncompressed pages,
// an inserted tape embedded.
Status WriteNativeSnapshot(MachineHost& host, FileType& type, std::vector<uint8_t>& bytes) {
  // No machine and a machine without a native format both end up as FileType::none and give the
  // same status.
  Machine* machine = host.GetMachine();
  type = machine ? machine->GetNativeSnapshotType() : FileType::none;
  if (type == FileType::none) return Status::unsupported_by_snapshot;
  std::unique_ptr<SnapshotWriter> writer = SnapshotWriterFactory::Create(host, type);
  if (!writer) return Status::unsupported_by_snapshot;
  writer->SetCompressionOverride(false);
  writer->SetEmbedTapeImages(true);
  const Status status = writer->Write();
  // Filled on success alone; after a failure the caller's vector is unchanged.
  if (status == Status::ok) bytes = writer->ConcatenateBlocks();
  return status;
}

}  // namespace

// Removes all rows of this type, and does nothing without an open database. It returns no result:
// SaveAutoSavedState reads the outcome from GetLastResult straight afterwards, so no other
// database call may come between.
void DeleteAutoSavedState(Trevix3& database) {
  Database& db = database.GetDatabase();
  if (!db.HasHandle()) return;
  db.Execute("DELETE FROM blob WHERE blb_type=" + std::to_string(kBlobType) + ";");
}

void SaveAutoSavedState(Trevix3& database, MachineHost& host) {
  // With no machine there is nothing to store, and the earlier state stays.
  if (host.GetMachine() == nullptr) return;
  // The snapshot is made before anything is deleted, and the old state goes
  // in the same transaction as the new one comes: a failure keeps it.
  FileType type = FileType::none;
  std::vector<uint8_t> bytes;
  const Status status = WriteNativeSnapshot(host, type, bytes);
  if (status != Status::ok) {
    Log(2, "Unable to save the machine state (" + StatusToString(status) +
               "); the previous state is kept");
    return;
  }
  Database& db = database.GetDatabase();
  DbTransaction transaction(db);
  if (!transaction.IsActive()) {
    Log(2, "Unable to save the machine state: no transaction (result " +
               std::to_string(transaction.GetBeginResult()) + ")");
    return;
  }
  DeleteAutoSavedState(database);
  // This is a result code, not a number of rows: 0 means the delete worked, even if there was no
  // old row. It is read before InsertBlob can replace it.
  const int32_t deleted = db.GetLastResult();
  int64_t id = 0;
  // An id still at 0 counts as a failure even when InsertBlob reports success. The rollback brings
  // back the row deleted above.
  if (deleted != 0 ||
      !database.InsertBlob(bytes, kBlobType, false, kNamePrefix + FileTypeToExtension(type), id) ||
      id == 0) {
    transaction.Rollback();
    Log(2, "Unable to save the machine state in the database; the previous state is kept");
    return;
  }
  // Neither the delete nor the insert is permanent until this succeeds.
  if (const int32_t rc = transaction.Commit(); rc != 0) {
    Log(2, "Unable to save the machine state in the database (result " + std::to_string(rc) +
               "); the previous state is kept");
  }
}

// Takes the first cell of the result as the id, so the id must remain the first column of the blob
// table. The query sets no order; should several rows match, the first one returned is used. Each
// false return leaves id at 0.
bool FindAutoSavedStateBlob(Trevix3& database, int64_t& id) {
  id = 0;
  Database& db = database.GetDatabase();
  if (!db.HasHandle()) return false;
  const std::string sql = "SELECT * FROM blob WHERE blb_type=" + std::to_string(kBlobType) + ";";
  std::unique_ptr<TableResult> table = db.GetTable(sql.c_str());
  if (!table || table->rowCount < 1 || table->columnCount < 1) return false;
  const char* cell = table->Cell(0);
  if (cell == nullptr) return false;
  // stoll throws for text that does not start with a number and for one too large for the type;
  // both count as no saved state.
  try {
    id = std::stoll(cell);
  } catch (const std::exception&) {
    id = 0;
    return false;
  }
  return true;
}

// With exportFile the state goes to a file and the host is left as it is; otherwise it is loaded
// into the host. A missing row and an unreadable blob both give not_found.
Status RestoreAutoSavedState(Trevix3& database, MachineHost& host, bool exportFile) {
  int64_t id = 0;
  if (!FindAutoSavedStateBlob(database, id)) return Status::not_found;
  std::string name;
  std::string timestamp;
  std::vector<uint8_t> bytes;
  if (!database.ReadBlob(id, "machine state", name, timestamp, bytes)) return Status::not_found;
  if (name.empty()) {
    Log(2, "The machine state blob filename is empty");
    return Status::unexpected;
  }
  // The stored name is ours ("auto-save" and an extension); anything with a
  // folder in it is not.
  const std::filesystem::path fileName(name);
  // Joined to the temporary folder below, a name such as "../x.szx" would lead out of it, so it is
  // refused, for loading as well as for export.
  if (fileName.has_parent_path() || fileName.filename() != fileName) {
    Log(2, "The machine state blob filename is not a plain file name: " + name);
    return Status::unexpected;
  }
  if (exportFile) {
    std::error_code error;
    // This overload reports failure through `error` and returns an empty path, so the status below
    // is decided before anything is written.
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    const std::filesystem::path path = folder / fileName;
    const Status status = error ? Status::error_saving_file : utils::WriteFileBytes(path, bytes);
    if (status == Status::ok) {
      Log(0, "Saved auto-save state file to " + path.string());
    } else {
      Log(2, "Unable to save auto-save state file to " + path.string());
    }
    return status;
  }
  // The bytes go to the host from memory under their stored name; no temporary file is needed.
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return host.LoadDataSource(std::move(source), false);
}

}  // namespace auto_save
