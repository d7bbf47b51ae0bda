#include "core/scripting/velv_module.h"

#include <cstddef>

#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"

namespace {

// In the module's order of names; the word lists and listings show them so.
const luaL_Reg kVelvBindings[] = {
    {"dofile", VelvDofile},
    {"load", VelvLoad},
    {"load_as", VelvLoadAs},
    {"read_as", VelvReadAs},
    {"get_attempted_load_file_class", VelvGetAttemptedLoadFileClass},
    {"save", VelvSave},
    {"save_gif", VelvSaveGif},
    {"get_snapshots_folder", VelvGetSnapshotsFolder},
    {"get_base_folder", VelvGetBaseFolder},
    {"get_file_type", VelvGetFileType},
    {"get_file_class", VelvGetFileClass},
    {"get_file_class_str", VelvGetFileClassStr},
    {"is_supported_file_type", VelvIsSupportedFileType},
    {"is_supported_file_class", VelvIsSupportedFileClass},
    {"get_recent", VelvGetRecent},
    {"get_recent_count", VelvGetRecentCount},
    {"get_num_frames_executed", VelvGetNumFramesExecuted},
    {"get_all_model_names", VelvGetAllModelNames},
    {"get_all_model_nums", VelvGetAllModelNums},
    {"get_release_version", VelvGetReleaseVersion},
    {"get_release_manifest", VelvGetReleaseManifest},
    {"is_debug_build", VelvIsDebugBuild},
    {"get_edition", VelvGetEdition},
    {"stop_script", VelvStopScript},
    {"load_from_library", VelvLoadFromLibrary},
    {"path_from_library", VelvPathFromLibrary},
    {"files_in_library", VelvFilesInLibrary},
    {"find_in_library", VelvFindInLibrary},
    {"load_from_archive", VelvLoadFromLibrary},
    {"path_from_archive", VelvPathFromLibrary},
    {"files_in_archive", VelvFilesInLibrary},
    {"find_in_archive", VelvFindInLibrary},
    {"relative_to_script", VelvRelativeToScript},
    {"load_file_data", VelvLoadFileData},
    {"file_crc32", VelvFileCrc32},
    {"file_sha1", VelvFileSha1},
    {"file_size", VelvFileSize},
    {"file_name", VelvFileName},
    {"file_stem", VelvFileStem},
    {"file_extension", VelvFileExtension},
    {"replace_extension", VelvReplaceExtension},
    {"is_directory", VelvIsDirectory},
    {"is_file", VelvIsFile},
    {"temp_folder", VelvTempFolder},
    {"get_cwd", VelvGetCwd},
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
    {"crc32", VelvCrc32},
    {"sha1", VelvSha1},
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
