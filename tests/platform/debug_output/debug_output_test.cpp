/*
 * Points descriptor 2 at a temporary file, writes through the debug output, restores the
 * descriptor, then compares the file's bytes.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>

#include "test_support.h"

TEST(DebugOutput, GoesToStandardErrorAsIs) {
  auto file = velvtest::MakeTempDir("dbg") / "stderr.txt";
  std::fflush(stderr);
  // The duplicate keeps the real standard error reachable for the dup2 that restores it.
  int saved = dup(2);
  ASSERT_GE(saved, 0);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  close(fd);
  platform::WriteDebugOutput("2026-01-01T00:00:00 [TEST] one\n");
  // An empty text must add nothing, not even a newline.
  platform::WriteDebugOutput("");
  platform::WriteDebugOutput("two");
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  auto bytes = velvtest::ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "2026-01-01T00:00:00 [TEST] one\ntwo");
}

TEST(DebugOutput, EmitterWritesTimeAndTextAsOneLine) {
  auto file = velvtest::MakeTempDir("dbg") / "stderr.txt";
  std::fflush(stderr);
  int saved = dup(2);
  ASSERT_GE(saved, 0);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  close(fd);
  VelvyLog hub;
  hub.AddEmitter(std::make_unique<VelvyLogEmitterDebugOutput>());
  hub.Log(1, "[TEST] a line");
  // Text still buffered after the restore would miss the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  auto bytes = velvtest::ReadFileBytes(file);
  std::string text(bytes.begin(), bytes.end());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find(" [TEST] a line\n"), std::string::npos);
  // The first newline is also the last character, so there is one line: "T [TEST] a line\n" has
  // size 16, newline at 15.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}
