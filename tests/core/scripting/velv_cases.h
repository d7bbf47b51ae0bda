#pragma once

// Tables of script cases: each case is a Lua expression and the text its
// results give (joined by commas, as tostring shows them), or "error: "
// followed by a piece of the error message it must raise. The whole table
// runs in one chunk under pcall; the result is the list of mismatches, one
// per line, so an empty text means every case passed.

#include <string>
#include <utility>
#include <vector>

#include "lua_test_util.h"

namespace luatest {

using ScriptCase = std::pair<std::string, std::string>;

inline std::string LuaQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

inline std::string RunCases(LuaInterface& lua, const std::vector<ScriptCase>& cases) {
  std::string code = R"(
    local fails = {}
    local function check(expr, expected)
      local f, err = load('return ' .. expr, '=case')
      local got
      if not f then
        got = 'compile: ' .. err
      else
        local r = table.pack(pcall(f))
        if r[1] then
          local parts = {}
          for i = 2, r.n do parts[#parts + 1] = tostring(r[i]) end
          got = table.concat(parts, ',')
        else
          got = 'error: ' .. tostring(r[2])
        end
      end
      local ok
      if expected:sub(1, 7) == 'error: ' then
        ok = got:sub(1, 7) == 'error: ' and got:find(expected:sub(8), 1, true) ~= nil
      else
        ok = got == expected
      end
      if not ok then fails[#fails + 1] = expr .. ' -> [' .. got .. '] expected [' .. expected .. ']' end
    end
  )";
  for (const ScriptCase& c : cases) {
    code += "check(" + LuaQuote(c.first) + ", " + LuaQuote(c.second) + ")\n";
  }
  code += "return table.concat(fails, '\\n')\n";
  return Eval(lua, code);
}

}  // namespace luatest
