#pragma once

// The fence around the standard library of every LuaState: replacements for
// the few standard functions that would let a script get round the state's
// limits or take the program down with it.
//
// - load, loadfile, dofile and require's Lua searcher read text only. Lua
//   does not check precompiled chunks, and scrambled ones crash the program.
// - setmetatable and debug.setmetatable refuse metatables with a __gc field:
//   Lua runs finalisers with hooks switched off, so the watchdog could not
//   end a loop in one.
// - debug.sethook is refused: the watchdog owns every thread's hook.
// - xpcall's message handler is not called, and coroutine.wrap and
//   coroutine.close do not close a coroutine, once the watchdog has stopped
//   the run: Lua runs both with hooks off after a stop.
// - string.find, match, gmatch and gsub count their work against the budget
//   (lua_patterns.h), and pcall, xpcall, coroutine.resume and load count
//   each error they catch (kLuaCaughtErrorCost).
// - os.exit ends the script in order (LuaState::RequestExit) instead of the
//   process, which would skip everything the program does at its end
//   (settings written back, recordings finished).
//
// Functions of libraries the state has not opened are left alone.

#include <lua.hpp>

void GuardStandardLibraries(lua_State* L);

// The continuation of a dofile that runs its chunk with lua_callk (so that
// a chunk that suspends itself suspends the caller too): the chunk's results.
inline int DofileContinuation(lua_State* L, int, lua_KContext) { return lua_gettop(L) - 1; }
