#pragma once

// Helpers of the tape tests: parsing bytes with captured notes and log lines,
// byte builders for TZX and CSW images, and tzxlist's listing as an oracle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/basic/zx8x_program_image.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/tape/cassette_tape.h"
#include "captured_log.h"

namespace tapetest {

using Bytes = std::vector<uint8_t>;

// Captures the tape readers' log lines ("[TZXC] text") while it lives.
class LogCapture : public velvtest::LogCapture {
 public:
  LogCapture() : velvtest::LogCapture({"CASS", "TAPC", "TZXC", "CSWC", "PZXC", "WAVC"}) {}
};

// One parse of an image held in memory, with what it reported.
struct Parsed {
  Status status = Status::ok;
  Model model = Model::none;
  TapeLoadNoteList notes;
  TapeBlockList list;
  std::vector<std::string> log;  // with tags

  Parsed() : list(&notes) {}
  Parsed(const Parsed&) = delete;

  const CassetteBlock& operator[](std::size_t i) const { return list.Blocks().at(i); }
  std::size_t size() const { return list.Size(); }
  bool Logged(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }
};

inline std::shared_ptr<DataSource> Source(const Bytes& bytes, const std::string& name) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

// Runs the reader of `type` directly (no file-type switch), model first.
inline std::unique_ptr<Parsed> ParseWith(FileType type, const Bytes& bytes,
                                         const TapeReadSettings& settings = {}) {
  auto p = std::make_unique<Parsed>();
  LogCapture capture;
  auto reader = CreateCassetteTape(type, p->list, Source(bytes, "t" + FileTypeToExtension(type)),
                                   kDefaultTapeClockHz, settings);
  p->model = reader->GetPreferredModel();
  p->status = reader->Parse();
  p->log = capture.Lines();
  return p;
}

// Little-endian byte builder.
struct Builder {
  Bytes b;
  Builder& u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  Builder& u16(unsigned v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
  Builder& u24(uint32_t v) { u16(v & 0xFFFF); return u8((v >> 16) & 0xFF); }
  Builder& u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
  Builder& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
  Builder& raw(const Bytes& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); return *this; }
};

// The memory images of ZX81 and ZX80 program files around a program of
// `size` bytes, as the machines save them.
inline Bytes ZX81Image(std::size_t size) {
  Bytes image;
  (void)BuildZX81ProgramImage(Bytes(size, 0x11), image);
  return image;
}
inline Bytes ZX80Image(std::size_t size) {
  Bytes image;
  (void)BuildZX80ProgramImage(Bytes(size, 0x11), image);
  return image;
}

inline Builder Tzx(unsigned major = 1, unsigned minor = 20) {
  Builder t;
  t.str("ZXTape!").u8(0x1A).u8(major).u8(minor);
  return t;
}

// A Spectrum TAP block with its checksum.
inline Bytes TapBody(uint8_t flag, const Bytes& body) {
  Bytes out{flag};
  out.insert(out.end(), body.begin(), body.end());
  uint8_t x = 0;
  for (auto v : out) x ^= v;
  out.push_back(x);
  return out;
}

// tzxlist's listing of a file: per block its type and text lines.
struct ListedBlock {
  unsigned type = 0;
  std::vector<std::string> lines;
  // The text after "key: " on the first line that starts with it (trimmed).
  std::string Field(const std::string& key) const;
};
std::vector<ListedBlock> TzxList(const std::string& path);

std::string WriteTemp(const Bytes& bytes, const std::string& name);

// The running time of a block's pulses on a 3.5 MHz machine, in seconds.
double PlayingSeconds(const CassetteBlock& block);
// tzxlist's "Block duration" of a listed block, in seconds.
double ListedSeconds(const ListedBlock& block);

}  // namespace tapetest
