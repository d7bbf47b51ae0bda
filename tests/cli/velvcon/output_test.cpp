/*
 * Checks the exact text that the console's output helpers and its two log emitters produce. The
 * helpers write to a string stream passed in by the test, and the file emitter writes to a
 * temporary directory and is read back. Whether colours are used is a setting shared by all the
 * tests here, so a test that depends on it sets it first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console_log.h"
#include "console_output.h"
#include "test_support.h"

namespace {

// CR LF counts as one line end and a lone CR as another. A final line end opens no further line,
// but an empty line in the middle is kept.
TEST(ConsoleOutput, UserLinesSplitAtEveryLineEnd) {
  std::ostringstream out;
  console::ShowUserLine(out, "a\r\nb\rc\n");
  EXPECT_EQ(out.str(), "[USER] a\n[USER] b\n[USER] c\n");
  out.str("");
  console::ShowUserLine(out, "x\n\ny");
  EXPECT_EQ(out.str(), "[USER] x\n[USER] \n[USER] y\n");
  out.str("");
  console::ShowUserLine(out, "");
  EXPECT_EQ(out.str(), "");
}

TEST(ConsoleOutput, ColumnsFillDownThenAcross) {
  console::SetColoursEnabled(false);
  std::ostringstream out;
  // The names are sorted first. The longest has 10 characters, so with a gap of 2 each cell takes
  // 12, and five cells make 60, which fits in 80.
  console::PrintColumns(out, 80, "Things", {"ccc", "aaaaaaaaaa", "bbbb", "ddddd", "eeeeee"});
  const std::string pad12 = "            ";
  std::string expected = "Things (5 items)\n----------------\n";
  expected += "aaaaaaaaaa  bbbb        ccc         ddddd       eeeeee      \n\n";
  EXPECT_EQ(out.str(), expected);

  out.str("");
  // Even one name is wider than 5 here, so the list falls back to a single unpadded column without
  // cutting names.
  console::PrintColumns(out, 5, "T", {"bb", "aaaaaa", "c"});
  EXPECT_EQ(out.str(), "T (3 items)\n-----------\naaaaaa\nbb\nc\n\n");

  out.str("");
  console::PrintColumns(out, 80, "None", {});
  // An empty list prints only its heading, without the blank line that ends the others.
  EXPECT_EQ(out.str(), "None (0 items)\n--------------\n");

  // Two rows: the first column holds the first two names.
  out.str("");
  console::PrintColumns(out, 8, "R", {"a", "b", "c", "d"});
  EXPECT_EQ(out.str(), "R (4 items)\n-----------\na  c\nb  d\n\n");
}

TEST(ConsoleLog, StdOutEmitterColoursAndQuiet) {
  console::SetColoursEnabled(true);
  std::ostringstream out;
  VelvyLogEmitterStdOut loud(false, false, out);
  // Type 0 stays plain, 2 is bright red and 3 bright green. The reset code follows the line feed,
  // so it opens the next line of output.
  loud.Emit(0, "t", "[CLI ] notice");
  loud.Emit(2, "t", "[CLI ] failure");
  loud.Emit(3, "t", "[CLI ] success");
  EXPECT_EQ(out.str(),
            "[CLI ] notice\n\x1b[91m[CLI ] failure\n\x1b[0m\x1b[92m[CLI ] success\n\x1b[0m");

  std::ostringstream quietOut;
  VelvyLogEmitterStdOut quiet(true, true, quietOut);
  // Switched off after the emitter was built, and type 2 still comes out plain: the setting is
  // read when a line is emitted.
  console::SetColoursEnabled(false);
  quiet.Emit(0, "t0", "[LUA ] dropped");
  quiet.Emit(1, "t1", "[CLI ] kept");
  quiet.Emit(3, "t3", "[SNPW] Successfully written: dropped too");
  quiet.Emit(2, "t2", "[CLI ] kept too");
  // With both flags set, lines carry their time and types 0 and 3 are dropped.
  EXPECT_EQ(quietOut.str(), "t1 [CLI ] kept\nt2 [CLI ] kept too\n");
}

TEST(ConsoleLog, FileEmitterWritesCrLfLinesAndTruncates) {
  auto dir = velvtest::MakeTempDir("log");
  auto path = dir / "velvcon_x_log.txt";
  velvtest::WriteFileText(path, "old contents that must go\n");
  {
    // The inner block destroys the emitter, closing the file before it is read back.
    VelvyLogEmitterFile file(path, true, false);
    file.Emit(2, "2024-03-02T09:05:03.000001", "[CLI ] one");
    file.Emit(0, "2024-03-02T09:05:04", "[CLI ] two");
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "2024-03-02T09:05:03.000001 [CLI ] one\r\n2024-03-02T09:05:04 [CLI ] two\r\n");

  // A file that cannot be made takes nothing and says nothing.
  VelvyLogEmitterFile bad(path / "under-a-file.txt", true, false);
  // path is a regular file, so nothing can be created beneath it, and Emit must still return
  // normally.
  bad.Emit(0, "t", "[CLI ] lost");
  EXPECT_FALSE(std::filesystem::exists(path / "under-a-file.txt"));
}

TEST(ConsoleLog, LogFileNameIsCompactUtc) {
  // 2024-03-02 09:05:03 UTC
  EXPECT_EQ(ConsoleLogFileName(1709370303), "velvcon_20240302T090503_log.txt");
}

}  // namespace
