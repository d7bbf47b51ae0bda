#include "core/snapshot/formats/snapshot_z80.h"

#include <utility>

#include "core/snapshot/snapshot_factory_formats.h"

SnapshotZ80::SnapshotZ80(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::z80, std::move(source)) {
  m_formatTag = z80codec::kReaderTag;
}

Status SnapshotZ80::Parse() {
  return DecodeAndApply([this](const uint8_t* bytes, std::size_t length, SnapshotImage& image,
                               SnapshotDecodeListener& listener) {
    return z80codec::Decode(bytes, length, image, listener, m_decoded);
  });
}

std::unique_ptr<SnapshotReader> CreateZ80Reader(MachineContext& context,
                                                std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotZ80>(context, std::move(source));
}
