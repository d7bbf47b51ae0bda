// --playrzxfolder: which files a folder and its wildcards collect, and a run
// over good, lost-sync and broken recordings in sub-folders on every
// processor.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console_folder.h"
#include "console_options.h"
#include "core/foundations/formatting.h"
#include "recording_files.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

std::set<std::string> Collected(const fs::path& argument) {
  std::vector<RecordingFolderEntry> list;
  const bool any = CollectRecordingFiles(argument, list);
  std::set<std::string> names;
  for (const auto& entry : list) {
    EXPECT_EQ(entry.resultCode, 0);
    names.insert(entry.path.filename().string());
  }
  EXPECT_EQ(any, !names.empty());
  return names;
}

// Restores the working folder a case changed.
struct CurrentFolder {
  explicit CurrentFolder(const fs::path& to) : before(fs::current_path()) { fs::current_path(to); }
  ~CurrentFolder() { fs::current_path(before); }
  fs::path before;
};

TEST(RecordingFileCollection, WildcardsMatchWholeNamesAndOnlyRecordings) {
  const fs::path dir = velvtest::MakeTempDir("collect");
  fs::create_directories(dir / "sub" / "deeper");
  for (const char* name : {"Game1.RZX", "game.rzx", "agame.rzx", "game1.rzx.bak", "level1.rzx",
                           "level10.rzx", "a(1)+$.rzx", "notes.txt"}) {
    velvtest::WriteFileText(dir / name, "x");
  }
  velvtest::WriteFileText(dir / "sub" / "bonus.rzx", "x");
  velvtest::WriteFileText(dir / "sub" / "deeper" / "game2.rzx", "x");

  using Names = std::set<std::string>;
  const Names all = {"Game1.RZX", "game.rzx", "agame.rzx", "level1.rzx", "level10.rzx",
                     "a(1)+$.rzx", "bonus.rzx", "game2.rzx"};
  EXPECT_EQ(Collected(dir), all);
  EXPECT_EQ(Collected(dir / "*.*"), all);
  EXPECT_EQ(Collected(dir / "game*.rzx"), (Names{"Game1.RZX", "game.rzx", "game2.rzx"}));
  EXPECT_EQ(Collected(dir / "a*.rzx;b*.rzx"), (Names{"agame.rzx", "a(1)+$.rzx", "bonus.rzx"}));
  EXPECT_EQ(Collected(dir / "level?.rzx"), (Names{"level1.rzx"}));
  EXPECT_EQ(Collected(dir / "a(1)+$.rzx;x"), (Names{"a(1)+$.rzx"}));
  {
    CurrentFolder inside(dir / "sub");
    EXPECT_EQ(Collected("*.rzx"), (Names{"bonus.rzx", "game2.rzx"}));
  }
  EXPECT_EQ(Collected(dir / "missing"), Names{});
  EXPECT_EQ(Collected(dir / "missing" / "*.rzx"), Names{});
  EXPECT_EQ(Collected(dir / "game.rzx"), Names{});

  EXPECT_EQ(WildcardsToRegex("folder/a*.rzx;b*.rzx"), "(?:a.*\\.rzx)|(?:b.*\\.rzx)");
  EXPECT_EQ(WildcardsToRegex("folder/"), "");
}

// Recordings that fail at once finish while the next ones are still being
// handed out: each must still be named in the report.
TEST(VelvconFolderPlayback, EveryRecordingThatFailsAtOnceIsNamed) {
  const fs::path dir = velvtest::MakeTempDir("folder");
  fs::create_directories(dir / "set");
  constexpr int kBroken = 40;
  for (int n = 0; n < kBroken; ++n) {
    velvcontest::MakeBrokenRecording(dir / "set" / ("broken" + std::to_string(n) + ".rzx"));
  }
  auto run = RunVelvcon({"--playrzxfolder", "set"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "  Recordings not loaded: " + std::to_string(kBroken) + "\n"))
      << run.output;
  for (int n = 0; n < kBroken; ++n) {
    EXPECT_TRUE(Contains(run.output, "/broken" + std::to_string(n) + ".rzx\" (")) << n << run.output;
  }
}

TEST(VelvconFolderPlayback, GoodLostAndBrokenRecordingsAreCounted) {
  const fs::path dir = velvtest::MakeTempDir("folder");
  fs::create_directories(dir / "set" / "sub");
  ASSERT_TRUE(velvcontest::MakeRecording(dir / "set" / "good1.rzx", 20));
  fs::copy_file(dir / "set" / "good1.rzx", dir / "set" / "sub" / "good2.rzx");
  ASSERT_TRUE(velvcontest::MakeLostSyncRecording(dir / "set" / "sub" / "lost.rzx"));
  velvcontest::MakeBrokenRecording(dir / "set" / "broken.rzx");
  velvtest::WriteFileText(dir / "set" / "readme.txt", "not played");

  auto run = RunVelvcon({"--playrzxfolder", "set"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Have gathered 4 recording files to be played")) << run.output;
  // Played and not loaded add up to the four gathered; passed and failed
  // to the three played.
  EXPECT_TRUE(Contains(run.output, "Total recordings played: 3\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "      Recordings passed: 2\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "      Recordings failed: 1\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  Recordings not loaded: 1\n")) << run.output;

  const auto lostBytes = velvtest::ReadFileBytes(dir / "set" / "sub" / "lost.rzx");
  const std::string digest = utils::SHA1Hex(memview(lostBytes.data(), lostBytes.size()));
  std::string sha1sum;
  if (velvtest::HaveTool("sha1sum")) {
    velvtest::RunCommand("sha1sum '" + (dir / "set" / "sub" / "lost.rzx").string() + "'", &sha1sum);
    EXPECT_EQ(sha1sum.substr(0, 40), digest);
  }
  const std::string lostLine = "   Lost Sync: \"" + fs::canonical(dir / "set").string() +
                               "/sub/lost.rzx\" (" + digest + ")\n";
  const auto lost = run.output.find(lostLine);
  EXPECT_NE(lost, std::string::npos) << run.output;
  const auto broken = run.output.find("   Not loaded: \"" + fs::canonical(dir / "set").string() +
                                      "/broken.rzx\" (");
  EXPECT_NE(broken, std::string::npos) << run.output;
  EXPECT_LT(lost, broken);
  EXPECT_TRUE(Contains(run.output, ": Failed to load ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  Created by: Hand Made 1.0")) << run.output;

  // Only the good ones: nothing failed, and the status says so.
  run = RunVelvcon({"--playrzxfolder", "set/good*.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Total recordings played: 2\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "      Recordings failed: 0\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  Recordings not loaded: 0\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Lost Sync")) << run.output;
}

// A folder that is not there is named as missing at once (the folders above
// it are never walked for its name); an existing folder without recordings
// says so.
TEST(VelvconFolderPlayback, MissingAndEmptyFolders) {
  const fs::path dir = velvtest::MakeTempDir("folders");
  fs::create_directories(dir / "empty");
  velvtest::WriteFileText(dir / "elsewhere.rzx", "x");
  const std::string absent = "/nonexistent-" + std::to_string(::getpid());
  struct Case {
    std::string argument;
    const char* shown;
  } cases[] = {
      {absent, ""},
      {absent + "/*.rzx", ""},
      {"missing", " No such folder: \"missing\"\n"},
      {"missing/*.rzx", " No such folder: \"missing\"\n"},
      {"elsewhere", " No such folder: \"elsewhere\"\n"},
      {"empty", " No recordings found in: \"empty\"\n"},
  };
  for (const Case& c : cases) {
    auto run = velvcontest::RunVelvconWithin(60, {"--playrzxfolder", c.argument}, dir);
    EXPECT_EQ(run.status, 1) << c.argument << "\n" << run.output;
    const std::string shown =
        *c.shown ? c.shown : " No such folder: \"" + absent + "\"\n";
    EXPECT_TRUE(Contains(run.output, shown)) << c.argument << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Have gathered")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Total recordings")) << run.output;
  }
  // The split leaves a missing plain name alone: no pattern, nothing walked.
  fs::path path = absent;
  std::string pattern = "x";
  SplitFolderAndPattern(path, pattern);
  EXPECT_EQ(path, absent);
  EXPECT_TRUE(pattern.empty());
  EXPECT_EQ(MissingRecordingFolder(dir / "game*.rzx"), fs::path());
  EXPECT_EQ(MissingRecordingFolder(dir / "elsewhere.rzx"), fs::path());
}

// A folder playback's dispatcher waits for its workers asleep, with or
// without --quiet: over a playback it takes a small share of the time the
// playback lasts (a dispatcher that spins takes most of it). Measured in
// this process, the dispatcher being the thread that calls the playback.
TEST(VelvconFolderPlayback, TheDispatcherSleepsWhileItsWorkersPlay) {
  const fs::path dir = velvtest::MakeTempDir("sleep");
  fs::create_directories(dir / "set");
  ASSERT_TRUE(velvcontest::MakeRecording(dir / "set" / "long.rzx", 800));
  const auto threadSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet ? "--quiet" : "with the status line");
    std::vector<std::string> args = {"velvcon", "--playrzxfolder", (dir / "set").string()};
    if (quiet) args.push_back("--quiet");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), ParseOutcome::Run);
    const double cpuBefore = threadSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const bool played = PlayRecordingFolder();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double dispatcher = threadSeconds() - cpuBefore;
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(played) << output;
    ASSERT_TRUE(Contains(output, "      Recordings passed: 1\n")) << output;
    // A generous bound, for a machine whose processors are all busy.
    EXPECT_LT(dispatcher, 0.1 * wall) << dispatcher << " s of processor time over " << wall << " s";
  }
}

// One worker per processor the program may use and never more than there are
// recordings: each worker logs the recordings it plays under its number.
TEST(VelvconFolderPlayback, WorkersFollowTheUsableProcessorsAndTheRecordings) {
  if (!velvtest::HaveTool("taskset")) GTEST_SKIP() << "taskset is not installed";
  const fs::path dir = velvtest::MakeTempDir("workers");
  fs::create_directories(dir / "three");
  fs::create_directories(dir / "two");
  ASSERT_TRUE(velvcontest::MakeRecording(dir / "three" / "r1.rzx", 5));
  for (const char* name : {"r2.rzx", "r3.rzx"}) fs::copy_file(dir / "three" / "r1.rzx", dir / "three" / name);
  for (const char* name : {"r1.rzx", "r2.rzx"}) fs::copy_file(dir / "three" / "r1.rzx", dir / "two" / name);
  const auto workers = [](const std::string& output) {
    static const std::regex kPlaying("(\\d+): Playing file #");
    std::set<std::string> numbers;
    for (std::sregex_iterator it(output.begin(), output.end(), kPlaying), end; it != end; ++it) {
      numbers.insert((*it)[1].str());
    }
    return numbers;
  };

  // Pinned to one processor: one worker plays all three.
  velvcontest::RunHow pinned;
  pinned.before = "taskset -p -c 0 $$ >/dev/null";
  auto run = velvcontest::RunVelvconHow(pinned, {"--playrzxfolder", "three"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Total recordings played: 3\n")) << run.output;
  EXPECT_EQ(workers(run.output), std::set<std::string>{"1"}) << run.output;

  // Two recordings on two processors or more: two workers, not one per
  // processor.
  velvcontest::RunHow two;
  two.before = "taskset -p -c 0,1 $$ >/dev/null";
  run = velvcontest::RunVelvconHow(two, {"--playrzxfolder", "two"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  if (std::thread::hardware_concurrency() >= 2) {
    EXPECT_EQ(workers(run.output), (std::set<std::string>{"1", "2"})) << run.output;
  }
  run = RunVelvcon({"--playrzxfolder", "two"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_LE(workers(run.output).size(), 2u) << run.output;
}

}  // namespace
