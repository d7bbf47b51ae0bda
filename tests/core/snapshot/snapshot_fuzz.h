#pragma once

// The snapshot decoders run on their own, with no machine: hand-made seed
// files encoded from images, a seeded mutation loop over them, and one
// entry point per codec that the loop (and a libFuzzer build) feeds. Every
// decoded image must stay within the bounds of a Spectrum and encode again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/machine/peripheral.h"
#include "core/snapshot/formats/sna_codec.h"
#include "core/snapshot/formats/z80_codec.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/snapshot/formats/szx_codec.h"

namespace snapfuzz {

using Bytes = std::vector<uint8_t>;

enum class Codec { sna, z80, szx };

inline const char* CodecName(Codec codec) {
  switch (codec) {
    case Codec::sna: return "sna";
    case Codec::z80: return "z80";
    default: return "szx";
  }
}

// A listener that also takes the Pentagon and asks for every block line,
// so that those paths run too.
class WideListener : public SnapshotDecodeListener {
 public:
  bool SubstitutePentagon() const override { return true; }
  bool Verbose() const override { return true; }
};

// What an image may hold at most: eight pages and the largest block's worth
// of ROM.
inline bool WithinBounds(const SnapshotImage& image) {
  if (image.ram.size() > 8) return false;
  for (const auto& [page, bytes] : image.ram) {
    if (page > 7 || bytes.size() != SnapshotImage::kPageSize) return false;
  }
  std::size_t rom = 0;
  for (const SnapshotROM& r : image.roms) rom += r.bytes.size();
  return rom <= SZXBlockTable::kMaxBodySize;
}

// Decodes one input; a decoded image is encoded again in every format
// (stored, not compressed: the compressors have tests of their own). False
// when something is out of bounds.
inline bool FuzzOne(Codec codec, const uint8_t* data, std::size_t size, bool reencode = true) {
  SnapshotImage image;
  WideListener listener;
  Status status;
  switch (codec) {
    case Codec::sna:
      status = sna::Decode(data, size, image, listener);
      break;
    case Codec::z80: {
      z80codec::DecodeResult result;
      status = z80codec::Decode(data, size, image, listener, result);
      if (result.dataEnd > size) return false;
      break;
    }
    default:
      status = szxcodec::Decode(data, size, image, listener);
      break;
  }
  if (!WithinBounds(image)) return false;
  if (status != Status::ok || !reencode) return true;
  Bytes out;
  std::string failure;
  // Any decoded image must encode without fault; an encoder may still refuse
  // what its format cannot hold.
  constexpr const char* kMayRefuse = "only faults count; a format may refuse the image";
  IgnoreStatus(sna::Encode(image, out, failure), kMayRefuse);
  IgnoreStatus(z80codec::Encode(image, false, out), kMayRefuse);
  IgnoreStatus(szxcodec::Encode(image, false, out), kMayRefuse);
  return true;
}

// ---- Seeds -------------------------------------------------------------------

inline SnapshotImage SeedImage(Model model, uint32_t seed) {
  std::mt19937 rng(seed);
  SnapshotImage image;
  image.model = model;
  SnapshotRegisters& r = image.registers;
  r.af = static_cast<uint16_t>(rng());
  r.bc = static_cast<uint16_t>(rng());
  r.hl = static_cast<uint16_t>(rng());
  r.sp = 0x8000;
  r.pc = 0x76AA;
  r.i = 0x3F;
  r.r = static_cast<uint8_t>(rng());
  r.iff1 = r.iff2 = true;
  r.interruptMode = 1;
  r.tstates = 1234;
  image.portFE = 3;
  const bool big = SnapshotImage::Is128KFamily(model);
  for (uint8_t page = 0; page < (big ? 8 : 6); ++page) {
    if (!SnapshotImage::ModelHasPage(model, page)) continue;
    auto& bytes = image.Page(page);
    // Runs, ED bytes and noise, so that both codes have work.
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      bytes[k] = k % 97 < 40 ? 0 : (k % 53 == 0 ? 0xED : static_cast<uint8_t>(rng()));
    }
  }
  if (big) image.port7FFD = static_cast<uint8_t>(seed & 7);
  return image;
}

inline std::vector<Bytes> Seeds(Codec codec) {
  std::vector<Bytes> seeds;
  std::string failure;
  Bytes bytes;
  switch (codec) {
    case Codec::sna: {
      SnapshotImage image = SeedImage(Model::spectrum_48k, 1);
      if (sna::Encode(image, bytes, failure) == Status::ok) seeds.push_back(bytes);
      for (uint32_t paged : {0u, 5u}) {
        image = SeedImage(Model::spectrum_128k, paged);
        if (sna::Encode(image, bytes, failure) == Status::ok) seeds.push_back(bytes);
      }
      break;
    }
    case Codec::z80: {
      for (Model model : {Model::spectrum_48k, Model::spectrum_16k, Model::spectrum_128k,
                          Model::spectrum_plus3}) {
        for (bool compress : {true, false}) {
          SnapshotImage image = SeedImage(model, 2);
          if (model == Model::spectrum_plus3) image.port1FFD = 4;
          image.AddPeripheral(static_cast<int32_t>(PeripheralId::zx_if1), 8).pagedIn = true;
          image.AddPeripheral(static_cast<int32_t>(PeripheralId::multiface)).rom =
              Bytes(SnapshotImage::kPageSize, 0xC9);
          image.roms.push_back({0, Bytes(2 * SnapshotImage::kPageSize, 0xF3)});
          if (z80codec::Encode(image, compress, bytes) == Status::ok) seeds.push_back(bytes);
        }
      }
      // A version 1 file: the version 3 registers with PC in the header and
      // a run-length coded 48K dump.
      Bytes v1(30, 0);
      v1[6] = 0x34;
      v1[7] = 0x12;
      v1[12] = 0x20;
      // 192 runs of 255 and one of 192 fill the 48 KB exactly.
      for (int k = 0; k < 192; ++k) v1.insert(v1.end(), {0xED, 0xED, 0xFF, 0x11});
      v1.insert(v1.end(), {0xED, 0xED, 0xC0, 0x11});
      v1.insert(v1.end(), {0x00, 0xED, 0xED, 0x00});
      seeds.push_back(v1);
      break;
    }
    default: {
      for (Model model : {Model::spectrum_48k, Model::spectrum_128k}) {
        for (bool compress : {true, false}) {
          SnapshotImage image = SeedImage(model, 3);
          image.lateTimings = true;
          image.creator = SnapshotCreator{"Seed", 1, 2, {'<', 'a', '>', '1', '<', '/', 'a', '>'}};
          image.ay = SnapshotAY{2, 7, {}};
          image.roms.push_back({0, Bytes(SnapshotImage::kPageSize, 0x3E)});
          image.rawBlocks.push_back({{'K', 'E', 'Y', 'B'}, {1, 0, 0, 0, 5}, true});
          image.floppyDrives = SnapshotFloppyDrives{2, true};
          image.disks = {{0, "a.dsk"}, {1, "b.dsk"}};
          image.tape = SnapshotTape{1, true, "tap", Bytes(40, 1), {}};
          if (szxcodec::Encode(image, compress, bytes) == Status::ok) seeds.push_back(bytes);
        }
      }
      break;
    }
  }
  return seeds;
}

// ---- Mutation ----------------------------------------------------------------

// One mutated copy of a seed: a few byte changes, or a cut, a repeat, an
// insertion, a 32-bit field overwritten, or a splice with another seed.
inline Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& rng) {
  Bytes b = seeds[rng() % seeds.size()];
  const int rounds = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < rounds; ++k) {
    const std::size_t n = b.size();
    const std::size_t at = n == 0 ? 0 : rng() % n;
    switch (rng() % 8) {
      case 0:
      case 1:
        if (n > 0) b[at] = static_cast<uint8_t>(rng());
        break;
      case 2: {
        static constexpr uint8_t kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xED, 0xFE, 0xFF};
        if (n > 0) b[at] = kValues[rng() % std::size(kValues)];
        break;
      }
      case 3:
        b.resize(at);
        break;
      case 4:
        if (n > 0 && at + 4 <= n) {
          const uint32_t v = rng() % 3 == 0 ? static_cast<uint32_t>(rng())
                                            : static_cast<uint32_t>(rng() % 70000);
          for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        break;
      case 5: {
        const std::size_t len = std::min<std::size_t>(n - at, 1 + rng() % 64);
        if (n > 0) b.insert(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at),
                            b.begin() + static_cast<long>(at + len));
        break;
      }
      case 6:
        b.insert(b.begin() + static_cast<long>(at), 1 + rng() % 16, static_cast<uint8_t>(rng()));
        break;
      default: {
        const Bytes& other = seeds[rng() % seeds.size()];
        if (!other.empty()) {
          const std::size_t from = rng() % other.size();
          b.resize(at);
          b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
        }
        break;
      }
    }
  }
  return b;
}

// Feeds `count` mutated inputs to the codec; answers how many failed a
// bound (0 is a pass). Each input is its own copy, so the sanitisers see
// any read past its end.
inline std::size_t RunMutationLoop(Codec codec, std::size_t count, uint32_t seed) {
  const std::vector<Bytes> seeds = Seeds(codec);
  std::mt19937 rng(seed);
  std::size_t failures = 0;
  for (const Bytes& s : seeds) failures += FuzzOne(codec, s.data(), s.size()) ? 0 : 1;
  for (std::size_t k = 0; k < count; ++k) {
    const Bytes input = Mutate(seeds, rng);
    // Every eighth decoded image is also encoded again.
    failures += FuzzOne(codec, input.data(), input.size(), k % 8 == 0) ? 0 : 1;
  }
  return failures;
}

}  // namespace snapfuzz
