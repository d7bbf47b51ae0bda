// The frame pool's sequences and the conversion of display records to
// pixels: colours, FLASH, the border replayed by T-state.

#include <gtest/gtest.h>

#include "frame_pool.h"
#include "machine_bitmap.h"

namespace {

// A 48K-like record: 352 x 296 with a 48-pixel border left, 48 lines on top.
MachineDisplay MakeDisplay() {
  MachineDisplay d;
  d.tstatesPerLine = 224;
  d.firstRenderedLine = 16;
  d.topBorderLines = 48;
  d.bottomBorderLines = 56;
  d.widthWithoutBorder = 256;
  d.heightWithoutBorder = 192;
  d.widthWithBorder = 352;
  d.heightWithBorder = 296;
  d.leftBorderWidth = 48;
  d.hasBorder = true;
  d.uniformBorderColour = 2;
  d.renderColour = 2;
  return d;
}

std::array<uint8_t, 3> Rgb(const PixelImage& image, uint32_t x, uint32_t y) { return image.Rgb(x, y); }

using RGB = std::array<uint8_t, 3>;

TEST(MachineBitmapTest, AttributeColoursAndFlash) {
  MachineDisplay d = MakeDisplay();
  d.screenCopy[0] = 0x80;  // leftmost pixel set
  d.screenCopy[32] = 0x87;  // FLASH, ink white, paper black
  d.screenCopy[1] = 0x80;
  d.screenCopy[33] = 0x47;  // BRIGHT white ink
  MachineBitmap bitmap;
  bitmap.RenderScreen(d);
  ASSERT_EQ(bitmap.image->width, 256u);
  ASSERT_EQ(bitmap.image->height, 192u);
  EXPECT_EQ(Rgb(*bitmap.image, 0, 0), (RGB{216, 216, 216}));
  EXPECT_EQ(Rgb(*bitmap.image, 1, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(Rgb(*bitmap.image, 8, 0), (RGB{255, 255, 255}));
  d.flashPhase = true;
  bitmap.RenderScreen(d);
  EXPECT_EQ(Rgb(*bitmap.image, 0, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(Rgb(*bitmap.image, 1, 0), (RGB{216, 216, 216}));
  // Colour numbers: blue bit 0, red bit 1, green bit 2.
  d.flashPhase = false;
  d.screenCopy[32] = 0x02 | (0x04 << 3);  // ink red, paper green
  bitmap.RenderScreen(d);
  EXPECT_EQ(Rgb(*bitmap.image, 0, 0), (RGB{216, 0, 0}));
  EXPECT_EQ(Rgb(*bitmap.image, 1, 0), (RGB{0, 216, 0}));
}

TEST(MachineBitmapTest, BorderReplayByTState) {
  MachineDisplay d = MakeDisplay();
  const uint32_t P = 224;
  // A change in the middle of the first top-border line: the picture's
  // first line is scan line 16, and its left edge is L / 2 T-states before.
  const uint32_t start = 16 * P - 24;
  d.borderChanges = {{0, 2}, {start + 40, 5}};
  d.borderChanged = true;
  MachineBitmap bitmap;
  bitmap.RenderWithBorder(d);
  ASSERT_EQ(bitmap.image->width, 352u);
  // Group k spans T-states start + 4k .. start + 4k + 3: the change at +40
  // falls in group 10, which is the first drawn in colour 5 (cyan).
  EXPECT_EQ(Rgb(*bitmap.image, 79, 0), (RGB{216, 0, 0}));
  EXPECT_EQ(Rgb(*bitmap.image, 80, 0), (RGB{0, 216, 216}));
  EXPECT_EQ(Rgb(*bitmap.image, 351, 295), (RGB{0, 216, 216}));
  // Same colour, no change in the next frame: the border is left alone.
  bitmap.lastBorderColour = 5;
  d.borderChanges.clear();
  d.borderChanged = false;
  d.uniformBorderColour = 5;
  d.renderColour = 1;
  bitmap.RenderWithBorder(d);
  EXPECT_EQ(Rgb(*bitmap.image, 0, 0), (RGB{216, 0, 0}));
  // A record of another size makes a new picture with its whole border.
  MachineDisplay small = MakeDisplay();
  small.widthWithBorder = 320;
  small.leftBorderWidth = 32;
  small.renderColour = 1;
  small.uniformBorderColour = 1;
  auto before = bitmap.image;
  bitmap.RenderWithBorder(small);
  EXPECT_NE(before, bitmap.image);
  EXPECT_EQ(bitmap.image->width, 320u);
  EXPECT_EQ(Rgb(*bitmap.image, 0, 0), (RGB{0, 0, 216}));
}

TEST(FramePoolTest, NewestFrameWinsAndOldestIsReused) {
  FramePool pool;
  pool.Reset();
  MachineDisplay d = MakeDisplay();
  const auto publish = [&] {
    auto f = pool.Claim();
    if (!f) return std::shared_ptr<PooledFrame>();
    FramePool::CopyDisplay(*f, d);
    FramePool::Convert(*f, true);
    pool.Finish(*f, 0);
    return f;
  };
  // GUI paused: both buffers alternate, the newest is taken.
  auto a = publish();
  auto b = publish();
  auto c = publish();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a, c);
  auto taken = pool.TakeLatest();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->sequence, c->sequence);
  EXPECT_EQ(pool.KeptImage(), taken->bitmap.image);
  // Twice without a new frame: nothing.
  pool.Release(*taken);
  EXPECT_FALSE(pool.TakeLatest());
  // GUI holding one frame: two publishes go into the other buffer.
  publish();
  auto held = pool.TakeLatest();
  ASSERT_TRUE(held);
  auto x = publish();
  auto y = publish();
  EXPECT_EQ(x, y);
  EXPECT_NE(x, held);
  // Both in use: nothing can be claimed.
  auto second = pool.Claim();
  ASSERT_TRUE(second);
  EXPECT_FALSE(pool.Claim());
}

TEST(FramePoolTest, SequenceWrap) {
  FramePool pool;
  pool.Reset();
  MachineDisplay d = MakeDisplay();
  const auto publish = [&] {
    auto f = pool.Claim();
    FramePool::CopyDisplay(*f, d);
    pool.Finish(*f, 0);
  };
  pool.SetNextSequence(0xFFFFFFFFu);
  publish();
  auto top = pool.TakeLatest();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->sequence, 0xFFFFFFFFu);
  pool.Release(*top);
  publish();  // number 0: resets the last shown, is never taken
  EXPECT_EQ(pool.LastShown(), 0u);
  EXPECT_FALSE(pool.TakeLatest());
  publish();  // number 1
  auto next = pool.TakeLatest();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->sequence, 1u);
}

// A record is published only when its picture differs from the last one
// published: the screen bytes, FLASH where an attribute flashes, the border
// from its top left corner on (when drawn), the border choice, the model's
// geometry. The opening border entry's T-state, wherever the frame began,
// changes nothing. What differs is the band of picture rows drawn again:
// the screen lines that changed (below the 48 lines of top border when it
// is drawn), the whole picture when the border or the layout changed.
TEST(FramePoolTest, OnlyNewPicturesArePublished) {
  const uint32_t corner = 16 * 224 - 24;  // the replay's start: first line, L / 2 before
  MachineDisplay base = MakeDisplay();
  base.borderChanges = {{5, 2}, {corner + 100, 6}};
  struct Case {
    const char* what;
    void (*change)(MachineDisplay&);
    bool withBorder;
    RowBand rows;  // none: the same picture
  };
  const RowBand whole{0, 296};
  const Case cases[] = {
      {"the same record", [](MachineDisplay&) {}, true, {}},
      {"the opening entry stamped later", [](MachineDisplay& d) { d.borderChanges[0].tstate = 14; }, true, {}},
      {"an opening entry more before the corner",
       [](MachineDisplay& d) { d.borderChanges.insert(d.borderChanges.begin() + 1, BorderChange{corner + 3, 2}); },
       true, {}},
      {"FLASH phase, nothing flashing", [](MachineDisplay& d) { d.flashPhase = true; }, true, {}},
      {"FLASH phase, an attribute flashing",
       [](MachineDisplay& d) {
         d.screenCopy[100 * 64 + 32 + 5] = 0x87;
         d.flashPhase = true;
       },
       true, {48 + 100, 1}},
      {"a flashing attribute, the phase as it was", [](MachineDisplay& d) { d.screenCopy[100 * 64 + 32 + 5] = 0x87; },
       true, {48 + 100, 1}},
      {"the last pixel byte", [](MachineDisplay& d) { d.screenCopy[191 * 64 + 31] ^= 1; }, true, {48 + 191, 1}},
      {"an attribute of line 1 and a pixel of line 150",
       [](MachineDisplay& d) {
         d.screenCopy[64 + 32] = 0x38;
         d.screenCopy[150 * 64] = 0x01;
       },
       true, {48 + 1, 150}},
      {"line 0, the border not drawn either time", [](MachineDisplay& d) { d.screenCopy[0] = 0xFF; }, false, {0, 1}},
      {"the opening colour", [](MachineDisplay& d) { d.borderChanges[0].colour = 3; }, true, whole},
      {"a change a T-state later", [](MachineDisplay& d) { d.borderChanges[1].tstate += 1; }, true, whole},
      {"another change", [](MachineDisplay& d) { d.borderChanges.push_back({corner + 900, 1}); }, true, whole},
      {"the geometry of another model", [](MachineDisplay& d) { d.tstatesPerLine = 228; }, true, whole},
  };
  for (const Case& c : cases) {
    FramePool pool;
    pool.Reset();
    const RowBand first = pool.PictureChange(base, c.withBorder);
    EXPECT_EQ(first.first, 0u) << "nothing published yet";
    EXPECT_EQ(first.count, c.withBorder ? 296u : 192u) << "nothing published yet";
    pool.NotePublished(base, c.withBorder);
    MachineDisplay next = MakeDisplay();
    next.borderChanges = base.borderChanges;
    c.change(next);
    const RowBand rows = pool.PictureChange(next, c.withBorder);
    EXPECT_EQ(rows.first, c.rows.first) << c.what;
    EXPECT_EQ(rows.count, c.rows.count) << c.what;
  }
  // Without the border drawn, border changes make no new picture; drawn
  // after all, the whole picture is new.
  FramePool pool;
  pool.Reset();
  pool.NotePublished(base, false);
  MachineDisplay other = base;
  other.borderChanges = {{0, 4}};
  EXPECT_EQ(pool.PictureChange(other, false).count, 0u);
  EXPECT_EQ(pool.PictureChange(other, true).count, 296u);
  // Reset forgets what was published.
  pool.Reset();
  EXPECT_EQ(pool.PictureChange(base, false).count, 192u);
  // Frames shown as they are are counted.
  EXPECT_EQ(pool.UnchangedFrames(), 0u);
  pool.CountUnchanged();
  pool.CountUnchanged();
  EXPECT_EQ(pool.UnchangedFrames(), 2u);
}

}  // namespace
