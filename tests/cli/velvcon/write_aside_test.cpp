// Every file the console program writes is written aside and renamed: a
// recording or save that fails on a full disk leaves the earlier file byte
// for byte and nothing half-written under its name, a file the user made
// read-only is refused and left as it was, every failure says its cause, and
// what a killed run left beside a file is kept and named at the next save of
// that file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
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
    const char* said = "";  // a line the run must show
  } cases[] = {
      // The earlier file is kept: only the new one, beside it, was removed.
      {"keep.wav", {"--machine", "48k", "--timeout", "1", "--recaudio=keep.wav", tape},
       "The unfinished audio recording was removed: \"keep.wav\" keeps what it held before"},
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
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Removed the unfinished"), std::string::npos) << run.output;
  }
}

// A failure says the cause that happened: a read-only file system, a name
// longer than the file system takes (refused before the run writes
// anything).
TEST(VelvconWriteAside, FailuresSayTheirCause) {
  velvtest::SmallFileSystem disk;
  VELV_REQUIRE_MOUNTED(disk);
  ASSERT_EQ(::mount(nullptr, disk.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const fs::path writable = velvtest::MakeTempDir("causes");
  const std::string longName = std::string(256, 'a') + ".szx";
  const struct {
    fs::path dir;
    std::vector<std::string> args;
    std::string said;
    std::string wrong;
  } cases[] = {
      {disk.Path(), {"--machine", "48k", "--timeout", "0.1", "--recgif=r.gif"},
       "[AGIF] Begin: unable to create \"r.gif\": the file system is read-only", "Unsupported"},
      {disk.Path(), {"--machine", "48k", "--timeout", "0.1", "--save=r.szx"},
       "[HOST] Unable to save: r.szx (the file system is read-only)", "Error saving file"},
      {writable, {"--machine", "48k", "--timeout", "0.1", "--save=" + longName},
       "the name is too long: 260 bytes, where the file system takes at most 255", "Error saving file"},
      {writable, {"--machine", "48k", "--timeout", "0.1", "--recaudio=" + std::string(256, 'a') + ".wav"},
       "[WAVW] Unable to create the audio file \"" + std::string(256, 'a') + ".wav\": the name is too long",
       "Error saving file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back().substr(0, 20));
    const auto run = RunVelvcon(c.args, c.dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(c.wrong), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(c.dir)) << run.output;
  }
}

// A folder of its own that another user can reach: the test process's
// temporary folder is its own alone. Removed at scope end.
class SharedFolder {
 public:
  SharedFolder() {
    std::string name = "/tmp/velvwrite.XXXXXX";
    if (mkdtemp(name.data()) != nullptr) m_path = name;
    for (const char* sub : {"", "home", "config", "base"}) {
      fs::create_directories(m_path / sub);
      fs::permissions(m_path / sub, fs::perms::all);
    }
    fs::create_directory_symlink(velvtest::SharedDir() / "roms", m_path / "base" / "Roms");
  }
  ~SharedFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

// A file the user made read-only is refused, with "read-only", for each kind
// of file the console program writes, and stays byte for byte with its mode;
// nothing is left beside it. Root, which the system lets write any file, is
// refused the same.
TEST(VelvconWriteAside, AFileMadeReadOnlyIsRefusedAndKept) {
  const bool root = geteuid() == 0;
  if (root && !velvtest::HaveTool("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  SharedFolder shared;
  const fs::path dir = shared.Path() / "files";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all);
  velvtest::WriteFileText(dir / "tap.asm", " ORG 32768\nstart: ld a,1\n ret\n SAVETAP out.tap, start\n");
  const std::string checked = " if s ~= 0 then error(velv.status_str(s)) end";
  const struct {
    const char* target;
    std::vector<std::string> args;
  } cases[] = {
      {"keep.szx", {"--machine", "128k", "--timeout", "0.1", "--save=keep.szx"}},
      {"keep.dsk",
       {"--machine", "plus3", "--timeout", "0.1", "--postscript",
        "velv.create_disk(0, 180) local s = velv.save_disk_as(0, 'keep.dsk')" + checked}},
      {"keep.mdr",
       {"--machine", "48k", "--peripheral", "zx_if1", "--timeout", "0.1", "--postscript",
        "velv.create_mdrv_cart({}, 1) local s = velv.save_mdrv_cart_as('keep.mdr', 1)" + checked}},
      {"out.tap", {"--machine", "48k", "tap.asm"}},
      {"keep.wav", {"--machine", "48k", "--timeout", "0.1", "--recaudio=keep.wav"}},
      {"keep.gif", {"--machine", "48k", "--timeout", "0.1", "--recgif=keep.gif"}},
      {"keep.mp4", {"--machine", "48k", "--timeout", "0.1", "--recav=keep.mp4"}},
  };
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // The other user's run, in the folders it can write.
  velvcontest::RunHow user;
  user.before = "export HOME=" + velvcontest::Quote((shared.Path() / "home").string()) +
                " VELVANE_BASE=" + velvcontest::Quote((shared.Path() / "base").string());
  if (root) user.under = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  const auto makeEarlier = [&](const char* target, fs::perms mode) {
    velvtest::WriteFileBytes(dir / target, Earlier(target));
    // The user's own file, which they made read-only.
    if (root) {
      ASSERT_EQ(::chown((dir / target).c_str(), 65534, 65534), 0);
    }
    fs::permissions(dir / target, mode);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_NO_FATAL_FAILURE(makeEarlier(c.target, readOnly));
    const std::vector<std::string> before = EntriesBesideFiller(dir);
    const auto run = velvcontest::RunVelvconHow(user, c.args, dir, shared.Path() / "config");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("read-only"), std::string::npos) << run.output;
    EXPECT_EQ(velvtest::ReadFileBytes(dir / c.target), Earlier(c.target)) << run.output;
    EXPECT_EQ(fs::status(dir / c.target).permissions(), readOnly);
    EXPECT_EQ(EntriesBesideFiller(dir), before) << run.output;
  }
  // The same file writable is replaced: the folder lets the user write.
  ASSERT_NO_FATAL_FAILURE(makeEarlier("keep.szx", readOnly | fs::perms::owner_write));
  const auto replaced = velvcontest::RunVelvconHow(user, cases[0].args, dir, shared.Path() / "config");
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_NE(velvtest::ReadFileBytes(dir / "keep.szx"), Earlier("keep.szx"));
  if (root) {
    ASSERT_NO_FATAL_FAILURE(makeEarlier("keep.szx", readOnly));
    const auto run = RunVelvcon(cases[0].args, dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("[SNPW] Unable to write snapshot to: \"keep.szx\": the file is read-only"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(velvtest::ReadFileBytes(dir / "keep.szx"), Earlier("keep.szx"));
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

// Waits for the run to begin writing the target and its file to reach the
// size; the file being written, or empty when the run ended first or the
// time went.
fs::path WaitForWriting(pid_t run, const fs::path& target, uintmax_t size) {
  for (int i = 0; i < 2400; ++i) {
    const fs::path writing = velvtest::FileBeingWritten(target);
    std::error_code ec;
    if (!writing.empty() && fs::file_size(writing, ec) >= size && !ec) return writing;
    if (waitpid(run, nullptr, WNOHANG) == run) return {};
    usleep(50000);
  }
  return {};
}

uint32_t Le32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(VelvconWriteAside, WhatAKilledRunLeftIsKeptAtTheNextSave) {
  const fs::path dir = velvtest::MakeTempDir("killed");
  const fs::path config = velvtest::MakeTempDir("config");
  velvtest::WriteFileBytes(dir / "keep.wav", Earlier("keep.wav"));

  // A recording killed while it is written leaves its temporary file; the
  // earlier recording stays. The sound goes to disk about every second, its
  // sizes with it: killed once the first second is there, the temporary
  // already says what it holds, give or take the last second.
  const pid_t killed = StartVelvcon(dir, config, {"--machine", "48k", "--timeout", "600", "--recaudio=keep.wav"});
  ASSERT_GT(killed, 0);
  constexpr uint32_t kSecond = 88200;
  const fs::path left = WaitForWriting(killed, dir / "keep.wav", 200 + kSecond);
  ASSERT_FALSE(left.empty()) << "the recording never wrote its first second";
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_TRUE(fs::exists(left));
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "keep.wav"), Earlier("keep.wav"));
  {
    const auto temporary = velvtest::ReadFileBytes(left);
    const std::string text(temporary.begin(), temporary.end());
    const std::size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    const uint32_t said = Le32(temporary, data + 4);
    EXPECT_GE(said, kSecond);
    EXPECT_LE(said, temporary.size() - data - 8);
    EXPECT_LT(temporary.size() - data - 8 - said, 2 * kSecond);
    EXPECT_EQ(Le32(temporary, 4), data + said);
  }

  // What a killed save of a snapshot leaves, and temporaries that must stay:
  // one of a process that still runs, one of another file, one of a name
  // that only begins like the snapshot's.
  const std::string gone = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  const std::vector<std::string> kept = {".snap.szx.tmp" + running + "-0", ".other.szx.tmp" + gone + "-0",
                                         ".snap.szx.bak.tmp" + gone + "-0"};
  velvtest::WriteFileText(dir / (".snap.szx.tmp" + gone + "-3"), "half");
  for (const auto& name : kept) velvtest::WriteFileText(dir / name, "half");

  const auto run = RunVelvcon({"--machine", "48k", "--timeout", "0.2", "--recaudio=keep.wav", "--save=snap.szx"}, dir,
                              config);
  ASSERT_EQ(run.status, 0) << run.output;
  // Each is kept under a name of its own and said, the WAV file's sizes
  // mended to the samples it holds so that it plays.
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(std::regex_search(run.output, std::regex("An earlier run was stopped while it wrote the audio recording "
                                                        "\"keep.wav\": what it wrote is kept as "
                                                        "\"keep-unfinished.wav\" \\([0-9]+\\.[0-9]{2} seconds of sound\\)")))
      << run.output;
  const auto wav = velvtest::ReadFileBytes(dir / "keep-unfinished.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  const std::string text(wav.begin(), wav.end());
  const std::size_t data = text.find("data");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(Le32(wav, data + 4), wav.size() - data - 8);
  EXPECT_NE(run.output.find("An earlier run was stopped while it wrote the snapshot \"snap.szx\": what it wrote is "
                            "kept as \"snap-unfinished.szx\" (4 bytes)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "snap-unfinished.szx"), std::vector<unsigned char>({'h', 'a', 'l', 'f'}));
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_NE(velvtest::ReadFileBytes(dir / "keep.wav"), Earlier("keep.wav"));
  EXPECT_TRUE(fs::exists(dir / "snap.szx"));
}

// A GIF recording killed part way leaves its frames in the hidden file; the
// next recording of that name keeps them as a GIF that shows them and says
// where it is and what it holds.
TEST(VelvconWriteAside, AKilledGifRecordingIsKeptAndNamedAtTheNextRun) {
  const fs::path dir = velvtest::MakeTempDir("killedgif");
  const fs::path config = velvtest::MakeTempDir("config");
  const pid_t killed = StartVelvcon(dir, config,
                                    {"--machine", "48k", "--timeout", "120", "--recgif=r.gif",
                                     velvcontest::Tape("sierpinsky.tap").string()});
  ASSERT_GT(killed, 0);
  const fs::path left = WaitForWriting(killed, dir / "r.gif", 20000);
  ASSERT_FALSE(left.empty()) << "the recording never wrote its frames";
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);

  const auto run = RunVelvcon({"--machine", "48k", "--timeout", "0.2", "--recgif=r.gif"}, dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  std::smatch said;
  ASSERT_TRUE(std::regex_search(run.output, said,
                                std::regex("An earlier run was stopped while it wrote the GIF \"r.gif\": what it "
                                           "wrote is kept as \"r-unfinished.gif\" \\(([0-9]+) frames, "
                                           "([0-9]+\\.[0-9]{2}) seconds\\)")))
      << run.output;
  const int frames = std::stoi(said[1].str());
  EXPECT_GT(frames, 1);
  // Every frame at 25 a second.
  EXPECT_NEAR(std::stod(said[2].str()), frames * 0.04, 0.001);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(velvtest::FileBeingWritten(dir / "r.gif").empty());
  const auto kept = velvtest::ReadFileBytes(dir / "r-unfinished.gif");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), 0x3B) << "the trailer";
  if (velvtest::HaveTool("identify")) {
    std::string listed;
    ASSERT_EQ(velvtest::RunCommand("identify " + velvcontest::Quote((dir / "r-unfinished.gif").string()) + " 2>&1",
                                   &listed),
              0)
        << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), frames) << listed;
  }
  const auto fresh = velvtest::ReadFileBytes(dir / "r.gif");
  ASSERT_GE(fresh.size(), 6u);
  EXPECT_EQ(std::string(fresh.begin(), fresh.begin() + 3), "GIF");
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
