// Snapshot writing.

#include <system_error>

#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_auxiliary.h"
#include "core/snapshot/snapshot_factory.h"

// Has the factory's writer for this type build the snapshot, then saves it only if that succeeded;
// the first failure is returned, and a type without a writer is unsupported_by_snapshot.
Status MachineHost::WriteSnapshot(FileType type, const std::filesystem::path& path) {
  std::unique_ptr<SnapshotWriter> writer = SnapshotWriterFactory::Create(*this, type);
  if (!writer) return Status::unsupported_by_snapshot;
  Status status = writer->Write();
  if (status == Status::ok) status = writer->SaveToFile(path);
  return status;
}
