/*
 * Checks that the running program can find its own file, and that HOME, XDG_CONFIG_HOME and
 * VELVANE_BASE point below one temporary root.
 */
#include "platform/executable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

TEST(ExecutablePath, NamesThisTestProgram) {
  auto p = platform::ExecutablePath();
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(std::filesystem::exists(p));
  // Tied to the build: the test binary must keep exactly this name.
  EXPECT_EQ(p.filename(), "platform_executable_tests");
}

TEST(HermeticEnvironment, HomeConfigAndBaseAreTemporary) {
  auto root = velvtest::ProcessTempRoot();
  EXPECT_EQ(std::filesystem::path(std::getenv("HOME")), root / "home");
  EXPECT_EQ(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")), root / "config");
  EXPECT_EQ(std::filesystem::path(std::getenv("VELVANE_BASE")), root / "base");
  EXPECT_TRUE(std::filesystem::exists(root / "base" / "Roms" / "48.rom"));
}
