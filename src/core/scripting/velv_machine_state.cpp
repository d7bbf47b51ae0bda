// velv functions that inspect the current machine: its ROM and RAM pages,
// checksums of what the processor sees, the state report, the model, the
// levels of a multi-level snapshot, system variables and BASIC reports.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/formatting.h"
#include "core/foundations/status.h"
#include "core/machine/machine.h"
#include "core/machine/system_variables.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"
#include "core/snapshot/formats/snapshot_slt.h"

namespace {

// Answers a script's questions about the running machine and hands the results back as Lua values.
// Arguments are read and checked before the machine is looked up, so a bad argument is reported
// first. The two page listings return nil when there is no machine, while the checksum, state,
// model, variable and report functions go through MachineOf with their own script name. The level
// listing asks the host's snapshot reader instead, and the functions that turn a number into a
// name need no machine.
constexpr int32_t kNoErrorCode = 127;

// The code byte of argument 1: integers clamp to -1..255 and become a byte
// (so everything outside 0..255 is 255); one-character texts name a report
// ("0"-"9", "A"-"R", "a"-"p"); anything else is 127.
int32_t GetSystemErrorFromLua(lua_State* L) {
  if (IsLuaInteger(L, 1)) {
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(lua_tointeger(L, 1)));
    if (value < -1) value = -1;
    if (value > 255) value = 255;
    // The cast turns -1 into 255, so -5, clamped to -1, ends up as the same code as 300, clamped
    // to 255.
    return static_cast<uint8_t>(value);
  }
  // A number that gets here is a float and is judged by its text: 5.0 reads as "5.0", three
  // characters long, and so gives 127 and not report 5.
  if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) return kNoErrorCode;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, 1, &length);
  if (length != 1) return kNoErrorCode;
  const char c = text[0];
  if (c >= '0' && c <= '9') return c - '0';
  // The three runs follow each other without a gap: digits give 0 to 9, capitals 10 to 27 and
  // small letters 28 to 43. Case matters, as "B" is 11 and "b" is 29.
  if (c >= 'A' && c <= 'R') return c - 'A' + 10;
  if (c >= 'a' && c <= 'p') return c - 'a' + 28;
  return kNoErrorCode;
}

// Start and size of a memory range; the start is checked first.
void CheckMemoryRange(lua_State* L, uint16_t& start, uint32_t& size) {
  const lua_Integer first = luaL_checkinteger(L, 1);
  const lua_Integer count = luaL_checkinteger(L, 2);
  if (first < 0 || first > 0xFFFF) luaL_error(L, "Start out of range");
  // The size may be 0x10000, the whole address space, which is why it needs more than 16 bits. The
  // sum is not limited here: start 0xFFFF with size 2 passes and goes on to the memory code as
  // given.
  if (count < 0 || count > 0x10000) luaL_error(L, "Size out of range");
  start = static_cast<uint16_t>(first);
  size = static_cast<uint32_t>(count);
}

}  // namespace

int VelvGetROMPages(lua_State* L) {
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  if (!machine) {
    lua_pushnil(L);
    return 1;
  }
  const auto pages = machine->Memory().GetROMPageHashes();
  lua_createtable(L, 0, static_cast<int>(pages.size()));
  // Here the digest comes first in each pair and the ROM second, the reverse of the RAM listing.
  // The ROM number becomes the key, so the table can have gaps and scripts should walk it with
  // pairs rather than by length.
  for (const auto& [digest, rom] : pages) {
    lua_pushlstring(L, digest.data(), digest.size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(rom));
  }
  return 1;
}

int VelvGetRAMPages(lua_State* L) {
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  if (!machine) {
    lua_pushnil(L);
    return 1;
  }
  const auto pages = machine->Memory().GetRAMPageHashes();
  lua_createtable(L, 0, static_cast<int>(pages.size()));
  for (const auto& [page, digest] : pages) {
    lua_pushlstring(L, digest.data(), digest.size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(page));
  }
  return 1;
}

int VelvGetROMName(lua_State* L) {
  const auto rom = static_cast<uint8_t>(luaL_checkinteger(L, 1));
  if (rom > kLuaLastROM) luaL_error(L, "invalid ROM at parameter #%d", 1);
  // lua_pushstring copies the text, so the temporary string may go away at the end of the
  // statement.
  lua_pushstring(L, ROMTypeToString(static_cast<ROMType>(rom)).c_str());
  return 1;
}

int VelvGetRAMName(lua_State* L) {
  const auto page = static_cast<uint8_t>(luaL_checkinteger(L, 1));
  if (page > kLuaLastRAMPage) luaL_error(L, "invalid RAM page at parameter #%d", 1);
  lua_pushstring(L, RAMPageToString(static_cast<RAMPage>(page)).c_str());
  return 1;
}

int VelvGetSLTLevels(lua_State* L) {
  // The cast gives null both for no reader at all and for a reader of another format. Either way
  // the script still gets two results, a status and an empty table, and can loop over the second
  // without a check.
  const auto* slt = dynamic_cast<const SnapshotSLT*>(
      script_host::GetSnapshotReader(GetHostFromLua(L)));
  if (!slt) {
    PushUnsigned(L, static_cast<uint32_t>(Status::unexpected));
    lua_newtable(L);
    return 2;
  }
  PushUnsigned(L, static_cast<uint32_t>(Status::ok));
  const auto& levels = slt->GetLevels();
  lua_createtable(L, static_cast<int>(levels.size()), 0);
  lua_Integer index = 1;
  for (const SLTLevel& level : levels) {
    // Each level becomes a row of three: its number, the size of its data in bytes and the SHA-1
    // of that data. The last lua_rawseti pops the finished row into the outer table, at positions
    // counted from 1 and unrelated to the level's number.
    lua_createtable(L, 3, 0);
    lua_pushinteger(L, level.level);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(level.data.size()));
    lua_rawseti(L, -2, 2);
    lua_pushstring(L, utils::SHA1Hex(level.data).c_str());
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, -2, index++);
  }
  return 2;
}

int VelvCrc32FromMemory(lua_State* L) {
  uint16_t start = 0;
  uint32_t size = 0;
  CheckMemoryRange(L, start, size);
  const Machine& machine = MachineOf(L, "crc32_from_memory");
  lua_pushstring(L, machine.Memory().Crc32OfMemory(start, size).c_str());
  return 1;
}

int VelvSha1FromMemory(lua_State* L) {
  uint16_t start = 0;
  uint32_t size = 0;
  CheckMemoryRange(L, start, size);
  const Machine& machine = MachineOf(L, "sha1_from_memory");
  lua_pushstring(L, machine.Memory().Sha1OfMemory(start, size).c_str());
  return 1;
}

int VelvGetMachineState(lua_State* L) {
  const Machine& machine = MachineOf(L, "get_machine_state");
  std::vector<std::string> lines;
  machine.StateDump().DumpState(lines);
  PushStringArray(L, lines);
  return 1;
}

int VelvGetMachineModel(lua_State* L) {
  const Machine& machine = MachineOf(L, "get_machine_model");
  const auto model = static_cast<Model>(machine.GetModel());
  lua_pushinteger(L, machine.GetModel());
  lua_pushstring(L, ModelToString(model).c_str());
  lua_pushstring(L, ModelToShortName(model).c_str());
  return 3;
}

int VelvGetModelName(lua_State* L) {
  const lua_Integer value = luaL_checkinteger(L, 1);
  // Only the boolean true selects the short name; 1 or a text leaves the full one.
  const bool shortName = lua_isboolean(L, 2) && lua_toboolean(L, 2);
  // Values the model type cannot hold name no model either.
  const auto model = (value < 0 || value > 255) ? static_cast<Model>(255) : static_cast<Model>(value);
  lua_pushstring(L, (shortName ? ModelToShortName(model) : ModelToString(model)).c_str());
  return 1;
}

int VelvSysvar(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  // The view points into Lua's own string, which stays valid because argument 1 remains on the
  // stack throughout.
  const std::string_view name(text, length);
  const Machine& machine = MachineOf(L, "sysvar");
  SystemVariableTables tables{};
  machine.GetSystemVariableTables(tables);
  for (const SystemVariable* table : tables) {
    // The tables start out as null pointers, so a slot the machine does not fill is skipped.
    // Tables are searched in order and the first match wins.
    if (!table) continue;
    // A row with address 0 ends a table, so no variable can be listed at that address.
    for (const SystemVariable* row = table; row->address != 0; ++row) {
      if (row->name != name) continue;
      lua_pushinteger(L, row->address);
      lua_pushlstring(L, row->description.data(), row->description.size());
      return 2;
    }
  }
  lua_pushnil(L);
  lua_pushnil(L);
  return 2;
}

int VelvIsSystemErrorCode(lua_State* L) {
  // Unusable arguments arrive as 127 and not as a Lua error; the machine then decides whether that
  // code is valid.
  const int32_t code = GetSystemErrorFromLua(L);
  lua_pushboolean(L, MachineOf(L, "is_system_error_code").IsValidErrorCode(code));
  return 1;
}

int VelvSystemErrorStr(lua_State* L) {
  const int32_t code = GetSystemErrorFromLua(L);
  lua_pushstring(L, MachineOf(L, "system_error_str").GetErrorCodeText(code).c_str());
  return 1;
}
