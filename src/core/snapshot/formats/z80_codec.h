#pragma once

// .z80 files without a machine: the reader's decoding of versions 1 to 3
// into a snapshot image, and the writer's version 3 encoding of an image.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"

namespace z80codec {

inline constexpr const char* kReaderTag = "[Z80R] ";

// The T-states of a frame of the model, which the version 3 header counts
// in quarters.
uint32_t FrameLength(Model model);

struct DecodeResult {
  // Offset just past the Z80 data once the decode got that far (an SLT
  // file's level table starts there); 0 before.
  std::size_t dataEnd = 0;
  // The model a version 2 or 3 header named; none otherwise.
  Model decidedModel = Model::none;
};

// Decodes a whole file. bad_size for a file shorter than its headers;
// unsupported_hardware for hardware this system cannot load; a refused
// model gives out_of_memory (version 1) or error_creating_machine.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener, DecodeResult& result);

// Encodes a Spectrum image as a version 3 file; unsupported for any other
// model. Each page is run-length encoded when `compress` is set and that
// makes it shorter.
Status Encode(const SnapshotImage& image, bool compress, std::vector<uint8_t>& bytes);

}  // namespace z80codec
