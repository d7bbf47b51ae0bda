/*
 * Walks the bytes of a GIF from front to back with one Cursor: header, colour table, then block
 * after block until the trailer. The sub-blocks of an image are joined, decoded by Lzw and painted
 * onto one screen buffer that lives across frames, and a copy of it is stored per frame. The delay
 * and transparent index of an extension are held for the next image and then reset, so order
 * matters. On failure error is set and ok stays false.
 */
#include "gif_reader.h"

#include <cstring>

namespace hosttest {
namespace {

// Reading past the end gives 0 without moving, so single reads need no check. It keeps a
// reference, so the bytes must outlive it.
class Cursor {
 public:
  explicit Cursor(const std::vector<unsigned char>& b) : m_b(b) {}
  bool Has(std::size_t n) const { return m_pos + n <= m_b.size(); }
  uint8_t U8() { return Has(1) ? m_b[m_pos++] : 0; }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  // The data of a run of sub-blocks up to the zero terminator.
  std::vector<uint8_t> SubBlocks() {
    std::vector<uint8_t> out;
    for (uint8_t n = U8(); n != 0 && Has(n); n = U8()) {
      out.insert(out.end(), m_b.begin() + static_cast<long>(m_pos),
                 m_b.begin() + static_cast<long>(m_pos + n));
      m_pos += n;
    }
    return out;
  }
  void Skip(std::size_t n) { m_pos += n; }

 private:
  const std::vector<unsigned char>& m_b;
  std::size_t m_pos = 0;
};

bool Lzw(const std::vector<uint8_t>& data, int minCodeSize, std::size_t expected,
         std::vector<uint8_t>& out) {
  // With minCodeSize 2, clear is 4, end is 5, the first learnt entry is 6 and codes start 3 bits
  // wide.
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  const auto reset = [&] {
    table.assign(static_cast<std::size_t>(clear + 2), {});
    for (int i = 0; i < clear; ++i) table[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i)};
  };
  reset();
  int size = minCodeSize + 1;
  std::size_t bitPos = 0;
  int prev = -1;
  while (bitPos + static_cast<std::size_t>(size) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < size; ++i, ++bitPos) {
      code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
    }
    if (code == clear) {
      reset();
      size = minCodeSize + 1;
      prev = -1;
      continue;
    }
    if (code == end) break;
    std::vector<uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<std::size_t>(code)];
      if (prev >= 0) {
        auto added = table[static_cast<std::size_t>(prev)];
        added.push_back(entry[0]);
        if (table.size() < 4096) table.push_back(added);
      }
    } else if (prev >= 0 && code == static_cast<int>(table.size())) {
      // The code names the entry that this very step creates: the previous string followed by its
      // own first index.
      entry = table[static_cast<std::size_t>(prev)];
      entry.push_back(entry[0]);
      if (table.size() < 4096) table.push_back(entry);
    } else {
      return false;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    prev = code;
    // Starting from 6 entries and 3 bits, the 8th entry makes the next code 4 bits wide. Width
    // stops at 12 bits, matching the 4096 entry limit.
    if (static_cast<int>(table.size()) == (1 << size) && size < 12) ++size;
  }
  return out.size() >= expected;
}

}  // namespace

GifImage ReadGif(const std::vector<unsigned char>& bytes) {
  GifImage img;
  Cursor c(bytes);
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF89a", 6) != 0) {
    img.error = "no GIF89a header";
    return img;
  }
  c.Skip(6);
  img.width = c.U16();
  img.height = c.U16();
  const uint8_t flags = c.U8();
  const uint8_t background = c.U8();
  c.U8();
  if (flags & 0x80) {
    // Low flag bits of 4 give 3 << 5 = 96 bytes, a table of 32 colours.
    const std::size_t n = std::size_t{3} << ((flags & 7) + 1);
    for (std::size_t i = 0; i < n; ++i) img.palette.push_back(c.U8());
  }
  std::vector<uint8_t> screen(std::size_t{img.width} * img.height, background);
  uint16_t delay = 0;
  int transparent = -1;
  while (c.Has(1)) {
    const uint8_t kind = c.U8();
    if (kind == 0x3B) {
      img.ok = true;
      return img;
    }
    if (kind == 0x21) {
      const uint8_t label = c.U8();
      std::vector<uint8_t> data = c.SubBlocks();
      if (label == 0xF9 && data.size() >= 4) {
        delay = static_cast<uint16_t>(data[1] | (data[2] << 8));
        transparent = (data[0] & 1) ? data[3] : -1;
      } else if (label == 0xFF && data.size() >= 14 &&
                 std::memcmp(data.data(), "NETSCAPE2.0", 11) == 0) {
        img.looping = true;
        // Bytes 0 to 10 are the name and byte 11 is the sub-block's id, so the count starts at 12,
        // low byte first.
        img.loopCount = static_cast<uint16_t>(data[12] | (data[13] << 8));
      }
      continue;
    }
    if (kind != 0x2C) {
      img.error = "unknown block";
      return img;
    }
    const uint16_t left = c.U16(), top = c.U16(), w = c.U16(), h = c.U16();
    const uint8_t imageFlags = c.U8();
    if (imageFlags & 0x80) c.Skip(std::size_t{3} << ((imageFlags & 7) + 1));
    const int minCode = c.U8();
    std::vector<uint8_t> pixels;
    if (!Lzw(c.SubBlocks(), minCode, std::size_t{w} * h, pixels)) {
      img.error = "bad LZW data";
      return img;
    }
    // The sums are computed as int, so two large 16-bit values cannot wrap round and pass.
    if (left + w > img.width || top + h > img.height) {
      img.error = "frame outside the screen";
      return img;
    }
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        const uint8_t p = pixels[y * w + x];
        if (p == transparent) continue;
        screen[(top + y) * img.width + left + x] = p;
      }
    }
    img.frames.push_back({delay, screen});
    delay = 0;
    transparent = -1;
  }
  img.error = "no trailer";
  return img;
}

}  // namespace hosttest
