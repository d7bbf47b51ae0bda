// What a script may not do to a console run: run from inside an archive
// nobody chose it from, outlast --timeout however it tries, or end the
// program under the run's feet with os.exit.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvtest::MakeZip;
using velvcontest::RunVelvcon;
using velvcontest::RunVelvconWithin;

namespace {

TEST(VelvconScriptLimits, AScriptInsideAnArchiveRunsOnlyWhenNamed) {
  const fs::path dir = velvtest::MakeTempDir("zipscript");
  const fs::path marker = dir / "ran.txt";
  const std::string script = "local f = io.open('" + marker.string() + "', 'w') f:write('ran') f:close()\n";
  ASSERT_TRUE(MakeZip(dir / "game.zip", "autorun.lua", {script.begin(), script.end()}));

  auto refused = RunVelvcon({"--machine", "48k", "game.zip"}, dir);
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_TRUE(Contains(refused.output, "Not running the script autorun.lua found inside")) << refused.output;
  EXPECT_FALSE(fs::exists(marker));

  // Named on the command line it is the user's choice.
  auto named = RunVelvcon({"--machine", "48k", "game.zip:autorun.lua"}, dir);
  EXPECT_EQ(named.status, 0) << named.output;
  EXPECT_TRUE(fs::exists(marker));
}

// Each script tries another way round the watchdog or the time limit; every
// run must end well within the bound, saying why.
TEST(VelvconScriptLimits, HostileScriptsEndWithinTheTimeLimit) {
  const std::string swallow = "pcall(function() while true do end end)";
  struct Case {
    const char* name;
    std::string script;
    const char* said;
  } cases[] = {
      {"pcall loop", "while true do " + swallow + " end", "Script not responding"},
      {"xpcall with a handler",
       "while true do xpcall(function() while true do end end, function(e) return e end) end",
       "Script not responding"},
      {"coroutine wrapping", "while true do pcall(coroutine.wrap(function() while true do end end)) end",
       "Script not responding"},
      {"fresh coroutines, each under the budget",
       "while true do coroutine.resume(coroutine.create(function() for i = 1, 4000000 do end end)) end",
       "Script not responding"},
      {"swallowed, then suspended", "while true do " + swallow + " coroutine.yield() end",
       "Script not responding"},
      {"swallowed, then asleep", "while true do " + swallow + " pcall(velv.sleep, 0) end",
       "Script not responding"},
      {"swallowed after a resumption", "velv.sleep(0) while true do " + swallow + " end",
       "Script not responding"},
      {"loop inside a metamethod",
       "local t = setmetatable({}, {__index = function() while true do " + swallow + " end end})\n"
       "while true do pcall(function() return t.x end) end",
       "Script not responding"},
      {"loop inside a finaliser",
       "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
       "finalisers (__gc) are not available to scripts"},
      {"hook removed", "debug.sethook() while true do end", "debug.sethook is not available"},
      {"hook replaced", "pcall(debug.sethook, function() end, '', 0) while true do end",
       "Script not responding"},
      {"still_here loop", "while true do velv.still_here() end", "Script not responding"},
      {"sleep for ever", "velv.sleep(math.huge)", "Abandoning operation having reached timeout value of 100 frames"},
      {"stuck inside one library call",
       "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')",
       "A script has been stuck past the time limit, out of reach of the watchdog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = velvtest::MakeTempDir("hostile");
    velvtest::WriteFileText(dir / "hostile.lua", c.script);
    const auto start = std::chrono::steady_clock::now();
    auto run = RunVelvconWithin(90, {"--machine", "48k", "--timeout", "2", "hostile.lua"}, dir);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(run.status, 124) << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << run.output;
    // The time limit (at least 5 s for a script that never gives control
    // back), the stuck-script grace of 10 s, and room for a slow machine.
    EXPECT_LT(seconds, 45) << run.output;
  }

  // A text run on the main state (a pre-script) is held in the same way.
  const fs::path dir = velvtest::MakeTempDir("hostile");
  auto pre = RunVelvconWithin(90, {"--machine", "48k", "--timeout", "2", "--prescript",
                                   "while true do " + swallow + " end"},
                              dir);
  EXPECT_NE(pre.status, 124) << pre.output;
  EXPECT_TRUE(Contains(pre.output, "Unable to execute pre-script")) << pre.output;
}

TEST(VelvconScriptLimits, OsExitEndsTheRunInOrder) {
  const fs::path dir = velvtest::MakeTempDir("exit");
  const fs::path config = velvtest::MakeTempDir("config");
  // DebuggerResolveInHex is on by default.
  velvtest::WriteFileText(dir / "quit.lua",
                          "velv.dbg_show_hex(false)\nprint('before')\nos.exit(3)\nprint('after')\n");
  auto run = RunVelvcon({"--machine", "48k", "--save", "out.sna", "--postscript", "print('post')",
                         "quit.lua"},
                        dir, config);
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] before")) << run.output;
  EXPECT_FALSE(Contains(run.output, "[LUA ] after")) << run.output;
  EXPECT_FALSE(Contains(run.output, "[LUA ] post")) << run.output;
  // The run's end still happens: the snapshot is written...
  EXPECT_TRUE(fs::exists(dir / "out.sna"));

  // ...and so are the settings, as the next run finds them.
  velvtest::WriteFileText(dir / "ask.lua", "print('hex is ' .. tostring(velv.dbg_get_show_hex()))\n");
  auto next = RunVelvcon({"--machine", "48k", "ask.lua"}, dir, config);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_TRUE(Contains(next.output, "[LUA ] hex is false")) << next.output;

  // os.exit with true, or with nothing, leaves the usual status.
  velvtest::WriteFileText(dir / "fine.lua", "os.exit(true)");
  EXPECT_EQ(RunVelvcon({"--machine", "48k", "fine.lua"}, dir, config).status, 0);
}

}  // namespace
