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
