// The picture: the colour table, the timed border, FLASH, the machines
// without border, and a headless run whose rendered frame is compared with
// the emulated machine's own screen.

#include <cstring>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "saver_fixture.h"
#include "screen_texture.h"

namespace {

using savertest::SaverFixture;

constexpr TexelFormat kArgb = {32, 0xFF0000, 0xFF00, 0xFF};

// The colour of a Spectrum colour number (blue bit 0, red 1, green 2) at a
// brightness, as 0xRRGGBB.
uint32_t Expected(uint32_t colour, bool bright) {
  const uint32_t level = bright ? 229 : 191;
  return ((colour & 2) ? level << 16 : 0) | ((colour & 4) ? level << 8 : 0) | ((colour & 1) ? level : 0);
}

TEST(ScreenTexture, ColourTableInEveryTexelWidth) {
  ScreenTexture t;
  t.Create(kArgb);
  // Index: ink 2 (red), paper 5 (cyan), pixel set; bright off and on.
  EXPECT_EQ(t.TableEntry(0, 0x100 | (5 << 3) | 2), 0xBF0000u);
  EXPECT_EQ(t.TableEntry(0, 0x100 | 0x40 | (5 << 3) | 2), 0xE50000u);
  EXPECT_EQ(t.TableEntry(0, (5 << 3) | 2), 0xBFBFu);
  EXPECT_EQ(t.TableEntry(0, 0x100 | 7), 0xBFBFBFu);
  EXPECT_EQ(t.TableEntry(0, 0), 0u);
  // FLASH swaps ink and paper in the second half only.
  EXPECT_EQ(t.TableEntry(1, 0x100 | 0x80 | (5 << 3) | 2), 0xBFBFu);
  EXPECT_EQ(t.TableEntry(1, 0x100 | (5 << 3) | 2), 0xBF0000u);

  ScreenTexture small;
  small.Create({8, 0xE0, 0x1C, 0x3});
  // Each component is the mask ANDed with 90 % of itself.
  EXPECT_EQ(small.TableEntry(0, 0x100 | 0x47), 0xC0u | 0x18u | 0x2u);
  EXPECT_EQ(small.Pitch(), 352u);
  ScreenTexture none;
  none.Create({24, 1, 2, 3});
  EXPECT_FALSE(none.IsValid());
}

MachineDisplay SpectrumDisplay() {
  MachineDisplay d;
  d.tstatesPerLine = 224;
  d.firstRenderedLine = 8;
  d.topBorderLines = 56;
  d.bottomBorderLines = 48;
  d.hasBorder = true;
  d.borderChanged = true;
  return d;
}

TEST(ScreenTexture, MidLineBorderChangeLandsOnItsCell) {
  MachineDisplay d = SpectrumDisplay();
  // The first border line's counter starts at 224 x 8 - 24; a cell is 4
  // T-states and a change counts from 3 T-states early: the change at
  // 1768 + 4 x 10 + 3 shows from the eleventh cell on.
  d.borderChanges = {{0, 1}, {1768 + 40 + 3, 2}};
  ScreenTexture t;
  t.Create(kArgb);
  t.Draw(d, true);
  EXPECT_EQ(t.TexelAt(0, 0), Expected(1, false));
  EXPECT_EQ(t.TexelAt(79, 0), Expected(1, false));
  EXPECT_EQ(t.TexelAt(80, 0), Expected(2, false));
  EXPECT_EQ(t.TexelAt(351, 295), Expected(2, false));

  // One T-state later the change waits for the next cell.
  d.borderChanges = {{0, 1}, {1768 + 40 + 4, 2}};
  t.Draw(d, true);
  EXPECT_EQ(t.TexelAt(80, 0), Expected(1, false));
  EXPECT_EQ(t.TexelAt(88, 0), Expected(2, false));

  // An unchanged border keeps what the last frame wrote.
  d.borderChanged = false;
  d.borderChanges = {{0, 4}};
  t.Draw(d, true);
  EXPECT_EQ(t.TexelAt(80, 0), Expected(1, false));
}

TEST(ScreenTexture, FlashPhaseAndMachinesWithoutBorder) {
  MachineDisplay d = SpectrumDisplay();
  d.borderChanges = {{0, 0}};
  d.screenCopy[0] = 0x80;                   // leftmost pixel ink
  d.screenCopy[32] = 0x80 | (1 << 3) | 2;   // FLASH, paper blue, ink red
  ScreenTexture t;
  t.Create(kArgb);
  t.Draw(d, true);
  EXPECT_EQ(t.TexelAt(48, 56), Expected(2, false));
  EXPECT_EQ(t.TexelAt(49, 56), Expected(1, false));
  d.flashPhase = true;
  t.Draw(d, true);
  EXPECT_EQ(t.TexelAt(48, 56), Expected(1, false));
  EXPECT_EQ(t.TexelAt(49, 56), Expected(2, false));

  // A ZX81 picture starts 48 lines down (and 48 pixels in), without FLASH.
  MachineDisplay z;
  z.screenCopy[0] = 0x80;
  z.screenCopy[32] = 0x80 | 0x38;  // ink black on white paper, FLASH ignored
  z.flashPhase = true;
  ScreenTexture zt;
  zt.Create(kArgb);
  zt.Draw(z, false);
  EXPECT_EQ(zt.TexelAt(48, 48), 0u);
  EXPECT_EQ(zt.TexelAt(49, 48), Expected(7, false));
  EXPECT_EQ(zt.TexelAt(49, 47), 0u);
  EXPECT_EQ(zt.TexelAt(48, 56), Expected(0, false));
}

// What a Draw changed, as the rows a display uploads again: all of them
// after Create, none for the same frame, the screen line of a changed byte,
// every row for a border of another colour.
// The band a Draw reports: from the first row to the last that changed, and
// in them from the first texel to the last that changed (a cell's texels of
// the same colour before and after left out).
TEST(ScreenTexture, ChangedRowsAndColumnsAreTheTexelsThatChanged) {
  MachineDisplay d = SpectrumDisplay();
  d.borderChanges = {{0, 1}};
  ScreenTexture t;
  t.Create(kArgb);
  EXPECT_EQ(t.ChangedRows().count, ScreenTexture::kHeight);
  EXPECT_EQ(t.ChangedColumns().count, ScreenTexture::kWidth);
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().first, 0u);
  EXPECT_EQ(t.ChangedRows().count, ScreenTexture::kHeight);
  EXPECT_EQ(t.ChangedColumns().first, 0u);
  EXPECT_EQ(t.ChangedColumns().count, ScreenTexture::kWidth);
  d.borderChanged = false;
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().count, 0u);
  EXPECT_EQ(t.ChangedColumns().count, 0u);
  d.screenCopy[100 * MachineDisplay::kRowBytes + 5] = 0xFF;       // line 100's pixels,
  d.screenCopy[100 * MachineDisplay::kRowBytes + 32 + 5] = 0x07;  // white on black
  d.screenCopy[150 * MachineDisplay::kRowBytes + 32 + 9] = 0x17;  // line 150's attribute
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().first, 56u + 100);
  EXPECT_EQ(t.ChangedRows().count, 51u);
  EXPECT_EQ(t.ChangedColumns().first, 48u + 5 * 8);
  EXPECT_EQ(t.ChangedColumns().count, 5u * 8);
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().count, 0u);
  EXPECT_EQ(t.ChangedColumns().count, 0u);
  // Only the cell's last pixel changes colour (ink where it was paper).
  d.screenCopy[150 * MachineDisplay::kRowBytes + 9] = 0x01;
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().first, 56u + 150);
  EXPECT_EQ(t.ChangedRows().count, 1u);
  EXPECT_EQ(t.ChangedColumns().first, 48u + 9 * 8 + 7);
  EXPECT_EQ(t.ChangedColumns().count, 1u);
  d.borderChanged = true;
  d.borderChanges = {{0, 4}};
  t.Draw(d, true);
  EXPECT_EQ(t.ChangedRows().first, 0u);
  EXPECT_EQ(t.ChangedRows().count, ScreenTexture::kHeight);
  EXPECT_EQ(t.ChangedColumns().first, 0u);
  EXPECT_EQ(t.ChangedColumns().count, ScreenTexture::kWidth);
}

class SaverPicture : public SaverFixture {};

// Pixels of the picture's 256 x 192 screen area (drawn at twice the size in
// a 704 x 592 target) that differ from the machine's screen, the pixels of
// `skip` left out; `skipped` counts those of them `inSkip` accepts.
int ScreenMismatches(const std::vector<uint32_t>& pixels, int w, const MachineDisplay& d, const SDL_Rect& skip,
                     bool (*inSkip)(uint32_t), int& skipped) {
  int mismatches = 0;
  skipped = 0;
  for (int py = 0; py < 192; ++py) {
    for (int px = 0; px < 256; ++px) {
      const uint8_t bits = d.screenCopy[static_cast<std::size_t>(py) * 64 + px / 8];
      const uint8_t attr = d.screenCopy[static_cast<std::size_t>(py) * 64 + 32 + px / 8];
      bool ink = (bits >> (7 - px % 8)) & 1;
      if (d.flashPhase && (attr & 0x80)) ink = !ink;
      const uint32_t want = Expected(ink ? attr & 7 : (attr >> 3) & 7, attr & 0x40);
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int x = 2 * (48 + px) + dx;
          const int y = 2 * (56 + py) + dy;
          const uint32_t got = pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
          if (x >= skip.x && x < skip.x + skip.w && y >= skip.y && y < skip.y + skip.h) {
            if (inSkip(got)) ++skipped;
            continue;
          }
          if (got != want) ++mismatches;
        }
      }
    }
  }
  return mismatches;
}

bool IsTextGreen(uint32_t pixel) {
  return (pixel & 0xFF0000) < 0x400000 && (pixel & 0xFF00) > 0xC000 && (pixel & 0xFF) < 0x40;
}

TEST_F(SaverPicture, HeadlessFrameIsTheMachineScreenScaledWithItsText) {
  const auto snapshot = savertest::Make48KSnapshot(Snapshots() / "pattern.z80", 2);
  WritePackage("show.lua", R"(
Script_Details = { Name = "Show" }
function Script_Start()
  velv.Log("load " .. velv.LoadSnapshot(")" + snapshot.string() + R"("))
  velv.Text(100, 100, "HELLO WORLD", 30, "#00FF00")
  while true do velv.Sleep(1) end
end
)");
  Start();
  Steps(40);
  EXPECT_TRUE(log->Contains("[LUAI] load 0")) << ::testing::PrintToString(log->Lines());
  Machine* m = app->GetHost().GetMachine();
  ASSERT_NE(m, nullptr);
  const MachineDisplay& d = m->GetDisplay();

  int w = 0;
  int h = 0;
  const std::vector<uint32_t> pixels = Picture(w, h);
  ASSERT_EQ(w, 704);
  ASSERT_EQ(h, 592);
  // Each emulated pixel is a 2 x 2 block; the text box is left out.
  int textPixels = 0;
  const int mismatches = ScreenMismatches(pixels, w, d, {100, 100, 160, 20}, IsTextGreen, textPixels);
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(textPixels, 20);
  // The border the program set (red), everywhere outside the picture.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, Expected(2, false));
  EXPECT_EQ(pixels[static_cast<std::size_t>(591) * w + 703] & 0xFFFFFF, Expected(2, false));
}

// A pass draws again only what changed, and all that changed: a text shown
// for no time is gone from the picture at the next pass; bytes the machine
// writes to its screen later show, the rest of the picture as it was, and a
// text over them is drawn again over them.
TEST_F(SaverPicture, ChangesAreDrawnAtTheNextPass) {
  const auto snapshot = savertest::Make48KSnapshot(Snapshots() / "pattern.z80", 2);
  WritePackage("show.lua", R"(
Script_Details = { Name = "Show" }
function Script_Start()
  velv.LoadSnapshot(")" + snapshot.string() + R"(")
  velv.Text(100, 296, "HELLO WORLD", 60, "#00FF00")
  velv.Sleep(0.2)
  velv.Text(100, 100, "HELLO WORLD", 0, "#00FF00")
  while true do velv.Sleep(1) end
end
)");
  Start();
  const SDL_Rect once = {100, 100, 160, 20};
  const SDL_Rect kept = {100, 296, 160, 20};
  const auto greenIn = [&kept](const std::vector<uint32_t>& pixels, int w, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = kept.x; x < kept.x + kept.w; ++x) {
        n += IsTextGreen(pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF);
      }
    }
    return n;
  };
  Machine* m = nullptr;
  int textPixels = 0;
  int w = 0;
  int h = 0;
  // The text's one pass, then the passes after it.
  for (int step = 0; step < 60 && textPixels == 0; ++step) {
    Steps(1);
    m = app->GetHost().GetMachine();
    ASSERT_NE(m, nullptr);
    ScreenMismatches(Picture(w, h), w, m->GetDisplay(), once, IsTextGreen, textPixels);
  }
  EXPECT_GT(textPixels, 20) << "the text was never drawn";
  Steps(2);
  std::vector<uint32_t> pixels = Picture(w, h);
  EXPECT_EQ(ScreenMismatches(pixels, w, m->GetDisplay(), kept, IsTextGreen, textPixels), 0)
      << "the text stays on the picture";
  const int greenBefore = greenIn(pixels, w, 304, kept.y + kept.h);
  EXPECT_GT(greenBefore, 20);
  // Screen line 96 (target rows 304 and 305), byte 20 (beside the text):
  // all ink, bright white on black; the cell's colours change on lines 96
  // to 103 (rows 304-319, those of the text's lower part among them).
  const uint16_t line96 = 0x4000 | (((96 & 0xC0) << 5) | ((96 & 7) << 8) | ((96 & 0x38) << 2));
  m->WriteByte(static_cast<uint16_t>(line96 + 20), 0xFF);
  m->WriteByte(static_cast<uint16_t>(0x5800 + (96 / 8) * 32 + 20), 0x47);
  Steps(2);
  pixels = Picture(w, h);
  EXPECT_EQ(ScreenMismatches(pixels, w, m->GetDisplay(), kept, IsTextGreen, textPixels), 0);
  EXPECT_EQ(pixels[static_cast<std::size_t>(304) * w + 2 * (48 + 20 * 8)] & 0xFFFFFF, Expected(7, true));
  EXPECT_GT(greenIn(pixels, w, 304, kept.y + kept.h), greenBefore * 4 / 5) << "the text under the change is gone";
}

// At a scale of no whole number (a 1280 x 1024 screen: the picture 1218 x
// 1024, 3.46 times its size) every target pixel shows the source texel its
// place maps to, the nearest at or before it.
TEST_F(SaverPicture, HeadlessFrameAtAScaleOfNoWholeNumber) {
  const auto snapshot = savertest::Make48KSnapshot(Snapshots() / "pattern.z80", 2);
  WritePackage("show.lua", R"(
Script_Details = { Name = "Show" }
function Script_Start()
  velv.LoadSnapshot(")" + snapshot.string() + R"(")
  while true do velv.Sleep(1) end
end
)");
  Start(SaverMode::FullScreen, 0, 1280, 1024);
  Steps(40);
  Machine* m = app->GetHost().GetMachine();
  ASSERT_NE(m, nullptr);
  const MachineDisplay& d = m->GetDisplay();
  int w = 0;
  int h = 0;
  const std::vector<uint32_t> pixels = Picture(w, h);
  const SDL_Rect r = app->GetDisplay().PictureRect();
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(r.w, 1218);
  ASSERT_EQ(r.h, 1024);
  int mismatches = 0;
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      const int sx = x * 352 / r.w - 48;
      const int sy = y * 296 / r.h - 56;
      uint32_t want = Expected(2, false);  // the border
      if (sx >= 0 && sx < 256 && sy >= 0 && sy < 192) {
        const uint8_t bits = d.screenCopy[static_cast<std::size_t>(sy) * 64 + sx / 8];
        const uint8_t attr = d.screenCopy[static_cast<std::size_t>(sy) * 64 + 32 + sx / 8];
        bool ink = (bits >> (7 - sx % 8)) & 1;
        if (d.flashPhase && (attr & 0x80)) ink = !ink;
        want = Expected(ink ? attr & 7 : (attr >> 3) & 7, attr & 0x40);
      }
      mismatches += (pixels[static_cast<std::size_t>(r.y + y) * w + r.x + x] & 0xFFFFFF) != want;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SaverPicture, AspectKeptInAWideTarget) {
  WritePackage("idle.lua", "Script_Details = {}\nfunction Script_Start() end\n");
  Start(SaverMode::FullScreen, 0, 800, 296);
  const SDL_Rect r = app->GetDisplay().PictureRect();
  EXPECT_EQ(r.h, 296);
  EXPECT_EQ(r.w, 352);
  EXPECT_EQ(r.x, (800 - 352) / 2);
  EXPECT_EQ(r.y, 0);
}

}  // namespace
