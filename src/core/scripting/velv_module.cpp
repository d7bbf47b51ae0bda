#include "core/scripting/velv_module.h"

#include <cstddef>

#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"

namespace {

// In the module's order of names; the word lists and listings show them so.
const luaL_Reg kVelvBindings[] = {
    {"dofile", VelvDofile},
    {"stop_script", VelvStopScript},
    {"relative_to_script", VelvRelativeToScript},
    {"throttle", VelvThrottle},
    {"pause", VelvPause},
    {"is_paused", VelvIsPaused},
    {"get_speed", VelvGetSpeed},
    {"set_speed", VelvSetSpeed},
    {"get_full_address_from_str", VelvGetFullAddressFromStr},
    {"get_full_address", VelvGetFullAddress},
    {"get_full_address_str", VelvGetFullAddressStr},
    {"peek", VelvPeek},
    {"peek_a", VelvPeekA},
    {"poke", VelvPoke},
    {"poke_a", VelvPokeA},
    {"poke_m", VelvPokeM},
    {"clear_ram", VelvClearRAM},
    {"randomise_ram", VelvRandomiseRAM},
    {"sleep", VelvSleep},
    {"dreamysleepynightiesnoozysnooze", VelvSleep},
    {"still_here", VelvStillHere},
    {"table_size", VelvTableSize},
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
