/*
 * Creates recording parts stamped with the current UTC time and fills snapshot parts with the
 * state of a machine in SZX form. The constructor only makes an empty data source; CaptureSnapshot
 * puts the written bytes into it.
 */
#include "core/rzx/rzx_part.h"

#include <ctime>
#include <stdexcept>

#include "core/machine/machine_context.h"
#include "core/snapshot/snapshot_factory.h"

std::string RZXTimestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) {
    throw std::runtime_error("could not convert calendar time to UTC time");
  }
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

RZXPart::RZXPart(RZXPartType partType, int32_t partId)
    : type(partType), id(partId), snapshot(std::make_shared<DataSource>()),
      creationTime(RZXTimestampNow()) {
  if (type == RZXPartType::Snapshot) snapshot->SetName("rzxpart-" + std::to_string(id) + ".szx");
}

Status RZXPart::CaptureSnapshot(RZXSnapshotKind snapshotKind, MachineContext& source) {
  std::unique_ptr<SnapshotWriter> writer = SnapshotWriterFactory::Create(source, FileType::szx);
  if (!writer) return Status::unsupported;
  const Status written = writer->Write();
  if (written != Status::ok) return written;
  if (writer->GetTotalSize() == 0) return Status::error_generating_snapshot;
  // The part is changed only after the last check, so a failed capture leaves its data and kind as
  // they were.
  snapshot->GetData() = writer->ConcatenateBlocks();
  snapshot->SetFileType(FileType::szx);
  kind = snapshotKind;
  return Status::ok;
}
