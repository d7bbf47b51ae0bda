#pragma once

// Screen files: SCR, the 6912 bytes of Spectrum screen memory (bitmap in the
// Spectrum's interleaved line order, then 24 rows of attributes), and MLT,
// the same bitmap followed by 192 rows of attributes, one for each pixel
// line. The form is told by the size alone. Loading shows the picture on a
// Spectrum (building a 48K when another machine runs), leaves the rest of
// the machine alone and pauses it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class MachineDisplay;

namespace scr {
inline constexpr const char* kReaderTag = "[SCRR] ";
inline constexpr std::size_t kBitmapSize = 6144;
inline constexpr std::size_t kSCRSize = 6912;
inline constexpr std::size_t kMLTSize = 12288;

// The offset of pixel line y (0-191) in the bitmap.
constexpr std::size_t LineOffset(uint32_t y) {
  return ((y & 0xC0u) << 5) | ((y & 7u) << 8) | ((y & 0x38u) << 2);
}
// A file built from a display canvas (192 lines of 32 bitmap and 32
// attribute bytes): the MLT form, or the SCR form taking each character
// row's attributes from its first pixel line.
std::vector<uint8_t> FromCanvas(const std::vector<uint8_t>& canvas, bool multicolour);
}  // namespace scr

class SnapshotSCR : public SnapshotReader {
 public:
  // Screen files of both forms get this reader, of type scr.
  static std::unique_ptr<SnapshotReader> Create(MachineContext& context,
                                                std::shared_ptr<DataSource> source);
  SnapshotSCR(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Decode() override;
  Status Parse() override;
  bool ReplacesMachineState() const override { return false; }
};

class SnapshotWriterSCR : public SnapshotWriter {
 public:
  // `type` scr or mlt: the form a Spectrum's screen is written in; other
  // machines always give SCR.
  SnapshotWriterSCR(MachineContext& context, FileType type) : SnapshotWriter(context, type) {}
  Status Write() override;
};
