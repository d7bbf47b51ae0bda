#pragma once

// The velv module: the native functions scripts use to drive their host.

#include <lua.hpp>

// Creates the module table, filled from the binding table, and leaves it on
// the stack (the opener handed to luaL_requiref).
int luaopen_velv(lua_State* L);
// The binding table: {name, function} pairs in the order the word lists and
// listings show them, closed by a pair of nulls. Second names of a function
// are separate entries with the same function.
const luaL_Reg* GetVelvBindings();

// Creates the itest table (the script test library) and leaves it on the
// stack.
int luaopen_itest(lua_State* L);

// The global dir: an iterator over the files below a folder, and the
// finaliser of the "Velvane.dir" userdata that holds its walk.
inline constexpr const char* kLuaDirMetatable = "Velvane.dir";
int LuaDir(lua_State* L);
int LuaDirGC(lua_State* L);
