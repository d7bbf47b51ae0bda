/*
 * Connects the SZX format to the snapshot framework: reading goes through szxcodec::Decode, and
 * the codec entry names the reader, the writer and the Spectrum models.
 */
#include "core/snapshot/formats/snapshot_szx.h"

#include <utility>

#include "core/snapshot/formats/snapshot_writer_szx.h"
#include "core/snapshot/snapshot_codec.h"

SnapshotSZX::SnapshotSZX(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::szx, std::move(source)) {
  m_formatTag = kSZXTag;
}

Status SnapshotSZX::Decode() { return DecodeImage(szxcodec::Decode); }

constinit const SnapshotCodec kSnapshotCodecSZX{
    ReadAs<SnapshotSZX>, WriteAs<SnapshotWriterSZX>, kSpectrumModels};
