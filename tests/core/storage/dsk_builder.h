#pragma once

// Builds .dsk images byte by byte for the disk tests: standard images with a
// fixed block size and extended images with a size table, from a list of
// tracks whose sectors carry their own data and stored lengths.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dsktest {

struct SectorSpec {
  uint8_t C = 0, H = 0, R = 1, N = 2, ST1 = 0, ST2 = 0;
  std::vector<uint8_t> data;  // the bytes stored in the file
  int stored = -1;            // stored length written (extended); -1: data.size()
};

struct TrackSpec {
  uint8_t track = 0, side = 0, N = 2, gap = 0x4E, filler = 0xE5;
  std::vector<SectorSpec> sectors;
  bool formatted = true;  // false: table byte 0, no block (extended only)
  int sectorCount = -1;   // declared count; -1: sectors.size()
};

inline std::vector<uint8_t> Fill(size_t length, uint8_t first, uint8_t step = 1) {
  std::vector<uint8_t> v(length);
  for (size_t k = 0; k < length; ++k) v[k] = static_cast<uint8_t>(first + k * step);
  return v;
}

inline std::vector<uint8_t> TrackBlock(const TrackSpec& t, bool extended) {
  std::vector<uint8_t> b(256, 0);
  std::memcpy(b.data(), "Track-Info\r\n", 12);
  b[0x10] = t.track;
  b[0x11] = t.side;
  b[0x14] = t.N;
  b[0x15] = static_cast<uint8_t>(t.sectorCount >= 0 ? t.sectorCount : int(t.sectors.size()));
  b[0x16] = t.gap;
  b[0x17] = t.filler;
  for (size_t k = 0; k < t.sectors.size(); ++k) {
    const SectorSpec& s = t.sectors[k];
    const size_t e = 0x18 + 8 * k;
    if (e + 8 > b.size()) b.resize(e + 8, 0);  // only for malformed tests
    b[e] = s.C;
    b[e + 1] = s.H;
    b[e + 2] = s.R;
    b[e + 3] = s.N;
    b[e + 4] = s.ST1;
    b[e + 5] = s.ST2;
    if (extended) {
      const int stored = s.stored >= 0 ? s.stored : int(s.data.size());
      b[e + 6] = static_cast<uint8_t>(stored & 0xFF);
      b[e + 7] = static_cast<uint8_t>(stored >> 8);
    }
  }
  for (const auto& s : t.sectors) b.insert(b.end(), s.data.begin(), s.data.end());
  return b;
}

inline std::vector<uint8_t> DiskInfo(bool extended, uint8_t tracks, uint8_t sides,
                                     const std::string& creator = "dsktest") {
  std::vector<uint8_t> d(256, 0);
  const char* sig = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                             : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
  std::memcpy(d.data(), sig, 34);
  std::memcpy(d.data() + 0x22, creator.data(), std::min<size_t>(creator.size(), 14));
  d[0x30] = tracks;
  d[0x31] = sides;
  return d;
}

// Standard image: every block padded to trackSize (0: the largest block,
// rounded up to 256).
inline std::vector<uint8_t> BuildStandard(uint8_t tracks, uint8_t sides,
                                          const std::vector<TrackSpec>& list,
                                          uint16_t trackSize = 0) {
  std::vector<std::vector<uint8_t>> blocks;
  size_t largest = 0;
  for (const auto& t : list) {
    blocks.push_back(TrackBlock(t, false));
    largest = std::max(largest, blocks.back().size());
  }
  if (trackSize == 0) trackSize = static_cast<uint16_t>((largest + 255) / 256 * 256);
  std::vector<uint8_t> out = DiskInfo(false, tracks, sides);
  out[0x32] = static_cast<uint8_t>(trackSize & 0xFF);
  out[0x33] = static_cast<uint8_t>(trackSize >> 8);
  for (auto& b : blocks) {
    b.resize(trackSize, 0);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Extended image: one table byte per track of the list, blocks padded to
// whole units of 256 bytes.
inline std::vector<uint8_t> BuildExtended(uint8_t tracks, uint8_t sides,
                                          const std::vector<TrackSpec>& list) {
  std::vector<uint8_t> out = DiskInfo(true, tracks, sides);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].formatted) continue;
    std::vector<uint8_t> b = TrackBlock(list[i], true);
    b.resize((b.size() + 255) / 256 * 256, 0);
    if (0x34 + i < 256) out[0x34 + i] = static_cast<uint8_t>(b.size() / 256);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// A track of `count` sectors numbered 1.. with N = n and distinct data.
inline TrackSpec PlainTrack(uint8_t track, uint8_t side, uint8_t count, uint8_t n = 2) {
  TrackSpec t;
  t.track = track;
  t.side = side;
  t.N = n;
  for (uint8_t k = 0; k < count; ++k) {
    SectorSpec s;
    s.C = track;
    s.H = side;
    s.R = static_cast<uint8_t>(k + 1);
    s.N = n;
    s.data = Fill(size_t{128} << n, static_cast<uint8_t>(track * 16 + side * 8 + k));
    t.sectors.push_back(s);
  }
  return t;
}

}  // namespace dsktest
