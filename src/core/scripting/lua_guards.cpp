#include "core/scripting/lua_guards.h"

#include <cstdlib>
#include <cstring>

#include "core/scripting/lua_patterns.h"
#include "core/scripting/lua_state.h"

namespace {

// ---- Text only ---------------------------------------------------------------

// Replaces the mode argument at `index` by its text-only form: "t" when it
// allows text (an absent mode allows everything), else a mode that allows
// no chunk at all, so that Lua refuses the chunk with its own message.
void ForceTextMode(lua_State* L, int index) {
  const char* mode = luaL_optstring(L, index, "bt");
  lua_pushstring(L, std::strchr(mode, 't') != nullptr ? "t" : "");
  lua_replace(L, index);
}

// Calls the original function (upvalue 1) with the arguments as they now
// stand; returns all its results.
int CallOriginal(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Counts an error the script caught (the call's first result false or nil)
// against the run's budget; may raise the stop.
void ChargeCaughtError(lua_State* L) {
  if (lua_toboolean(L, 1) != 0) return;
  if (LuaState* state = LuaState::Of(L)) state->ChargeWork(L, kLuaCaughtErrorCost);
}

// load (chunk [, chunkname [, mode [, env]]])
int TextOnlyLoad(lua_State* L) {
  // Checked here, so that a wrong chunk is reported under this function's
  // name rather than the original's, which no table holds any more.
  const int type = lua_type(L, 1);
  if (type != LUA_TSTRING && type != LUA_TFUNCTION) {
    return luaL_typeerror(L, 1, "string or function");
  }
  if (lua_gettop(L) < 3) lua_settop(L, 3);  // an absent env stays absent
  ForceTextMode(L, 3);
  const int results = CallOriginal(L);
  // A chunk refused: the parser's error was raised and caught.
  ChargeCaughtError(L);
  return results;
}

// loadfile ([filename [, mode [, env]]])
int TextOnlyLoadfile(lua_State* L) {
  luaL_optstring(L, 1, nullptr);
  if (lua_gettop(L) < 2) lua_settop(L, 2);
  ForceTextMode(L, 2);
  return CallOriginal(L);
}

// dofile ([filename])
int TextOnlyDofile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
  // With a continuation, so that a file that suspends itself suspends its
  // caller as well.
  lua_callk(L, 0, LUA_MULTRET, 0, DofileContinuation);
  return DofileContinuation(L, LUA_OK, 0);
}

// The searcher of Lua modules for require: upvalue 1 is the package table,
// upvalue 2 the original package.searchpath.
int TextOnlySearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'package.path' must be a string");
  const int path = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, path);
  lua_call(L, 2, 2);
  if (lua_isnil(L, -2)) return 1;  // searchpath's list of the files it tried
  const char* file = lua_tostring(L, -2);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                      lua_tostring(L, -1));
  }
  lua_pushstring(L, file);  // the loader's second argument, as Lua gives it
  return 2;
}

// ---- No finalisers -------------------------------------------------------------

void RefuseFinaliser(lua_State* L, int metatable) {
  if (lua_type(L, metatable) != LUA_TTABLE) return;
  lua_pushliteral(L, "__gc");
  const int found = lua_rawget(L, metatable);
  lua_pop(L, 1);
  // Lua marks an object for finalisation when its metatable has any __gc
  // value at this moment; one added later is never called.
  if (found != LUA_TNIL) {
    luaL_error(L, "finalisers (__gc) are not available to scripts");
  }
}

// setmetatable (table, metatable)
int SetmetatableWithoutFinaliser(lua_State* L) {
  const int type = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
  if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) {
    return luaL_error(L, "cannot change a protected metatable");
  }
  RefuseFinaliser(L, 2);
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// debug.setmetatable (value, metatable)
int DebugSetmetatableWithoutFinaliser(lua_State* L) {
  const int type = lua_type(L, 2);
  luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
  RefuseFinaliser(L, 2);
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// ---- The watchdog's hook and os.exit --------------------------------------------

int RefuseSethook(lua_State* L) {
  return luaL_error(L, "debug.sethook is not available: the script watchdog uses the hook");
}

// os.exit ([code [, close]])
int ExitInOrder(lua_State* L) {
  int code = EXIT_SUCCESS;
  if (lua_isboolean(L, 1)) {
    code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  } else {
    code = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
  }
  LuaState* state = LuaState::Of(L);
  if (state == nullptr) return luaL_error(L, "os.exit is not available");
  return state->RequestExit(L, code);
}

// ---- What Lua runs with hooks off after a stop -----------------------------------
//
// The watchdog raises its stop from inside the count hook, and Lua keeps
// hooks off until the error has been caught: a message handler it calls for
// that error, and the to-be-closed variables of a coroutine that the error
// has killed when the coroutine is closed, would run where no hook could
// end them. Once a run has been stopped neither is run.

bool RunIsStopped(lua_State* L) {
  const LuaState* state = LuaState::Of(L);
  return state != nullptr && state->IsStopped();
}

// What a continuation of a yieldable call that catches errors (pcall,
// xpcall, coroutine.resume: false first when it caught one) hands back:
// everything the call left. A caught error counts against the budget:
// raising and catching one costs the host as much as a thousand
// instructions, and a loop of them would otherwise run for seconds.
int ReturnAllCharged(lua_State* L, int, lua_KContext) {
  ChargeCaughtError(L);
  return lua_gettop(L);
}

// Calls the original (upvalue 1) with the arguments, so that what it runs
// may still suspend itself, and counts the error it caught.
int CallOriginalCharged(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, ReturnAllCharged);
  return ReturnAllCharged(L, LUA_OK, 0);
}

// The end of a pcall, straight or after the function suspended itself:
// true and the function's results, or false and the error, counted.
int FinishPcall(lua_State* L, int status, lua_KContext) {
  if (status != LUA_OK && status != LUA_YIELD) {
    lua_pushboolean(L, 0);
    lua_pushvalue(L, -2);  // the error
    if (LuaState* state = LuaState::Of(L)) state->ChargeWork(L, kLuaCaughtErrorCost);
    return 2;
  }
  return lua_gettop(L);
}

// pcall (f [, arg1, ...]), as Lua's own (one C level deep, so that a
// recursion through pcall goes as deep as it does there).
int ChargedPcall(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushboolean(L, 1);  // the first result when nothing fails
  lua_insert(L, 1);
  const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, FinishPcall);
  return FinishPcall(L, status, 0);
}

// coroutine.resume (co [, val1, ...])
int ChargedResume(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTHREAD);
  const LuaState::Running running(L, lua_tothread(L, 1));
  return CallOriginalCharged(L);
}

// The message handler xpcall is given in place of the script's (upvalue 1).
int WatchedMessageHandler(lua_State* L) {
  if (RunIsStopped(L)) return 1;  // the stop's error, as it stands
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// xpcall (f, msgh [, arg1, ...]): upvalue 1 is the original, called so that
// f may still suspend itself.
int XpcallWithWatchedHandler(lua_State* L) {
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, WatchedMessageHandler, 1);
  lua_replace(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, ReturnAllCharged);
  return ReturnAllCharged(L, LUA_OK, 0);
}

// coroutine.close (co): upvalue 1 is the original. After a stop the stop is
// raised again instead; a coroutine that a stop killed stays as it is, its
// error the answer.
int CloseUnlessStopped(lua_State* L) {
  if (LuaState* state = LuaState::Of(L); state != nullptr && state->IsStopped()) {
    return state->RaiseStop(L);
  }
  lua_State* co = lua_tothread(L, 1);
  if (co != nullptr && LuaState::WasStoppedIn(L, 1)) {
    lua_pushboolean(L, 0);
    if (lua_gettop(co) > 0) {
      lua_pushvalue(co, -1);
      lua_xmove(co, L, 1);
    } else {
      lua_pushstring(L, kLuaNotRespondingText);
    }
    return 2;
  }
  // Its to-be-closed variables run in the coroutine.
  const LuaState::Running running(L, co != nullptr ? co : L);
  return CallOriginal(L);
}

// The function coroutine.wrap makes (upvalue 1 the coroutine), as Lua's own:
// resumes the coroutine with the arguments and answers what it yields or
// returns; an error in it is raised in the caller once the coroutine has been
// closed (not after a stop).
int ResumeWrappedCoroutine(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  const int count = lua_gettop(L);
  if (!lua_checkstack(co, count)) {
    lua_pushliteral(L, "too many arguments to resume");
    return lua_error(L);
  }
  lua_xmove(L, co, count);
  int results = 0;
  int status = LUA_OK;
  {
    const LuaState::Running running(L, co);
    status = lua_resume(co, L, count, &results);
  }
  if (status == LUA_OK || status == LUA_YIELD) {
    if (!lua_checkstack(L, results + 1)) {
      lua_pop(co, results);
      lua_pushliteral(L, "too many results to resume");
      return lua_error(L);
    }
    lua_xmove(co, L, results);
    return results;
  }
  lua_xmove(co, L, 1);  // the error
  int closed = lua_status(co);
  if (closed != LUA_OK && closed != LUA_YIELD && !RunIsStopped(L) &&
      !LuaState::WasStoppedIn(L, lua_upvalueindex(1))) {
    // Closes its to-be-closed variables (they run in the coroutine); the
    // error of the last one to fail, else the coroutine's own, is raised.
    const LuaState::Running running(L, co);
#if LUA_VERSION_RELEASE_NUM >= 50406
    closed = lua_closethread(co, L);
#else
    closed = lua_resetthread(co);
#endif
    lua_xmove(co, L, 1);
  }
  if (closed != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);  // the caller's position
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// coroutine.wrap (f)
int WrapWatched(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, ResumeWrappedCoroutine, 1);
  return 1;
}

// Replaces table[name] (the table on top of the stack) by `replacement`,
// with the original as its upvalue when `keepOriginal`; nothing when there
// is no such function.
void Replace(lua_State* L, const char* name, lua_CFunction replacement, bool keepOriginal) {
  if (lua_getfield(L, -1, name) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return;
  }
  if (keepOriginal) {
    lua_pushcclosure(L, replacement, 1);
  } else {
    lua_pop(L, 1);
    lua_pushcfunction(L, replacement);
  }
  lua_setfield(L, -2, name);
}

// The table of the global `name` on top of the stack; false (nothing
// pushed) when there is none.
bool PushLibrary(lua_State* L, const char* name) {
  if (lua_getglobal(L, name) == LUA_TTABLE) return true;
  lua_pop(L, 1);
  return false;
}

}  // namespace

void GuardStandardLibraries(lua_State* L) {
  lua_pushglobaltable(L);
  Replace(L, "load", TextOnlyLoad, true);
  Replace(L, "loadstring", TextOnlyLoad, true);  // only with the 5.1 names built in
  Replace(L, "loadfile", TextOnlyLoadfile, true);
  Replace(L, "dofile", TextOnlyDofile, false);
  Replace(L, "setmetatable", SetmetatableWithoutFinaliser, false);
  Replace(L, "xpcall", XpcallWithWatchedHandler, true);
  Replace(L, "pcall", ChargedPcall, false);
  lua_pop(L, 1);

  if (PushLibrary(L, LUA_COLIBNAME)) {
    Replace(L, "resume", ChargedResume, true);
    Replace(L, "close", CloseUnlessStopped, true);
    Replace(L, "wrap", WrapWatched, false);
    lua_pop(L, 1);
  }
  GuardPatternFunctions(L);

  if (PushLibrary(L, LUA_DBLIBNAME)) {
    Replace(L, "sethook", RefuseSethook, false);
    Replace(L, "setmetatable", DebugSetmetatableWithoutFinaliser, false);
    lua_pop(L, 1);
  }
  if (PushLibrary(L, LUA_OSLIBNAME)) {
    Replace(L, "exit", ExitInOrder, false);
    lua_pop(L, 1);
  }
  if (PushLibrary(L, LUA_LOADLIBNAME)) {
    // package.searchers[2] finds and loads Lua modules; the others (preload,
    // native libraries) stay as they are.
    const int package = lua_gettop(L);
    if (lua_getfield(L, package, "searchers") == LUA_TTABLE) {
      const int searchers = lua_gettop(L);
      if (lua_getfield(L, package, "searchpath") == LUA_TFUNCTION) {
        lua_pushvalue(L, package);
        lua_insert(L, -2);  // package, searchpath
        lua_pushcclosure(L, TextOnlySearcher, 2);
        lua_rawseti(L, searchers, 2);
      }
    }
    lua_settop(L, package - 1);
  }
}
