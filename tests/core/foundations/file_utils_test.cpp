#include "core/foundations/file_utils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Sequence(size_t size) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

std::vector<uint8_t> ReadBack(const fs::path& p) {
  auto bytes = velvtest::ReadFileBytes(p);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReadFileBytes, LimitsAndTruncation) {
  fs::path dir = velvtest::MakeTempDir("read");
  fs::path file = dir / "twenty.bin";
  const std::vector<uint8_t> content = Sequence(20);
  velvtest::WriteFileBytes(file, std::vector<unsigned char>(content.begin(), content.end()));

  struct Case {
    uint64_t max;
    bool truncate;
    Status status;
    size_t size;  // expected bytes; 0 with a failure: buffer untouched
  };
  const Case cases[] = {
      {16, false, Status::too_big, 0}, {16, true, Status::ok, 16},  {19, false, Status::too_big, 0},
      {20, false, Status::ok, 20},     {21, false, Status::ok, 20}, {0, false, Status::ok, 20},
      {0, true, Status::ok, 20},
  };
  const std::vector<uint8_t> sentinel{9, 9, 9};
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = sentinel;
    EXPECT_EQ(utils::ReadFileBytes(file, buffer, c.max, c.truncate), c.status)
        << c.max << " " << c.truncate;
    if (c.status == Status::ok) {
      EXPECT_EQ(buffer, std::vector<uint8_t>(content.begin(), content.begin() + c.size));
    } else {
      EXPECT_EQ(buffer, sentinel);
    }
  }

  std::vector<uint8_t> buffer = sentinel;
  EXPECT_EQ(utils::ReadFileBytes(dir / "missing.bin", buffer, 0, false), Status::not_found);
  // What is not a regular file is refused unopened: a pipe with no writer
  // would keep the read waiting, a device never ends.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const fs::path& special : {dir, dir / "pipe", fs::path("/dev/zero")}) {
    EXPECT_EQ(utils::ReadFileBytes(special, buffer, 0, false), Status::not_a_file) << special;
    EXPECT_TRUE(utils::IsNonRegularFile(special)) << special;
  }
  EXPECT_FALSE(utils::IsNonRegularFile(dir / "missing.bin"));
  EXPECT_EQ(buffer, sentinel);

  fs::path empty = dir / "empty.bin";
  velvtest::WriteFileText(empty, "");
  EXPECT_EQ(utils::ReadFileBytes(empty, buffer, 16, false), Status::ok);
  EXPECT_TRUE(buffer.empty());
}

TEST(WriteFileBytes, ReplacesTheWholeFileAndLeavesNothingBehind) {
  fs::path dir = velvtest::MakeTempDir("write");
  fs::path file = dir / "out.bin";
  const std::vector<uint8_t> first = Sequence(100000);
  ASSERT_EQ(utils::WriteFileBytes(file, first), Status::ok);
  EXPECT_EQ(ReadBack(file), first);

  // A replaced file keeps its permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::vector<uint8_t> second{1, 2, 3};
  ASSERT_EQ(utils::WriteFileBytes(file, second), Status::ok);
  EXPECT_EQ(ReadBack(file), second);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A name near the longest the file system takes still gets written.
  fs::path long_name = dir / (std::string(250, 'n') + ".bin");
  ASSERT_EQ(utils::WriteFileBytes(long_name, second), Status::ok);
  EXPECT_EQ(ReadBack(long_name), second);
  fs::remove(long_name);

  ASSERT_EQ(utils::WriteFileBytes(file, nullptr, 0), Status::ok);
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(EntriesIn(dir), 1u);

  // Through a symbolic link the file it names is written; the link stays.
  fs::path link = dir / "link.bin";
  fs::create_symlink(file, link);
  ASSERT_EQ(utils::WriteFileBytes(link, second), Status::ok);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(ReadBack(file), second);
  EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(WriteFileBytes, FailuresAreReportedAndCreateNothing) {
  fs::path dir = velvtest::MakeTempDir("writefail");
  fs::path regular = dir / "plain.txt";
  velvtest::WriteFileText(regular, "keep");
  const std::vector<uint8_t> bytes = Sequence(10);

  EXPECT_EQ(utils::WriteFileBytes(dir / "nope" / "x.bin", bytes), Status::error_saving_file);
  EXPECT_FALSE(fs::exists(dir / "nope"));
  EXPECT_EQ(utils::WriteFileBytes(regular / "x.bin", bytes), Status::error_saving_file);
  EXPECT_EQ(utils::WriteFileBytes(dir, bytes), Status::error_saving_file);
  EXPECT_EQ(EntriesIn(dir), 1u);
  EXPECT_EQ(ReadBack(regular), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));

  if (fs::exists("/dev/full")) {
    // A device is written in place and never replaced by a plain file.
    EXPECT_EQ(utils::WriteFileBytes("/dev/full", bytes), Status::error_saving_file);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

TEST(WriteFileBytes, AFailedWriteKeepsTheOldFile) {
  fs::path dir = velvtest::MakeTempDir("keep");
  fs::path file = dir / "game.tap";
  const std::vector<uint8_t> old_content = Sequence(1000);
  ASSERT_EQ(utils::WriteFileBytes(file, old_content), Status::ok);

  // A file-size limit makes the write of the larger new contents fail part
  // way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status status = utils::WriteFileBytes(file, Sequence(100000));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(status, Status::error_saving_file);
  EXPECT_EQ(ReadBack(file), old_content);
  EXPECT_EQ(EntriesIn(dir), 1u);
}

// What a writer that was killed left beside its target goes at the next
// write of that target; everything else stays: a live writer's file (of a
// process that runs, or locked by a writer elsewhere), other targets' files
// and names that only look alike.
TEST(ReplacementFile, RemovesOnlyTheStaleTemporariesOfItsTarget) {
  const fs::path dir = velvtest::MakeTempDir("stale");
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  const std::string running = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  const std::string longName(201, 'n');
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".snap.szx.tmp" + gone + "-0", true},
      {".snap.szx.tmp" + gone + "-12", true},
      {".snap.szx.tmp" + running + "-0", false},  // its writer runs
      {".snap.szx.tmp" + self + "-99", false},    // this process's own
      {".snap.szx.tmp" + gone + "-5", false},     // locked below: a writer elsewhere
      {".other.szx.tmp" + gone + "-0", false},
      {".snap.szx.bak.tmp" + gone + "-0", false},
      {".snap.szx.tmp" + gone, false},
      {".snap.szx.tmpx-0", false},
      {"snap.szx.tmp" + gone + "-0", false},
  };
  for (const auto& c : cases) velvtest::WriteFileText(dir / c.name, "half");
  const int lock = ::open((dir / (".snap.szx.tmp" + gone + "-5")).c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  ASSERT_EQ(utils::WriteFileBytes(dir / "snap.szx", Sequence(10)), Status::ok);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_EQ(ReadBack(dir / "snap.szx"), Sequence(10));
  ::close(lock);

  // A name cut short in its temporaries' names could stand for another
  // target's: such a target's are left alone.
  const std::string cut = "." + longName.substr(0, 200) + ".tmp" + gone + "-0";
  velvtest::WriteFileText(dir / cut, "half");
  ASSERT_EQ(utils::WriteFileBytes(dir / longName, Sequence(3)), Status::ok);
  EXPECT_TRUE(fs::exists(dir / cut));
}

// A streamed new version takes the target's place only at Commit; Abandon
// (or the end of its scope) leaves the target as it was.
TEST(ReplacementFile, TheTargetChangesOnlyAtCommit) {
  const fs::path dir = velvtest::MakeTempDir("replace");
  const fs::path file = dir / "rec.wav";
  ASSERT_EQ(utils::WriteFileBytes(file, Sequence(5)), Status::ok);
  {
    utils::ReplacementFile out;
    ASSERT_EQ(out.Open(file), Status::ok);
    ASSERT_NE(out.Stream(), nullptr);
    EXPECT_EQ(std::fputs("new", out.Stream()), 1);
    EXPECT_EQ(ReadBack(file), Sequence(5));
  }  // abandoned
  EXPECT_EQ(ReadBack(file), Sequence(5));
  EXPECT_EQ(EntriesIn(dir), 1u);
  utils::ReplacementFile out;
  ASSERT_EQ(out.Open(file), Status::ok);
  EXPECT_EQ(out.WritingPath().parent_path(), dir);
  EXPECT_EQ(std::fputs("new", out.Stream()), 1);
  ASSERT_EQ(out.Commit(), Status::ok);
  EXPECT_EQ(ReadBack(file), std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(EntriesIn(dir), 1u);
  EXPECT_EQ(out.Commit(), Status::error_saving_file);  // nothing open
}

TEST(FileFingerprints, CRC32AndSHA1) {
  fs::path dir = velvtest::MakeTempDir("crc");
  velvtest::WriteFileText(dir / "abc", "abc");
  velvtest::WriteFileText(dir / "empty", "");
  std::string out = "untouched";
  EXPECT_EQ(utils::FileCRC32(dir / "abc", out), Status::ok);
  EXPECT_EQ(out, "352441c2");
  EXPECT_EQ(utils::FileCRC32(dir / "empty", out), Status::ok);
  EXPECT_EQ(out, "00000000");
  out = "untouched";
  EXPECT_EQ(utils::FileCRC32(dir / "missing", out), Status::not_found);
  EXPECT_EQ(utils::FileSHA1(dir / "missing", out), Status::not_found);
  EXPECT_EQ(out, "untouched");
}

TEST(FileFingerprints, SHA1MatchesSha1sum) {
  VELV_REQUIRE_TOOL("sha1sum");
  fs::path dir = velvtest::MakeTempDir("sha");
  std::mt19937 rng(3);
  std::vector<unsigned char> data(150001);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  velvtest::WriteFileBytes(dir / "random.bin", data);
  velvtest::WriteFileText(dir / "empty.bin", "");
  for (const char* name : {"random.bin", "empty.bin"}) {
    std::string expected;
    ASSERT_EQ(velvtest::RunCommand("sha1sum '" + (dir / name).string() + "'", &expected), 0);
    std::string digest;
    ASSERT_EQ(utils::FileSHA1(dir / name, digest), Status::ok);
    EXPECT_EQ(digest, expected.substr(0, 40)) << name;
  }
}

TEST(ResolveRelativeTo, JoinsCanonicalisesOrLeavesAlone) {
  fs::path root = fs::canonical(velvtest::MakeTempDir("resolve"));
  fs::create_directories(root / "S");
  fs::create_directories(root / "data");
  velvtest::WriteFileText(root / "data" / "x.bin", "x");

  fs::path path = "../data/x.bin";
  EXPECT_TRUE(utils::ResolveRelativeTo(root / "S", path));
  EXPECT_EQ(path, root / "data" / "x.bin");

  path = "../data/y.bin";
  EXPECT_FALSE(utils::ResolveRelativeTo(root / "S", path));
  EXPECT_EQ(path, root / "S" / ".." / "data" / "y.bin");

  fs::path absolute = root / "data" / "x.bin";
  path = absolute;
  EXPECT_FALSE(utils::ResolveRelativeTo("/elsewhere", path));
  EXPECT_EQ(path, absolute);
}

TEST(SetExtension, AddsOrReplaces) {
  struct Case {
    std::string name, extension, expected;
  };
  const Case cases[] = {
      {"", "tap", ".tap"},
      {"game", "tap", "game.tap"},
      {"game.z80", "szx", "game.szx"},
      {"dir.d/game", "tap", "dir.d/game.tap"},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    utils::SetExtension(name, c.extension);
    EXPECT_EQ(name, c.expected);
  }
}

}  // namespace
