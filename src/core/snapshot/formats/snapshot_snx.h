#pragma once

// SNX snapshots of the 48K Spectrum: the signature "XSNA", a big-endian
// header length (37), the 27-byte SNA register header, ten option bytes and
// the RAM from 0x4000 in short and long copy and fill blocks. As in a 48K
// SNA file the program counter sits on the stack.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

namespace snx {
inline constexpr const char* kReaderTag = "[SNXR] ";
inline constexpr std::size_t kHeaderSize = 43;
inline constexpr std::size_t kMinimumSize = 47;
inline constexpr std::size_t kRAMSize = 49152;

// Decodes a whole file into a 48K image. `verbose` adds the block lines.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener);
// Decodes RAM blocks from `bytes` into the 49152 bytes of `ram`.
Status DecodeRAM(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& ram,
                 SnapshotDecodeListener& listener);
// Encodes the 49152 bytes of RAM as blocks.
std::vector<uint8_t> EncodeRAM(const uint8_t* ram);
// Encodes an image of a 16K or 48K; unsupported otherwise, and when the
// program counter cannot be pushed into RAM below the stack (then `failure`
// says why).
Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure);
}  // namespace snx

class SnapshotSNX : public SnapshotReader {
 public:
  SnapshotSNX(MachineContext& context, std::shared_ptr<DataSource> source);
  Status Decode() override;
};

class SnapshotWriterSNX : public SnapshotWriter {
 public:
  explicit SnapshotWriterSNX(MachineContext& context) : SnapshotWriter(context, FileType::snx) {}
  Status Write() override;
};
