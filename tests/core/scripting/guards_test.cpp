// The fence round the standard library (text-only loaders, no finalisers,
// the hook kept, os.exit in order) and the watchdog's other ways to stop a
// run: an interruption flag and a wall-clock limit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/foundations/clock.h"
#include "core/foundations/interrupt_flag.h"
#include "core/scripting/lua_interface.h"
#include "lua_test_util.h"
#include "test_support.h"

using luatest::Eval;
using ::testing::HasSubstr;

namespace {

class ScriptGuards : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lua = LuaInterface::Create(nullptr);
    m_dir = velvtest::MakeTempDir("guards");
  }
  LuaState& State() { return *m_lua->GetState(); }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    velvtest::WriteFileText(m_dir / name, text);
    return m_dir / name;
  }
  std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  std::unique_ptr<LuaInterface> m_lua;
  std::filesystem::path m_dir;
};

TEST_F(ScriptGuards, EveryLoaderRefusesPrecompiledChunks) {
  const auto dumped = m_dir / "dumped.lua";
  const auto scrambled = m_dir / "scrambled.lua";
  // A real dump, and one with its body scrambled: Lua does not check a
  // precompiled chunk, and loading the second one crashes the program.
  ASSERT_EQ(Eval(*m_lua, "local d = string.dump(function() return 7 end)\n"
                         "local f = io.open(" + Quoted(dumped) + ", 'wb') f:write(d) f:close()\n"
                         "local s = d:sub(1, 12) .. d:sub(13):gsub('.', function(c)\n"
                         "  return string.char((c:byte() * 37 + 11) % 256) end)\n"
                         "f = io.open(" + Quoted(scrambled) + ", 'wb') f:write(s) f:close()\n"
                         "dump = d return #d > 0"),
            "true");
  Eval(*m_lua, "package.path = " + Quoted(m_dir / "?.lua"));
  for (const auto& file : {dumped, scrambled}) {
    SCOPED_TRACE(file.filename().string());
    const std::string path = Quoted(file);
    const std::string module = file.stem().string();
    const std::string calls[] = {
        "return select(2, load(io.open(" + path + ", 'rb'):read('a')))",
        "return select(2, load(io.open(" + path + ", 'rb'):read('a'), 'x', 'b'))",
        "return select(2, load(io.open(" + path + ", 'rb'):read('a'), 'x', 'bt', {}))",
        "local once = io.open(" + path + ", 'rb'):read('a')\n"
        "return select(2, load(function() local p = once once = nil return p end))",
        "return select(2, loadfile(" + path + "))",
        "return select(2, loadfile(" + path + ", 'b'))",
        "return select(2, pcall(dofile, " + path + "))",
        "return select(2, pcall(require, '" + module + "'))",
        "return select(2, pcall(velv.dofile, " + path + "))",
    };
    for (const std::string& call : calls) {
      EXPECT_THAT(Eval(*m_lua, call), HasSubstr("attempt to load a binary chunk")) << call;
    }
    EXPECT_FALSE(m_lua->RunScript(file));
    EXPECT_THAT(State().GetErrorText(), HasSubstr("attempt to load a binary chunk"));
  }

  // Text goes through every one of them as before.
  const std::string text = Quoted(Write("text.lua", "return 7"));
  const std::string texts[] = {"return load('return 7')()",
                               "return load('return x', 'x', 't', {x = 7})()",
                               "return loadfile(" + text + ")()",
                               "return dofile(" + text + ")",
                               "return require('text')",
                               "return velv.dofile(" + text + ")"};
  for (const std::string& call : texts) {
    EXPECT_EQ(Eval(*m_lua, call), "7") << call;
  }
  EXPECT_EQ(Eval(*m_lua, "return tostring(loadstring)"), "nil");
  EXPECT_THAT(Eval(*m_lua, "return select(2, pcall(load, 12))"),
              HasSubstr("bad argument #1 to 'load' (string or function expected, got number)"));
}

TEST_F(ScriptGuards, FinalisersAreRefusedOtherMetatablesAreNot) {
  for (const char* call :
       {"setmetatable({}, {__gc = function() end})", "setmetatable({}, {__gc = false})",
        "debug.setmetatable({}, {__gc = print})", "debug.setmetatable(print, {__gc = print})"}) {
    EXPECT_THAT(Eval(*m_lua, std::string("return select(2, pcall(") + call + "))"),
                HasSubstr("finalisers (__gc) are not available to scripts"))
        << call;
  }
  EXPECT_EQ(Eval(*m_lua, "local t = {} return setmetatable(t, {__index = {x = 3}}) == t and t.x"), "3");
  EXPECT_EQ(Eval(*m_lua, "local t = setmetatable({}, {}) return getmetatable(setmetatable(t, nil))"), "nil");
  EXPECT_THAT(Eval(*m_lua, "local t = setmetatable({}, {__metatable = 'no'})\n"
                           "return select(2, pcall(setmetatable, t, {}))"),
              HasSubstr("cannot change a protected metatable"));
  EXPECT_THAT(Eval(*m_lua, "return select(2, pcall(setmetatable, 1, {}))"),
              HasSubstr("bad argument #1 to 'setmetatable' (table expected, got number)"));
  EXPECT_EQ(Eval(*m_lua, "debug.setmetatable(10, {__index = {twice = function(n) return n * 2 end}})\n"
                         "local n = 21 local r = n:twice() debug.setmetatable(10, nil) return r"),
            "42");
}

TEST_F(ScriptGuards, OsExitEndsTheScriptAsIfItHadReturned) {
  int told = -1;
  State().SetExitHandler([&told](int code) { told = code; });
  // Caught or not, nothing after the call runs; the file counts as finished.
  ASSERT_TRUE(m_lua->RunScript(Write("quit.lua", "a = 1 pcall(os.exit, 5) a = 2 os.exit(6)")));
  EXPECT_EQ(Eval(*m_lua, "return a"), "1");
  EXPECT_FALSE(m_lua->IsScriptRunning());
  EXPECT_TRUE(State().HasExitRequest());
  EXPECT_EQ(State().GetExitCode(), 5);
  EXPECT_EQ(told, 5);
  // A text on the main state ends the same way, its status a success.
  EXPECT_EQ(State().RunBuffer("b = 1 os.exit(false) b = 2"), LUA_OK);
  EXPECT_EQ(Eval(*m_lua, "return b"), "1");
  EXPECT_EQ(State().GetExitCode(), 5);  // the first request stands
}

TEST_F(ScriptGuards, AnInterruptionStopsEveryRunAtOnce) {
  InterruptFlag flag{0};
  State().SetInterruptFlag(&flag);
  const std::string work = "local n = 0 for i = 1, 1000000 do n = n + 1 end done = n";
  EXPECT_EQ(State().RunBuffer(work), LUA_OK);
  flag = 1;
  EXPECT_EQ(State().RunBuffer("done = nil " + work), LUA_ERRRUN);
  EXPECT_THAT(State().GetErrorText(), HasSubstr("Script interrupted"));
  EXPECT_FALSE(m_lua->RunScript(Write("s.lua", "while true do pcall(function() while true do end end) end")));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("Script interrupted"));
  EXPECT_EQ(Eval(*m_lua, "return done"), "nil");
}

// A script asleep when the program is asked to end is not woken to be
// stopped: it ends as it was, with no failure counted.
TEST_F(ScriptGuards, AnInterruptionLeavesASleepingScriptAsleep) {
  InterruptFlag flag{0};
  State().SetInterruptFlag(&flag);
  ASSERT_TRUE(m_lua->RunScript(Write("s.lua", "woke = 0 while true do velv.sleep(0) woke = woke + 1 end")));
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(Eval(*m_lua, "return woke"), "1");
  flag = 1;
  for (int i = 0; i < 3; ++i) m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_TRUE(m_lua->IsScriptRunning());
  EXPECT_EQ(m_lua->GetResumedFailures(), 0u);
  flag = 0;
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(Eval(*m_lua, "return woke"), "2");
}

// The request to end comes while a script that had loaded runs again: it is
// stopped there, and that is no failure of the script.
TEST_F(ScriptGuards, AnInterruptionInALaterRunIsNoFailure) {
  InterruptFlag flag{0};
  State().SetInterruptFlag(&flag);
  ASSERT_TRUE(m_lua->RunScript(Write("s.lua", "velv.sleep(0) woke = true while true do velv.still_here() end")));
  std::thread request([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    flag = 1;
  });
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  request.join();
  EXPECT_EQ(Eval(*m_lua, "return woke"), "true");
  EXPECT_FALSE(m_lua->IsScriptRunning());
  EXPECT_EQ(m_lua->GetResumedFailures(), 0u);
  // Any other stop in a later run is the script's failure.
  flag = 0;
  ASSERT_TRUE(m_lua->RunScript(Write("t.lua", "velv.sleep(0) error('late')")));
  m_lua->ResumeScript(utils::SteadyNanoseconds());
  EXPECT_EQ(m_lua->GetResumedFailures(), 1u);
}

TEST_F(ScriptGuards, TheRunTimeLimitHoldsWhateverTheBudgetSays) {
  State().SetRunTimeLimit(200000000);  // 0.2 s
  // still_here renews the budget, never the time.
  EXPECT_FALSE(m_lua->RunScript(Write("alive.lua", "while true do velv.still_here() end")));
  EXPECT_THAT(State().GetErrorText(), HasSubstr("Script not responding"));
  EXPECT_EQ(State().GetRunStartedAt(), 0);
  // Each run has its own time: a script that gives control back lives on.
  ASSERT_TRUE(m_lua->RunScript(Write("slices.lua", "for i = 1, 3 do coroutine.yield() end finished = true")));
  for (int i = 0; i < 3; ++i) m_lua->ResumeScript(0);
  EXPECT_EQ(Eval(*m_lua, "return finished"), "true");
}

// Raising and catching an error costs the host as much as a thousand
// instructions: a loop that catches errors is stopped after as few rounds as
// that cost allows, as soon as a plain loop is.
TEST_F(ScriptGuards, CaughtErrorsCountAgainstTheBudget) {
  const char* catches[] = {
      "pcall(error, 'x')",
      "pcall(nil)",
      "pcall(string.rep)",
      "xpcall(error, function(e) return e end, 'x')",
      "coroutine.resume(coroutine.create(error), 'x')",
      "load('x =')",
  };
  for (const char* caught : catches) {
    SCOPED_TRACE(caught);
    EXPECT_FALSE(m_lua->RunScript(Write("catch.lua", std::string("n = 0 while true do n = n + 1 ") + caught + " end")));
    EXPECT_THAT(State().GetErrorText(), HasSubstr("Script not responding"));
    const int rounds = std::stoi(Eval(*m_lua, "return n"));
    EXPECT_GT(rounds, 1000);
    EXPECT_LE(rounds, kLuaInstructionBudget / kLuaCaughtErrorCost);
  }
  // Calls that catch nothing count as the instructions they run.
  ASSERT_TRUE(m_lua->RunScript(Write("fine.lua", "for i = 1, 100000 do pcall(type, i) load('return 1') end")));
}

// Lua runs a message handler, and the to-be-closed variables of a coroutine
// killed by an error, with hooks off when the watchdog raised the error: each
// of these must still end.
TEST_F(ScriptGuards, NothingAfterAStopRunsOutOfTheWatchdogsReach) {
  const std::string loop = "function() while true do end end";
  const std::string closing =
      "local x <close> = setmetatable({}, {__close = " + loop + "}) while true do end";
  const std::string scripts[] = {
      "xpcall(" + loop + ", " + loop + ")",
      "xpcall(function() error('x') end, " + loop + ")",
      "coroutine.wrap(function() " + closing + " end)()",
      "local co = coroutine.create(function() " + closing + " end)\n"
      "coroutine.resume(co) coroutine.close(co)",
      "pcall(coroutine.wrap(function() " + closing + " end)) while true do end",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(m_lua->RunScript(Write("stuck.lua", script)));
    EXPECT_THAT(State().GetErrorText(), HasSubstr("Script not responding"));
  }
  // A coroutine a stop killed is never closed, in a later run either.
  EXPECT_FALSE(m_lua->RunScript(Write("keep.lua", "kept = coroutine.create(function() " + closing +
                                                      " end) coroutine.resume(kept) while true do end")));
  EXPECT_EQ(State().RunBuffer("closed = {coroutine.close(kept)}"), LUA_OK);
  EXPECT_THAT(Eval(*m_lua, "return tostring(closed[1]) .. ' ' .. tostring(closed[2])"),
              HasSubstr("false"));
}

// The guarded xpcall, coroutine.wrap and coroutine.close answer as Lua's.
TEST_F(ScriptGuards, GuardedCallsAnswerAsLuasOwn) {
  const std::string probe = R"(
    local out = {}
    local function add(...) local t = table.pack(...) for i = 1, t.n do out[#out + 1] = tostring(t[i]) end end
    add(xpcall(function(a, b) return a + b end, print, 2, 3))
    add(xpcall(function() error('boom') end, function(e) return 'handled: ' .. e end))
    add(xpcall(function() error({}) end, function(e) return type(e) end))
    add(pcall(xpcall, function() end))
    local gen = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
    add(gen(1), gen(5))
    add(pcall(gen))
    add(pcall(coroutine.wrap(function() error('in wrap') end)))
    local ok, e = pcall(coroutine.wrap(function() error({}) end))
    add(ok, type(e))
    add(pcall(coroutine.wrap, 3))
    local co = coroutine.create(function() coroutine.yield() end)
    coroutine.resume(co)
    add(coroutine.close(co), coroutine.status(co))
    local failed = coroutine.create(function() error('oops') end)
    coroutine.resume(failed)
    add(coroutine.close(failed))
    local closedInWrap = {}
    pcall(coroutine.wrap(function() local c <close> = setmetatable({}, {__close = function() closedInWrap[1] = true end}) error('e') end))
    add(closedInWrap[1])
    add(pcall(coroutine.close, coroutine.running()))
    add(pcall(error, 'plain'))
    add(type(select(2, pcall(error, {}))))
    add(pcall(function(a, b) return a, b end, 1, 2))
    add(pcall(pcall))
    add(pcall(coroutine.resume))
    add(pcall(coroutine.resume, 3))
    add(coroutine.resume(coroutine.create(function(a) error(a, 0) end), 'r'))
    add(coroutine.resume(coroutine.create(function(a) return a * 2 end), 4))
    add(load('x ='))
    add(type(load('return 1')))
    local function deep(n) if n == 0 then return 0 end local ok, v = pcall(deep, n - 1) return ok and v + 1 end
    add(deep(150))
    return table.concat(out, ',')
  )";
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  ASSERT_EQ(luaL_loadbuffer(plain, probe.data(), probe.size(), "test"), LUA_OK);
  ASSERT_EQ(lua_pcall(plain, 0, 1, 0), LUA_OK) << lua_tostring(plain, -1);
  const std::string expected = lua_tostring(plain, -1);
  lua_close(plain);
  EXPECT_EQ(Eval(*m_lua, probe), expected);

  // A script may still suspend itself inside xpcall and pcall.
  ASSERT_TRUE(m_lua->RunScript(Write("nap.lua", "ok = xpcall(function() coroutine.yield() woke = true end, print)\n"
                                                "ok2 = pcall(function() coroutine.yield() woke2 = true end)")));
  m_lua->ResumeScript(0);
  m_lua->ResumeScript(0);
  EXPECT_EQ(Eval(*m_lua, "return tostring(woke) .. tostring(ok) .. tostring(woke2) .. tostring(ok2)"),
            "truetruetruetrue");
}

}  // namespace
