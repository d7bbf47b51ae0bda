#pragma once

// ACE snapshots of the Jupiter Ace: the memory from 0x2000 up to the top of
// RAM, run-length encoded (ED n b for n copies of b, a lone 0xED as
// ED 01 ED) and closed by ED 00. There is no header: the first copy of the
// video RAM (0x2000-0x23FF) carries the top of RAM at 0x2080 and the
// processor's registers from 0x2100, one 4-byte slot each.
//
// Both sides work on a memory image indexed by address from 0; the ROM area
// below 0x2000 is never stored.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

namespace ace {
inline constexpr const char* kReaderTag = "[ACER] ";
inline constexpr const char* kWriterTag = "[ACEW] ";
inline constexpr uint32_t kImageStart = 0x2000;
inline constexpr uint32_t kBaseRAM = 3072;  // video, character and 1 KB RAM
inline constexpr std::size_t kMinimumFileSize = 128;
// The largest memory a file holds (0x2000-0xFFFF) and the largest file the
// writer makes of it: no token costs more than three bytes for each byte it
// stands for, and the end pair follows.
inline constexpr std::size_t kMaximumMemory = 0x10000 - kImageStart;
inline constexpr std::size_t kMaximumFileSize = 3 * kMaximumMemory + 2;

// Decoding messages: (severity, text).
using Reporter = std::function<void(int32_t severity, const std::string& text)>;

// Decodes the file's bytes into `image` (made 65536 zero bytes here) from
// 0x2000 and shortens it to the end of the decoded data. Every decoding
// problem is a warning: what was decoded before it stays.
void Decompress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& image,
                const Reporter& report);
// Encodes memory from 0x2000 on (the image without its first 8192 bytes),
// ending with ED 00. Runs longer than 240 bytes are split.
std::vector<uint8_t> Compress(const uint8_t* memory, std::size_t size);

// A number in lower-case hexadecimal without leading zeros.
std::string Hex(uint32_t value);
// The little-endian word of the image at the address.
uint16_t ReadImageWord(const std::vector<uint8_t>& image, uint32_t address);
// The RAM size (bytes) a top of RAM stands for: RAMTOP - 0x3400 for a
// multiple of 0x4000 (0x0000 being 0x10000), else 3072 with a warning.
uint16_t CheckRamTop(uint16_t ramTop, const Reporter& report);

// The Jupiter's RAM store (video, character and 1 KB RAM, then the
// expansion from 0x4000) as the image of addresses 0 to the top of RAM, the
// mirrors filled in and zeros below 0x2000.
std::vector<uint8_t> ImageFromRAM(const std::vector<uint8_t>& ram);
}  // namespace ace

class SnapshotACE : public SnapshotReader {
 public:
  SnapshotACE(MachineContext& context, std::shared_ptr<DataSource> source);
  // Decompresses the memory and checks its length and RAMTOP; Parse builds
  // the machine and applies it.
  Status Decode() override;
  Status Parse() override;

 private:
  // Checks the length and RAMTOP, sizes the machine's RAM and sets the
  // registers from the system area.
  Status ApplyImage(const std::vector<uint8_t>& image);

  std::vector<uint8_t> m_memory;  // the image Decode made, until Parse
};

class SnapshotWriterACE : public SnapshotWriter {
 public:
  explicit SnapshotWriterACE(MachineContext& context) : SnapshotWriter(context, FileType::ace) {}
  // cancelled when the host's machine is no Jupiter Ace.
  Status Write() override;

  // Writes RAMTOP and the registers into an image whose last address is
  // `top`.
  static void WriteSystemArea(std::vector<uint8_t>& image, uint16_t top,
                              const velvz80::Z80& z80);
};
