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

// Expands a zlib stream whose expanded size is known to be at most
// `max_output` in one pass, into a buffer of that size: quicker than
// ZlibInflate, for callers that recorded the size when they compressed (a
// bound from damaged data still costs a buffer of that size, so callers cap
// it). `out` ends up holding exactly the expanded bytes. A stream that would
// expand past the bound gives too_big, damaged or cut-off data
// compression_error, both with `out` emptied.
Status ZlibInflateBounded(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out,
                          size_t max_output);

// Compresses `bytes` at the zlib `level` (-1 for zlib's default, 0 to 9).
// Returns true when `out` holds a zlib stream shorter than the input, and
// false when it holds a plain copy of the input (the data did not shrink, or
// the deflater could not be set up). Callers record which of the two they
// stored.
bool ZlibDeflate(std::vector<uint8_t>& out, const uint8_t* bytes, size_t length, int level);

}  // namespace utils
