// What Lua itself costs of a native function called in a script's loop: the
// floor under velv.peek and velv.poke. A bare state of the same Lua library
// whose table velv holds a peek and a poke that do no more than read and
// write an array (and a nop and a still_here that do nothing) runs the
// script file named. bench/velvcon_instructions.sh counts it under valgrind (case floor)
// with the loops it gives velvcon.
// Usage: bench_lua_call_floor script.lua

#include <cstdint>
#include <cstdio>

#include <lua.hpp>

namespace {

uint8_t g_memory[65536];

int Peek(lua_State* L) {
  lua_pushinteger(L, g_memory[lua_tointeger(L, 1) & 0xFFFF]);
  return 1;
}

int Poke(lua_State* L) {
  uint8_t& byte = g_memory[lua_tointeger(L, 1) & 0xFFFF];
  const uint8_t old = byte;
  byte = static_cast<uint8_t>(lua_tointeger(L, 2));
  lua_pushinteger(L, old);
  return 1;
}

int Nothing(lua_State*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s script.lua\n", argv[0]);
    return 2;
  }
  lua_State* L = luaL_newstate();
  if (L == nullptr) return 1;
  luaL_openlibs(L);
  const luaL_Reg functions[] = {
      {"peek", Peek}, {"poke", Poke}, {"nop", Nothing}, {"still_here", Nothing}, {nullptr, nullptr}};
  luaL_newlib(L, functions);
  lua_setglobal(L, "velv");
  const int status = luaL_dofile(L, argv[1]);
  if (status != LUA_OK) std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status == LUA_OK ? 0 : 1;
}
