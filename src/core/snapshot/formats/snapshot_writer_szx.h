#pragma once

// SnapshotWriterSZX: encodes the host's Spectrum as an SZX file. The machine
// gives its image (processor, ports, custom ROM, RAM pages); the writer adds
// what belongs to the host (the creator, the keyboard and joystick choices
// of the controller profiles, the tape in the host's deck) and encodes it
// (szx_codec.h) in the layout SnapshotSZX reads back.

#include <vector>

#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_writer.h"

class SnapshotWriterSZX : public SnapshotWriter {
 public:
  explicit SnapshotWriterSZX(MachineContext& context);

  // Ok, or error_generating_snapshot (logged) when the image cannot be made
  // or encoded or the host's machine is no Spectrum.
  Status Write() override;

  static constexpr const char* kSZXTag = "[SZXW] ";

 private:
  void AddInputBlocks(SnapshotImage& image) const;
  void AddTapeBlock(SnapshotImage& image) const;
  bool Compressing() const;
};
