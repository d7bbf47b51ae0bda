#pragma once

// The native functions of the velv module, by area. Each follows the
// conventions of lua_binding.h.

#include <cstdint>
#include <set>

#include <lua.hpp>

// File types, loading, saving, the library, recent files, folders and the
// version.
int VelvLoad(lua_State* L);
int VelvLoadAs(lua_State* L);
int VelvReadAs(lua_State* L);
int VelvGetAttemptedLoadFileClass(lua_State* L);
int VelvSave(lua_State* L);
int VelvSaveGif(lua_State* L);
int VelvGetSnapshotsFolder(lua_State* L);
int VelvGetBaseFolder(lua_State* L);
int VelvGetFileType(lua_State* L);
int VelvGetFileClass(lua_State* L);
int VelvGetFileClassStr(lua_State* L);
int VelvIsSupportedFileType(lua_State* L);
int VelvIsSupportedFileClass(lua_State* L);
int VelvGetRecent(lua_State* L);
int VelvGetRecentCount(lua_State* L);
int VelvGetNumFramesExecuted(lua_State* L);
int VelvGetAllModelNames(lua_State* L);
int VelvGetAllModelNums(lua_State* L);
int VelvGetReleaseVersion(lua_State* L);
int VelvGetReleaseManifest(lua_State* L);
int VelvIsDebugBuild(lua_State* L);
int VelvGetEdition(lua_State* L);
int VelvLoadFromLibrary(lua_State* L);
int VelvPathFromLibrary(lua_State* L);
int VelvFilesInLibrary(lua_State* L);
int VelvFindInLibrary(lua_State* L);
int VelvLoadFileData(lua_State* L);

// The file-type and file-class lists of dir and velv.is_supported_*: the
// Lua integers of the table at `index` (nothing when it is not a table),
// each checked against the type's or class's range.
void ParseFileTypeFilterTable(lua_State* L, std::set<int32_t>& set, int index);
void ParseFileClassFilterTable(lua_State* L, std::set<int32_t>& set, int index);

// User messages, evaluation, status texts, the log and log captures.
int VelvAddMessageForUser(lua_State* L);
int VelvFlushUserMessages(lua_State* L);
int VelvDeleteUserMessages(lua_State* L);
int VelvEnableSysvarSymbols(lua_State* L);
int VelvEval(lua_State* L);
int VelvEvalWatch(lua_State* L);
int VelvStatusStr(lua_State* L);
int VelvLog(lua_State* L);
int VelvAddLogCapture(lua_State* L);
int VelvGetCapturedLogText(lua_State* L);
int VelvClearCapturedLogText(lua_State* L);
int VelvDeleteLogCapture(lua_State* L);

// Machines, peripherals, controller profiles and emulated joysticks.
int VelvCreateMachine(lua_State* L);
int VelvResetMachine(lua_State* L);
int VelvAttachPeripheral(lua_State* L);
int VelvDetachPeripheral(lua_State* L);
int VelvIsPeripheralAttached(lua_State* L);
int VelvGetAttachedPeripherals(lua_State* L);
int VelvPeripheralName(lua_State* L);
int VelvPeripheralFeatureName(lua_State* L);
int VelvGetPeripheralFeatures(lua_State* L);
int VelvQueryPeripheralFeature(lua_State* L);
int VelvQueryPeripheralFeatureState(lua_State* L);
int VelvSetPeripheralFeatureState(lua_State* L);
int VelvDefaultProfileName(lua_State* L);
int VelvDumpProfiles(lua_State* L);
int VelvSetProfile(lua_State* L);
int VelvSetProfileJoystick(lua_State* L);
int VelvJoystickName(lua_State* L);

// The BASIC program in memory.
int VelvGetBasicProgram(lua_State* L);

// Checksums and file paths.
int VelvFileCrc32(lua_State* L);
int VelvFileSha1(lua_State* L);
int VelvFileSize(lua_State* L);
int VelvFileName(lua_State* L);
int VelvFileStem(lua_State* L);
int VelvFileExtension(lua_State* L);
int VelvReplaceExtension(lua_State* L);
int VelvIsDirectory(lua_State* L);
int VelvIsFile(lua_State* L);
int VelvTempFolder(lua_State* L);
int VelvGetCwd(lua_State* L);
int VelvCrc32(lua_State* L);
int VelvSha1(lua_State* L);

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

// Memory pages, machine state, system variables and BASIC reports.
int VelvGetROMPages(lua_State* L);
int VelvGetRAMPages(lua_State* L);
int VelvGetROMName(lua_State* L);
int VelvGetRAMName(lua_State* L);
int VelvGetSLTLevels(lua_State* L);
int VelvCrc32FromMemory(lua_State* L);
int VelvSha1FromMemory(lua_State* L);
int VelvGetMachineState(lua_State* L);
int VelvGetMachineModel(lua_State* L);
int VelvGetModelName(lua_State* L);
int VelvSysvar(lua_State* L);
int VelvIsSystemErrorCode(lua_State* L);
int VelvSystemErrorStr(lua_State* L);

// Breakpoints.
int VelvAddBreakpoint(lua_State* L);
int VelvAmendBreakpoint(lua_State* L);
int VelvDeleteAllBreakpoints(lua_State* L);
int VelvDeleteBreakpoint(lua_State* L);
int VelvEnableBreakpoint(lua_State* L);
int VelvIsBreakpoint(lua_State* L);
int VelvGetBreakpointIds(lua_State* L);
int VelvGetBreakpoint(lua_State* L);
int VelvGetAllBreakpoints(lua_State* L);
int VelvGetLastBreakpointHit(lua_State* L);

// BASIC text and keyboard assist.
int VelvTokeniseIntoBasic(lua_State* L);
int VelvExpandBasicCommand(lua_State* L);
int VelvIsSystemReadyForKeyboardAssist(lua_State* L);
int VelvGetSystemEditorCursorMode(lua_State* L);
int VelvKeyboardAssist(lua_State* L);
int VelvKeyboardAssistSelectSystemMenu(lua_State* L);
int VelvIsKeyboardAssistActive(lua_State* L);
int VelvStopKeyboardAssist(lua_State* L);

// The cassette deck.
int VelvGetNumTapeBlocks(lua_State* L);
int VelvGetTapeBlock(lua_State* L);
int VelvGetBasicProgramsFromTape(lua_State* L);
int VelvTapePlayFromBlock(lua_State* L);
int VelvTapeIsCodeLoader(lua_State* L);
int VelvInsertTape(lua_State* L);
int VelvEjectTape(lua_State* L);
int VelvIsTapePresent(lua_State* L);

// The Microdrive units of the Interface 1.
int VelvCreateMdrvCart(lua_State* L);
int VelvSaveMdrvCartAs(lua_State* L);
int VelvSaveMdrvCart(lua_State* L);
int VelvGetBasicProgramsFromMdrv(lua_State* L);
int VelvIsMdrvUnitPresent(lua_State* L);
int VelvIsMdrvCartInserted(lua_State* L);
int VelvIsMdrvCartModified(lua_State* L);
int VelvInsertMdrvCart(lua_State* L);
int VelvGetMdrvCartImagePath(lua_State* L);
int VelvEjectMdrvCart(lua_State* L);
int VelvCheckMdrvCart(lua_State* L);
int VelvGetMdrvCartName(lua_State* L);
int VelvReadMdrvCartFile(lua_State* L);
int VelvMdrvCat(lua_State* L);
int VelvGetActiveMdrv(lua_State* L);

// The floppy-disk drives of the disk controller.
int VelvHasDiskController(lua_State* L);
int VelvIsDiskInserted(lua_State* L);
int VelvIsDiskModified(lua_State* L);
int VelvIsDriveActive(lua_State* L);
int VelvGetDiskImagePath(lua_State* L);
int VelvCreateDisk(lua_State* L);
int VelvSaveDiskAs(lua_State* L);
int VelvSaveDisk(lua_State* L);
int VelvInsertDisk(lua_State* L);
int VelvEjectDisk(lua_State* L);

// Input recordings, spooling, the media recorders, the printer's roll, the
// canvas and the speech subtitles.
int VelvIsRZXRecordingOk(lua_State* L);
int VelvIsRecordingRZX(lua_State* L);
int VelvStartRecordingRZX(lua_State* L);
int VelvStopRecordingRZX(lua_State* L);
int VelvResumeRecordingRZX(lua_State* L);
int VelvAddRZXRollback(lua_State* L);
int VelvRollbackRZXRecording(lua_State* L);
int VelvGetNumRZXRollbacks(lua_State* L);
int VelvSaveRZXRecording(lua_State* L);
int VelvDeleteRZXRecording(lua_State* L);
int VelvGetLastSpoolResult(lua_State* L);
int VelvIsSpooling(lua_State* L);
int VelvMaySpool(lua_State* L);
int VelvSpool(lua_State* L);
int VelvStopSpooling(lua_State* L);
int VelvIsReadyToSpoolLine(lua_State* L);
int VelvStartRecordingGif(lua_State* L);
int VelvStopRecordingGif(lua_State* L);
int VelvIsRecordingGif(lua_State* L);
int VelvStartRecordingAudio(lua_State* L);
int VelvStopRecordingAudio(lua_State* L);
int VelvIsRecordingAudio(lua_State* L);
int VelvStartRecordingAV(lua_State* L);
int VelvStopRecordingAV(lua_State* L);
int VelvIsRecordingAV(lua_State* L);
int VelvExportZXPrinter(lua_State* L);
int VelvIsCanvasEnabled(lua_State* L);
int VelvEnableCanvas(lua_State* L);
int VelvEnableSpeechSubtitles(lua_State* L);

// The debugger's helpers, the assembler and disassembler, registers, the
// T-state counters, the processor's stop state and recording playback.
int VelvDbgExpand(lua_State* L);
int VelvDbgSetLastAccess(lua_State* L);
int VelvDbgGetShowHex(lua_State* L);
int VelvDbgShowHex(lua_State* L);
int VelvAssemble(lua_State* L);
int VelvAssembleFile(lua_State* L);
int VelvGetAssemblerStats(lua_State* L);
int VelvAssemblerEval(lua_State* L);
int VelvDisassembleToFile(lua_State* L);
int VelvGetZ80Register(lua_State* L);
int VelvSetZ80Register(lua_State* L);
int VelvGetFrameTStates(lua_State* L);
int VelvGetTotalTStates(lua_State* L);
int VelvGetExecutionState(lua_State* L);
int VelvGetExecutionStateStr(lua_State* L);
int VelvIsPlayingRecording(lua_State* L);
int VelvStopPlayingRZX(lua_State* L);
int VelvDidRecordingPlaySuccessfully(lua_State* L);
int VelvGetPlaybackProgress(lua_State* L);

// Numbers, text lines and the screen.
int VelvHex(lua_State* L);
int VelvToBase(lua_State* L);
int VelvLineCount(lua_State* L);
int VelvCompareLines(lua_State* L);
int VelvCompressBasicLines(lua_State* L);
int VelvSpectrumScreenAddress(lua_State* L);
int VelvDateAs10DigitString(lua_State* L);
int VelvGetScreenAsText(lua_State* L);
int VelvSaveScreenAsText(lua_State* L);
