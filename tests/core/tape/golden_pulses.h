#pragma once

// One golden list of pulses per block kind, worked out by hand from the
// timings of each kind: the pulse source must give exactly these, the deck
// must play them as edges and levels, and the bytes a loader takes from the
// block must be the bytes its data pulses carry. Tiny TAP, TZX and CSW
// images are read by the readers; kinds without a reader here (PZX, WAV,
// ZX80/ZX81, Jupiter Ace, generalised data) are built as payloads.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tape/cassette_block.h"
#include "core/tape/tape_pulses.h"
#include "tape_test_support.h"

namespace golden {

using B = CassetteBlock;
using L = TapeLevel;
constexpr L T = L::Toggle;
constexpr L K = L::Keep;

// `count` pulses of the same length and level rule.
struct Run {
  uint64_t count;
  uint64_t tstates;
  TapeLevel level = T;
};

inline std::vector<TapePulse> Expand(const std::vector<Run>& runs) {
  std::vector<TapePulse> out;
  for (const Run& r : runs)
    for (uint64_t i = 0; i < r.count; ++i) out.push_back({r.tstates, r.level});
  return out;
}

inline std::vector<Run> Repeat(std::vector<Run> group, int times) {
  std::vector<Run> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), group.begin(), group.end());
  return out;
}

inline std::vector<Run> Join(std::initializer_list<std::vector<Run>> parts) {
  std::vector<Run> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Case {
  std::string kind;
  CassetteBlock block;
  std::vector<Run> pulses;
  // The bytes the block's data pulses carry, bits after the used ones 0;
  // empty for kinds without data bytes.
  std::vector<uint8_t> bytes;
  uint16_t zero = 0, one = 0;  // the lengths of a data bit's pulses
  bool romLoadable = false;    // a block the ROM loads at its standard timings
};

// A block that carries no data bytes.
inline Case Signal(std::string kind, CassetteBlock block, std::vector<Run> pulses) {
  return Case{std::move(kind), std::move(block), std::move(pulses), {}, 0, 0, false};
}

// The first block a reader makes of the image.
inline CassetteBlock ReadFirst(FileType type, const tapetest::Bytes& image) {
  auto parsed = tapetest::ParseWith(type, image);
  return parsed->list.Blocks().at(0);
}

inline CassetteBlock Make(CassetteBlockType type, std::any payload) {
  return CassetteBlock(type, 0, 0, 0, std::move(payload));
}

inline std::vector<Case> Cases() {
  std::vector<Case> c;

  // A one-byte code block of a TAP file: 0xFF 0xA5, checksum 0x5A.
  c.push_back({"TAP", ReadFirst(FileType::tap, tapetest::Builder().u16(3).u8(0xFF).u8(0xA5).u8(0x5A).b),
               {{3224, 2168}, {1, 667}, {1, 735}, {16, 1710},
                {2, 1710}, {2, 855}, {2, 1710}, {4, 855}, {2, 1710}, {2, 855}, {2, 1710},
                {2, 855}, {2, 1710}, {2, 855}, {4, 1710}, {2, 855}, {2, 1710}, {2, 855},
                {1, 3500}, {1, 3496500, L::Low}},
               {0xFF, 0xA5, 0x5A}, 855, 1710, true});

  // A Jupiter Ace header of one byte: the long pilot, standard timings.
  c.push_back({"Jupiter Ace", Make(CassetteBlockType::jupiter_ace, B::JupiterTAPBlock{{0x20}, 0}),
               {{8064, 2168}, {1, 667}, {1, 735}, {4, 855}, {2, 1710}, {10, 855},
                {1, 3500}, {1, 3496500, L::Low}},
               {0x20}, 855, 1710});

  // TZX 0x10: 0xFF 0x12 0x34, checksum 0xD9, a pause of 2 ms.
  c.push_back({"TZX standard speed",
               ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x10).u16(2).u16(4).u8(0xFF).u8(0x12).u8(0x34).u8(0xD9).b),
               {{3224, 2168}, {1, 667}, {1, 735}, {16, 1710},
                {6, 855}, {2, 1710}, {4, 855}, {2, 1710}, {6, 855}, {4, 1710}, {2, 855}, {2, 1710},
                {4, 855}, {4, 1710}, {2, 855}, {4, 1710}, {4, 855}, {2, 1710},
                {1, 3500}, {1, 3500, L::Low}},
               {0xFF, 0x12, 0x34, 0xD9}, 855, 1710, true});

  // TZX 0x11: pilot 2000 x 5, syncs 300 and 400, bits 500 and 1000, three
  // bits of the last byte, a pause of 1 ms (the closing pulse alone).
  c.push_back({"TZX turbo speed",
               ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x11).u16(2000).u16(300).u16(400).u16(500).u16(1000)
                                            .u16(5).u8(3).u16(1).u24(2).u8(0xC3).u8(0xA0).b),
               {{5, 2000}, {1, 300}, {1, 400}, {4, 1000}, {8, 500}, {6, 1000}, {2, 500}, {2, 1000},
                {1, 3500}},
               {0xC3, 0xA0}, 500, 1000});

  c.push_back(Signal("TZX pure tone", ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x12).u16(700).u16(4).b),
               {{4, 700}}));

  // A 0 in a pulse list is an empty pulse, not the end.
  c.push_back(Signal("TZX pulse sequence",
               ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x13).u8(3).u16(300).u16(0).u16(400).b),
               {{1, 300}, {1, 0}, {1, 400}}));

  c.push_back({"TZX pure data",
               ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x14).u16(600).u16(1200).u8(8).u16(0).u24(1).u8(0x81).b),
               {{2, 1200}, {12, 600}, {2, 1200}},
               {0x81}, 600, 1200});

  // Four samples of 100 T-states (1011), then the stated pause of 2 ms.
  c.push_back(Signal("TZX direct recording",
               ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x15).u16(100).u16(2).u8(4).u24(1).u8(0xB0).b),
               {{1, 100, L::High}, {1, 100, L::Low}, {2, 100, L::High}, {1, 3500}, {1, 3500, L::Low}}));

  // A CSW file at 44100 Hz starting high: 79 T-states a sample.
  c.push_back(Signal("CSW",
               ReadFirst(FileType::csw, tapetest::Builder()
                                            .str("Compressed Square Wave").u8(0x1A).u8(1).u8(1).u16(44100)
                                            .u8(1).u8(1).u8(0).u8(0).u8(0).u8(3).u8(5).u8(2).b),
               {{1, 237, L::High}, {1, 395}, {1, 158}}));

  {
    // Pilot: three of 2168, then a sync symbol that keeps the level; data:
    // 0110 with 855 pulses for a 0 and 1710 for a 1.
    B::TZXGeneralisedDataBlock g;
    g.pauseMs = 0;
    g.pilotSymbolCount = 2;
    g.maxPulsesPerPilotSymbol = 2;
    g.pilotAlphabetSize = 2;
    g.pilotSymbols = {{0, {2168, 0}}, {1, {667, 735}}};
    g.pilotStream = {{0, 3}, {1, 1}};
    g.dataSymbolCount = 4;
    g.maxPulsesPerDataSymbol = 2;
    g.dataAlphabetSize = 2;
    g.bitsPerDataSymbol = 1;
    g.dataSymbols = {{0, {855, 855}}, {0, {1710, 1710}}};
    g.dataStream = {0x60};
    c.push_back(Signal("TZX generalised data", Make(CassetteBlockType::tzx_generalised_data, g),
                 {{3, 2168}, {1, 667, K}, {1, 735}, {2, 855}, {4, 1710}, {2, 855}}));
  }

  c.push_back(Signal("TZX pause", ReadFirst(FileType::tzx, tapetest::Tzx().u8(0x20).u16(5).b),
               {{1, 3500}, {1, 14000, L::Low}}));

  // Entries of duration 0 invert the level without a pulse; a count of 0
  // plays once.
  c.push_back(Signal("PZX pulses",
               Make(CassetteBlockType::pzx_puls,
                    B::PZXPULSBlock{{{1, 0}, {2, 500}, {1, 0}, {1, 700}, {0, 300}}}),
               {{1, 500, L::High}, {1, 500}, {1, 700, K}, {1, 300}}));

  {
    B::PZXDATABlock d;
    d.zeroPulses = {400, 400};
    d.onePulses = {800, 800};
    d.data = {0xA0};
    d.bitCount = 3;
    d.tailPulse = 1000;
    d.initialLevel = 1;
    c.push_back({"PZX data", Make(CassetteBlockType::pzx_data, d),
                 {{1, 800, L::High}, {1, 800}, {2, 400}, {2, 800}, {1, 1000}},
                 {0xA0}, 400, 800});
  }

  c.push_back(Signal("PZX pause", Make(CassetteBlockType::pzx_paus, B::PZXPAUSBlock{7000, true}),
               {{1, 7000, L::High}}));

  {
    B::WAVBlock w;
    w.samples = {0x80, 0x10, 0xFF};
    w.sampleRate = 44100;
    w.tStatesPerSample = 79;
    c.push_back(Signal("WAV", Make(CassetteBlockType::wav, w),
                 {{1, 79, L::High}, {1, 79, L::Low}, {1, 79, L::High}}));
  }

  // ZX80/ZX81: 5 s of silence, then per bit 18 (a 1) or 8 (a 0) pulses of
  // 150 us and 1300 us of silence; the data ends with a last inversion.
  const std::vector<Run> zxOne = {{18, 525}, {1, 4550, K}};
  const std::vector<Run> zxZero = {{8, 525}, {1, 4550, K}};
  {
    B::ZX81Block z;
    z.data = {0x80};
    c.push_back(Signal("ZX81", Make(CassetteBlockType::zx81, z),
                 Join({{{1, 17500000, K}}, zxOne, Repeat(zxZero, 7), {{1, 0}}})));
  }
  c.push_back(Signal("ZX80", Make(CassetteBlockType::zx80, B::ZX80Block{{0x01}}),
               Join({{{1, 17500000, K}}, Repeat(zxZero, 7), zxOne, {{1, 0}}})));
  return c;
}

// The bytes that a list of data pulses carries: two pulses of `zero` or
// `one` per bit, most significant bit first; other pulses are ignored.
inline std::vector<uint8_t> Decode(const std::vector<TapePulse>& pulses, uint16_t zero, uint16_t one) {
  std::vector<uint8_t> out;
  int bits = 0;
  for (std::size_t i = 0; i + 1 < pulses.size(); ++i) {
    const uint64_t p = pulses[i].tstates;
    if ((p != zero && p != one) || pulses[i + 1].tstates != p) continue;
    if (bits % 8 == 0) out.push_back(0);
    if (p == one) out.back() = static_cast<uint8_t>(out.back() | (0x80 >> (bits % 8)));
    ++bits;
    ++i;
  }
  return out;
}

}  // namespace golden
