#pragma once

// SNA snapshots of the 48K and 128K Spectrum (the layout is in sna_codec.h).
// The reader decodes the file into an image and applies it to the machine
// it names; the writer captures the machine and encodes the image.

#include <cstdint>
#include <vector>

#include "core/snapshot/formats/sna_codec.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class SnapshotSNA : public SnapshotReader {
 public:
  SnapshotSNA(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Decode() override;
};

class SnapshotWriterSNA : public SnapshotWriter {
 public:
  explicit SnapshotWriterSNA(MachineContext& context) : SnapshotWriter(context, FileType::sna) {}

  // unsupported when the host's machine is no Spectrum, has port 1FFD, or
  // (a 48K) keeps its stack where the program counter cannot be pushed.
  Status Write() override;
};
