/*
 * Captures the host's machine, encodes it with z80codec and appends the result in one piece.
 */
#include "core/snapshot/formats/snapshot_writer_z80.h"

#include <vector>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/formats/z80_codec.h"

SnapshotWriterZ80::SnapshotWriterZ80(MachineContext& context)
    : SnapshotWriter(context, FileType::z80) {}

Status SnapshotWriterZ80::Write() {
  // Only the Spectrum models accept .z80 files; anything else has nothing
  // this format could hold.
  Machine* machine = GetMachine();
  SnapshotImage image;
  std::vector<uint8_t> bytes;
  // The order matters: the null test guards the capture, and the encoder runs only on an image
  // that was captured. All three failures give the same log line and status, with nothing
  // appended.
  if (machine == nullptr || machine->CaptureSnapshotImage(image) != Status::ok ||
      z80codec::Encode(image, GetContext().GetSettings().CompressZ80Snapshot, bytes) != Status::ok) {
    VelvyLog::Get().Log(2, "[Z80W] The machine cannot be saved as a Z80 snapshot");
    return Status::unsupported;
  }
  AppendBytes(bytes.data(), bytes.size());
  return Status::ok;
}
