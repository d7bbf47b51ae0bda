// What a script may not do to a console run: run from inside an archive
// nobody chose it from, outlast --timeout or the instruction budget however
// it tries, hold the program when it is asked to stop, or end the program
// under the run's feet with os.exit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
      {"a runaway pattern match",
       "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')", "Script not responding"},
      {"a handler that loops", "xpcall(function() while true do end end, function(e) while true do end end)",
       "Script not responding"},
      {"waiting for a writer to a pipe", "io.open(FIFO) while true do velv.still_here() end",
       "Script not responding"},
  };
  const fs::path fifoDir = velvtest::MakeTempDir("fifo");
  const std::string fifo = (fifoDir / "nobody.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (const auto at = c.script.find("FIFO"); at != std::string::npos) c.script.replace(at, 4, "'" + fifo + "'");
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

// Without a time limit the instruction budget alone ends each of these,
// however the work is hidden from the hook.
TEST(VelvconScriptLimits, RunawayScriptsEndWithoutATimeLimit) {
  const std::string loop = "function() while true do end end";
  const std::string scripts[] = {
      "xpcall(" + loop + ", " + loop + ")",
      "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')",
      "coroutine.wrap(function() local x <close> = setmetatable({}, {__close = " + loop +
          "}) while true do end end)()",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const fs::path dir = velvtest::MakeTempDir("runaway");
    velvtest::WriteFileText(dir / "runaway.lua", script);
    auto run = RunVelvconWithin(60, {"--machine", "48k", "runaway.lua"}, dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Script not responding")) << run.output;
  }
}

// A script that fails after it first gave control back (velv.sleep) fails
// the run as one that fails at once does; the watchdog's stop too.
TEST(VelvconScriptLimits, AScriptThatFailsAfterItsFirstSleepFailsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {"an error", {"late.lua"}, 1, "late boom"},
      {"not responding", {"busy.lua"}, 1, "Script not responding"},
      {"a post-script's error", {"--postscript", "velv.sleep(0.2) error('post boom')"}, 1, "post boom"},
      {"an error before the sleep", {"early.lua"}, 1, "early boom"},
      {"a table raised", {"table.lua"}, 1, "error raised with a table instead of a message: {code = 5}"},
      {"nothing raised, late", {"nothing.lua"}, 1, "error raised without a message"},
      {"no error", {"fine.lua"}, 0, "[CLI ] Script has completed."},
  };
  const fs::path dir = velvtest::MakeTempDir("late");
  velvtest::WriteFileText(dir / "late.lua", "velv.sleep(0.2)\nerror('late boom')\n");
  velvtest::WriteFileText(dir / "busy.lua", "velv.sleep(0.2)\nwhile true do end\n");
  velvtest::WriteFileText(dir / "early.lua", "error('early boom')\nvelv.sleep(0.2)\n");
  velvtest::WriteFileText(dir / "table.lua", "error({code = 5})\n");
  velvtest::WriteFileText(dir / "nothing.lua", "velv.sleep(0.2)\nerror()\n");
  velvtest::WriteFileText(dir / "fine.lua", "velv.sleep(0.2)\nprint('done')\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--machine", "48k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = RunVelvconWithin(120, args, dir);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << run.output;
    EXPECT_FALSE(Contains(run.output, "nullptr")) << run.output;
    if (c.status != 0) {
      EXPECT_FALSE(Contains(run.output, "Script has completed.")) << run.output;
    }
  }
}

// The whole file as text.
std::string FileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

uint32_t Le32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// SIGTERM while a script holds the run (asleep between frames, or waiting
// inside a call), or SIGHUP as its terminal closes: the program ends at once,
// its recordings finished and the settings the script changed stored.
TEST(VelvconScriptLimits, SigtermAndSighupEndTheRunInOrder) {
  const fs::path fifoDir = velvtest::MakeTempDir("fifo");
  const std::string fifo = (fifoDir / "nobody.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* signal;
    int number;
    std::string wait;
  } cases[] = {
      {"TERM", 15, "while true do velv.sleep(0.1) end"},
      {"TERM", 15, "io.open('" + fifo + "') while true do velv.still_here() end"},
      // The terminal closed.
      {"HUP", 1, "while true do velv.sleep(0.1) end"},
  };
  for (const Case& c : cases) {
    const std::string& wait = c.wait;
    SCOPED_TRACE(std::string(c.signal) + ": " + wait);
    const fs::path dir = velvtest::MakeTempDir("sigterm");
    const fs::path config = velvtest::MakeTempDir("config");
    // DebuggerResolveInHex is on by default. The marker says the script
    // holds the run.
    velvtest::WriteFileText(dir / "hold.lua", "velv.dbg_show_hex(false) io.open('started', 'w'):close() " + wait);
    // The post-script runs once the recordings have started. The signal
    // comes when the script has; the shell tells how long the end took.
    const std::string command =
        "cd " + velvcontest::Quote(dir.string()) + " && (XDG_CONFIG_HOME=" +
        velvcontest::Quote(config.string()) + " " + velvcontest::Quote(VELVCON_PATH) +
        " --machine 48k --recaudio=out.wav --recgif=out.gif --postscript 'dofile(\"hold.lua\")' "
        "> run.txt 2>&1 & p=$!; for i in $(seq 1200); do [ -e started ] && break; sleep 0.05; done; "
        "kill -" + c.signal + " $p; s=$(date +%s%N); wait $p; r=$?; echo \"status $r after $(( ($(date +%s%N) - s) / "
        "1000000 )) ms\")";
    std::string shell;
    velvtest::RunCommand(command, &shell);
    const std::string output = FileText(dir / "run.txt");
    int status = -1;
    long milliseconds = -1;
    ASSERT_EQ(std::sscanf(shell.c_str(), "status %d after %ld ms", &status, &milliseconds), 2) << shell;
    EXPECT_EQ(status, 1) << output;
    EXPECT_TRUE(Contains(output, "Asked to stop (signal " + std::to_string(c.number) + ")")) << output;
    // An orderly end takes a moment; the last resort comes after ten seconds.
    EXPECT_LT(milliseconds, 8000) << output;

    const std::string wav = FileText(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u) << output;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    const std::size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(Le32(wav, data + 4), wav.size() - data - 8);
    // Playable: a decoder reads it to its end without complaint.
    if (velvtest::HaveTool("ffmpeg")) {
      std::string decoded;
      EXPECT_EQ(velvtest::RunCommand("ffmpeg -v error -i " + velvcontest::Quote((dir / "out.wav").string()) +
                                         " -f null - 2>&1",
                                     &decoded),
                0);
      EXPECT_EQ(decoded, "");
    }
    const std::string gif = FileText(dir / "out.gif");
    ASSERT_GE(gif.size(), 14u) << output;
    EXPECT_EQ(gif.substr(0, 3), "GIF");
    EXPECT_EQ(gif.back(), '\x3B');  // the trailer

    velvtest::WriteFileText(dir / "ask.lua", "print('hex is ' .. tostring(velv.dbg_get_show_hex()))\n");
    auto next = RunVelvcon({"--machine", "48k", "ask.lua"}, dir, config);
    EXPECT_TRUE(Contains(next.output, "[LUA ] hex is false")) << next.output;
  }
}

// Output into a pipe whose reader has gone: the output stops, the run goes
// on to its end and writes its files and settings.
TEST(VelvconScriptLimits, AClosedOutputPipeStopsOnlyTheOutput) {
  const fs::path dir = velvtest::MakeTempDir("pipe");
  const fs::path config = velvtest::MakeTempDir("config");
  velvtest::WriteFileText(dir / "talk.lua",
                          "velv.dbg_show_hex(false)\n"
                          "for i = 1, 50 do print(string.rep('x', 2000)) velv.sleep(0) end\n");
  const std::string command =
      "cd " + velvcontest::Quote(dir.string()) + " && XDG_CONFIG_HOME=" + velvcontest::Quote(config.string()) +
      " bash -c '" + std::string(VELVCON_PATH) +
      " --machine 48k --timeout -60 --recaudio=out.wav --save=end.szx talk.lua | head -1; "
      "echo ${PIPESTATUS[0]} > status.txt'";
  std::string shell;
  velvtest::RunCommand(command, &shell);
  EXPECT_EQ(FileText(dir / "status.txt"), "0\n") << shell;
  const std::string wav = FileText(dir / "out.wav");
  ASSERT_GE(wav.size(), 44u) << shell;
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_TRUE(fs::exists(dir / "end.szx")) << shell;
  velvtest::WriteFileText(dir / "ask.lua", "print('hex is ' .. tostring(velv.dbg_get_show_hex()))\n");
  auto next = RunVelvcon({"--machine", "48k", "ask.lua"}, dir, config);
  EXPECT_TRUE(Contains(next.output, "[LUA ] hex is false")) << next.output;
}

// A script waiting for a command (os.execute) does not hold the run when it
// is asked to stop: the command and what it started end with the run, at
// once rather than after the grace period.
TEST(VelvconScriptLimits, AStopEndsTheCommandAScriptWaitsFor) {
  for (const char* signal : {"TERM", "INT"}) {
    SCOPED_TRACE(signal);
    const fs::path dir = velvtest::MakeTempDir("execute");
    velvtest::WriteFileText(dir / "wait.lua",
                            "os.execute('sleep 60 & echo $! > started; wait')\n"
                            "io.open('after', 'w'):close()\n");
    const std::string command =
        "cd " + velvcontest::Quote(dir.string()) + " && (XDG_CONFIG_HOME=" +
        velvcontest::Quote(velvtest::MakeTempDir("config").string()) + " " +
        velvcontest::Quote(VELVCON_PATH) +
        " --machine 48k --save=end.szx wait.lua > run.txt 2>&1 & p=$!; "
        "for i in $(seq 1200); do [ -s started ] && break; sleep 0.05; done; "
        "kill -" + signal + " $p; s=$(date +%s%N); wait $p; r=$?; echo \"status $r after $(( ($(date +%s%N) - s) / "
        "1000000 )) ms\")";
    std::string shell;
    velvtest::RunCommand(command, &shell);
    const std::string output = FileText(dir / "run.txt");
    int status = -1;
    long milliseconds = -1;
    ASSERT_EQ(std::sscanf(shell.c_str(), "status %d after %ld ms", &status, &milliseconds), 2) << shell;
    EXPECT_EQ(status, 1) << output;
    EXPECT_LT(milliseconds, 5000) << output;
    // The script stopped where it waited, said as such; the run's end still
    // came.
    EXPECT_FALSE(fs::exists(dir / "after")) << output;
    EXPECT_TRUE(fs::exists(dir / "end.szx")) << output;
    EXPECT_TRUE(Contains(output, "Stopped " + (dir / "wait.lua").string() + ": the program was asked to end"))
        << output;
    EXPECT_FALSE(Contains(output, "Unable to load")) << output;
    // The command's own child is gone too.
    const std::string started = FileText(dir / "started");
    const pid_t child = static_cast<pid_t>(std::atol(started.c_str()));
    ASSERT_GT(child, 0) << started;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = ::kill(child, 0) != 0 || FileText("/proc/" + std::to_string(child) + "/stat").find(") Z") !=
                                           std::string::npos;
      if (!gone) ::usleep(50000);
    }
    EXPECT_TRUE(gone) << "the command's child " << child << " outlived the run";
    if (!gone) ::kill(child, SIGKILL);
  }

  // Without a stop the command's result comes back as os.execute and
  // io.popen give it.
  const fs::path dir = velvtest::MakeTempDir("execute");
  velvtest::WriteFileText(dir / "codes.lua",
                          "print(os.execute('exit 3'))\nprint(os.execute('true'))\nprint(os.execute())\n"
                          "print(os.execute('kill -9 $$'))\n"
                          "local f = io.popen('echo out; exit 4') print('read ' .. f:read('l')) print(f:close())\n"
                          "local w = io.popen('cat > written.txt', 'w') w:write('piped') print(w:close())\n"
                          "for line in io.popen('printf \"a\\\\nb\\\\n\"'):lines() do print('line ' .. line) end\n"
                          "print(io.type(io.popen('true')))\n"
                          "print(pcall(io.popen, 'true', 'rw'))\n");
  auto run = RunVelvcon({"--machine", "48k", "codes.lua"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* line : {"[LUA ] nil\texit\t3", "[LUA ] true\texit\t0", "[LUA ] true\n",
                           "[LUA ] nil\tsignal\t9", "[LUA ] read out\n", "[LUA ] nil\texit\t4",
                           "[LUA ] line a\n", "[LUA ] line b\n", "[LUA ] file\n",
                           "[LUA ] false\tbad argument #2 to 'io.popen' (invalid mode)"}) {
    EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
  }
  EXPECT_EQ(FileText(dir / "written.txt"), "piped");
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
