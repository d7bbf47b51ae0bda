#pragma once

// SnapshotWriterZ80: saves the current Spectrum as a version 3 .z80 file
// (z80_codec.h): the 30-byte register header, an extra header of 54 bytes
// (55 on the machines with port 1FFD), then one memory block per 16 KB
// page, run-length encoded when CompressZ80Snapshot is on and the code is
// shorter.

#include "core/snapshot/snapshot_writer.h"

class SnapshotWriterZ80 : public SnapshotWriter {
 public:
  explicit SnapshotWriterZ80(MachineContext& context);

  // unsupported when the host's machine is no Spectrum; ok otherwise.
  Status Write() override;
};
