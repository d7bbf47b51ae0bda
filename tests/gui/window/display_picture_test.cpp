// The picture on the screen, read back from the X server, against the
// machine's own frame: a hand-made 48K snapshot whose screen holds every
// ink, paper and BRIGHT combination and a red border, shown at each whole
// scale with each share of the border, at a fractional scale, and with black
// around the picture where the window is wider than it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/popupwin.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "gui_fixture.h"
#include "machine_draw.h"
#include "machine_run_thread.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

constexpr uint8_t kBorder = 2;  // red

uint8_t PixelByte(int line, int column) {
  return static_cast<uint8_t>(((line * 7 + column * 13) & 0xFF) ^ ((line & 1) ? 0xAA : 0x55));
}

// Attributes 0 to 127 twice over: no FLASH, so every frame is the same.
uint8_t AttributeByte(int row, int column) { return static_cast<uint8_t>((row * 32 + column) & 0x7F); }

// A 48K .sna: the screen above, the border red, and the processor in a
// DI; JR $ loop at 0x8000 (the address on the stack the snapshot returns to).
fs::path WriteSnapshot() {
  std::vector<unsigned char> sna(27 + 49152, 0);
  sna[15] = 0x3A;  // IY as the ROM keeps it
  sna[16] = 0x5C;
  sna[23] = 0x00;  // SP = 0xFF00
  sna[24] = 0xFF;
  sna[25] = 1;  // IM 1
  sna[26] = kBorder;
  unsigned char* ram = &sna[27];  // from 0x4000
  for (int line = 0; line < 192; ++line) {
    const int address = ((line & 0xC0) << 5) | ((line & 7) << 8) | ((line & 0x38) << 2);
    for (int column = 0; column < 32; ++column) ram[address + column] = PixelByte(line, column);
  }
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) ram[0x1800 + row * 32 + column] = AttributeByte(row, column);
  }
  ram[0x4000] = 0xF3;  // 0x8000: DI
  ram[0x4001] = 0x18;  //         JR $
  ram[0x4002] = 0xFE;
  ram[0xBF00] = 0x00;  // 0xFF00: the return address 0x8000
  ram[0xBF01] = 0x80;
  const fs::path path = velvtest::MakeTempDir("picture") / "colours.sna";
  velvtest::WriteFileBytes(path, sna);
  return path;
}

// The machine's frame with that share of its border, each pixel enlarged
// to factor x factor screen pixels.
wxImage FramePicture(const MachineDisplay& d, int border, int factor) {
  const uint32_t b = static_cast<uint32_t>(border);
  const int w = static_cast<int>((d.widthWithBorder - d.widthWithoutBorder) * b / 100 + d.widthWithoutBorder);
  const int h = static_cast<int>((d.heightWithBorder - d.heightWithoutBorder) * b / 100 + d.heightWithoutBorder);
  const int left = static_cast<int>(d.leftBorderWidth * b / 100);
  const int top = static_cast<int>(d.topBorderLines * b / 100);
  wxImage frame(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) PutColour(frame, x, y, d.uniformBorderColour & 7, false);
  }
  for (int line = 0; line < 192; ++line) {
    for (int x = 0; x < 256; ++x) {
      const uint8_t pixels = d.screenCopy[line * 64 + x / 8];
      const uint8_t attr = d.screenCopy[line * 64 + 32 + x / 8];
      bool ink = (pixels >> (7 - x % 8)) & 1;
      if ((attr & 0x80) && d.flashPhase) ink = !ink;
      PutColour(frame, left + x, top + line, ink ? (attr & 7) : ((attr >> 3) & 7), (attr & 0x40) != 0);
    }
  }
  wxImage picture(w * factor, h * factor);
  for (int y = 0; y < h * factor; ++y) {
    for (int x = 0; x < w * factor; ++x) {
      picture.SetRGB(x, y, frame.GetRed(x / factor, y / factor), frame.GetGreen(x / factor, y / factor),
                     frame.GetBlue(x / factor, y / factor));
    }
  }
  return picture;
}

// Pixels of `shot` that differ from `expected` placed at `at`; outside it
// the shot must be black.
int ShotDifferences(const wxImage& shot, const wxImage& expected, wxPoint at) {
  int differing = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) {
      const int ex = x - at.x;
      const int ey = y - at.y;
      const bool inside = ex >= 0 && ey >= 0 && ex < expected.GetWidth() && ey < expected.GetHeight();
      const unsigned char r = inside ? expected.GetRed(ex, ey) : 0;
      const unsigned char g = inside ? expected.GetGreen(ex, ey) : 0;
      const unsigned char b = inside ? expected.GetBlue(ex, ey) : 0;
      if (shot.GetRed(x, y) != r || shot.GetGreen(x, y) != g || shot.GetBlue(x, y) != b) ++differing;
    }
  }
  return differing;
}

class DisplayPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config& config = Config::Get();
    config.DisplayScale = 1.0;
    config.UsingCustomDisplayScale = false;
    config.DisplayBorder = 100;
    config.DisplayRenderer = 0;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    options.file = WriteSnapshot();
    s_window = OpenMainWindow(options);
    s_window->Move(10, 10);
    // The snapshot's screen is in the frames.
    WaitFor([] {
      HostGuard guard(*s_window->Runner());
      const Machine* m = guard.Host().GetMachine();
      return m != nullptr && m->ReadByte(0x5801) == AttributeByte(0, 1) && m->ReadByte(0x8000) == 0xF3;
    }, 30);
  }
  static void TearDownTestSuite() {
    if (s_window) CloseMainWindow(s_window);
    s_window = nullptr;
    Config::Get().DisplayScale = 1.0;
    Config::Get().UsingCustomDisplayScale = false;
  }
  static MachineDisplay Frame() {
    HostGuard guard(*s_window->Runner());
    return guard.Host().GetMachine()->GetDisplay();
  }
  // The whole display area as the X server shows it now.
  static wxImage Shot() {
    return Screenshot(s_window->Display(), wxRect(wxPoint(0, 0), s_window->Display()->GetClientSize()));
  }
  static MainWin* s_window;
};
MainWin* DisplayPictureTest::s_window = nullptr;

// Scale 1 to 3 (Display menu) and each share of the border: the screen
// shows the frame exactly, every emulated pixel a square of whole screen
// pixels, centred, black around it.
TEST_F(DisplayPictureTest, WholeScalesShowTheFrameExactly) {
  MainWin* w = s_window;
  const MachineDisplay d = Frame();
  ASSERT_TRUE(d.hasBorder);
  ASSERT_EQ(d.uniformBorderColour, kBorder);
  struct Case {
    int scaleCommand;
    int borderCommand;
    int factor;
    int border;
  };
  const Case cases[] = {{1014, 1024, 1, 100}, {1014, 1021, 1, 25}, {1015, 1022, 2, 50},
                        {1015, 1024, 2, 100}, {1016, 1020, 3, 0},  {1016, 1023, 3, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.factor << ", border " << c.border);
    PostCommand(w, c.borderCommand);
    PostCommand(w, c.scaleCommand);
    const wxImage expected = FramePicture(Frame(), c.border, c.factor);
    int differing = -1;
    wxRect rect;
    const bool shown = WaitFor([&] {
      rect = w->Picture().Rect();
      if (rect.GetSize() != expected.GetSize()) return false;
      differing = ShotDifferences(Shot(), expected, rect.GetTopLeft());
      return differing == 0;
    }, 10);
    EXPECT_TRUE(shown) << differing << " pixels differ; picture " << rect.width << "x" << rect.height << " at "
                       << rect.x << "," << rect.y << ", expected " << expected.GetWidth() << "x"
                       << expected.GetHeight();
    // The picture is centred across the display (wider than it at scale 1,
    // where the tool bar sets the window's width).
    EXPECT_EQ(rect.x, (w->Display()->GetClientSize().x - expected.GetWidth()) / 2);
  }
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

// A fractional scale: the screen shows what the toolkit draws of the frame's
// picture at that scale, placed as the window places it.
TEST_F(DisplayPictureTest, FractionalScaleShowsTheToolkitsScaledFrame) {
  MainWin* w = s_window;
  PostCommand(w, 1022);
  w->SetCustomDisplayScale(1.5);
  const wxImage frame = FramePicture(Frame(), 50, 1);
  const wxSize scaled(static_cast<int>(frame.GetWidth() * 1.5), static_cast<int>(frame.GetHeight() * 1.5));
  WaitFor([&] { return w->Picture().Rect().GetSize() == scaled && w->Picture().Rect().y == 0; }, 10,
          "the window to fit the picture at 150%");
  const wxSize client = w->Display()->GetClientSize();
  wxBitmap expected(client.x, client.y, 24);
  {
    wxMemoryDC dc(expected);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    DrawMachineBitmap(dc, wxBitmap(frame, 24), 1.5f, wxRect(client), false, 0);
  }
  const wxImage want = expected.ConvertToImage();
  int differing = -1;
  EXPECT_TRUE(WaitFor([&] {
    if (w->Display()->GetClientSize() != client) return false;
    differing = ShotDifferences(Shot(), want, wxPoint(0, 0));
    return differing == 0;
  }, 10)) << differing << " pixels differ";
  EXPECT_EQ(w->Picture().Rect().GetSize(), wxSize(static_cast<int>(frame.GetWidth() * 1.5),
                                               static_cast<int>(frame.GetHeight() * 1.5)));
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

// A program that changes a byte of pixel line 20 and one of line 150 in
// every frame, the rest of the screen as before: each new frame draws again
// the band of screen lines those rows make, no more, and the screen still
// shows the machine's frame exactly once the machine stops.
TEST_F(DisplayPictureTest, ANewFrameDrawsTheRowsThatChanged) {
  MainWin* w = s_window;
  std::vector<unsigned char> sna = velvtest::ReadFileBytes(WriteSnapshot());
  unsigned char* ram = &sna[27];
  const auto lineAddress = [](int line) { return ((line & 0xC0) << 5) | ((line & 7) << 8) | ((line & 0x38) << 2); };
  const int first = 0x4000 + lineAddress(20) + 3;
  const int second = 0x4000 + lineAddress(150) + 28;
  const unsigned char program[] = {0xFB, 0x76,                                          // EI; HALT
                                   0x21, static_cast<unsigned char>(first), static_cast<unsigned char>(first >> 8),
                                   0x34,                                                // INC (HL)
                                   0x21, static_cast<unsigned char>(second), static_cast<unsigned char>(second >> 8),
                                   0x34,                                                // INC (HL)
                                   0x18, 0xF4};                                         // JR 0x8000
  std::copy(std::begin(program), std::end(program), ram + 0x4000);
  const fs::path changing = velvtest::MakeTempDir("rows") / "changing.sna";
  velvtest::WriteFileBytes(changing, sna);
  PostCommand(w, 1022);  // half the border
  PostCommand(w, 1015);  // 200%
  ASSERT_TRUE(w->Files().LoadFile(changing.string(), false, true));
  const MachineDisplay d = Frame();
  const int top = static_cast<int>(d.topBorderLines * 50 / 100);
  wxRect picture;
  wxRect repaint;
  // The band from line 20 to line 150, with a line of margin each side.
  const auto band = [&] {
    picture = w->Picture().Rect();
    repaint = w->Picture().LastRepaint();
    return repaint.x == picture.x && repaint.width == picture.width &&
           repaint.y == picture.y + (top + 20) * 2 - 1 && repaint.height == (150 - 20 + 1) * 2 + 2;
  };
  EXPECT_TRUE(WaitFor(band, 10)) << "picture " << picture.y << "+" << picture.height << ", repaint " << repaint.y
                                 << "+" << repaint.height << " (" << repaint.x << "," << repaint.width << ")";
  // Each frame drawn is drawn after the emulation thread finished it.
  ASSERT_FALSE(w->Picture().PaintLatencies().empty());
  EXPECT_GT(w->Picture().PaintLatencies().back(), 0.0f);
  EXPECT_GT(w->Picture().LastPaintTime(), w->Picture().LastPaintedPublishTime());
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(true);
  }
  const wxImage expected = FramePicture(Frame(), 50, 2);
  int differing = -1;
  EXPECT_TRUE(WaitFor([&] {
    differing = ShotDifferences(Shot(), expected, w->Picture().Rect().GetTopLeft());
    return differing == 0;
  }, 10)) << differing << " pixels differ";
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(false);
  }
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

// Frame after frame the same picture: no frame is drawn again, and a part
// of the display that another window covered shows the picture exactly as
// before once it is uncovered (the toolkit's own paint).
TEST_F(DisplayPictureTest, AnUncoveredPartShowsThePictureAgain) {
  MainWin* w = s_window;
  PostCommand(w, 1022);  // half the border
  PostCommand(w, 1015);  // 200%
  ASSERT_TRUE(w->Files().LoadFile(WriteSnapshot().string(), false, true));
  int differing = -1;
  const auto shows = [&] {
    differing = ShotDifferences(Shot(), FramePicture(Frame(), 50, 2), w->Picture().Rect().GetTopLeft());
    return differing == 0;
  };
  ASSERT_TRUE(WaitFor(shows, 10)) << differing << " pixels differ";
  // Placed where asked, above the main window (no window manager moves it).
  auto* cover = new wxPopupWindow(w);
  cover->SetBackgroundColour(*wxWHITE);
  cover->SetSize(wxRect(w->Display()->ClientToScreen(w->Picture().Rect().GetTopLeft() + wxPoint(40, 30)), wxSize(200, 150)));
  cover->Show();
  EXPECT_TRUE(WaitFor([&] { return !shows(); }, 10)) << "the cover never showed";
  cover->Destroy();
  EXPECT_TRUE(WaitFor(shows, 10)) << differing << " pixels differ once uncovered";
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

}  // namespace
