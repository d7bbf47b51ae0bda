#include "core/scripting/velv_module.h"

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
  luaL_setfuncs(L, kVelvBindings, 0);
  return 1;
}
