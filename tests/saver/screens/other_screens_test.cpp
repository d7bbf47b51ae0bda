// The real saver on a virtual X server of two screens, one monitor each
// (xvfb-run with a white root window, so that a monitor nothing covers shows
// white): it plays on one screen only. In full-screen and test modes the
// second monitor is covered black, also where its stored "Leave Black" asks
// for the picture there, while full screen the first shows the picture.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/registry.h"
#include "test_support.h"

#include "wait_until.h"

// Last: the X headers define names the headers above must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;

uint32_t PixelOf(Display* display, int screen, int x, int y) {
  XImage* image = XGetImage(display, RootWindow(display, screen), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xFFFFFFFF;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

using savertest::WaitUntil;

struct Case {
  const char* mode;
  int leaveBlack;  // the second screen's stored setting
};

class OtherScreensTest : public ::testing::TestWithParam<Case> {};

TEST_P(OtherScreensTest, OnlyTheFirstMonitorShowsThePicture) {
  const Case c = GetParam();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  ASSERT_EQ(ScreenCount(display), 2) << "the test's X server has two screens";
  ASSERT_EQ(PixelOf(display, 1, 5, 300), 0xFFFFFFu) << "the root window is white";

  // A package that paints the background red beside the picture.
  const fs::path base(std::getenv("VELVANE_BASE"));
  fs::create_directories(base / "Scripts");
  velvtest::WriteFileText(base / "Scripts" / "red.lua",
                          "Script_Details = {}\nfunction Script_Start()\n  velv.SetBackgroundColour(255, 0, 0)\n"
                          "  while true do velv.Sleep(1) end\nend\n");
  const std::string screen2 = std::string(kVelvaneRegistryKey) + "\\Screen 2";
  ASSERT_TRUE(platform::WriteRegistryNumber(screen2, "Leave Black", static_cast<uint32_t>(c.leaveBlack)));

  const fs::path logPath = velvtest::MakeTempDir("screens") / "log.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The desktop libraries' leaks are the in-process tests' business.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!freopen(logPath.c_str(), "w", stderr)) _exit(126);
    execl(VELVANE2_PATH, VELVANE2_PATH, c.mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto log = [&] {
    const auto bytes = velvtest::ReadFileBytes(logPath);
    return std::string(bytes.begin(), bytes.end());
  };
  uint32_t second = 0;
  const bool covered = WaitUntil(
      [&] {
        second = PixelOf(display, 1, 5, 300);
        return second == kBlack;
      },
      60);
  // Full screen, the first monitor shows the picture with the red beside it.
  const bool first = std::string(c.mode) != "--fullscreen" ||
                     WaitUntil([&] { return PixelOf(display, 0, 5, 240) == kRed; }, 30);
  // The picture plays on (the first monitor drawn again and again), and the
  // second stays black: nothing is drawn there.
  const bool playing = WaitUntil([&] { return log().find("Drawing with the") != std::string::npos; }, 30);
  usleep(1000000);
  const uint32_t later = PixelOf(display, 1, 5, 300);
  XCloseDisplay(display);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
  EXPECT_TRUE(covered) << std::hex << second << "\n" << log();
  EXPECT_EQ(later, kBlack) << std::hex << later;
  EXPECT_TRUE(first) << log();
  EXPECT_TRUE(playing) << log();
  EXPECT_NE(log().find("Leaving black screen 2 (800x600 at 0,0)"), std::string::npos) << log();
  // The picture is drawn once, into the saver's own window.
  const std::string text = log();
  const std::string drawing = "Drawing with the";
  std::size_t drawers = 0;
  for (std::size_t at = text.find(drawing); at != std::string::npos; at = text.find(drawing, at + 1)) ++drawers;
  EXPECT_EQ(drawers, 1u) << text;
  std::error_code ec;
  fs::remove_all(platform::RegistryFilePath(screen2).parent_path(), ec);
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherScreensTest,
                         ::testing::Values(Case{"--fullscreen", 0}, Case{"--fullscreen", 1}, Case{"--test", 0}));

}  // namespace
