#pragma once

// zlib compression of byte buffers (zlib-wrapped streams, window bits 15).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundations/status.h"

namespace utils {

// Expands the zlib stream in `bytes` into `out`, which is emptied first.
// `max_output` bounds the expanded size: a stream that would expand past it
// gives too_big with `out` emptied, whatever the size of the input, so a
// small hostile input cannot take all memory. Damaged data or input ending
// before the stream does gives compression_error, with the bytes produced so
// far left in `out`. A failure to set up the inflater gives out_of_memory.
Status ZlibInflate(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out,
                   size_t max_output);

// Compresses `bytes` at the zlib `level` (-1 for zlib's default, 0 to 9).
// Returns true when `out` holds a zlib stream shorter than the input, and
// false when it holds a plain copy of the input (the data did not shrink, or
// the deflater could not be set up). Callers record which of the two they
// stored.
bool ZlibDeflate(std::vector<uint8_t>& out, const uint8_t* bytes, size_t length, int level);

}  // namespace utils
