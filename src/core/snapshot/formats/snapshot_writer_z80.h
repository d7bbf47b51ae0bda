#pragma once

// SnapshotWriterZ80: saves the current Spectrum as a version 3 .z80 file:
// the 30-byte register header, an extra header of 54 bytes (55 on the
// machines with port 1FFD), then one memory block per 16 KB page, run-length
// encoded when CompressZ80Snapshot is on and the code is shorter.

#include <cstdint>
#include <vector>

#include "core/snapshot/snapshot_writer.h"

class Speccy;

class SnapshotWriterZ80 : public SnapshotWriter {
 public:
  explicit SnapshotWriterZ80(MachineContext& context);

  // unsupported when the host's machine is no Spectrum; ok otherwise.
  Status Write() override;

 private:
  void WriteBanks(const Speccy& speccy, std::vector<uint8_t>& scratch);
  void WriteBank(uint8_t page, const uint8_t* bytes, std::vector<uint8_t>& scratch);

  bool m_compress = true;
};
