#pragma once

// The native functions of the velv module, by area. Each follows the
// conventions of lua_binding.h.

#include <lua.hpp>

// Running, suspending and stopping scripts.
int VelvDofile(lua_State* L);
int VelvStopScript(lua_State* L);
int VelvRelativeToScript(lua_State* L);
int VelvSleep(lua_State* L);
int VelvStillHere(lua_State* L);

// Speed, pause, addresses and memory access.
int VelvThrottle(lua_State* L);
int VelvPause(lua_State* L);
int VelvIsPaused(lua_State* L);
int VelvGetSpeed(lua_State* L);
int VelvSetSpeed(lua_State* L);
int VelvGetFullAddressFromStr(lua_State* L);
int VelvGetFullAddress(lua_State* L);
int VelvGetFullAddressStr(lua_State* L);
int VelvPeek(lua_State* L);
int VelvPeekA(lua_State* L);
int VelvPoke(lua_State* L);
int VelvPokeA(lua_State* L);
int VelvPokeM(lua_State* L);
int VelvClearRAM(lua_State* L);
int VelvRandomiseRAM(lua_State* L);
