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
    {"get_rom_pages", VelvGetROMPages},
    {"get_ram_pages", VelvGetRAMPages},
    {"get_rom_name", VelvGetROMName},
    {"get_ram_name", VelvGetRAMName},
    {"get_slt_levels", VelvGetSLTLevels},
    {"crc32_from_memory", VelvCrc32FromMemory},
    {"sha1_from_memory", VelvSha1FromMemory},
    {"get_machine_state", VelvGetMachineState},
    {"get_machine_model", VelvGetMachineModel},
    {"get_model_name", VelvGetModelName},
    {"sysvar", VelvSysvar},
    {"is_system_error_code", VelvIsSystemErrorCode},
    {"system_error_str", VelvSystemErrorStr},
    {"add_breakpoint", VelvAddBreakpoint},
    {"amend_breakpoint", VelvAmendBreakpoint},
    {"delete_all_breakpoints", VelvDeleteAllBreakpoints},
    {"delete_breakpoint", VelvDeleteBreakpoint},
    {"enable_breakpoint", VelvEnableBreakpoint},
    {"is_breakpoint", VelvIsBreakpoint},
    {"get_breakpoint_ids", VelvGetBreakpointIds},
    {"get_breakpoint", VelvGetBreakpoint},
    {"get_all_breakpoints", VelvGetAllBreakpoints},
    {"get_last_breakpoint_hit", VelvGetLastBreakpointHit},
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
    {"get_num_tape_blocks", VelvGetNumTapeBlocks},
    {"get_tape_block", VelvGetTapeBlock},
    {"tape_play_from_block", VelvTapePlayFromBlock},
    {"tape_is_code_loader", VelvTapeIsCodeLoader},
    {"insert_tape", VelvInsertTape},
    {"eject_tape", VelvEjectTape},
    {"is_tape_present", VelvIsTapePresent},
    {"tokenise_into_basic", VelvTokeniseIntoBasic},
    {"expand_basic_command", VelvExpandBasicCommand},
    {"is_system_ready_for_keyboard_assist", VelvIsSystemReadyForKeyboardAssist},
    {"get_system_editor_cursor_mode", VelvGetSystemEditorCursorMode},
    {"keyboard_assist", VelvKeyboardAssist},
    {"keyboard_assist_select_system_menu", VelvKeyboardAssistSelectSystemMenu},
    {"is_keyboard_assist_active", VelvIsKeyboardAssistActive},
    {"stop_keyboard_assist", VelvStopKeyboardAssist},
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
