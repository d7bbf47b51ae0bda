#include "core/scripting/velv_module.h"

#include <iterator>

#include "core/scripting/lua_binding.h"

// The module's entries, one line each, in the module's order of names (the
// word lists and listings show them so): E(script name, native function).
// A function with a second name has a second line. The functions are defined
// in the velv_<area>.cpp files and follow the conventions of lua_binding.h.
#define VELV_MODULE_ENTRIES(E) \
  E("dofile", VelvDofile)                                                      \
  E("load", VelvLoad)                                                          \
  E("load_as", VelvLoadAs)                                                     \
  E("read_as", VelvReadAs)                                                     \
  E("get_attempted_load_file_class", VelvGetAttemptedLoadFileClass)            \
  E("save", VelvSave)                                                          \
  E("save_gif", VelvSaveGif)                                                   \
  E("get_snapshots_folder", VelvGetSnapshotsFolder)                            \
  E("get_base_folder", VelvGetBaseFolder)                                      \
  E("get_file_type", VelvGetFileType)                                          \
  E("get_file_class", VelvGetFileClass)                                        \
  E("get_file_class_str", VelvGetFileClassStr)                                 \
  E("is_supported_file_type", VelvIsSupportedFileType)                         \
  E("is_supported_file_class", VelvIsSupportedFileClass)                       \
  E("get_recent", VelvGetRecent)                                               \
  E("get_recent_count", VelvGetRecentCount)                                    \
  E("get_num_frames_executed", VelvGetNumFramesExecuted)                       \
  E("get_all_model_names", VelvGetAllModelNames)                               \
  E("get_all_model_nums", VelvGetAllModelNums)                                 \
  E("get_release_version", VelvGetReleaseVersion)                              \
  E("get_release_manifest", VelvGetReleaseManifest)                            \
  E("is_debug_build", VelvIsDebugBuild)                                        \
  E("get_edition", VelvGetEdition)                                             \
  E("stop_script", VelvStopScript)                                             \
  E("load_from_library", VelvLoadFromLibrary)                                  \
  E("path_from_library", VelvPathFromLibrary)                                  \
  E("files_in_library", VelvFilesInLibrary)                                    \
  E("find_in_library", VelvFindInLibrary)                                      \
  E("load_from_archive", VelvLoadFromLibrary)                                  \
  E("path_from_archive", VelvPathFromLibrary)                                  \
  E("files_in_archive", VelvFilesInLibrary)                                    \
  E("find_in_archive", VelvFindInLibrary)                                      \
  E("add_message_for_user", VelvAddMessageForUser)                             \
  E("flush_user_messages", VelvFlushUserMessages)                              \
  E("delete_user_messages", VelvDeleteUserMessages)                            \
  E("enable_sysvar_symbols", VelvEnableSysvarSymbols)                          \
  E("eval", VelvEval)                                                          \
  E("eval_watch", VelvEvalWatch)                                               \
  E("hex", VelvHex)                                                            \
  E("to_base", VelvToBase)                                                     \
  E("status_str", VelvStatusStr)                                               \
  E("relative_to_script", VelvRelativeToScript)                                \
  E("log", VelvLog)                                                            \
  E("add_log_capture", VelvAddLogCapture)                                      \
  E("get_captured_log_text", VelvGetCapturedLogText)                           \
  E("clear_captured_log_text", VelvClearCapturedLogText)                       \
  E("delete_log_capture", VelvDeleteLogCapture)                                \
  E("create_machine", VelvCreateMachine)                                       \
  E("reset_machine", VelvResetMachine)                                         \
  E("attach_peripheral", VelvAttachPeripheral)                                 \
  E("detach_peripheral", VelvDetachPeripheral)                                 \
  E("is_peripheral_attached", VelvIsPeripheralAttached)                        \
  E("get_attached_peripherals", VelvGetAttachedPeripherals)                    \
  E("peripheral_name", VelvPeripheralName)                                     \
  E("peripheral_feature_name", VelvPeripheralFeatureName)                      \
  E("get_peripheral_features", VelvGetPeripheralFeatures)                      \
  E("query_peripheral_feature", VelvQueryPeripheralFeature)                    \
  E("query_peripheral_feature_state", VelvQueryPeripheralFeatureState)         \
  E("set_peripheral_feature_state", VelvSetPeripheralFeatureState)             \
  E("default_profile_name", VelvDefaultProfileName)                            \
  E("dump_profiles", VelvDumpProfiles)                                         \
  E("set_profile", VelvSetProfile)                                             \
  E("set_profile_joystick", VelvSetProfileJoystick)                            \
  E("joystick_name", VelvJoystickName)                                         \
  E("get_basic_program", VelvGetBasicProgram)                                  \
  E("get_rom_pages", VelvGetROMPages)                                          \
  E("get_ram_pages", VelvGetRAMPages)                                          \
  E("get_rom_name", VelvGetROMName)                                            \
  E("get_ram_name", VelvGetRAMName)                                            \
  E("get_slt_levels", VelvGetSLTLevels)                                        \
  E("crc32_from_memory", VelvCrc32FromMemory)                                  \
  E("sha1_from_memory", VelvSha1FromMemory)                                    \
  E("get_machine_state", VelvGetMachineState)                                  \
  E("get_machine_model", VelvGetMachineModel)                                  \
  E("get_model_name", VelvGetModelName)                                        \
  E("sysvar", VelvSysvar)                                                      \
  E("is_system_error_code", VelvIsSystemErrorCode)                             \
  E("system_error_str", VelvSystemErrorStr)                                    \
  E("add_breakpoint", VelvAddBreakpoint)                                       \
  E("amend_breakpoint", VelvAmendBreakpoint)                                   \
  E("delete_all_breakpoints", VelvDeleteAllBreakpoints)                        \
  E("delete_breakpoint", VelvDeleteBreakpoint)                                 \
  E("enable_breakpoint", VelvEnableBreakpoint)                                 \
  E("is_breakpoint", VelvIsBreakpoint)                                         \
  E("get_breakpoint_ids", VelvGetBreakpointIds)                                \
  E("get_breakpoint", VelvGetBreakpoint)                                       \
  E("get_all_breakpoints", VelvGetAllBreakpoints)                              \
  E("get_last_breakpoint_hit", VelvGetLastBreakpointHit)                       \
  E("load_file_data", VelvLoadFileData)                                        \
  E("file_crc32", VelvFileCrc32)                                               \
  E("file_sha1", VelvFileSha1)                                                 \
  E("file_size", VelvFileSize)                                                 \
  E("file_name", VelvFileName)                                                 \
  E("file_stem", VelvFileStem)                                                 \
  E("file_extension", VelvFileExtension)                                       \
  E("replace_extension", VelvReplaceExtension)                                 \
  E("is_directory", VelvIsDirectory)                                           \
  E("is_file", VelvIsFile)                                                     \
  E("temp_folder", VelvTempFolder)                                             \
  E("get_cwd", VelvGetCwd)                                                     \
  E("throttle", VelvThrottle)                                                  \
  E("pause", VelvPause)                                                        \
  E("is_paused", VelvIsPaused)                                                 \
  E("get_speed", VelvGetSpeed)                                                 \
  E("set_speed", VelvSetSpeed)                                                 \
  E("get_full_address_from_str", VelvGetFullAddressFromStr)                    \
  E("get_full_address", VelvGetFullAddress)                                    \
  E("get_full_address_str", VelvGetFullAddressStr)                             \
  E("peek", VelvPeek)                                                          \
  E("peek_a", VelvPeekA)                                                       \
  E("poke", VelvPoke)                                                          \
  E("poke_a", VelvPokeA)                                                       \
  E("poke_m", VelvPokeM)                                                       \
  E("clear_ram", VelvClearRAM)                                                 \
  E("randomise_ram", VelvRandomiseRAM)                                         \
  E("get_z80_register", VelvGetZ80Register)                                    \
  E("set_z80_register", VelvSetZ80Register)                                    \
  E("get_frame_tstates", VelvGetFrameTStates)                                  \
  E("get_total_tstates", VelvGetTotalTStates)                                  \
  E("get_execution_state", VelvGetExecutionState)                              \
  E("get_execution_state_str", VelvGetExecutionStateStr)                       \
  E("is_playing_recording", VelvIsPlayingRecording)                            \
  E("is_playing_rzx", VelvIsPlayingRecording)                                  \
  E("stop_playing_rzx", VelvStopPlayingRZX)                                    \
  E("did_recording_play_successfully", VelvDidRecordingPlaySuccessfully)       \
  E("get_playback_progress", VelvGetPlaybackProgress)                          \
  E("get_num_tape_blocks", VelvGetNumTapeBlocks)                               \
  E("get_tape_block", VelvGetTapeBlock)                                        \
  E("get_basic_programs_from_tape", VelvGetBasicProgramsFromTape)              \
  E("tape_play_from_block", VelvTapePlayFromBlock)                             \
  E("tape_is_code_loader", VelvTapeIsCodeLoader)                               \
  E("insert_tape", VelvInsertTape)                                             \
  E("eject_tape", VelvEjectTape)                                               \
  E("is_tape_present", VelvIsTapePresent)                                      \
  E("create_mdrv_cart", VelvCreateMdrvCart)                                    \
  E("save_mdrv_cart_as", VelvSaveMdrvCartAs)                                   \
  E("save_mdrv_cart", VelvSaveMdrvCart)                                        \
  E("get_basic_programs_from_mdrv", VelvGetBasicProgramsFromMdrv)              \
  E("is_mdrv_unit_present", VelvIsMdrvUnitPresent)                             \
  E("is_mdrv_cart_inserted", VelvIsMdrvCartInserted)                           \
  E("is_mdrv_cart_modified", VelvIsMdrvCartModified)                           \
  E("insert_mdrv_cart", VelvInsertMdrvCart)                                    \
  E("get_mdrv_cart_image_path", VelvGetMdrvCartImagePath)                      \
  E("eject_mdrv_cart", VelvEjectMdrvCart)                                      \
  E("check_mdrv_cart", VelvCheckMdrvCart)                                      \
  E("get_mdrv_cart_name", VelvGetMdrvCartName)                                 \
  E("read_mdrv_cart_file", VelvReadMdrvCartFile)                               \
  E("mdrv_cat", VelvMdrvCat)                                                   \
  E("get_active_mdrv", VelvGetActiveMdrv)                                      \
  E("has_disk_controller", VelvHasDiskController)                              \
  E("is_disk_inserted", VelvIsDiskInserted)                                    \
  E("is_disk_modified", VelvIsDiskModified)                                    \
  E("is_drive_active", VelvIsDriveActive)                                      \
  E("get_disk_image_path", VelvGetDiskImagePath)                               \
  E("create_disk", VelvCreateDisk)                                             \
  E("save_disk_as", VelvSaveDiskAs)                                            \
  E("save_disk", VelvSaveDisk)                                                 \
  E("insert_disk", VelvInsertDisk)                                             \
  E("eject_disk", VelvEjectDisk)                                               \
  E("tokenise_into_basic", VelvTokeniseIntoBasic)                              \
  E("expand_basic_command", VelvExpandBasicCommand)                            \
  E("is_system_ready_for_keyboard_assist", VelvIsSystemReadyForKeyboardAssist) \
  E("get_system_editor_cursor_mode", VelvGetSystemEditorCursorMode)            \
  E("keyboard_assist", VelvKeyboardAssist)                                     \
  E("keyboard_assist_select_system_menu", VelvKeyboardAssistSelectSystemMenu)  \
  E("is_keyboard_assist_active", VelvIsKeyboardAssistActive)                   \
  E("stop_keyboard_assist", VelvStopKeyboardAssist)                            \
  E("is_rzx_recording_ok", VelvIsRZXRecordingOk)                               \
  E("is_recording_rzx", VelvIsRecordingRZX)                                    \
  E("start_recording_rzx", VelvStartRecordingRZX)                              \
  E("stop_recording_rzx", VelvStopRecordingRZX)                                \
  E("resume_recording_rzx", VelvResumeRecordingRZX)                            \
  E("add_rzx_rollback", VelvAddRZXRollback)                                    \
  E("rollback_rzx_recording", VelvRollbackRZXRecording)                        \
  E("get_num_rzx_rollbacks", VelvGetNumRZXRollbacks)                           \
  E("save_rzx_recording", VelvSaveRZXRecording)                                \
  E("delete_rzx_recording", VelvDeleteRZXRecording)                            \
  E("get_last_spool_result", VelvGetLastSpoolResult)                           \
  E("is_spooling", VelvIsSpooling)                                             \
  E("may_spool", VelvMaySpool)                                                 \
  E("spool", VelvSpool)                                                        \
  E("stop_spooling", VelvStopSpooling)                                         \
  E("is_ready_to_spool_line", VelvIsReadyToSpoolLine)                          \
  E("start_recording_gif", VelvStartRecordingGif)                              \
  E("stop_recording_gif", VelvStopRecordingGif)                                \
  E("is_recording_gif", VelvIsRecordingGif)                                    \
  E("start_recording_audio", VelvStartRecordingAudio)                          \
  E("stop_recording_audio", VelvStopRecordingAudio)                            \
  E("is_recording_audio", VelvIsRecordingAudio)                                \
  E("start_recording_av", VelvStartRecordingAV)                                \
  E("stop_recording_av", VelvStopRecordingAV)                                  \
  E("is_recording_av", VelvIsRecordingAV)                                      \
  E("export_zx_printer", VelvExportZXPrinter)                                  \
  E("is_canvas_enabled", VelvIsCanvasEnabled)                                  \
  E("enable_canvas", VelvEnableCanvas)                                         \
  E("enable_speech_subtitles", VelvEnableSpeechSubtitles)                      \
  E("dbg_expand", VelvDbgExpand)                                               \
  E("dbg_set_last_access", VelvDbgSetLastAccess)                               \
  E("dbg_get_show_hex", VelvDbgGetShowHex)                                     \
  E("dbg_show_hex", VelvDbgShowHex)                                            \
  E("assemble", VelvAssemble)                                                  \
  E("assemble_file", VelvAssembleFile)                                         \
  E("get_assembler_stats", VelvGetAssemblerStats)                              \
  E("assembler_eval", VelvAssemblerEval)                                       \
  E("disassemble_to_file", VelvDisassembleToFile)                              \
  E("sleep", VelvSleep)                                                        \
  E("dreamysleepynightiesnoozysnooze", VelvSleep)                              \
  E("still_here", VelvStillHere)                                               \
  E("crc32", VelvCrc32)                                                        \
  E("sha1", VelvSha1)                                                          \
  E("line_count", VelvLineCount)                                               \
  E("compare_lines", VelvCompareLines)                                         \
  E("compress_basic_lines", VelvCompressBasicLines)                            \
  E("spectrum_screen_address", VelvSpectrumScreenAddress)                      \
  E("date_as_10_digit_string", VelvDateAs10DigitString)                        \
  E("get_screen_as_text", VelvGetScreenAsText)                                 \
  E("save_screen_as_text", VelvSaveScreenAsText)                               \
  E("table_size", VelvTableSize)

// Each native function, declared here so that its line above is all the
// module needs of it.
#define VELV_DECLARE_ENTRY(name, function) int function(lua_State* L);
VELV_MODULE_ENTRIES(VELV_DECLARE_ENTRY)
#undef VELV_DECLARE_ENTRY

namespace {

const luaL_Reg kVelvBindings[] = {
#define VELV_BINDING(name, function) {name, function},
    VELV_MODULE_ENTRIES(VELV_BINDING)
#undef VELV_BINDING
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
