// The real saver on the X server of xvfb-run. Its configuration mode, asked
// to end while its settings dialog is open, a sub-dialog over it or not (a
// desktop's logout, Ctrl-C in its terminal, the terminal closed), ends at
// once, storing nothing; a preview into a window that is not there says so.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The settings dialog shown, and the sub-dialog its key opens over it (none
// for an empty key); the saver is then sent the signal. It ends within the
// time given, having stored nothing: no sub-dialog holds it until its last
// resort ends it ten seconds on.
void EndsAtOnce(const std::string& keys, const std::string& title, int signal) {
  const fs::path log = velvtest::MakeTempDir("config") / "log.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!freopen(log.c_str(), "w", stderr)) _exit(126);
    execl(VELVANE2_PATH, VELVANE2_PATH, "--config", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto shows = [pid](const std::string& name) {
    return velvtest::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                name + "$' >/dev/null 2>&1") == 0;
  };
  const auto waitFor = [](const std::function<bool()>& condition) {
    for (int i = 0; i < 1200; ++i) {
      if (condition()) return true;
      ::usleep(50000);
    }
    return false;
  };
  bool shown = waitFor([&] { return shows("Velvane 2 Settings"); });
  EXPECT_TRUE(shown) << FileText(log);
  if (shown && !keys.empty()) {
    // Typed into the settings dialog as a user's keyboard would.
    const std::string command = "w=$(xdotool search --all --sync --onlyvisible --pid " + std::to_string(pid) +
                                " --name \"^Velvane 2 Settings$\" | head -n 1) && xdotool windowfocus --sync $w"
                                " && xdotool key --clearmodifiers " + keys;
    EXPECT_EQ(velvtest::RunCommand("timeout 60 sh -c '" + command + "'"), 0);
    shown = waitFor([&] { return shows(title); });
    EXPECT_TRUE(shown) << FileText(log);
  }
  ::kill(pid, signal);
  const auto asked = std::chrono::steady_clock::now();
  int status = -1;
  bool ended = false;
  // The last resort ends the saver ten seconds after the signal.
  while (!ended && std::chrono::steady_clock::now() - asked < std::chrono::seconds(30)) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(20000);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(ended) << FileText(log);
  EXPECT_LT(took.count(), 5000) << FileText(log);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(log);
  EXPECT_NE(FileText(log).find("[CDLG] Asked to end: the settings dialog closed, nothing stored"),
            std::string::npos)
      << FileText(log);
  EXPECT_EQ(FileText(log).find("did not end in time"), std::string::npos) << FileText(log);
}

TEST(SaverSettingsProgram, TheDialogEndsAtOnceWhenTheSaverIsAskedToEnd) {
  VELV_REQUIRE_TOOL("xdotool");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EndsAtOnce("", "", signal);
  }
}

// Each sub-dialog of the settings dialog open over it (the folder browser is
// the toolkit's own dialog): the saver still ends at once.
TEST(SaverSettingsProgram, TheSubDialogsEndAtOnceToo) {
  VELV_REQUIRE_TOOL("xdotool");
  const struct {
    const char* keys;
    const char* title;
    int signal;
  } cases[] = {
      {"alt+d", "Display Settings", SIGTERM},
      {"alt+s", "Script Selection", SIGINT},
      {"alt+b", "Select your snapshot archive location", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EndsAtOnce(c.keys, c.title, c.signal);
  }
}

// A window id for the preview that names no window: one sentence says so
// (not Xlib's dump of the failed request), and the saver ends with a failure.
TEST(SaverSettingsProgram, APreviewIntoNoWindowSaysSo) {
  std::string out;
  EXPECT_EQ(velvtest::RunCommand(std::string("ASAN_OPTIONS=detect_leaks=0 ") + VELVANE2_PATH +
                                     " --window-id 999999 2>&1",
                                 &out),
            1);
  EXPECT_NE(out.find("[SCRN] There is no X window 999999 (0xf423f) to draw into\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("BadWindow"), std::string::npos) << out;
  EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
}

}  // namespace
