// main() of every test program: gives the process a private temporary HOME,
// XDG_CONFIG_HOME and VELVANE_BASE (whose "Roms" folder links to the shared
// ROM images), runs the tests, and removes the temporary folder again.
// Without the shared data every test is skipped, naming VELV_SHARED.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "test_support.h"

namespace velvtest {
extern std::filesystem::path g_process_temp_root;
}

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ::testing::InitGoogleTest(&argc, argv);

  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velvtest.XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  fs::path root(templ);
  velvtest::g_process_temp_root = root;
  fs::create_directories(root / "home");
  fs::create_directories(root / "config");
  fs::create_directories(root / "base");
  std::error_code ec;
  if (velvtest::HaveSharedData()) {
    fs::create_directory_symlink(velvtest::SharedDir() / "roms", root / "base" / "Roms", ec);
  } else {
    // Without the ROM images a machine is refused and the samples are not
    // there to read: each test is skipped, the message saying what to set.
    fs::create_directories(root / "base" / "Roms", ec);
    ::testing::AddGlobalTestEnvironment(new velvtest::SharedDataEnvironment);
  }
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("VELVANE_BASE", (root / "base").c_str(), 1);

  int rc = RUN_ALL_TESTS();

  if (!std::getenv("VELV_KEEP_TEST_TEMP")) fs::remove_all(root, ec);
  return rc;
}
