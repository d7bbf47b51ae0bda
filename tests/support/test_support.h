#pragma once

// Helpers shared by every test program. Each test process runs with its own
// temporary HOME, XDG_CONFIG_HOME and VELVANE_BASE (see test_main.cpp), so no
// test touches the user's real configuration.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velvtest {

// The read-only shared data folder: $VELV_SHARED, else ../shared beside the
// source tree.
std::filesystem::path SharedDir();
// A file below the shared folder, e.g. SharedPath("roms/48.rom").
std::filesystem::path SharedPath(const std::string& relative);
// Whether the shared folder is there (it holds the ROM images every machine
// boots and the sample media); the text a test skipped without it gives.
bool HaveSharedData();
std::string SharedDataMissingText();

// The temporary root made for this test process (holds home/, config/, base/).
std::filesystem::path ProcessTempRoot();
// A fresh, empty folder below the process's temporary root.
std::filesystem::path MakeTempDir(const std::string& hint = "t");

// Reads or writes a whole file as bytes.
std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes);
void WriteFileText(const std::filesystem::path& p, const std::string& text);
// The frames the input recording blocks of an RZX file say they hold; 0 for a
// file that is no RZX.
uint64_t RecordedRZXFrames(const std::filesystem::path& file);

// True when a command-line tool is on the PATH.
bool HaveTool(const std::string& name);
// True when running under CI (CI=true): a missing test oracle then fails its
// test instead of skipping it.
bool UnderCI();

// Runs a shell command, returns its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The hidden file a writer is writing in place of `target` ("." + its name +
// ".tmp" + ...) beside it; empty when there is none.
std::filesystem::path FileBeingWritten(const std::filesystem::path& target);

// A small file system of its own for a test (a tmpfs, mounted: the tests run
// as root), to make a disk full. Unmounted at scope end.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes = 256 * 1024);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return m_mounted; }
  // Why it could not be mounted.
  const std::string& Failure() const { return m_failure; }
  const std::filesystem::path& Path() const { return m_path; }
  // Takes the free space with a file of its own until at most `leave`
  // bytes remain.
  void Fill(std::size_t leave = 0);

 private:
  std::filesystem::path m_path;
  std::string m_failure;
  bool m_mounted = false;
};

// Restores an environment variable at scope end.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : m_name(name) {
    if (const char* v = std::getenv(name)) m_old = v;
  }
  ~EnvGuard() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace velvtest

// Skips the test when the small file system could not be mounted (no
// permission to mount here), or fails it under CI, which runs as root.
#define VELV_REQUIRE_MOUNTED(filesystem)                                              \
  do {                                                                              \
    if (!(filesystem).Mounted()) {                                                  \
      if (::velvtest::UnderCI()) FAIL() << "cannot mount a tmpfs: " << (filesystem).Failure(); \
      GTEST_SKIP() << "cannot mount a tmpfs: " << (filesystem).Failure();           \
    }                                                                               \
  } while (0)

// Skips the test when the oracle tool is missing, or fails it under CI.
#define VELV_REQUIRE_TOOL(tool)                                                     \
  do {                                                                              \
    if (!::velvtest::HaveTool(tool)) {                                              \
      if (::velvtest::UnderCI()) FAIL() << "test oracle missing: " << (tool);       \
      GTEST_SKIP() << "test oracle missing: " << (tool);                            \
    }                                                                               \
  } while (0)

// Skips the test when a shared data file it needs is missing, or fails it
// under CI, where the shared data must be complete.
#define VELV_REQUIRE_FILE(path)                                                     \
  do {                                                                              \
    if (!std::filesystem::exists(path)) {                                           \
      if (::velvtest::UnderCI()) FAIL() << "test data missing: " << (path);         \
      GTEST_SKIP() << "test data missing: " << (path)                               \
                   << " (VELV_SHARED names the shared data folder)";                \
    }                                                                               \
  } while (0)

// Skips the test when the shared data folder is missing (its machines would
// boot no ROM), or fails it under CI. In a fixture's SetUp it covers every
// test of the fixture.
#define VELV_REQUIRE_SHARED()                                                       \
  do {                                                                              \
    if (!::velvtest::HaveSharedData()) {                                            \
      if (::velvtest::UnderCI()) FAIL() << ::velvtest::SharedDataMissingText();     \
      GTEST_SKIP() << ::velvtest::SharedDataMissingText();                          \
    }                                                                               \
  } while (0)

namespace velvtest {
// For a test program whose tests all boot machines or read the shared
// samples: registered as a global environment when the shared data is
// missing, it skips every test with the message (fails them under CI).
class SharedDataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { VELV_REQUIRE_SHARED(); }
};
}  // namespace velvtest
