// Builds the pictures of the windowed program's menus and tool bar into
// "<base folder>/resources": small 16 x 16 PNG images drawn here.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Picture {
  const char* name;
  uint32_t colour;  // 0xRRGGBB
  // Whether pixel (x, y) is drawn.
  std::function<bool(int, int)> shape;
  int size = 16;  // width and height in pixels
};

void PutBig(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
  PutBig(file, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  file.insert(file.end(), body.begin(), body.end());
  PutBig(file, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

bool WritePng(const std::filesystem::path& path, const Picture& p) {
  const int kSize = p.size;
  std::vector<uint8_t> raw;
  for (int y = 0; y < kSize; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < kSize; ++x) {
      const bool on = p.shape(x, y);
      raw.push_back(static_cast<uint8_t>(p.colour >> 16));
      raw.push_back(static_cast<uint8_t>(p.colour >> 8));
      raw.push_back(static_cast<uint8_t>(p.colour));
      raw.push_back(on ? 255 : 0);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig(header, kSize);
  PutBig(header, kSize);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

bool Box(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BASE_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "resources";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const Picture pictures[] = {
      {"open.png", 0xD8A000, [](int x, int y) { return Box(x, y, 1, 4, 14, 13) && !Box(x, y, 2, 6, 13, 12); }},
      {"save.png", 0x2060D8, [](int x, int y) { return Box(x, y, 2, 2, 13, 13) && !Box(x, y, 5, 3, 10, 6); }},
      {"raise.png", 0x40A040, [](int x, int y) { return Box(x, y, 1, 6, 9, 14) || Box(x, y, 6, 1, 14, 9); }},
      {"pause.png", 0x404040, [](int x, int y) { return Box(x, y, 3, 2, 6, 13) || Box(x, y, 9, 2, 12, 13); }},
      {"reset.png", 0xC03030, [](int x, int y) { const int dx = x - 7, dy = y - 7; const int r = dx * dx + dy * dy; return r <= 42 && r >= 20 && !(dy < 0 && dx > 0 && dx < 3); }},
      {"search.png", 0x305080, [](int x, int y) { const int dx = x - 6, dy = y - 6; const int r = dx * dx + dy * dy; return (r <= 25 && r >= 12) || (x == y && x > 9) || (x == y + 1 && x > 9); }},
      {"keyassist.png", 0x606060, [](int x, int y) { return Box(x, y, 1, 4, 14, 12) && ((x + y) % 3 != 0); }},
      {"breakpoint.png", 0xD02020, [](int x, int y) { const int dx = x - 7, dy = y - 7; return dx * dx + dy * dy <= 30; }},
      {"application.png", 0x3070C0, [](int x, int y) { return Box(x, y, 1, 2, 14, 13) && (y <= 4 || x == 1 || x == 14 || y == 13); }},
      {"script.png", 0x806020, [](int x, int y) { return Box(x, y, 3, 1, 12, 14) && (y % 3 != 0 || x == 3 || x == 12); }},
      {"volume.png", 0x303030, [](int x, int y) { return Box(x, y, 2, 6, 5, 9) || (x >= 5 && x <= 9 && y >= 9 - (x - 3) && y <= 6 + (x - 3)) || (x == 12 && y >= 4 && y <= 11); }},
      {"expand.png", 0x208020, [](int x, int y) { return x == 1 || x == 14 || y == 1 || y == 14 || x == y; }},
      {"tape.png", 0x505050, [](int x, int y) { const int a = (x - 4) * (x - 4) + (y - 7) * (y - 7), b = (x - 11) * (x - 11) + (y - 7) * (y - 7); return a <= 6 || b <= 6 || (y == 11 && x >= 4 && x <= 11); }},
      {"memory.png", 0x208080, [](int x, int y) { return Box(x, y, 3, 3, 12, 12) || (Box(x, y, 1, 2, 14, 13) && (x + y) % 2 == 0 && (x < 3 || x > 12)); }},
      {"debug.png", 0x902090, [](int x, int y) { const int dx = x - 7, dy = y - 8; return dx * dx * 2 + dy * dy <= 30 || (y < 3 && (x == 5 || x == 10)); }},
      // The About box's logo: a broad "V" on a band, 48 pixels square.
      {"logo.png", 0xC02828, [](int x, int y) { const int d = x < 24 ? x - y / 2 : (47 - x) - y / 2; return (d >= 2 && d <= 11 && y >= 4 && y <= 40) || Box(x, y, 4, 43, 43, 45); }, 48},
      // The debugger's tools: arrows, the run triangle, the break bars and
      // the three steps.
      {"navback.png", 0x3060B0, [](int x, int y) { const int dy = y < 7 ? 7 - y : y - 7; return (x >= 2 + dy && x <= 4 + dy && dy <= 6) || (Box(x, y, 4, 6, 14, 8)); }},
      {"navforward.png", 0x3060B0, [](int x, int y) { const int dy = y < 7 ? 7 - y : y - 7; return (x <= 13 - dy && x >= 11 - dy && dy <= 6) || (Box(x, y, 1, 6, 11, 8)); }},
      {"go.png", 0x20A020, [](int x, int y) { const int dy = y < 7 ? 7 - y : y - 7; return x >= 3 && x <= 13 - dy && dy <= 6; }},
      {"break.png", 0x2040C0, [](int x, int y) { return Box(x, y, 3, 2, 6, 13) || Box(x, y, 9, 2, 12, 13); }},
      {"step_into.png", 0x2060C0, [](int x, int y) { const int dx = x < 7 ? 7 - x : x - 7; return Box(x, y, 6, 1, 8, 9) || (y >= 7 && y <= 12 - dx && dx <= 5) || Box(x, y, 5, 13, 9, 14); }},
      {"step_over.png", 0x2060C0, [](int x, int y) { const int dx = x - 7, dy = y - 9; const int r = dx * dx + dy * dy; return (r <= 42 && r >= 25 && y <= 9 && x < 12) || (x >= 10 && x <= 14 && y >= 6 && y <= 6 + (14 - x)) || Box(x, y, 1, 13, 5, 14); }},
      {"step_out.png", 0x2060C0, [](int x, int y) { const int dx = x < 7 ? 7 - x : x - 7; return Box(x, y, 6, 5, 8, 14) || (y <= 6 && y >= 1 + dx && dx <= 5) || Box(x, y, 1, 13, 4, 14); }},
      {"run_to_here.png", 0xC07020, [](int x, int y) { const int dy = y < 7 ? 7 - y : y - 7; return (Box(x, y, 1, 6, 8, 8)) || (x >= 8 && x <= 14 - dy && dy <= 5) || Box(x, y, 14, 1, 15, 13); }},
      {"symbols.png", 0x806020, [](int x, int y) { return (Box(x, y, 2, 2, 13, 13) && (x == 2 || x == 13 || y == 2 || y == 13)) || Box(x, y, 5, 5, 10, 6) || Box(x, y, 5, 9, 10, 10); }},
      // The tape browser's commands.
      {"record.png", 0xD02020, [](int x, int y) { const int dx = x - 7, dy = y - 7; return dx * dx + dy * dy <= 20; }},
      {"eject.png", 0x404040, [](int x, int y) { return (y >= 2 && y <= 8 && x >= 7 - (y - 2) && x <= 8 + (y - 2)) || Box(x, y, 1, 11, 14, 13); }},
      {"info.png", 0x2060D8, [](int x, int y) { return Box(x, y, 7, 2, 8, 3) || Box(x, y, 7, 6, 8, 13) || Box(x, y, 5, 13, 10, 13); }},
      {"list.png", 0x404040, [](int x, int y) { return (y % 3 == 1 && y < 15) && (Box(x, y, 1, 0, 2, 15) || Box(x, y, 5, 0, 14, 15)); }},
      {"messages.png", 0x2050A0, [](int x, int y) { return Box(x, y, 1, 2, 14, 11) && (y == 2 || y == 11 || x == 1 || x == 14 || (y % 3 == 2 && x > 3 && x < 12)); }},
      // The messages window and the snippet editor.
      {"new.png", 0x808080, [](int x, int y) { return Box(x, y, 3, 1, 12, 14) && (x == 3 || x == 12 || y == 1 || y == 14 || (x + y == 15 && x > 8)); }},
      {"copy.png", 0x4060A0, [](int x, int y) { return (Box(x, y, 1, 1, 9, 10) && (x == 1 || x == 9 || y == 1 || y == 10)) || (Box(x, y, 5, 5, 14, 14) && (x == 5 || x == 14 || y == 5 || y == 14)); }},
      {"command.png", 0x202020, [](int x, int y) { return (x >= 2 && x <= 6 && (y == 3 + (x - 2) || y == 11 - (x - 2))) || (y == 12 && x >= 8 && x <= 14); }},
      {"play.png", 0x20A020, [](int x, int y) { return x >= 4 && x <= 12 && y >= 2 + (x - 4) / 2 && y <= 13 - (x - 4) / 2; }},
      {"on_startup.png", 0xD08000, [](int x, int y) { const int dx = x - 7, dy = y - 8; const int r = dx * dx + dy * dy; return (r <= 36 && r >= 20 && !(dy < 0 && dx >= -1 && dx <= 1)) || (x >= 7 && x <= 8 && y >= 1 && y <= 7); }},
      {"rename.png", 0x806040, [](int x, int y) { return (x + y >= 13 && x + y <= 15 && x >= 3 && x <= 13) || (y == 14 && x >= 1 && x <= 6); }},
      {"undo.png", 0x3050B0, [](int x, int y) { const int dx = x - 8, dy = y - 9; const int r = dx * dx + dy * dy; return (r <= 30 && r >= 16 && dy <= 0) || (x >= 2 && x <= 6 && y >= 8 && y <= 12 - (x - 2)); }},
      {"redo.png", 0x3050B0, [](int x, int y) { const int dx = x - 7, dy = y - 9; const int r = dx * dx + dy * dy; return (r <= 30 && r >= 16 && dy <= 0) || (x >= 9 && x <= 13 && y >= 8 && y <= 8 + (x - 9)); }},
      {"cut.png", 0x404040, [](int x, int y) { const int a = (x - 4) * (x - 4) + (y - 12) * (y - 12), b = (x - 11) * (x - 11) + (y - 12) * (y - 12); return (a <= 5 && a >= 2) || (b <= 5 && b >= 2) || (y <= 9 && (x == 5 + y / 2 || x == 10 - y / 2)); }},
      {"paste.png", 0xA07030, [](int x, int y) { return (Box(x, y, 2, 2, 13, 14) && (x == 2 || x == 13 || y == 14 || y == 2)) || Box(x, y, 5, 1, 10, 3) || (Box(x, y, 5, 6, 10, 11) && y % 2 == 0); }},
  };
  for (const Picture& p : pictures) {
    if (!WritePng(folder / p.name, p)) {
      std::fprintf(stderr, "Unable to write %s\n", (folder / p.name).c_str());
      return 1;
    }
  }
  return 0;
}
