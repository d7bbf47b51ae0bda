// velv functions for the debugger's helpers, the assembler and the
// disassembler, the processor's registers by name, the T-state counters and
// the processor's stop state, and the state of an input-recording playback.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/z80/z80.h"

namespace {

// The assembler's log level from which an assembly traces by default.
constexpr int32_t kAssemblerLogDiagnostic = 4;

// The register name at `index`: a Lua string found in the register table.
const RegisterName& RegisterArg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) luaL_error(L, "Expected register name at argument #%d", index);
  std::size_t length = 0;
  const char* name = lua_tolstring(L, index, &length);
  const RegisterName* entry = FindRegisterName(std::string_view(name, length));
  if (!entry) luaL_error(L, "Unrecognised Z80 register name: %s", name);
  return *entry;
}

const char* ExecutionStateName(lua_Integer state) {
  switch (state) {
    case 0: return "running";
    case 1: return "exhausted";
    case 2: return "ddfd_loop";
    case 3: return "exit_requested";
    case 4: return "r_countdown_zero";
    default: return "<bad execution state>";
  }
}

void PushPathArray(lua_State* L, const std::vector<std::filesystem::path>& paths) {
  lua_createtable(L, static_cast<int>(paths.size()), 0);
  lua_Integer key = 1;
  for (const std::filesystem::path& path : paths) {
    PushText(L, utils::PathToUTF8(path));
    lua_rawseti(L, -2, key++);
  }
}

// velv.assemble and velv.assemble_file: one body.
int AssembleFromLua(lua_State* L, bool fromFile) {
  MachineHost& host = RequireHost(L, fromFile ? "assemble_file" : "assemble");
  velvz80::AssemblyRequest request;
  request.target = host.GetModel();
  request.source = std::make_shared<DataSource>();
  request.memCopyMode = MemoryCopyMode::sparse;
  // Relative names in the source are taken from the running script's folder.
  request.baseFolder = host.GetScriptPath().parent_path();
  request.trace = Config::Get().AssemblerLogLevel >= kAssemblerLogDiagnostic ? 1 : 0;

  const int type = lua_type(L, 1);
  std::size_t length = 0;
  const char* text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tolstring(L, 1, &length) : nullptr;
  if (text == nullptr || length == 0) luaL_error(L, "assemble_inline: missing assembly");
  const std::string source(text, length);

  enum { kTrace, kVerbose, kReadOnly, kQuiet, kProfile };
  LuaNamedParams params;
  for (const char* name : {"trace", "verbose", "readonly", "quiet", "profile"}) params.Declare(name, false);
  params.Require(L, 2);
  bool profile = false;
  std::string typeError;
  try {
    if (params[kTrace].found) request.trace = NamedParamAs<bool>(params[kTrace]) ? 1 : 0;
    if (params[kVerbose].found) request.verbose = NamedParamAs<bool>(params[kVerbose]) ? 1 : 0;
    if (params[kReadOnly].found) request.readOnly = NamedParamAs<bool>(params[kReadOnly]) ? 1 : 0;
    if (params[kQuiet].found) request.summary = NamedParamAs<bool>(params[kQuiet]) ? 0 : 1;
    if (params[kProfile].found) profile = NamedParamAs<bool>(params[kProfile]);
  } catch (const std::runtime_error& e) {
    typeError = e.what();
  }
  if (!typeError.empty()) luaL_error(L, "assemble_inline: incorrect value type: %s", typeError.c_str());

  if (fromFile) {
    request.source->SetPath(utils::UTF8ToPath(source));
  } else {
    request.source->SetNameAndData(":memory:", reinterpret_cast<const uint8_t*>(source.data()),
                                   source.size());
  }
  const Status status = host.Assemble(request);
  const uint64_t tstates = (status == Status::ok && profile) ? host.AssembleInlineAndProfile() : 0;
  PushUnsigned(L, static_cast<uint32_t>(status));
  lua_pushinteger(L, static_cast<lua_Integer>(tstates));
  return 2;
}

void SetIntegerField(lua_State* L, const char* name, lua_Integer value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, name);
}

}  // namespace

// ---- Debugger helpers ----------------------------------------------------------------

int VelvDbgExpand(lua_State* L) {
  std::string text = CheckTextArg(L, 1);
  if (MachineContext* host = GetHostFromLua(L)) host->ExpandText(text);
  PushText(L, text);
  return 1;
}

int VelvDbgSetLastAccess(lua_State* L) {
  const lua_Integer address = luaL_checkinteger(L, 1);
  const lua_Integer value = luaL_checkinteger(L, 2);
  if (address < 0 || address > 65535) luaL_error(L, "Address out of range");
  if (value < 0 || value > 255) luaL_error(L, "RW value out of range");
  MachineOf(L, "dbg_set_last_access")
      .Breakpoints().SetLastAccess(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  return 0;
}

int VelvDbgGetShowHex(lua_State* L) {
  lua_pushboolean(L, Config::Get().DebuggerResolveInHex);
  return 1;
}

int VelvDbgShowHex(lua_State* L) {
  const bool on = GetFlagArg(L, 1, true);
  RequireHost(L, "dbg_show_hex").Debugger().SetResolveInHex(on);
  return 0;
}

// ---- Assembler and disassembler ------------------------------------------------------

int VelvAssemble(lua_State* L) { return AssembleFromLua(L, false); }

int VelvAssembleFile(lua_State* L) { return AssembleFromLua(L, true); }

int VelvGetAssemblerStats(lua_State* L) {
  MachineHost& host = RequireHost(L, "get_assembler_stats");
  host.CreateAssembler();
  velvz80::Z80Assembler& assembler = *host.GetAssembler();
  const MachineHost::AssemblyOutcome& outcome = host.GetAssemblyOutcome();

  lua_createtable(L, 0, 13);
  SetIntegerField(L, "num_instructions", static_cast<lua_Integer>(assembler.instructions));
  SetIntegerField(L, "num_undoc_instructions", static_cast<lua_Integer>(assembler.undocumented));
  SetIntegerField(L, "num_lines", static_cast<lua_Integer>(assembler.linesProcessed));
  lua_pushnumber(L, static_cast<lua_Number>(assembler.seconds));
  lua_setfield(L, -2, "assemble_time");
  SetIntegerField(L, "exec_mode", static_cast<lua_Integer>(assembler.GetExecuteMode()));
  SetIntegerField(L, "address", assembler.endAddress);
  SetIntegerField(L, "exec_start_time", static_cast<lua_Integer>(outcome.executionStartTStates));
  SetIntegerField(L, "error_line", static_cast<lua_Integer>(assembler.errorLine));
  SetIntegerField(L, "error_column", static_cast<lua_Integer>(assembler.errorColumn));
  if (assembler.startAddress) SetIntegerField(L, "program_start_address", *assembler.startAddress);

  lua_createtable(L, static_cast<int>(assembler.openBlocks.size()), 0);
  lua_Integer key = 1;
  for (const velvz80::OpenBlockInfo& block : assembler.openBlocks) {
    lua_createtable(L, 0, 3);
    PushText(L, utils::PathToUTF8(block.file));
    lua_setfield(L, -2, "path");
    SetIntegerField(L, "line", static_cast<lua_Integer>(block.line));
    PushText(L, block.kind);
    lua_setfield(L, -2, "type");
    lua_rawseti(L, -2, key++);
  }
  lua_setfield(L, -2, "paths");

  // What the assembler wrote and what the host made of its output.
  std::vector<std::filesystem::path> written = assembler.filesWritten;
  written.insert(written.end(), outcome.filesGenerated.begin(), outcome.filesGenerated.end());
  PushPathArray(L, written);
  lua_setfield(L, -2, "files_written");
  PushPathArray(L, outcome.filesRemoved);
  lua_setfield(L, -2, "files_deleted");
  return 1;
}

int VelvAssemblerEval(lua_State* L) {
  const std::string expression = CheckTextArg(L, 1);
  MachineHost& host = RequireHost(L, "assembler_eval");
  host.CreateAssembler();
  int64_t value = 0;
  if (host.GetAssembler()->GetEvaluator().Evaluate(expression, value)) {
    lua_pushinteger(L, static_cast<lua_Integer>(value));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int VelvDisassembleToFile(lua_State* L) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextArg(L, 1));
  const auto start = static_cast<uint16_t>(luaL_checkinteger(L, 2) & 0xFFFF);
  const auto end = static_cast<uint16_t>(luaL_checkinteger(L, 3) & 0xFFFF);
  const bool addresses = GetFlagArg(L, 4, true);
  const bool sourceForm = GetFlagArg(L, 5, false);
  Status status = Status::no_machine;
  {
    MachineHost& host = RequireHost(L, "disassemble_to_file");
    DisassemblerWrapper wrapper(host);
    status = wrapper.DisassembleToFile(path, PageDescriptor{start, RAMPage::any, ROMType::any}, end,
                                       addresses, sourceForm);
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

// ---- Registers -------------------------------------------------------------------------

int VelvGetZ80Register(lua_State* L) {
  const int count = lua_gettop(L);
  MachineHost& host = RequireHost(L, "get_z80_register");
  luaL_checkstack(L, count, "too many registers");
  for (int i = 1; i <= count; ++i) {
    const RegisterName& entry = RegisterArg(L, i);
    lua_pushinteger(L, (host.Debugger().GetRegister(entry.id) & entry.mask) >> entry.shift);
  }
  return count;
}

int VelvSetZ80Register(lua_State* L) {
  const int count = lua_gettop(L);
  if (count == 0 || count % 2 != 0) luaL_error(L, "Expected pairs of arguments");
  MachineHost& host = RequireHost(L, "set_z80_register");
  for (int i = 1; i < count; i += 2) {
    if (lua_type(L, i) != LUA_TSTRING) luaL_error(L, "Expected register name at argument #%d", i);
    int isNumber = 0;
    lua_Integer value = lua_tointegerx(L, i + 1, &isNumber);
    if (!isNumber) value = 0;
    if (value < -65535 || value > 65535) {
      luaL_error(L, "Register value out of range: %d", static_cast<int32_t>(value));
    }
    const RegisterName& entry = RegisterArg(L, i);
    const uint32_t old = host.Debugger().GetRegister(entry.id);
    const uint32_t updated =
        (old & ~static_cast<uint32_t>(entry.mask)) |
        ((static_cast<uint32_t>(value) << entry.shift) & entry.mask);
    host.Debugger().SetRegister(entry.id, static_cast<uint16_t>(updated));
  }
  return 0;
}

// ---- Timing and the processor's stop state --------------------------------------------

int VelvGetFrameTStates(lua_State* L) {
  lua_pushinteger(L, MachineOf(L, "get_frame_tstates").GetTStates());
  return 1;
}

int VelvGetTotalTStates(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(MachineOf(L, "get_total_tstates").GetTotalTStates()));
  return 1;
}

int VelvGetExecutionState(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(MachineOf(L, "get_execution_state").GetZ80().StopState));
  return 1;
}

int VelvGetExecutionStateStr(lua_State* L) {
  lua_Integer state = 0;
  if (IsLuaInteger(L, 1)) {
    state = lua_tointeger(L, 1);
  } else {
    state = static_cast<lua_Integer>(MachineOf(L, "get_execution_state_str").GetZ80().StopState);
  }
  lua_pushstring(L, ExecutionStateName(state));
  return 1;
}

// ---- Input-recording playback -----------------------------------------------------------

int VelvIsPlayingRecording(lua_State* L) {
  lua_pushboolean(L, RequireHost(L, "is_playing_recording").Media().IsPlayingRecording());
  return 1;
}

int VelvStopPlayingRZX(lua_State* L) {
  MachineHost& host = RequireHost(L, "stop_playing_rzx");
  if (!host.Media().IsPlayingRecording()) {
    lua_pushboolean(L, 0);
    return 1;
  }
  host.Media().DropSnapshotReader();
  host.Debugger().ClearProgramSymbols();
  lua_pushboolean(L, 1);
  return 1;
}

int VelvGetPlaybackProgress(lua_State* L) {
  const SnapshotReader* reader = RequireHost(L, "get_playback_progress").Media().GetSnapshotReaderOrDefault();
  lua_Integer progress = -1;
  if (reader) progress = reader->GetFileType() == FileType::rzx ? reader->GetProgressPercent() : 100;
  lua_pushinteger(L, progress);
  return 1;
}

int VelvDidRecordingPlaySuccessfully(lua_State* L) {
  const SnapshotReader* reader =
      RequireHost(L, "did_recording_play_successfully").Media().GetSnapshotReaderOrDefault();
  lua_pushboolean(L, reader && reader->GetFileType() == FileType::rzx && reader->GetPlaybackSucceeded());
  return 1;
}
