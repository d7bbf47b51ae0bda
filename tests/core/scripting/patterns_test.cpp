// The pattern functions every script state has in place of Lua's own: the
// same answers and the same errors as Lua's matcher, and a match that would
// run for ever stopped by the watchdog.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <lua.hpp>

#include "core/scripting/lua_state.h"

namespace {

// Runs every call of the table in L (each protected) and gives one line per
// call: pcall's results, each as type:value (gmatch's as the list of what
// the iterator gave).
constexpr const char kProbe[] = R"(
local function show(...)
  local t = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    t[#t + 1] = type(v) .. ':' .. tostring(v)
  end
  return table.concat(t, '|')
end
local function all(iterator)
  local t = {}
  while true do
    local r = table.pack(iterator())
    if r[1] == nil then break end
    t[#t + 1] = show(table.unpack(r, 1, r.n))
    if #t > 50 then break end
  end
  return table.concat(t, ' ; ')
end
local lines = {}
for _, call in ipairs(calls) do
  local f = load('local all = ... return ' .. call)
  lines[#lines + 1] = call .. ' => ' .. show(pcall(f, all))
end
return table.concat(lines, '\n')
)";

// Each entry is the source of one Lua expression, which the probe compiles behind a return.
// Backslashes are doubled so that Lua, not C++, reads the escape: a real zero byte here would cut
// the text short in lua_pushstring. Entries with all(...) use the helper that lists what an
// iterator gave. No expected answers stand here, so a new case needs only its own line.
constexpr const char* kCalls[] = {
    // find: plain and pattern, starts, anchors
    "string.find('hello world', 'o w')",
    "string.find('hello world', 'o', 6)",
    "string.find('hello world', 'o', -3)",
    "string.find('hello', 'l', -100)",
    "string.find('hello', '', 10)",
    "string.find('hello', '', 6)",
    "string.find('', '')",
    "string.find('a.b', '.', 1, true)",
    "string.find('a+b', '+', 1, true)",
    "string.find('abc', 'b', 0)",
    "string.find('hello', 'l+')",
    "string.find('hello', '^h(.)')",
    "string.find('hello', '^e')",
    "string.find('a\\0b', '\\0')",
    "string.find('a\\0b', '%z')",
    "string.find('x = 10', '(%w+)%s*=%s*(%d+)')",
    "string.find('abc', '()b()')",
    // match: classes, sets, repetitions, anchors
    "string.match('  key = value  ', '^%s*(.-)%s*=%s*(.-)%s*$')",
    "string.match('2024-01-31', '(%d+)-(%d+)-(%d+)')",
    "string.match('Hello', '%u%l+')",
    "string.match('abc123', '[%a]+')",
    "string.match('abc123', '[^%a]+')",
    "string.match('a-b', '[a-]+')",
    "string.match('x]y', '[]x]+')",
    "string.match('x^y', '[x^]+')",
    "string.match('a.b', '%.')",
    "string.match('abc', 'a?b?c?d?')",
    "string.match('aaa', 'a-')",
    "string.match('aaa', 'a-$')",
    "string.match('aaab', 'a*b')",
    "string.match('b', 'a+b')",
    "string.match('x$y', 'x$y')",
    "string.match('end', 'end$')",
    "string.match('THE (quick) fox', '%((%a+)%)')",
    "string.match('f(a(b)c)d', '%b()')",
    "string.match('no close (', '%b()')",
    "string.match('THE (quick) fox', '%f[%a]%a+')",
    "string.match('hello hello', '(h%a+) %1')",
    "string.match('abcabc', '(a(b)c)%1')",
    "string.match('\\255\\128', '[\\128-\\255]+')",
    "string.match('tab\\there', '%c')",
    "string.match('x1_y', '[%w_]+')",
    "string.match('DEADbeef', '%x+')",
    "string.match('a,b;c', '%p')",
    "string.match('abc', '.', 10)",
    "string.match('abc', '()', 4)",
    "string.match(123, '%d')",
    // gmatch
    "all(string.gmatch('one two three', '%a+'))",
    "all(string.gmatch('k=v, a=b', '(%w+)=(%w+)'))",
    "all(string.gmatch('abc', ''))",
    "all(string.gmatch('^a^a', '^a'))",
    "all(string.gmatch('aXbXc', '()X'))",
    "all(string.gmatch('hello', 'l', 4))",
    "all(string.gmatch('hello', '.', 10))",
    // gsub: strings, escapes, functions, tables, counts
    "string.gsub('hello world', 'o', '0')",
    "string.gsub('hello world', '(o)', '[%1]')",
    "string.gsub('hello', '', '-')",
    "string.gsub('hello world', '%w+', '%0 %0', 1)",
    "string.gsub('abc', '%w', '%%')",
    "string.gsub('abc', '(b)', '%2')",
    "string.gsub('abc', 'b', '%1')",
    "string.gsub('abc', '()b', '%1')",
    "string.gsub('abc', 'b', '%x')",
    "string.gsub('a b', '%a', {a = 'A'})",
    "string.gsub('a b', '%a', {a = 1, b = false})",
    "string.gsub('a b', '%a', function(c) return c:upper() end)",
    "string.gsub('a b', '%a', function() end)",
    "string.gsub('a b', '%a', function() return {} end)",
    "string.gsub('x', 'x', true)",
    "string.gsub('abc', '^a', 'X')",
    "string.gsub('aaa', '^a', 'X')",
    "string.gsub('abc', 'z', 'X')",
    "string.gsub('abc', '.', 'X', 0)",
    "string.gsub('abc', '.', 'X', -1)",
    "string.gsub('one two', '(%w+) (%w+)', '%2 %1')",
    "string.gsub('abc', 'b*', '-')",
    "string.gsub(12, '1', 'x')",
    // malformed patterns and other errors
    "string.find('a', '%')",
    "string.find('a', '[a')",
    "string.find('a', '[a%')",
    "string.find('a', '(')",
    "string.find('a', ')')",
    "string.find('a', '%1')",
    "string.find('a', '(a)%2')",
    "string.find('a', '%f')",
    "string.find('a', '%b')",
    "string.find('a', '%bx')",
    "string.find('a', '(()' .. string.rep('(', 40) .. 'a')",
    "string.find(string.rep('a', 300), string.rep('a?', 300))",
    "string.find()",
    "string.find('a')",
    "string.find('a', 'a', 'x')",
    "string.gsub('a', 'a')",
    "string.gmatch()",
};

// Runs the whole list in one state and returns a single text, so two states can be compared
// without either knowing the other.
std::string Probe(lua_State* L) {
  lua_newtable(L);
  int n = 0;
  for (const char* call : kCalls) {
    lua_pushstring(L, call);
    // Numbered from 1 without gaps, because the probe walks the list with ipairs and would stop at
    // the first hole. The table sits at -2, as the string just pushed is on top.
    lua_rawseti(L, -2, ++n);
  }
  lua_setglobal(L, "calls");
  // The chunk is called only if it compiled. Either failure leaves its message on top of the
  // stack, and it is returned as the result so that the comparison shows it.
  if (luaL_loadstring(L, kProbe) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    return std::string("probe failed: ") + lua_tostring(L, -1);
  }
  // Copied before the pop, after which Lua may free the string.
  std::string result = lua_tostring(L, -1);
  lua_pop(L, 1);
  return result;
}

TEST(ScriptPatterns, AnswerAndFailAsLuasOwnMatcher) {
  // The reference is the Lua library linked into the test, so its exact error messages are what
  // the replacements have to give.
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  const std::string expected = Probe(plain);
  lua_close(plain);

  // Unrestricted, because the probe compiles each call with load, which a restricted state does
  // not have.
  LuaState guarded(false);
  const std::string got = Probe(guarded.GetMainState());
  // Line by line, so that a difference shows the call.
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < expected.size() || b < got.size()) {
    // find gives npos on the last line, which has no line break after it; min turns that into the
    // end of the text.
    const std::size_t ea = std::min(expected.find('\n', a), expected.size());
    const std::size_t eb = std::min(got.find('\n', b), got.size());
    EXPECT_EQ(got.substr(b, eb - b), expected.substr(a, ea - a));
    // Steps over the line break, or past the end after the last line, which is what ends the loop.
    a = ea + 1;
    b = eb + 1;
  }
}

TEST(ScriptPatterns, ARunawayMatchIsStoppedByTheWatchdog) {
  // In the first three, twelve lazy repeats can share out 30000 letters in a vast number of ways,
  // and all of them fail because the text has no b. The plain search has no pattern to backtrack:
  // nearly every one of its 16777216 starts matches 4096 letters before the b fails. These run
  // inside one call into C, where a check made only between Lua instructions would not get a turn.
  const char* runaways[] = {
      "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')",
      "for x in string.rep('a', 30000):gmatch(string.rep('.-', 12) .. 'b') do end",
      "string.rep('a', 30000):gsub(string.rep('.-', 12) .. 'b', '')",
      "string.rep('a', 1 << 24):find(string.rep('a', 1 << 12) .. 'b', 1, true)",
      // Each call alone is quick; the loop's budget counts the work too.
      "local s = string.rep('a', 100000) while true do s:find('b') end",
  };
  for (const char* text : runaways) {
    SCOPED_TRACE(text);
    // A new restricted state for each case, so that neither the spent budget nor the error text of
    // one case reaches the next.
    LuaState state(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(state.RunBuffer(text), LUA_OK);
    // An error alone is not enough, since a matcher may also give up with a complaint about the
    // pattern. The text must be the watchdog's own.
    EXPECT_NE(state.GetErrorText().find(kLuaNotRespondingText), std::string::npos)
        << state.GetErrorText();
    // A loose limit that leaves room for slow machines. It is read only after RunBuffer has
    // returned, so a match that never ends would hang the test here and not fail it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

}  // namespace
