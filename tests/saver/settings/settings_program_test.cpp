// The real saver's configuration mode on the X server of xvfb-run: asked to
// end while its settings dialog is open (a desktop's logout, Ctrl-C in its
// terminal, the terminal closed), it ends at once, storing nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SaverSettingsProgram, TheDialogEndsAtOnceWhenTheSaverIsAskedToEnd) {
  VELV_REQUIRE_TOOL("xdotool");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path log = velvtest::MakeTempDir("config") / "log.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (!freopen(log.c_str(), "w", stderr)) _exit(126);
      execl(VELVANE2_PATH, VELVANE2_PATH, "--config", static_cast<char*>(nullptr));
      _exit(127);
    }
    bool shown = false;
    for (int i = 0; i < 1200 && !shown; ++i) {
      shown = velvtest::RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                   " --name '^Velvane 2 Settings$' >/dev/null 2>&1") == 0;
      if (!shown) ::usleep(50000);
    }
    EXPECT_TRUE(shown) << FileText(log);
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
  }
}

}  // namespace
