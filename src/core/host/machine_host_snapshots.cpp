// The snapshot reader of the last loaded snapshot, and snapshot writing.

#include <system_error>

#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_auxiliary.h"
#include "core/snapshot/snapshot_factory.h"

void HostPartDeleter::operator()(SnapshotReader* reader) const { delete reader; }

void MachineHost::DropSnapshotReader() {
  if (!m_snapshotReader) return;
  // A player may have replaced the frame events with its own.
  if (m_machine) m_machine->RebuildFrameEvents();
  m_snapshotReader.reset();
}

HostPart<SnapshotReader> MachineHost::DecodeSnapshotReader(
    const std::shared_ptr<DataSource>& source, Status& status) {
  status = Status::unsupported;
  const std::filesystem::path name = source->GetMember().empty()
                                         ? source->GetPath().filename()
                                         : std::filesystem::path(source->GetMember());
  FileType type = FileTypeFromPath(name);
  if (type == FileType::none) type = FileTypeFromPathAndSize(source->GetData().size(), name);

  HostPart<SnapshotReader> reader(SnapshotReaderFactory::Create(*this, type, source).release());
  // Every snapshot type has a reader: only a name of no known type (and of
  // no size that tells it) finds none.
  if (!reader) return reader;
  status = reader->Decode();
  return reader;
}

Status MachineHost::ApplySnapshotReader(SnapshotReader& reader) {
  ClearPokes();
  const Machine* before = m_machine.get();
  const Status status = reader.Apply();
  if (status != Status::ok) {
    // A half-filled machine starts again from its reset state. A file
    // refused before the reader built a machine leaves the user's running
    // machine exactly as it was.
    if (m_machine && m_machine.get() != before) m_machine->ColdReset();
  } else {
    FoldFrameTStates();
  }
  return status;
}

HostPart<SnapshotReader> MachineHost::CreateSnapshotReader(
    const std::shared_ptr<DataSource>& source, Status& status) {
  HostPart<SnapshotReader> reader = DecodeSnapshotReader(source, status);
  if (reader && status == Status::ok) status = ApplySnapshotReader(*reader);
  return reader;
}

bool MachineHost::IsPlayingRecording() const {
  return m_snapshotReader && m_snapshotReader->IsPlaying() &&
         m_snapshotReader->GetFileType() == FileType::rzx;
}

void MachineHost::LoadAuxiliaryFile(const std::filesystem::path& path) {
  std::error_code error;
  // Only a regular file counts; a folder or a link of that name does not.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return;
  if (!m_machine) return;
  // The side file is a convenience: a broken one has logged its reason and
  // leaves the breakpoints as they were.
  IgnoreStatus(SnapshotAuxiliary::LoadFromFile(path, *m_machine),
               "the side file's own lines tell what went wrong; the snapshot is loaded either way");
}

void MachineHost::ApplyRequestedPauseState() {
  if (!m_snapshotReader) return;
  const std::optional<bool>& pause = m_snapshotReader->GetPauseAfterLoad();
  if (pause) SetPaused(*pause);
}

Status MachineHost::WriteSnapshot(FileType type, const std::filesystem::path& path) {
  std::unique_ptr<SnapshotWriter> writer = SnapshotWriterFactory::Create(*this, type);
  if (!writer) return Status::unsupported_by_snapshot;
  Status status = writer->Write();
  if (status == Status::ok) status = writer->SaveToFile(path);
  return status;
}
