// velv functions that list BASIC programs: the one in the machine's memory
// and those on the tape in the host's deck.

#include "core/scripting/velv_basic_programs.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/foundations/status.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

// The length is passed explicitly, so zero bytes inside the text reach the script.
void PushString(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
}

void PushProgramLinesTable(lua_State* L, const BasicProgramBlock& block, bool byLine) {
  const int count = static_cast<int>(block.programLines.size());
  if (byLine) {
    // A line number met twice keeps its last text.
    lua_createtable(L, 0, count);
    for (const auto& [number, text] : block.programLines) {
      PushString(L, text);
      lua_rawseti(L, -2, static_cast<lua_Integer>(number));
    }
  } else {
    lua_createtable(L, count, 0);
    lua_Integer index = 1;
    for (const auto& line : block.programLines) {
      PushString(L, line.second);
      lua_rawseti(L, -2, index++);
    }
  }
}

// Keeps the order of variableLines, counting from 1 as Lua arrays do. An empty list still leaves a
// table on the stack.
void PushVariablesTable(lua_State* L, const BasicProgramBlock& block) {
  lua_createtable(L, static_cast<int>(block.variableLines.size()), 0);
  lua_Integer index = 1;
  for (const auto& [name, value] : block.variableLines) {
    PushString(L, name + "=" + value);
    lua_rawseti(L, -2, index++);
  }
}

}  // namespace

// Net effect on the stack is one table. Each value is pushed above its table, which is why the
// table sits at -2 when the field is set; a push without a matching set would shift every later
// store. An empty listing still gives all four fields, with an empty "blocks".
void PushBasicProgramsTable(lua_State* L, const BasicProgramListing& listing, bool byLine,
                            bool names) {
  lua_createtable(L, 0, 4);
  PushString(L, listing.openingLine);
  lua_setfield(L, -2, "header");
  PushString(L, listing.closingLine);
  lua_setfield(L, -2, "footer");
  PushString(L, listing.tapeName);
  lua_setfield(L, -2, "source");
  lua_createtable(L, static_cast<int>(listing.entries.size()), 0);
  lua_Integer index = 1;
  for (const BasicProgramBlock& block : listing.entries) {
    lua_createtable(L, 0, 5);
    if (names) {
      PushString(L, block.name);
      lua_setfield(L, -2, "filename");
      PushString(L, block.RawNameField());
      lua_setfield(L, -2, "raw_filename");
    }
    // The field is absent, not 0, when the block has no index.
    if (block.blockIndex) {
      lua_pushinteger(L, static_cast<lua_Integer>(*block.blockIndex));
      lua_setfield(L, -2, "tape_block_num");
    }
    PushProgramLinesTable(L, block, byLine);
    lua_setfield(L, -2, "program");
    PushVariablesTable(L, block);
    lua_setfield(L, -2, "vars");
    lua_rawseti(L, -2, index++);
  }
  lua_setfield(L, -2, "blocks");
}

// Returns a status and a listing table. Without a machine the listing stays as constructed, so the
// script gets a table of the usual shape and must look at the status to tell the cases apart.
int VelvGetBasicProgram(lua_State* L) {
  const bool byLine = GetFlagArg(L, 1, false);
  // Kept optional instead of defaulting like byLine, as the machine call takes the empty state
  // too.
  const std::optional<bool> hiddenNumbers = OptionalFlagArg(L, 2);
  BasicProgramListing listing;
  Status status = Status::no_machine;
  if (Machine* machine = script_host::GetMachine(GetHostFromLua(L))) {
    status = machine->ListBASICInMemory(listing, false, hiddenNumbers);
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  PushBasicProgramsTable(L, listing, byLine, false);
  return 2;
}

int VelvGetBasicProgramsFromTape(lua_State* L) {
  const bool byLine = GetFlagArg(L, 1, false);
  const std::optional<bool> hiddenNumbers = OptionalFlagArg(L, 2);
  std::optional<uint64_t> startBlock;
  // Any third argument that is not an integer leaves the start block unset and raises no error.
  if (IsLuaInteger(L, 3)) startBlock = static_cast<uint64_t>(lua_tointeger(L, 3));
  BasicProgramListing listing;
  Status status = Status::no_machine;
  MachineContext* host = GetHostFromLua(L);
  // GetMachine gives null for a null host, so host can be dereferenced inside this branch. The
  // machine is tested before the deck: no_media is reported only when a machine exists.
  if (Machine* machine = script_host::GetMachine(host)) {
    const MachineTapeDeck* deck = host->GetTapeDeck();
    status = deck ? machine->ListTapeBASIC(*deck, listing, hiddenNumbers, startBlock)
                  : Status::no_media;
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  PushBasicProgramsTable(L, listing, byLine, true);
  return 2;
}
