// Running script files in their own thread, suspending and resuming them
// from the tick, the instruction-count watchdog (for files and for texts run
// on the main state), stopping, and running further files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/scripting/lua_interface.h"
#include "platform/thread_cpu_alarm.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "core/foundations/clock.h"
#include "test_support.h"

using luatest::Eval;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lua = LuaInterface::Create(nullptr);
    m_dir = velvtest::MakeTempDir("lua");
  }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = m_dir / name;
    velvtest::WriteFileText(path, text);
    return path;
  }

  LuaState& State() { return *m_lua->GetState(); }
  lua_State* Main() { return State().GetMainState(); }

  std::unique_ptr<LuaInterface> m_lua;
  std::filesystem::path m_dir;
};

TEST_F(ScriptRun, SuspendsAndIsResumedByTicks) {
  ASSERT_TRUE(m_lua->RunScript(Write("s.lua", R"(
      step = 1
      coroutine.yield()
      step = 2
      velv.sleep(0)
      step = 3)")));
  EXPECT_TRUE(m_lua->IsScriptRunning());
  EXPECT_EQ(Eval(*m_lua, "return step"), "1");

  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(Eval(*m_lua, "return step"), "2");
  EXPECT_TRUE(m_lua->IsScriptRunning());
  EXPECT_TRUE(m_lua->IsSleeping());

  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(Eval(*m_lua, "return step"), "3");
  EXPECT_FALSE(m_lua->IsScriptRunning());
  EXPECT_FALSE(m_lua->IsSleeping());
  EXPECT_EQ(lua_gettop(Main()), 0);
}

TEST_F(ScriptRun, SleepSetsTheWakeTime) {
  struct Case {
    const char* arg;
    int64_t milliseconds;
  } cases[] = {{"0", 0}, {"-1", -1000}, {"'abc'", 0}, {"", 0}, {"'0.5'", 500}, {"0.0004", 0}, {"2", 2000}};
  for (const Case& c : cases) {
    const std::string code = std::string("velv.sleep(") + c.arg + ") done = true";
    Eval(*m_lua, "done = false");
    const int64_t before = utils::SteadyNanoseconds();
    ASSERT_TRUE(m_lua->RunScript(Write("sleep.lua", code))) << c.arg;
    const int64_t after = utils::SteadyNanoseconds();
    ASSERT_TRUE(m_lua->IsSleeping());
    const int64_t delta = c.milliseconds * 1000000;
    EXPECT_GE(m_lua->GetWakeTime(), before + delta) << c.arg;
    EXPECT_LE(m_lua->GetWakeTime(), after + delta) << c.arg;

    // Not before its time; then at the first tick at or after it.
    m_lua->ResumeScript(m_lua->GetWakeTime() - 1);
    EXPECT_EQ(Eval(*m_lua, "return done"), "false") << c.arg;
    m_lua->ResumeScript(m_lua->GetWakeTime());
    EXPECT_EQ(Eval(*m_lua, "return done"), "true") << c.arg;
  }
}

TEST_F(ScriptRun, AbsurdSleepIsClampedNotWrapped) {
  ASSERT_TRUE(m_lua->RunScript(Write("long.lua", "velv.sleep(1e300)")));
  EXPECT_EQ(m_lua->GetWakeTime(), std::numeric_limits<int64_t>::max());
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_TRUE(m_lua->IsScriptRunning());
}

TEST_F(ScriptRun, WatchdogStopsAnEndlessScript) {
  EXPECT_FALSE(m_lua->RunScript(Write("loop.lua", "while true do end")));
  EXPECT_THAT(State().GetErrorText(), EndsWith("Script not responding"));
  EXPECT_FALSE(m_lua->IsScriptRunning());

  // The same work with still_here now and then runs to its end.
  ASSERT_TRUE(m_lua->RunScript(Write("alive.lua", R"(
      local n = 0
      for i = 1, 2000000 do
        n = n + 1
        if i % 100000 == 0 then velv.still_here() end
      end
      finished = n)")));
  EXPECT_EQ(Eval(*m_lua, "return finished"), "2000000");
}

TEST_F(ScriptRun, WatchdogRestartsAfterEachResumption) {
  // Each run between two yields stays under the budget; together they
  // would exceed it.
  ASSERT_TRUE(m_lua->RunScript(Write("slices.lua", R"(
      for slice = 1, 3 do
        for i = 1, 800000 do end
        coroutine.yield()
      end
      finished = true)")));
  for (int i = 0; i < 3; ++i) m_lua->ResumeScript(0);
  EXPECT_EQ(Eval(*m_lua, "return finished"), "true");

  ASSERT_TRUE(m_lua->RunScript(Write("later.lua", "coroutine.yield() while true do end")));
  m_lua->ResumeScript(0);
  EXPECT_FALSE(m_lua->IsScriptRunning());  // released after the failure
}

TEST_F(ScriptRun, WatchdogStopsAnEndlessSnippet) {
  const std::string loop = "while true do end";
  EXPECT_EQ(State().RunBuffer(loop), LUA_ERRRUN);
  EXPECT_THAT(State().GetErrorText(), HasSubstr("Script not responding"));
  // The watch ends with the text: the main state carries no hook afterwards.
  EXPECT_EQ(lua_gethook(Main()), nullptr);
  EXPECT_EQ(lua_gettop(Main()), 0);
  EXPECT_FALSE(m_lua->RunScriptText(loop));
  EXPECT_TRUE(m_lua->RunScriptText("snippet = `quoted`"));
  EXPECT_EQ(Eval(*m_lua, "return snippet"), "quoted");
}

// A run goes without the count hook until its thread has run for a while;
// then every thread that runs is counted, coroutines made before included,
// and a fresh budget takes the hook off again. Where no alarm can be had
// the count starts at once.
TEST_F(ScriptRun, TheCountStartsOnceARunHasRunForAWhile) {
  const bool alarms = platform::ThreadCpuAlarm::OfThisThread() != nullptr;
  ASSERT_EQ(State().RunBuffer(R"(
      local function counted() return debug.gethook() ~= nil end
      local co = coroutine.create(function() while true do coroutine.yield(counted()) end end)
      local seen = {counted(), select(2, coroutine.resume(co))}
      local start = os.clock()
      while not counted() and os.clock() - start < 20 do end
      seen[#seen + 1] = select(2, coroutine.resume(co))
      seen[#seen + 1] = coroutine.wrap(counted)()
      velv.still_here()
      seen[#seen + 1] = counted()
      seen[#seen + 1] = select(2, coroutine.resume(co))
      for i = 1, #seen do seen[i] = tostring(seen[i]) end
      result = table.concat(seen, ' '))"),
            LUA_OK)
      << State().GetErrorText();
  EXPECT_EQ(Eval(*m_lua, "return result"),
            alarms ? "false false true true false false" : "true true true true true true");
}

// A run of another state on the same thread takes the alarm: the run it
// interrupted is counted from then on, and still stops.
TEST_F(ScriptRun, ARunInsideAnotherStatesRunLeavesThatOneCounted) {
  std::unique_ptr<LuaInterface> other = LuaInterface::Create(nullptr);
  lua_pushlightuserdata(Main(), other.get());
  lua_pushcclosure(
      Main(),
      [](lua_State* L) {
        auto* inner = static_cast<LuaInterface*>(lua_touserdata(L, lua_upvalueindex(1)));
        lua_pushinteger(L, inner->GetState()->RunBuffer("while true do end"));
        return 1;
      },
      1);
  lua_setglobal(Main(), "run_other");
  // Bounded, so that a run left uncounted ends instead of hanging.
  EXPECT_EQ(State().RunBuffer("inner = run_other() for i = 1, 100000000 do end done = true"),
            LUA_ERRRUN);
  EXPECT_THAT(State().GetErrorText(), HasSubstr("Script not responding"));
  EXPECT_EQ(Eval(*m_lua, "return inner"), std::to_string(LUA_ERRRUN));
  EXPECT_EQ(Eval(*m_lua, "return done"), "nil");
  EXPECT_THAT(other->GetState()->GetErrorText(), HasSubstr("Script not responding"));
}

TEST_F(ScriptRun, MemoryBeyondTheCapIsRefused) {
  // One allocation past the cap, and the cap reached a piece at a time.
  EXPECT_EQ(Eval(*m_lua, "return select(2, pcall(string.rep, 'x', 2^30))"), "not enough memory");
  EXPECT_EQ(Eval(*m_lua,
                 "local t = {} return select(2, pcall(function() "
                 "for i = 1, 1000 do t[i] = string.rep('y', 2^20) .. i end end))"),
            "not enough memory");
  // What the failed attempts held is given back: the state goes on working.
  EXPECT_EQ(Eval(*m_lua, "collectgarbage() return #string.rep('z', 2^20)"), "1048576");
  EXPECT_EQ(State().RunBuffer("big = string.rep('x', 2^29)"), LUA_ERRMEM);
  EXPECT_TRUE(m_lua->RunScriptText("small = 1"));
}

TEST_F(ScriptRun, SleepInASnippetCannotYield) {
  ASSERT_TRUE(m_lua->RunScript(Write("wait.lua", "coroutine.yield() resumed = true")));
  EXPECT_EQ(State().RunBuffer("velv.sleep(60)"), LUA_ERRRUN);
  EXPECT_THAT(State().GetErrorText(), HasSubstr("attempt to yield from outside a coroutine"));
  // The snippet's wake time stays in force for the waiting script.
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(Eval(*m_lua, "return resumed"), "nil");
  m_lua->ResumeScript(m_lua->GetWakeTime());
  EXPECT_EQ(Eval(*m_lua, "return resumed"), "true");
}

TEST_F(ScriptRun, StopScriptEndsTheScriptUnlessCaught) {
  ASSERT_TRUE(m_lua->RunScript(Write("caught.lua", R"(
      ok, why = pcall(velv.stop_script)
      after = true)")));
  EXPECT_EQ(Eval(*m_lua, "return ok, after"), "false");
  EXPECT_THAT(Eval(*m_lua, "return why"),
              HasSubstr("Stopping script due to velv.stop_script being called."));

  EXPECT_FALSE(m_lua->RunScript(Write("stopped.lua", "velv.stop_script() never = true")));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("stopped.lua:1: Stopping script"));
  EXPECT_EQ(Eval(*m_lua, "return never"), "nil");
  EXPECT_THAT(Eval(*m_lua, "velv.stop_script('m', 'nonsense')"),
              HasSubstr("Unrecognised info_message type of 'nonsense'"));
  EXPECT_THAT(Eval(*m_lua, "velv.stop_script('m', 7)"), HasSubstr("Invalid message type of '7'"));
}

TEST_F(ScriptRun, LoadFailuresAndPrecompiledChunks) {
  EXPECT_FALSE(m_lua->RunScript(m_dir / "missing.lua"));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("cannot open"));
  EXPECT_FALSE(m_lua->RunScript(Write("bad.lua", "this is not lua")));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("bad.lua:1:"));

  // A precompiled chunk is refused by both ways of running a file.
  const std::string dumped = Eval(*m_lua, "return string.dump(function() return 1 end)");
  velvtest::WriteFileText(m_dir / "binary.lua", dumped);
  EXPECT_FALSE(m_lua->RunScript(m_dir / "binary.lua"));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("attempt to load a binary chunk"));
  EXPECT_THAT(Eval(*m_lua, "return velv.dofile('" + (m_dir / "binary.lua").string() + "')"),
              HasSubstr("attempt to load a binary chunk"));

  EXPECT_EQ(State().RunBuffer("syntax error here"), LUA_ERRSYNTAX);
  EXPECT_FALSE(State().GetErrorText().empty());
  EXPECT_EQ(State().RunBuffer("x = 1"), LUA_OK);
  EXPECT_TRUE(State().GetErrorText().empty());
  // An error value that is no message is described, as far as it can be
  // without running any of the script's code.
  const std::pair<const char*, const char*> values[] = {
      {"error()", "error raised without a message (error() or error(nil))"},
      {"error(nil)", "error raised without a message (error() or error(nil))"},
      {"error({})", "error raised with a table instead of a message: {}"},
      {"error({code = 5})", "error raised with a table instead of a message: {code = 5}"},
      {"error({'a', 2.5, true})", "error raised with a table instead of a message: {[1] = \"a\", [2] = 2.5, [3] = true}"},
      {"error(setmetatable({}, {__tostring = function() while true do end end}))",
       "error raised with a table instead of a message: {}"},
      {"error(false)", "error raised with a boolean value instead of a message (false)"},
      {"error(print)", "error raised with a function value instead of a message"},
  };
  for (const auto& [script, text] : values) {
    EXPECT_EQ(State().RunBuffer(script), LUA_ERRRUN) << script;
    EXPECT_EQ(State().GetErrorText(), text) << script;
  }
  EXPECT_FALSE(m_lua->RunScript(Write("table.lua", "error({code = 5, why = 'no disk'})")));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("code = 5"));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("why = \"no disk\""));
}

TEST_F(ScriptRun, DofileRunsInTheCallingThread) {
  const std::filesystem::path lib = Write("lib.lua", R"(
      velv.sleep(0)
      return 'a', 2)");
  ASSERT_TRUE(m_lua->RunScript(Write("main.lua", "x, y = velv.dofile('" + lib.string() + "')")));
  // The included file suspended the calling script; it completes after
  // the resumption with every value the file returned.
  EXPECT_TRUE(m_lua->IsScriptRunning());
  m_lua->ResumeScript(m_lua->GetWakeTime());
  EXPECT_FALSE(m_lua->IsScriptRunning());
  EXPECT_EQ(Eval(*m_lua, "return x .. y"), "a2");
  EXPECT_THAT(Eval(*m_lua, "velv.dofile('" + (m_dir / "none.lua").string() + "')"),
              HasSubstr("cannot open"));
}

TEST_F(ScriptRun, ANewScriptAbandonsTheSuspendedOne) {
  ASSERT_TRUE(m_lua->RunScript(Write("first.lua", "coroutine.yield() first_resumed = true")));
  ASSERT_TRUE(m_lua->RunScript(Write("second.lua", "coroutine.yield() second_resumed = true")));
  for (int i = 0; i < 3; ++i) m_lua->ResumeScript(0);
  EXPECT_EQ(Eval(*m_lua, "return first_resumed, second_resumed"), "nil");
  EXPECT_EQ(Eval(*m_lua, "return second_resumed"), "true");

  // Many scripts one after another leave nothing behind on the main stack.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(m_lua->RunScript(Write("many.lua", "return 1, 2, 3")));
  }
  EXPECT_EQ(lua_gettop(Main()), 0);
}

int RunScriptFromLua(lua_State* L) {
  LuaInterface::FromLua(L)->RunScript(luaL_checkstring(L, 1));
  return 0;
}

TEST_F(ScriptRun, AScriptThatLoadsAnotherHandsTheStateOver) {
  lua_register(Main(), "run_script", RunScriptFromLua);
  const std::filesystem::path inner = Write("inner.lua", "coroutine.yield() inner_done = true");
  // The outer script fails after the inner one took over: its error must
  // not disturb the inner script, which waits for the tick.
  ASSERT_TRUE(m_lua->RunScript(Write("outer.lua", "run_script('" + inner.string() +
                                                      "') error('outer fails')")));
  EXPECT_TRUE(m_lua->IsScriptRunning());
  EXPECT_TRUE(State().GetErrorText().empty());
  m_lua->ResumeScript(0);
  EXPECT_EQ(Eval(*m_lua, "return inner_done"), "true");
  EXPECT_FALSE(m_lua->IsScriptRunning());
  // A full collection while threads come and go must not free a running one.
  ASSERT_TRUE(m_lua->RunScript(Write("gc.lua", "run_script('" + inner.string() +
                                                   "') collectgarbage() collectgarbage() gc_ok = true")));
  EXPECT_EQ(Eval(*m_lua, "return gc_ok"), "true");
}

}  // namespace

namespace {

// The parts of running scripts that reach the host: user messages and the
// script's own folder.
class ScriptWithHost : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lua = LuaInterface::Create(m_host.Self());
    m_dir = velvtest::MakeTempDir("host");
  }
  void TearDown() override { EXPECT_TRUE(luatest::CarriesHost(*m_lua, m_host)); }

  luatest::FakeHost m_host;
  std::unique_ptr<LuaInterface> m_lua;
  std::filesystem::path m_dir;
};

TEST_F(ScriptWithHost, StopScriptQueuesItsMessage) {
  velvtest::WriteFileText(m_dir / "stop.lua", R"(
      local ok, why = pcall(velv.stop_script, 'careful', 'WARNING')
      caught = not ok
      velv.stop_script('bye', velv.msg_type.error))");
  EXPECT_FALSE(m_lua->RunScript(m_dir / "stop.lua"));
  EXPECT_EQ(luatest::Eval(*m_lua, "return caught"), "true");
  ASSERT_EQ(m_host.messages.size(), 2u);
  EXPECT_EQ(m_host.messages[0].text, "careful");
  EXPECT_EQ(m_host.messages[0].style, MessageStyle::warning);
  EXPECT_EQ(m_host.messages[1].text, "bye");
  EXPECT_EQ(m_host.messages[1].style, MessageStyle::error);
  EXPECT_EQ(m_host.messages[1].seconds, 0u);
  // A number is no message.
  luatest::Eval(*m_lua, "velv.stop_script(5)");
  EXPECT_EQ(m_host.messages.size(), 2u);
}

TEST_F(ScriptWithHost, AnErrorAfterResumingIsQueuedForTheUser) {
  velvtest::WriteFileText(m_dir / "late.lua", "coroutine.yield() error('late failure')");
  ASSERT_TRUE(m_lua->RunScript(m_dir / "late.lua"));
  EXPECT_TRUE(m_host.messages.empty());
  m_lua->ResumeScript(0);
  ASSERT_EQ(m_host.messages.size(), 1u);
  EXPECT_THAT(m_host.messages[0].text, HasSubstr("late.lua:1: late failure"));
  EXPECT_EQ(m_host.messages[0].style, MessageStyle::error);
  EXPECT_FALSE(m_lua->IsScriptRunning());
}

TEST_F(ScriptWithHost, PathsAreResolvedAgainstTheScriptsFolder) {
  std::filesystem::create_directories(m_dir / "sub");
  velvtest::WriteFileText(m_dir / "lib.lua", "return 'beside'");
  velvtest::WriteFileText(m_dir / "sub" / "x.txt", "x");
  m_host.scriptPath = m_dir / "main.lua";

  EXPECT_EQ(luatest::Eval(*m_lua, "return velv.dofile('lib.lua')"), "beside");
  // A path with a folder is taken from the current directory.
  EXPECT_THAT(luatest::Eval(*m_lua, "return velv.dofile('sub/lib.lua')"), HasSubstr("cannot open sub/lib.lua"));

  const std::string canonical = std::filesystem::canonical(m_dir / "sub" / "x.txt").string();
  EXPECT_EQ(luatest::Eval(*m_lua, "return velv.relative_to_script('sub/../sub/x.txt')"), canonical);
  EXPECT_EQ(luatest::Eval(*m_lua, "return velv.relative_to_script('missing.txt')"),
            (m_dir / "missing.txt").string());
  EXPECT_EQ(luatest::Eval(*m_lua, "return velv.relative_to_script('/abs/x.txt')"), "/abs/x.txt");

  // Without a script path a bare name is looked for in the current directory.
  m_host.scriptPath.clear();
  EXPECT_THAT(luatest::Eval(*m_lua, "return velv.dofile('lib.lua')"), HasSubstr("cannot open lib.lua"));
}

}  // namespace
