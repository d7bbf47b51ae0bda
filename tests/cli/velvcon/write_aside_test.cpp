// Every file the console program writes is written aside and renamed: a
// recording or save that fails on a full disk leaves the earlier file byte
// for byte and nothing half-written under its name, and what a killed run
// left beside a file goes at the next save of that file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "console_log.h"
#include "run_velvcon.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velvcontest::RunVelvcon;

std::vector<unsigned char> Earlier(const std::string& name) {
  std::vector<unsigned char> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(name[i % name.size()] + i);
  return bytes;
}

// The names in a folder, the filler of the full file system left out.
std::vector<std::string> EntriesBesideFiller(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "filler") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(VelvconWriteAside, FailuresOnAFullDiskKeepTheEarlierFile) {
  velvtest::SmallFileSystem disk;
  VELV_REQUIRE_MOUNTED(disk);
  const fs::path dir = disk.Path();
  const std::string tape = velvcontest::Tape("sierpinsky.tap").string();
  const std::string source = " ORG 32768\nstart: ld a,1\n ret\n";
  const struct {
    const char* target;
    std::vector<std::string> args;
  } cases[] = {
      {"keep.wav", {"--machine", "48k", "--timeout", "1", "--recaudio=keep.wav", tape}},
      {"keep.gif", {"--machine", "48k", "--timeout", "1", "--recgif=keep.gif", tape}},
      {"keep.mp4", {"--machine", "48k", "--timeout", "1", "--recav=keep.mp4", tape}},
      {"screen.gif", {"--machine", "48k", "--timeout", "0.2", "--savegif=screen.gif"}},
      {"snap.szx", {"--machine", "48k", "--timeout", "0.2", "--save=snap.szx"}},
      {"roll.pbm",
       {"--machine", "48k", "--peripheral", "zx_printer", "--timeout", "0.2", "--postscript",
        "local s = velv.export_zx_printer('roll.pbm') if s ~= 0 then error('status ' .. s) end"}},
      // The assembler's outputs, each from a source of its own.
      {"out.sym", {"sym.asm"}},
      {"out.lst", {"lst.asm"}},
      {"out.bin", {"bin.asm"}},
      {"out.hex", {"hex.asm"}},
      {"out.pok", {"pok.asm"}},
      {"out.tap", {"tap.asm"}},
  };
  velvtest::WriteFileText(dir / "sym.asm", source + " SAVESYMBOLS out.sym\n");
  velvtest::WriteFileText(dir / "lst.asm", source + " SAVELISTING out.lst\n");
  velvtest::WriteFileText(dir / "bin.asm", source + " SAVEBIN out.bin\n");
  velvtest::WriteFileText(dir / "hex.asm", source + " SAVEHEX out.hex\n");
  velvtest::WriteFileText(dir / "pok.asm", source + " SAVEPOK out.pok\n POKTRAINER Lives\n db 7\n ENDPOKTRAINER\n");
  velvtest::WriteFileText(dir / "tap.asm", source + " SAVETAP out.tap, start\n");
  for (const auto& c : cases) velvtest::WriteFileBytes(dir / c.target, Earlier(c.target));
  const std::vector<std::string> before = EntriesBesideFiller(dir);
  disk.Fill();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto run = RunVelvcon(c.args, dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(velvtest::ReadFileBytes(dir / c.target), Earlier(c.target)) << run.output;
    EXPECT_EQ(EntriesBesideFiller(dir), before) << run.output;
  }
}

// A log named for a second that already has one (another run in the same
// second) adds to it: the earlier lines stay.
TEST(VelvconWriteAside, TheLogAddsToAnEarlierLogOfTheSameName) {
  const fs::path dir = velvtest::MakeTempDir("logs");
  const std::time_t now = std::time(nullptr);
  std::vector<fs::path> logs;
  for (int second = 0; second < 20; ++second) {
    logs.push_back(dir / ConsoleLogFileName(now + second));
    velvtest::WriteFileText(logs.back(), "earlier run\r\n");
  }
  const auto run = RunVelvcon({"--machine", "48k", "--timeout", "0.1", "--log"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  int added = 0;
  for (const fs::path& log : logs) {
    const auto bytes = velvtest::ReadFileBytes(log);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("earlier run\r\n", 0), 0u) << log;
    if (text.size() > 13) ++added;
  }
  EXPECT_EQ(added, 1) << run.output;
}

// Starts the console program in the folder, not waiting for it.
pid_t StartVelvcon(const fs::path& dir, const fs::path& config, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(VELVCON_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELVCON_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

// A process id that names no process: a child that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(VelvconWriteAside, WhatAKilledRunLeftGoesAtTheNextSave) {
  const fs::path dir = velvtest::MakeTempDir("killed");
  const fs::path config = velvtest::MakeTempDir("config");
  velvtest::WriteFileBytes(dir / "keep.wav", Earlier("keep.wav"));

  // A recording killed while it is written leaves its temporary file; the
  // earlier recording stays.
  const pid_t killed = StartVelvcon(dir, config, {"--machine", "48k", "--timeout", "600", "--recaudio=keep.wav"});
  ASSERT_GT(killed, 0);
  fs::path left;
  for (int i = 0; i < 600 && left.empty(); ++i) {
    usleep(50000);
    left = velvtest::FileBeingWritten(dir / "keep.wav");
  }
  ASSERT_FALSE(left.empty()) << "the recording never started";
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_TRUE(fs::exists(left));
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "keep.wav"), Earlier("keep.wav"));

  // What a killed save of a snapshot leaves, and temporaries that must stay:
  // one of a process that still runs, one of another file, one of a name
  // that only begins like the snapshot's.
  const std::string gone = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  const std::vector<std::string> stale = {".snap.szx.tmp" + gone + "-3"};
  const std::vector<std::string> kept = {".snap.szx.tmp" + running + "-0", ".other.szx.tmp" + gone + "-0",
                                         ".snap.szx.bak.tmp" + gone + "-0"};
  for (const auto& name : stale) velvtest::WriteFileText(dir / name, "half");
  for (const auto& name : kept) velvtest::WriteFileText(dir / name, "half");

  const auto run = RunVelvcon({"--machine", "48k", "--timeout", "0.2", "--recaudio=keep.wav", "--save=snap.szx"}, dir,
                              config);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(left));
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_NE(velvtest::ReadFileBytes(dir / "keep.wav"), Earlier("keep.wav"));
  EXPECT_TRUE(fs::exists(dir / "snap.szx"));
}

}  // namespace

namespace {

// A save through a symbolic link writes the file the link names, whether
// that file is there yet or not, through a chain of links too; the links
// stay links.
TEST(VelvconWriteAside, ASaveThroughALinkWritesWhereItPoints) {
  const fs::path dir = velvtest::MakeTempDir("links");
  fs::create_directories(dir / "real");
  fs::create_symlink("real/new.szx", dir / "dangling.szx");          // names no file yet
  fs::create_symlink("dangling.szx", dir / "chain.szx");             // a link to that link
  velvtest::WriteFileText(dir / "real" / "old.szx", "earlier");
  fs::create_symlink(dir / "real" / "old.szx", dir / "live.szx");    // names a file
  for (const char* link : {"dangling.szx", "chain.szx", "live.szx"}) {
    SCOPED_TRACE(link);
    fs::remove(dir / "real" / "new.szx");
    const auto run = RunVelvcon({"--machine", "48k", "--timeout", "-1", std::string("--save=") + link}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / link))) << "the link was replaced";
    const fs::path written = dir / "real" / (std::string(link) == "live.szx" ? "old.szx" : "new.szx");
    const auto bytes = velvtest::ReadFileBytes(written);
    ASSERT_GE(bytes.size(), 4u) << run.output;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZXST") << run.output;
  }
}

}  // namespace
