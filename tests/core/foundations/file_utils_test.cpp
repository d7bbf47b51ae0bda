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

// What a writer that was killed left beside its target is kept at the next
// write of that target, under a name of its own that replaces nothing, and
// said; everything else stays as it is: a live writer's file (of a process
// that runs, or locked by a writer elsewhere), other targets' files and
// names that only look alike.
TEST(ReplacementFile, KeepsAndNamesOnlyTheStaleTemporariesOfItsTarget) {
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
    bool kept;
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
  for (const auto& c : cases) velvtest::WriteFileText(dir / c.name, "half" + c.name);
  // A name a kept file would take is taken already: it stays as it is.
  velvtest::WriteFileText(dir / "snap-unfinished.szx", "mine");
  const int lock = ::open((dir / (".snap.szx.tmp" + gone + "-5")).c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  static int mended = 0;
  const utils::ReplacementKind kind{"snapshot", [](const fs::path& kept) {
                                      ++mended;
                                      return std::string("mended ") + kept.filename().string();
                                    }};
  utils::ReplacementFile out;
  ASSERT_EQ(out.Open(dir / "snap.szx", kind), Status::ok);
  ASSERT_EQ(out.Commit(), Status::ok);
  EXPECT_EQ(mended, 2);
  const std::vector<utils::KeptFile>& kept = out.KeptFiles();
  ASSERT_EQ(kept.size(), 2u);
  // In the order of their names: "-0" before "-12".
  const std::string keptNames[] = {"snap-unfinished-2.szx", "snap-unfinished-3.szx"};
  const std::string keptFrom[] = {cases[0].name, cases[1].name};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(kept[i].path, dir / keptNames[i]);
    const std::string held = "half" + keptFrom[i];
    EXPECT_EQ(ReadBack(kept[i].path), std::vector<uint8_t>(held.begin(), held.end()));
    EXPECT_EQ(kept[i].message, "An earlier run was stopped while it wrote the snapshot \"" + (dir / "snap.szx").string() +
                                   "\": what it wrote is kept as \"" + (dir / keptNames[i]).string() + "\" (mended " +
                                   keptNames[i] + ")");
  }
  EXPECT_EQ(ReadBack(dir / "snap-unfinished.szx"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.kept) << c.name;
  ::close(lock);

  // Unlocked, the writer elsewhere's file is stale too. Without a mender
  // the size is said; the next write finds nothing more.
  velvtest::WriteFileText(dir / (".snap.szx.tmp" + gone + "-7"), "12345");
  const std::vector<utils::KeptFile> plain = utils::KeepStaleTemporaries(dir / "snap.szx");
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_NE(plain[1].message.find("the file \"" + (dir / "snap.szx").string() + "\""), std::string::npos);
  EXPECT_NE(plain[1].message.find("-unfinished-5.szx\" (5 bytes)"), std::string::npos) << plain[1].message;
  EXPECT_TRUE(utils::KeepStaleTemporaries(dir / "snap.szx").empty());

  // A name cut short in its temporaries' names could stand for another
  // target's: such a target's are left alone.
  const std::string cut = "." + longName.substr(0, 200) + ".tmp" + gone + "-0";
  velvtest::WriteFileText(dir / cut, "half");
  ASSERT_EQ(utils::WriteFileBytes(dir / longName, Sequence(3)), Status::ok);
  EXPECT_TRUE(fs::exists(dir / cut));
}

// A file the user made read-only, a name the file system does not take and
// a place that cannot hold a file are refused before anything is written,
// each saying why; the earlier file stays byte for byte.
TEST(ReplacementFile, RefusalsSayTheirCause) {
  const fs::path dir = velvtest::MakeTempDir("refused");
  velvtest::WriteFileText(dir / "plain", "x");
  velvtest::WriteFileText(dir / "locked.szx", "earlier");
  // No write permission for anyone: refused for the superuser too, whom the
  // system would let write it.
  fs::permissions(dir / "locked.szx", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    fs::path target;
    Status status;
    std::string cause;
  } cases[] = {
      {dir / "locked.szx", Status::read_only, "the file is read-only"},
      {dir / (std::string(252, 'n') + ".szx"), Status::error_saving_file,
       "the name is too long: 256 bytes, where the file system takes at most 255"},
      {dir / "none" / "x.szx", Status::error_saving_file, "the folder \"" + (dir / "none").string() + "\" does not exist"},
      {dir / "plain" / "x.szx", Status::error_saving_file, "\"" + (dir / "plain").string() + "\" is not a folder"},
      {dir, Status::error_saving_file, "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    EXPECT_EQ(utils::WriteFileBytes(c.target, Sequence(10)), c.status);
    EXPECT_EQ(utils::LastWriteFailure(), c.cause);
  }
  EXPECT_EQ(ReadBack(dir / "locked.szx"), std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
  EXPECT_EQ(EntriesIn(dir), 2u);
  EXPECT_TRUE(utils::IsReadOnlyFile(dir / "locked.szx"));
  EXPECT_FALSE(utils::IsReadOnlyFile(dir / "plain"));
  EXPECT_FALSE(utils::IsReadOnlyFile(dir / "missing"));
  // A write that works says nothing.
  EXPECT_EQ(utils::WriteFileBytes(dir / "plain", Sequence(3)), Status::ok);
  EXPECT_EQ(utils::LastWriteFailure(), "");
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
