// The host's side of its input recorder.

#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"

void MachineHost::EndRecordingPlayback() {
  m_media.DropSnapshotReader();
  m_debugger.ClearProgramSymbols();
}

Status MachineHost::LoadSnapshotSource(const std::shared_ptr<DataSource>& source) {
  return LoadSupportedFile(source, FileClass::snapshot);
}

Status MachineHost::LoadAnySource(const std::shared_ptr<DataSource>& source) {
  return LoadDataSource(source, false);
}

// Returns a second host with its own state, set to preview mode and handed over through its owner
// interface, so that scratch work leaves this host's machine alone.
std::unique_ptr<RZXGeneratorOwner> MachineHost::CreateScratchOwner() {
  auto scratch = std::make_unique<MachineHost>();
  scratch->SetPreview(true);
  return scratch;
}
