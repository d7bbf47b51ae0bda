#pragma once

// SnapshotSZX: the reader of SZX files, the Spectrum family's native
// snapshots. The file is decoded into an image (szx_codec.h: the header,
// then each block checked against the block table and read) and applied to
// the machine the header names.
//
// The add-on blocks become the image's add-on entries (szx_addon_blocks.h);
// blocks the reader does not act on are kept with a log line, as unknown
// blocks are.

#include <memory>

#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/snapshot/formats/szx_codec.h"

class SnapshotSZX : public SnapshotReader {
 public:
  SnapshotSZX(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Decode() override;

  static constexpr const char* kSZXTag = szxcodec::kReaderTag;
};
