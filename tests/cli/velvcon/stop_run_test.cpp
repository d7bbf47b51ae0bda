// A console run asked to stop (SIGTERM, SIGHUP) ends at once whatever it is
// doing: a script reading from a command (io.popen), whose command ends with
// it; an assembly; the walk through a ZIP archive of many members. Each time
// the run ends in order (its snapshot saved) and says what was stopped.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;

namespace {

std::string StoppedFileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

struct StoppedRun {
  int status = -1;
  long milliseconds = -1;
  std::string output;
};

// Starts velvcon in `dir` with the arguments (a shell's words), waits until
// the shell test `ready` holds (it may name the program's process as $p),
// sends the signal and times the end.
StoppedRun RunUntilThenSignal(const fs::path& dir, const std::string& args, const std::string& ready,
                              const char* signal) {
  const std::string command =
      "cd " + velvcontest::Quote(dir.string()) + " && (XDG_CONFIG_HOME=" +
      velvcontest::Quote(velvtest::MakeTempDir("config").string()) + " " + velvcontest::Quote(VELVCON_PATH) +
      " " + args + " > run.txt 2>&1 & p=$!; for i in $(seq 2400); do " + ready +
      " && break; sleep 0.05; done; kill -" + signal +
      " $p; s=$(date +%s%N); wait $p; r=$?; echo \"status $r after $(( ($(date +%s%N) - s) / 1000000 )) ms\")";
  std::string shell;
  velvtest::RunCommand(command, &shell);
  StoppedRun run;
  run.output = StoppedFileText(dir / "run.txt");
  if (std::sscanf(shell.c_str(), "status %d after %ld ms", &run.status, &run.milliseconds) != 2) {
    ADD_FAILURE() << shell;
  }
  return run;
}

// Whether the process is gone (or only a zombie waiting for its parent).
bool Gone(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (::kill(pid, 0) != 0 ||
        StoppedFileText("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos) {
      return true;
    }
    ::usleep(50000);
  }
  return false;
}

// A script reading from a command that takes a minute: the signal reaches
// the command's group too, so the run neither waits out its grace period
// nor leaves the command running.
TEST(VelvconStop, ACommandAScriptReadsFromEndsWithTheRun) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const fs::path dir = velvtest::MakeTempDir("popen");
    velvtest::WriteFileText(dir / "read.lua",
                            "local f = io.popen('sleep 62 & echo $! > started; wait; echo hi')\n"
                            "print('read ' .. tostring(f:read('a')))\n");
    const StoppedRun run = RunUntilThenSignal(dir, "--machine 48k --save=end.szx read.lua", "[ -s started ]", signal);
    EXPECT_EQ(run.status, 1) << run.output;
    // Before, the run waited for its ten-second grace to run out.
    EXPECT_LT(run.milliseconds, 5000) << run.output;
    EXPECT_TRUE(fs::exists(dir / "end.szx")) << run.output;
    EXPECT_FALSE(Contains(run.output, "read hi")) << run.output;
    const pid_t child = static_cast<pid_t>(std::atol(StoppedFileText(dir / "started").c_str()));
    ASSERT_GT(child, 0);
    const bool gone = Gone(child);
    EXPECT_TRUE(gone) << "the command's child " << child << " outlived the run";
    if (!gone) ::kill(child, SIGKILL);
  }
}

// An assembly that would take minutes here, and a ZIP archive of 300,000
// members none of which is a supported file: the signal cuts either short.
TEST(VelvconStop, AnAssemblyAndAnArchiveWalkStopWhenAsked) {
  const fs::path dir = velvtest::MakeTempDir("long");
  std::string source = "x = 0\n\tREPT 65535\n";
  for (int i = 0; i < 50; ++i) source += "x = x + 1\n";
  source += "\tENDR\n";
  velvtest::WriteFileText(dir / "long.asm", source);

  const fs::path archive = dir / "many.zip";
  zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  for (int i = 0; i < 300000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "note%06d.txt", i);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

  struct Case {
    const char* file;
    std::string ready;
    const char* said;
  } cases[] = {
      {"long.asm", "grep -q 'Loading .*long.asm' run.txt 2>/dev/null", "Assembly stopped: the program was asked to end"},
      // The archive is open while its members are walked.
      {"many.zip", "ls -l /proc/$p/fd 2>/dev/null | grep -q many.zip", "many.zip: the program was asked to end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(dir / "end.szx");
    const StoppedRun run =
        RunUntilThenSignal(dir, std::string("--machine 48k --save=end.szx ") + c.file, c.ready, "TERM");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_LT(run.milliseconds, 2000) << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << run.output;
    EXPECT_TRUE(Contains(run.output, "Asked to stop (signal 15)")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Unable to load")) << run.output;
    EXPECT_TRUE(fs::exists(dir / "end.szx")) << run.output;
  }
}

}  // namespace
