/*
 * Draws the program's small icons from formulas instead of loading image files. Each table entry
 * pairs a file-like name with one colour and a test that says whether a pixel belongs to the
 * picture. Draw looks up the name and runs the test over the whole square to produce RGBA bytes,
 * while Names lists what the table can draw. The table is constant and is the only shared data, so
 * calls do not affect each other.
 */
#include "layouts/drawn_pictures.h"

#include <array>

namespace drawn_pictures {

namespace {

// One icon in one colour. The test is a plain function pointer, so the lambdas in the table can't
// capture anything and must work from x and y alone. x counts from the left and y from the top,
// both from 0 to size - 1.
struct Shape {
  const char* name;
  uint32_t colour;  // 0xRRGGBB
  // Whether pixel (x, y) is drawn.
  bool (*shape)(int x, int y);
  // Entries that end after the lambda get 16. The logo gives 48, and its formula relies on that:
  // the right half mirrors the left through 47 - x. In row 4 its strokes cover x 4 to 13 and 34 to
  // 43, and by row 40 they have met at x 22 to 25.
  int size = 16;  // width and height in pixels
};

// Both corners are included, so Box(x, y, 6, 1, 8, 9) is 3 pixels wide and 9 high. Outlines come
// from subtracting a smaller box: "open.png" takes rows 6 to 12 out of rows 4 to 13, which leaves
// a top edge of two rows and a bottom edge of one.
constexpr bool Box(int x, int y, int x0, int y0, int x1, int y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// A triangle pointing up, its tip at (cx, top), widening one pixel a row on
// each side down to the row `bottom`.
constexpr bool UpHead(int x, int y, int cx, int top, int bottom) {
  // The distance from the centre column, without sign, so one comparison covers both sides. With
  // cx 7, top 1 and bottom 6, row 1 has only x = 7 and row 6 has x 2 to 12.
  const int dx = x < cx ? cx - x : x - cx;
  // Subtracting a second head that starts lower leaves a chevron. "char_feed.png" does so with
  // tips at rows 1 and 4, so column 7 keeps only rows 1 to 3.
  return y >= top && y <= bottom && dx <= y - top;
}

// Discs and rings compare squared distances, which keeps the arithmetic in integers:
// "breakpoint.png" allows up to 30, so its middle row runs from x 2 to 12, and "reset.png" wants
// 20 to 42, so its middle row has x 1, 2, 12 and 13. Triangles narrow with the distance from a
// middle row: "go.png" covers x 3 to 13 in row 7 but 3 to 7 in row 1. Names should be unique,
// because Draw stops at the first match while Names would list both.
const Shape kShapes[] = {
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
  // The floppy disk window.
  {"lock.png", 0xB08020, [](int x, int y) { const int dx = x - 7, dy = y - 5; const int r = dx * dx + dy * dy; return Box(x, y, 2, 7, 13, 14) || (r <= 20 && r >= 9 && dy <= 2); }},
  {"disk_map.png", 0x2080A0, [](int x, int y) { return Box(x, y, 1, 1, 14, 14) && (x % 4 != 0) && (y % 4 != 0); }},
  // The microdrive window, the ZX Printer window and the library search.
  {"map.png", 0x2080A0, [](int x, int y) { return Box(x, y, 1, 1, 14, 14) && !Box(x, y, 5, 5, 10, 10) && x % 4 != 0 && y % 4 != 0; }},
  {"connected.png", 0xE0A000, [](int x, int y) { const int upper = 11 - (y - 1) * 6 / 7, lower = 10 - (y - 8) * 6 / 7; return (y >= 1 && y <= 8 && x >= upper - 1 && x <= upper + 1) || (y == 8 && x >= 4 && x <= 11) || (y >= 8 && y <= 15 && x >= lower - 1 && x <= lower + 1); }},
  {"line_feed.png", 0x404040, [](int x, int y) { return UpHead(x, y, 7, 1, 6) || Box(x, y, 6, 6, 8, 11) || Box(x, y, 1, 13, 14, 14); }},
  {"char_feed.png", 0x404040, [](int x, int y) { return (UpHead(x, y, 7, 1, 6) && !UpHead(x, y, 7, 4, 6)) || (UpHead(x, y, 7, 6, 11) && !UpHead(x, y, 7, 9, 11)) || Box(x, y, 1, 13, 14, 14); }},
  {"lucky_dip.png", 0xC02020, [](int x, int y) { const bool edge = Box(x, y, 1, 1, 14, 14) && !Box(x, y, 2, 2, 13, 13) && !((x == 1 || x == 14) && (y == 1 || y == 14)); return edge || Box(x, y, 4, 4, 5, 5) || Box(x, y, 10, 4, 11, 5) || Box(x, y, 7, 7, 8, 8) || Box(x, y, 4, 10, 5, 11) || Box(x, y, 10, 10, 11, 11); }},
  {"newest.png", 0x3060B0, [](int x, int y) { return Box(x, y, 1, 2, 7, 3) || Box(x, y, 1, 6, 5, 7) || Box(x, y, 1, 10, 3, 11) || Box(x, y, 11, 1, 12, 9) || (y >= 9 && y <= 12 && x >= 8 + (y - 9) && x <= 15 - (y - 9)); }},
  {"sync.png", 0x208040, [](int x, int y) { const int dx = x - 7, dy = y - 7; const int r = dx * dx + dy * dy; const bool ring = r <= 42 && r >= 20 && !(dy < 0 && dx >= 1 && dx <= 3) && !(dy > 0 && dx <= -1 && dx >= -3); return ring || (x >= 8 && x <= 12 && y >= 1 && y <= 5 && x - 8 >= y - 1) || (x >= 2 && x <= 6 && y >= 9 && y <= 13 && 6 - x >= 13 - y); }},
};

}  // namespace

// Returns false and leaves the picture untouched when no entry has the name. The whole name must
// match, case and ending included: "go.png" is found, but "resources/go.png" is not, so a caller
// with a path has to strip the folder first.
bool Draw(std::string_view name, Picture& picture) {
  for (const Shape& s : kShapes) {
    if (name != s.name) continue;
    picture.size = s.size;
    // Four bytes per pixel, 1024 for a 16-pixel icon and 9216 for the logo. assign also discards
    // what an earlier call left, so a Picture can be reused. The casts come before the
    // multiplication so that it is done in std::size_t.
    picture.rgba.assign(static_cast<std::size_t>(s.size) * static_cast<std::size_t>(s.size) * 4, 0);
    // Taken after assign, which may move the buffer and would leave an earlier pointer dangling.
    uint8_t* out = picture.rgba.data();
    for (int y = 0; y < s.size; ++y) {
      // The pointer moves on with x and is not reset between rows, so rows follow each other
      // without padding, top row first. Pixel (3, 2) of a 16-pixel icon starts at byte (2 * 16 +
      // 3) * 4 = 140.
      for (int x = 0; x < s.size; ++x, out += 4) {
        // The casts keep the low eight bits of each shifted value, so 0xD8A000 becomes 0xD8, 0xA0
        // and 0x00 in the order red, green, blue.
        out[0] = static_cast<uint8_t>(s.colour >> 16);
        out[1] = static_cast<uint8_t>(s.colour >> 8);
        out[2] = static_cast<uint8_t>(s.colour);
        // Pixels are either opaque or fully transparent, with no smoothed edges. The colour is
        // written for transparent pixels too, so scaling that mixes neighbouring colours does not
        // bring in black at the edges.
        out[3] = s.shape(x, y) ? 255 : 0;
      }
    }
    return true;
  }
  return false;
}

// Gives the names in table order. The views point at string literals, which last as long as the
// program, so the result may be kept.
std::vector<std::string_view> Names() {
  std::vector<std::string_view> names;
  for (const Shape& s : kShapes) names.emplace_back(s.name);
  return names;
}

}  // namespace drawn_pictures
