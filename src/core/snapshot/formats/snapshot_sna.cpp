/*
 * Moves SNA snapshots between file and machine by handing sna::Decode and sna::Encode to the
 * shared reader and writer base classes. The codec entry at the end ties both directions to the
 * models that may be saved.
 */
#include "core/snapshot/formats/snapshot_sna.h"

#include <string>
#include <utility>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_codec.h"

SnapshotSNA::SnapshotSNA(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::sna, std::move(source)) {
  m_formatTag = sna::kReaderTag;
}

Status SnapshotSNA::Decode() { return DecodeImage(sna::Decode); }

Status SnapshotWriterSNA::Write() {
  std::vector<uint8_t> bytes;
  const Status status = EncodeMachine(sna::Encode, bytes);
  // A failed encode returns before AppendBytes, so a refused machine adds nothing to the output.
  if (status != Status::ok) return status;
  AppendBytes(bytes.data(), bytes.size());
  return Status::ok;
}

// The +2A and +3 page memory in ways the format cannot hold.
constinit const SnapshotCodec kSnapshotCodecSNA{
    ReadAs<SnapshotSNA>, WriteAs<SnapshotWriterSNA>,
    SavedModels({Model::spectrum_16k, Model::spectrum_48k, Model::spectrum_128k,
                 Model::spectrum_plus2})};
