#pragma once

// SZX files without a machine: the reader's walk of the header and blocks
// into a snapshot image, and the writer's encoding of an image. The block
// layouts themselves are in szx_blocks.h.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"

namespace szxcodec {

inline constexpr const char* kReaderTag = "[SZXR] ";

// Decodes a whole file. malformed for a damaged container or block, or
// for a file whose RAM blocks leave out a page of the model;
// unsupported_hardware for a machine id this system cannot load or a RAM
// page the model lacks; error_creating_machine when the listener refuses
// the model. Blocks the reader does not act on are kept in the image's raw
// blocks.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener);

// Encodes an image of a Spectrum: the header, the creator (when the image
// has one), the processor, the ports, the raw blocks that came before
// memory, the custom ROM, the RAM pages, the AY, the storage media (the
// +3's drives and disks, the tape) and the other raw blocks.
// Blocks are deflated when `compress` is set and that makes them smaller.
Status Encode(const SnapshotImage& image, bool compress, std::vector<uint8_t>& bytes);

// The choices of an encoding: deflating (where a block may be stored
// either way) and whether a printer's roll goes with it.
struct EncodeOptions {
  bool compress = true;
  bool printerRoll = true;
};
// Also the add-on blocks of the image's add-on entries, and KEYB and JOY
// from its keyboard and joystick fields when its raw blocks hold neither.
Status Encode(const SnapshotImage& image, const EncodeOptions& options,
              std::vector<uint8_t>& bytes);

}  // namespace szxcodec
