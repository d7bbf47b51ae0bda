#include "core/scripting/velv_module.h"

#include <cstring>
#include <iterator>

#include "core/scripting/lua_binding.h"

// Each native function, declared here so that its line in velv_entries.inc
// is all the module needs of it.
#define VELV_ENTRY(name, function) int function(lua_State* L);
#include "core/scripting/velv_entries.inc"
#undef VELV_ENTRY

namespace {

const luaL_Reg kVelvBindings[] = {
#define VELV_ENTRY(name, function) {name, function},
#include "core/scripting/velv_entries.inc"
#undef VELV_ENTRY
    {nullptr, nullptr},
};

constexpr int kVelvBindingCount = static_cast<int>(std::size(kVelvBindings)) - 1;

}  // namespace

const luaL_Reg* GetVelvBindings() { return kVelvBindings; }

int luaopen_velv(lua_State* L) {
  lua_createtable(L, 0, kVelvBindingCount);
  // What scripts call in their loops goes in first. A key set into a table
  // that has room for all its keys stays in the slot its hash names, the
  // one a look-up tries first; a later key may have to go down the chain of
  // another's slot, and costs a step more to find, varying with the hash
  // seed Lua draws for each state.
  for (const char* name : {"peek", "poke"}) {
    for (const luaL_Reg* entry = kVelvBindings; entry->name != nullptr; ++entry) {
      if (std::strcmp(entry->name, name) != 0) continue;
      lua_pushcfunction(L, entry->func);
      lua_setfield(L, -2, name);
    }
  }
  luaL_setfuncs(L, kVelvBindings, 0);
  return 1;
}
