#pragma once

// SP snapshots of the 16K and 48K Spectrum: a 38-byte header (the letters
// "SP", the length and start address of the memory block, the registers,
// the border and the interrupt state) followed by one block of memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

namespace sp {
inline constexpr const char* kReaderTag = "[SPR ] ";
inline constexpr std::size_t kHeaderSize = 38;
inline constexpr uint32_t kRAMStart = 0x4000;

// Decodes a whole file into an image of a 16K (memory ending at or below
// 0x8000) or a 48K. A memory block that runs past the end of the file is
// refused with bad_size.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener);
// Encodes an image of a 16K or a 48K: unsupported_hardware for the 128K
// family, unsupported for any other model.
Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure);
}  // namespace sp

class SnapshotSP : public SnapshotReader {
 public:
  SnapshotSP(MachineContext& context, std::shared_ptr<DataSource> source);
  Status Decode() override;
};

class SnapshotWriterSP : public SnapshotWriter {
 public:
  explicit SnapshotWriterSP(MachineContext& context) : SnapshotWriter(context, FileType::sp) {}
  // The header and the RAM from 0x4000 as two blocks.
  Status Write() override;
};
