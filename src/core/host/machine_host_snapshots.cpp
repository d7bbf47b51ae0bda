// The snapshot reader of the last loaded snapshot.

#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"

void HostPartDeleter::operator()(SnapshotReader* reader) const {
  // No reader can be made before the snapshot readers are part of the build.
  (void)reader;
}

void MachineHost::DropSnapshotReader() {
  if (!m_snapshotReader) return;
  if (m_machine) m_machine->RebuildFrameEvents();
  m_snapshotReader.reset();
}

HostPart<SnapshotReader> MachineHost::CreateSnapshotReader(
    const std::shared_ptr<DataSource>& source, Status& status) {
  ClearPokes();
  status = Status::unsupported;
  FileType type = FileTypeFromPath(source->GetMember().empty()
                                       ? source->GetPath().filename()
                                       : std::filesystem::path(source->GetMember()));
  if (type == FileType::none) {
    type = FileTypeFromPathAndSize(source->GetData().size(), std::filesystem::path());
  }
  (void)type;
  status = NotAvailable("Snapshot files are");
  return nullptr;
}

bool MachineHost::IsPlayingRecording() const { return false; }

void MachineHost::LoadAuxiliaryFile(const std::filesystem::path&) {}

void MachineHost::ApplyRequestedPauseState() {}
