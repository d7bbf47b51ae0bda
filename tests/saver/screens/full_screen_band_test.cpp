// The real saver full screen on a virtual X server of 24-bit colour (the
// picture enlarged straight into the window, only the band of changed
// texels sent to the server): what a run of frames leaves on the screen,
// each of them changing a few cells of a narrow band and a text lying
// across the band's edge, is what drawing the last frame whole shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

#include "wait_until.h"

// Last: the X headers define names the headers above must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;  // the first screen of the test's X server
constexpr int kHeight = 480;
constexpr uint32_t kCover = 0x123456;  // a colour the picture never shows

std::vector<uint32_t> ScreenPixels(Display* display) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, RootWindow(display, 0), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  }
  XDestroyImage(image);
  return pixels;
}

using savertest::WaitUntil;

// A 48K snapshot whose program changes the attribute of the cell at row 8,
// column 10 every frame and that of row 12, column 13 every other frame, a
// hundred frames long (never FLASH), then makes the cell at row 20, column
// 20 bright magenta and stops, the picture still from then on.
std::string BandSnapshot() {
  std::string sna(27 + 49152, '\0');
  sna[15] = 0x3A;  // IY as the ROM keeps it
  sna[16] = 0x5C;
  sna[23] = 0x00;  // SP: the return address below
  sna[24] = static_cast<char>(0xFF);
  sna[25] = 1;  // IM 1
  sna[26] = 1;  // blue border
  char* ram = sna.data() + 27;
  for (int line = 0; line < 192; ++line) {
    const int address = ((line & 0xC0) << 5) | ((line & 7) << 8) | ((line & 0x38) << 2);
    for (int column = 0; column < 32; ++column) {
      ram[address + column] = static_cast<char>((line + column) & 1 ? 0x55 : 0xAA);
    }
  }
  for (int cell = 0; cell < 768; ++cell) ram[0x1800 + cell] = 0x38;
  const uint8_t program[] = {
      0x06, 100,               // 8000: LD B,100
      0xFB, 0x76,              // 8002: EI; HALT
      0x21, 0x0A, 0x59,        //       LD HL,590A (row 8, column 10)
      0x7E, 0x3C, 0xE6, 0x7F,  //       LD A,(HL); INC A; AND 7F
      0x77,                    //       LD (HL),A
      0xCB, 0x40, 0x28, 0x08,  //       BIT 0,B; JR Z,+8
      0x21, 0x8D, 0x59,        //       LD HL,598D (row 12, column 13)
      0x7E, 0x3C, 0xE6, 0x7F,  //       LD A,(HL); INC A; AND 7F
      0x77,                    //       LD (HL),A
      0x10, 0xE8,              //       DJNZ 8002
      0x3E, 0x5B,              //       LD A,5B (bright magenta)
      0x32, 0x94, 0x5A,        //       LD (5A94),A (row 20, column 20)
      0xF3, 0x76,              //       DI; HALT
  };
  std::copy(std::begin(program), std::end(program), ram + 0x4000);
  ram[0xBF00] = 0x00;
  ram[0xBF01] = static_cast<char>(0x80);
  return sna;
}

TEST(FullScreenBand, WhatTheBandsLeaveIsTheWholePicture) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  ASSERT_EQ(DisplayWidth(display, 0), kWidth);
  ASSERT_EQ(DisplayHeight(display, 0), kHeight);
  ASSERT_EQ(DefaultDepth(display, 0), 24);

  // The picture's place: 1.62 times its size, centred.
  const double scale = std::min(static_cast<double>(kWidth) / 352, static_cast<double>(kHeight) / 296);
  const int pictureWidth = static_cast<int>(352 * scale + 0.5);
  const int pictureHeight = static_cast<int>(296 * scale + 0.5);
  const int left = (kWidth - pictureWidth) / 2;
  const int top = (kHeight - pictureHeight) / 2;
  // The screen's place of a source texel (its first target pixel, one on).
  const auto at = [&](int sx, int sy) {
    const int x = left + (sx * pictureWidth + 351) / 352 + 1;
    const int y = top + (sy * pictureHeight + 295) / 296 + 1;
    return static_cast<std::size_t>(y) * kWidth + x;
  };

  const fs::path base(std::getenv("VELVANE_BASE"));
  fs::create_directories(base / "Scripts");
  // The package goes with the test: the other tests play theirs alone.
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } package{base / "Scripts" / "band.lua"};
  const fs::path snapshot = velvtest::MakeTempDir("band") / "band.sna";
  velvtest::WriteFileText(snapshot, BandSnapshot());
  // A text across the left edge of the cell that changes every frame.
  const int textX = left + (48 + 80) * pictureWidth / 352 - 20;
  const int textY = top + (56 + 64) * pictureHeight / 296 - 2;
  velvtest::WriteFileText(package.path,
                          "Script_Details = {}\nfunction Script_Start()\n  velv.LoadSnapshot(\"" + snapshot.string() +
                              "\")\n  velv.Text(" + std::to_string(textX) + ", " + std::to_string(textY) +
                              ", \"BAND\", 600, \"#00FF00\")\n  while true do velv.Sleep(1) end\nend\n");

  const fs::path logPath = velvtest::MakeTempDir("band") / "log.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The desktop libraries' leaks are the in-process tests' business.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!freopen(logPath.c_str(), "w", stderr)) _exit(126);
    execl(VELVANE2_PATH, VELVANE2_PATH, "--fullscreen", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto log = [&] {
    const auto bytes = velvtest::ReadFileBytes(logPath);
    return std::string(bytes.begin(), bytes.end());
  };
  // The last frame's band is on the screen once its magenta cell is.
  const std::size_t marker = at(48 + 160 + 3, 56 + 160 + 3);
  std::vector<uint32_t> bands;
  const bool finished = WaitUntil(
      [&] {
        bands = ScreenPixels(display);
        return bands.size() > marker && bands[marker] == 0xE500E5;
      },
      60);
  int textPixels = 0;
  for (int y = textY; y < textY + 16 && finished; ++y) {
    for (int x = textX; x < textX + 40; ++x) {
      const uint32_t p = bands[static_cast<std::size_t>(y) * kWidth + x];
      textPixels += (p >> 16) < 0x40 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x40;
    }
  }

  // A window over the screen and gone again: the saver draws all of it anew.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = kCover;
  const Window cover = XCreateWindow(display, RootWindow(display, 0), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  const bool covered = WaitUntil([&] { return ScreenPixels(display)[marker] == kCover; }, 30);
  XDestroyWindow(display, cover);
  XSync(display, False);
  std::vector<uint32_t> whole;
  const bool redrawn = WaitUntil(
      [&] {
        whole = ScreenPixels(display);
        return !whole.empty() && std::find(whole.begin(), whole.end(), kCover) == whole.end();
      },
      30);
  XCloseDisplay(display);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
  ASSERT_TRUE(finished) << "the last frame never showed\n" << log();
  EXPECT_GT(textPixels, 20) << "the text is not on the screen";
  ASSERT_TRUE(covered && redrawn) << "the saver did not draw its window again\n" << log();
  int differing = 0;
  int firstX = -1;
  int firstY = -1;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] == bands[i]) continue;
    if (differing++ == 0) {
      firstX = static_cast<int>(i % kWidth);
      firstY = static_cast<int>(i / kWidth);
    }
  }
  EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
}

}  // namespace
