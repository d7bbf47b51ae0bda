#include "core/snapshot/formats/snapshot_szx.h"

#include <utility>

#include "core/snapshot/snapshot_factory_formats.h"

SnapshotSZX::SnapshotSZX(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::szx, std::move(source)) {
  m_formatTag = kSZXTag;
}

Status SnapshotSZX::Parse() { return DecodeAndApply(szxcodec::Decode); }

std::unique_ptr<SnapshotReader> CreateSZXReader(MachineContext& context,
                                                std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotSZX>(context, std::move(source));
}
