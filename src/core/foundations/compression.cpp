#include "core/foundations/compression.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace utils {

namespace {

constexpr size_t kStep = 65536;

// zlib counts input in 32-bit units; longer inputs are offered in pieces.
void FeedInput(z_stream& z, const uint8_t*& next, size_t& remaining) {
  if (z.avail_in == 0 && remaining > 0) {
    uInt piece = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = piece;
    next += piece;
    remaining -= piece;
  }
}

}  // namespace

Status ZlibInflate(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out,
                   size_t max_output) {
  out.clear();
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) return Status::out_of_memory;

  const uint8_t* next = bytes;
  size_t remaining = bytes ? length : 0;
  size_t produced = 0;
  int rc = Z_OK;
  bool too_big = false;
  // One byte beyond the bound is offered so that a stream that would overrun
  // it is caught by producing that byte.
  const size_t cap = max_output == SIZE_MAX ? SIZE_MAX : max_output + 1;
  while (rc == Z_OK) {
    size_t room = std::min(kStep, cap - produced);
    out.resize(produced + room);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    FeedInput(z, next, remaining);
    rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (produced > max_output) {
      too_big = true;
      break;
    }
    // Input offered in pieces: more may wait once zlib has used the piece.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && remaining > 0) rc = Z_OK;
  }
  inflateEnd(&z);

  if (too_big) {
    out.clear();
    out.shrink_to_fit();
    return Status::too_big;
  }
  out.resize(produced);
  return rc == Z_STREAM_END ? Status::ok : Status::compression_error;
}

Status ZlibInflateBounded(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out,
                          size_t max_output) {
  out.clear();
  if (!bytes || length == 0) return Status::compression_error;
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater) return Status::out_of_memory;
  out.resize(max_output);
  size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(
      inflater, bytes, length, out.data(), max_output, &produced);
  libdeflate_free_decompressor(inflater);
  if (result == LIBDEFLATE_SUCCESS && produced <= max_output) {
    out.resize(produced);
    return Status::ok;
  }
  out.clear();
  out.shrink_to_fit();
  return result == LIBDEFLATE_INSUFFICIENT_SPACE ? Status::too_big : Status::compression_error;
}

bool ZlibDeflate(std::vector<uint8_t>& out, const uint8_t* bytes, size_t length, int level) {
  auto plain_copy = [&]() {
    if (length > 0) {
      out.assign(bytes, bytes + length);
    } else {
      out.clear();
    }
    return false;
  };

  out.clear();
  out.reserve(length);
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return plain_copy();

  const uint8_t* next = bytes;
  size_t remaining = bytes ? length : 0;
  size_t produced = 0;
  int rc = Z_OK;
  // A result that is not smaller than the input is never kept, so there is
  // no point producing more than that.
  while (rc == Z_OK && produced < length) {
    size_t room = std::min(kStep, length - produced);
    out.resize(produced + room);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    FeedInput(z, next, remaining);
    rc = deflate(&z, remaining > 0 ? Z_NO_FLUSH : Z_FINISH);
    produced += room - z.avail_out;
    if (rc == Z_BUF_ERROR && remaining > 0) rc = Z_OK;
  }
  deflateEnd(&z);

  if (rc == Z_STREAM_END && produced > 0 && produced < length) {
    out.resize(produced);
    out.shrink_to_fit();
    return true;
  }
  return plain_copy();
}

}  // namespace utils
