/*
 * Adapts the .z80 codec to the reader interface: Decode passes the file's bytes to
 * z80codec::Decode, which fills the image to be applied and also m_decoded, the source of the data
 * end and model that the accessors return.
 */
#include "core/snapshot/formats/snapshot_z80.h"

#include <utility>

#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/snapshot/snapshot_codec.h"

SnapshotZ80::SnapshotZ80(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::z80, std::move(source)) {
  m_formatTag = z80codec::kReaderTag;
}

Status SnapshotZ80::Decode() {
  return DecodeImage([this](const uint8_t* bytes, std::size_t length, SnapshotImage& image,
                               SnapshotDecodeListener& listener) {
    return z80codec::Decode(bytes, length, image, listener, m_decoded);
  });
}

constinit const SnapshotCodec kSnapshotCodecZ80{
    ReadAs<SnapshotZ80>, WriteAs<SnapshotWriterZ80>, kSpectrumModels};
