#pragma once

// Helpers for the scripting tests: run a chunk on an interface's main state
// and read its results back as text.

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/scripting/lua_interface.h"

namespace luatest {

// Runs `code` protected on the main state. Returns every result as
// luaL_tolstring shows it, or one entry "error: <message>" when it failed.
inline std::vector<std::string> Run(LuaInterface& lua, const std::string& code) {
  lua_State* L = lua.GetState()->GetMainState();
  const int top = lua_gettop(L);
  std::vector<std::string> out;
  if (luaL_loadbufferx(L, code.data(), code.size(), "test", "t") != LUA_OK ||
      lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    out.push_back(std::string("error: ") + lua_tostring(L, -1));
    lua_settop(L, top);
    return out;
  }
  for (int i = top + 1; i <= lua_gettop(L); ++i) {
    out.emplace_back(luaL_tolstring(L, i, nullptr));
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  return out;
}

// The first result (or the error entry).
inline std::string Eval(LuaInterface& lua, const std::string& code) {
  std::vector<std::string> r = Run(lua, code);
  return r.empty() ? std::string("<none>") : r.front();
}

}  // namespace luatest
