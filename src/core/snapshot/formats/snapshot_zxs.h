#pragma once

// ZXS snapshots: a RIFF file of form type "SNAP" whose chunks carry a header
// ("fmtz": version, hardware model, flags, compression), the Z80 registers,
// the ULA and paging ports, the AY registers, the RAM pages and, optionally,
// an embedded tape image and disk images. RAM, tape and disk chunks may be
// deflated behind a 12-byte header (CRC-32 and uncompressed length). Only
// read; there is no writer.
//
// The walk runs without a machine: it decodes into an image plus the
// embedded media, telling the listener the model as each header names it.
// The reader applies the image and then inserts the media.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_reader.h"

namespace zxs {

inline constexpr const char* kReaderTag = "[ZXSR] ";
inline constexpr std::size_t kFileHeaderSize = 12;
inline constexpr std::size_t kChunkHeaderSize = 8;
inline constexpr std::size_t kHeaderChunkSize = 8;
inline constexpr std::size_t kZipChunkHeaderSize = 12;
inline constexpr std::size_t kRAMPageSize = 16384;
// The tape chunk: 8 bytes not read, the image length, the image.
inline constexpr std::size_t kTapeImageOffset = 12;
// Compression types of the header chunk.
inline constexpr uint16_t kStored = 0;
inline constexpr uint16_t kDeflated = 8;

// What a compressed chunk may expand to: a RAM page holds one page, a tape
// chunk its 12 bytes and a tape image the deck would read, a disk chunk an
// image the drive would read.
inline constexpr uint64_t kMaxRAMPage = kRAMPageSize;
inline constexpr uint64_t kMaxTapeChunk = kTapeImageOffset + 0x2000000;
inline constexpr uint64_t kMaxDiskImage = 2097152;

// The images the file embeds, inserted once the machine is finished.
struct EmbeddedMedia {
  // The TAP image of the last "tape" chunk.
  std::optional<std::vector<uint8_t>> tape;
  // The disk images of the last "dsk0" and "dsk1" chunks, kept only for a
  // machine with a floppy controller (the +3).
  std::array<std::optional<std::vector<uint8_t>>, 2> disks;
};

// Decodes a whole file. The model starts as a 48K (a file without a header
// chunk loads as one) and each accepted header chunk names a new one, which
// the listener builds at once; what earlier chunks decoded goes with the
// machine it was meant for (an embedded tape stays: it is the deck's).
// error_creating_machine when the listener cannot build a model.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              EmbeddedMedia& media, SnapshotDecodeListener& listener);

// The model a header chunk's hardware model names; Model::none for a value
// no model answers to. `issue2` tells the keyboard flag to set, if any.
Model ModelFromHardware(uint16_t hardware, std::optional<bool>& issue2);

}  // namespace zxs

class SnapshotZXS : public SnapshotReader {
 public:
  SnapshotZXS(MachineContext& context, std::shared_ptr<DataSource> source);
  Status Decode() override;
  Status Parse() override;

 private:
  // Puts the decoded tape into the host's deck and the disks into the
  // machine's drives; a refusal is a warning, not a failure.
  void InsertMedia(zxs::EmbeddedMedia& media);

  zxs::EmbeddedMedia m_media;  // what Decode found, until Parse inserts it
};
