#pragma once

// Helpers of the ZXS tests: a file builder (chunks stored or deflated), a
// listener that records what the chunk walk reports, and a host that builds
// every Spectrum a ZXS file names, with a tape deck.

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/snapshot/formats/snapshot_zxs.h"
#include "core/snapshot/snapshot_image.h"
#include "core/tape/tape_deck.h"
#include "../../models/spectrum/speccy_test_util.h"
#include "../spectrum_maker.h"

namespace zxstest {

using Bytes = std::vector<uint8_t>;

inline void PutWord(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutDword(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// A file: "RIFF", its length, "SNAP", then the chunks added.
class File {
 public:
  File() : m_bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'S', 'N', 'A', 'P'} {}
  // A chunk with its data; an odd length gets its pad byte unless told not
  // to. `declared` replaces the data length written in its header.
  File& Chunk(const std::string& id, const Bytes& data, bool pad = true,
              std::optional<uint32_t> declared = std::nullopt) {
    m_bytes.insert(m_bytes.end(), id.begin(), id.begin() + 4);
    PutDword(m_bytes, declared ? *declared : static_cast<uint32_t>(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    if (pad && (data.size() & 1) != 0) m_bytes.push_back(0);
    return *this;
  }
  File& Raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes Done() const {
    Bytes out = m_bytes;
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(riff >> (8 * k));
    return out;
  }

 private:
  Bytes m_bytes;
};

// The header chunk's data: version 1.05, the model, no flags.
inline Bytes Header(uint16_t hardware, uint16_t compression) {
  Bytes b = {5, 1};
  PutWord(b, hardware);
  PutWord(b, 0);
  PutWord(b, compression);
  return b;
}

struct Registers {
  uint16_t af = 0x1122, bc = 0x3344, de = 0x5566, hl = 0x7788;
  uint16_t af2 = 0x99AA, bc2 = 0xBBCC, de2 = 0xDDEE, hl2 = 0xF001;
  uint16_t ix = 0x1234, iy = 0x5678, pc = 0x8000, sp = 0x9ABC;
  uint8_t i = 0x3F, r = 0x85, iff1 = 2, iff2 = 1, im = 1;
  uint32_t tstates = 70000;
};

inline Bytes RegisterChunk(const Registers& r = {}) {
  Bytes b;
  for (uint16_t w : {r.af, r.bc, r.de, r.hl, r.af2, r.bc2, r.de2, r.hl2, r.ix, r.iy, r.pc, r.sp}) {
    PutWord(b, w);
  }
  b.insert(b.end(), {r.i, r.r, r.iff1, r.iff2, r.im});
  PutDword(b, r.tstates);
  return b;
}

// The "r128" data: 7FFD, the selected register and 16 register values.
inline Bytes Chunk128(uint8_t port7FFD, uint8_t selected) {
  Bytes b = {port7FFD, selected};
  for (uint8_t k = 0; k < 16; ++k) b.push_back(static_cast<uint8_t>(0x10 + k));
  return b;
}

// A raw deflate stream of the bytes.
inline Bytes RawDeflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t Crc(const Bytes& data) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data.data(),
                                     static_cast<uInt>(data.size())));
}

// A compressed chunk's data: the 12-byte header (its first field 12, which
// is what libspectrum insists on), then the stream. The CRC and the
// uncompressed length may be given wrong on purpose.
inline Bytes Deflated(const Bytes& data, std::optional<uint32_t> crc = std::nullopt,
                      std::optional<uint32_t> declared = std::nullopt,
                      std::optional<Bytes> stream = std::nullopt) {
  Bytes b;
  PutDword(b, 12);
  PutDword(b, crc ? *crc : Crc(data));
  PutDword(b, declared ? *declared : static_cast<uint32_t>(data.size()));
  const Bytes s = stream ? *stream : RawDeflate(data);
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// A "tape" chunk's data around a TAP image.
inline Bytes TapeChunk(const Bytes& tap, std::optional<uint32_t> declared = std::nullopt) {
  Bytes b(8, 0);
  PutDword(b, declared ? *declared : static_cast<uint32_t>(tap.size()));
  b.insert(b.end(), tap.begin(), tap.end());
  return b;
}

// A TAP image of one header block.
inline Bytes SmallTap() {
  Bytes block = {0x00, 0x03, 'z', 'x', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                 0x00, 0x01, 0x00, 0x80, 0x00, 0x80};
  uint8_t check = 0;
  for (uint8_t b : block) check ^= b;
  block.push_back(check);
  Bytes tap;
  PutWord(tap, static_cast<uint16_t>(block.size()));
  tap.insert(tap.end(), block.begin(), block.end());
  return tap;
}

// What the walk told its listener.
struct Line {
  int32_t severity = 0;
  std::string text;
  bool listed = true;
};

class Recorder : public SnapshotDecodeListener {
 public:
  void Report(std::string_view tag, int32_t severity, const std::string& text,
              bool listed) override {
    EXPECT_EQ(tag, zxs::kReaderTag);
    lines.push_back({severity, text, listed});
  }
  bool OnModel(Model model) override {
    models.push_back(model);
    return refuse != model;
  }
  // The line holding the text; null when none does.
  const Line* Find(const std::string& text) const {
    for (const Line& line : lines) {
      if (line.text == text) return &line;
    }
    return nullptr;
  }

  std::vector<Line> lines;
  std::vector<Model> models;
  Model refuse = Model::none;
};

struct Decoded {
  Status status = Status::ok;
  SnapshotImage image;
  zxs::EmbeddedMedia media;
  Recorder recorder;
};

inline std::unique_ptr<Decoded> Decode(const Bytes& file, Model refuse = Model::none) {
  auto d = std::make_unique<Decoded>();
  d->recorder.refuse = refuse;
  d->status = zxs::Decode(file.data(), file.size(), d->image, d->media, d->recorder);
  return d;
}

// Builds every model a ZXS file names and keeps a tape deck.
class Host : public NullMachineContext {
 public:
  Host() : deck(*this) { speccytest::LocateRoms(); }

  Machine* GetMachine() override { return machine.get(); }
  Machine* InstantiateMachine(Model model) override {
    machine.reset();
    ++created;
    if (model == Model::spectrum_plus2A || model == Model::spectrum_plus3) {
      auto m = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), *this);
      if (m->Initialise() == Status::ok) machine = std::move(m);
    } else {
      machine = snaptest::MakeSpectrum(model, *this);
    }
    return machine.get();
  }
  void CollectLoadMessage(const std::string& text) override { loadMessages.push_back(text); }
  MachineTapeDeck* GetTapeDeck() override { return withDeck ? &deck : nullptr; }

  Speccy* spectrum() const { return dynamic_cast<Speccy*>(machine.get()); }
  bool HasLoadMessage(const std::string& text) const {
    for (const auto& m : loadMessages) {
      if (m == text) return true;
    }
    return false;
  }

  bool withDeck = true;
  std::unique_ptr<Machine> machine;
  std::vector<std::string> loadMessages;
  int created = 0;
  // Last, so that it goes first: ejecting may report to the host.
  TapeDeck deck;
};

inline std::shared_ptr<DataSource> Source(const Bytes& bytes) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("test.zxs", bytes);
  return source;
}

}  // namespace zxstest
