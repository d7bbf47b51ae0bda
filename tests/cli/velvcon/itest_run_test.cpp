// velvcon running test scripts: the summary reaches the console, and the
// program's exit status tells whether every test passed.

#include <gtest/gtest.h>

#include <string>

#include "run_velvcon.h"
#include "test_support.h"

using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

TEST(VelvconTests, ExitStatusFollowsTheTestSummary) {
  auto dir = velvtest::MakeTempDir("itest");
  const std::string passing =
      "itest.begin('rom') itest.add('first byte', 243, velv.peek(0)) itest.ende()";
  auto pass = RunVelvcon({"--machine", "48k", "--postscript", passing}, dir);
  EXPECT_EQ(pass.status, 0) << pass.output;
  EXPECT_TRUE(Contains(pass.output, "Total passes: 1, Total failures: 0")) << pass.output;

  const std::string failing =
      "itest.begin('rom') itest.add('first byte', 0, velv.peek(0)) "
      "itest.add('second', 'x', 'x') itest.ende()";
  auto fail = RunVelvcon({"--machine", "48k", "--postscript", failing}, dir);
  EXPECT_EQ(fail.status, 1) << fail.output;
  EXPECT_TRUE(Contains(fail.output, "FAIL in rom: first byte. Expected <0> but got <243>"))
      << fail.output;
  EXPECT_TRUE(Contains(fail.output, "Total passes: 1, Total failures: 1")) << fail.output;

  // The same through a script file that the program loads.
  velvtest::WriteFileText(dir / "t.lua", failing + "\n");
  auto file = RunVelvcon({"--machine", "48k", "t.lua"}, dir);
  EXPECT_EQ(file.status, 1) << file.output;
}

}  // namespace
