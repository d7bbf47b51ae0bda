#include "core/snapshot/formats/snapshot_sna.h"

#include <string>
#include <utility>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

SnapshotSNA::SnapshotSNA(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::sna, std::move(source)) {
  m_formatTag = sna::kReaderTag;
}

Status SnapshotSNA::Parse() { return DecodeAndApply(sna::Decode); }

Status SnapshotWriterSNA::Write() {
  Machine* machine = GetMachine();
  SnapshotImage image;
  if (machine == nullptr || machine->CaptureSnapshotImage(image) != Status::ok) {
    return Status::unsupported;
  }
  std::vector<uint8_t> bytes;
  std::string failure;
  const Status status = sna::Encode(image, bytes, failure);
  if (status != Status::ok) {
    if (!failure.empty()) VelvyLog::Get().Log(2, std::string(kTag) + failure);
    return status;
  }
  AppendBytes(bytes.data(), bytes.size());
  return Status::ok;
}
