// Builds "<base folder>/States/nosnapshot.szx": the snapshot a preview
// shows when there is no snapshot to show. A 48K whose screen reads
// "NO SNAPSHOT" in black on white, its processor stopped (DI, HALT) in RAM,
// so the picture stays whatever ROM the machine runs with.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/formats/szx_codec.h"

namespace {

// The letters of the message, eight rows each, bit 7 leftmost.
struct Glyph {
  char letter;
  uint8_t rows[8];
};
constexpr Glyph kGlyphs[] = {
    {'N', {0x00, 0x42, 0x62, 0x52, 0x4A, 0x46, 0x42, 0x00}},
    {'O', {0x00, 0x3C, 0x42, 0x42, 0x42, 0x42, 0x3C, 0x00}},
    {'S', {0x00, 0x3C, 0x40, 0x3C, 0x02, 0x42, 0x3C, 0x00}},
    {'A', {0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00}},
    {'P', {0x00, 0x7C, 0x42, 0x42, 0x7C, 0x40, 0x40, 0x00}},
    {'H', {0x00, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00}},
    {'T', {0x00, 0xFE, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}},
    {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
};

const uint8_t* GlyphOf(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.letter == c) return g.rows;
  }
  return kGlyphs[7].rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BASE_FOLDER\n", argv[0]);
    return 2;
  }
  SnapshotImage image;
  image.model = Model::spectrum_48k;
  std::vector<uint8_t>& screen = image.Page(5);  // 0x4000
  for (std::size_t a = 0x1800; a < 0x1B00; ++a) screen[a] = 0x38;  // white paper, black ink
  constexpr char kText[] = "NO SNAPSHOT";
  constexpr int kRow = 11;
  const int column = (32 - static_cast<int>(sizeof(kText) - 1)) / 2;
  for (int i = 0; kText[i] != 0; ++i) {
    const uint8_t* rows = GlyphOf(kText[i]);
    for (int line = 0; line < 8; ++line) {
      const int offset = ((kRow & 0x18) << 8) | (line << 8) | ((kRow & 7) << 5) | (column + i);
      screen[static_cast<std::size_t>(offset)] = rows[line];
    }
  }
  std::vector<uint8_t>& code = image.Page(2);  // 0x8000
  code[0] = 0xF3;  // DI
  code[1] = 0x76;  // HALT
  image.Page(0);
  image.registers.pc = 0x8000;
  image.registers.sp = 0xFF00;
  image.registers.interruptMode = 1;
  image.portFE = 7;  // white border
  image.borderOnly = true;
  std::vector<uint8_t> bytes;
  if (szxcodec::Encode(image, true, bytes) != Status::ok) {
    std::fprintf(stderr, "cannot encode the placeholder snapshot\n");
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "States";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path path = folder / "nosnapshot.szx";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return 1;
  }
  return 0;
}
