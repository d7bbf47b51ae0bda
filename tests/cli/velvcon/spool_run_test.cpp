// Spooling BASIC from a script run by the console program on the 48K: how a
// spool ends, as the script reads it afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_velvcon.h"

namespace {

using velvcontest::Contains;
using velvcontest::RunVelvcon;

TEST(VelvconSpool, ALineTheEditorRefusesEndsTheSpool) {
  struct Case {
    const char* lines;  // a Lua table constructor
    const char* commands;
    const char* result;  // what the script prints at the end
    bool gaveUp;
  } cases[] = {
      // A syntax error leaves the line in the editor under its marker and
      // raises no report: spooling gives up on it rather than wait for ever.
      {"{'10 PRINT (', '20 PRINT 1'}", "false", "spool ended 25 program 0", true},
      // A command may keep the editor busy longer than that and still be
      // taken: PAUSE 400 runs eight seconds, and the next line follows.
      {"{'PAUSE 400', '10 REM'}", "true", "spool ended 0 program 10", false},
  };
  for (const Case& c : cases) {
    auto dir = velvtest::MakeTempDir("spool");
    velvtest::WriteFileText(
        dir / "spool.lua",
        std::string("velv.throttle(false)\n"
                    "velv.spool(") + c.lines + ", " + c.commands + ")\n" +
            "while velv.is_spooling() do velv.sleep(0.01) end\n"
            // The number of the program's first line; 0 without a program.
            "local prog = velv.peek(23635) + 256 * velv.peek(23636)\n"
            "local line = velv.peek(prog) < 64 and velv.peek(prog) * 256 + velv.peek(prog + 1) or 0\n"
            "print('spool ended ' .. velv.get_last_spool_result() .. ' program ' .. line)\n");
    auto run = RunVelvcon({"--machine", "48k", "--timeout", "-3000", "spool.lua"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.result)) << c.lines << "\n" << run.output;
    EXPECT_EQ(Contains(run.output, "Spooling gave up on line 1: the editor has not taken it in"),
              c.gaveUp)
        << c.lines << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Abandoning operation")) << c.lines << "\n" << run.output;
  }
}

}  // namespace
