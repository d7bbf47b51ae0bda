// velv functions for the host's cassette deck: its blocks, where to play
// from, whether the tape starts with machine code, inserting and ejecting.

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"
#include "core/machine/machine_tape_deck.h"
#include "core/tape/cassette_block.h"

namespace {

// The host's deck; null when the host has none.
MachineTapeDeck* DeckOf(lua_State* L) {
  MachineContext* host = GetHostFromLua(L);
  // A missing host and a host without a deck look the same to the callers.
  return host ? host->GetTapeDeck() : nullptr;
}

// Gives 0 for a null deck and for a deck without a tape. The range checks below then fail for any
// number, which is why they may use the deck afterwards without testing it for null.
std::size_t BlockCount(const MachineTapeDeck* deck) {
  return deck && deck->HasTape() ? deck->GetBlocks().size() : 0;
}

// The block's table; empty for null.
void PushTapeBlockTable(lua_State* L, const CassetteBlock* block, uint64_t position) {
  lua_newtable(L);
  if (!block) return;
  // The deck has worked out the description, with the file name and the
  // additional lines, and keeps it in the block.
  const std::string& info = block->GetDescription();
  // The key is set only when the block has a name; otherwise the script reads nil.
  if (block->GetFileName()) {
    lua_pushlstring(L, block->GetFileName()->data(), block->GetFileName()->size());
    lua_setfield(L, -2, "filename");
  }
  lua_pushinteger(L, static_cast<lua_Integer>(position));
  lua_setfield(L, -2, "tape_block_num");
  lua_pushinteger(L, static_cast<lua_Integer>(block->type));
  lua_setfield(L, -2, "type");
  lua_pushlstring(L, info.data(), info.size());
  lua_setfield(L, -2, "info");
  // With no additional lines the key is left out, so a script must allow for nil here.
  if (!block->GetDescriptionLines().empty()) {
    lua_createtable(L, static_cast<int>(block->GetDescriptionLines().size()), 0);
    // Lua sequences start at 1; lua_rawseti pops the line it stores.
    lua_Integer index = 1;
    for (const std::string& line : block->GetDescriptionLines()) {
      lua_pushlstring(L, line.data(), line.size());
      lua_rawseti(L, -2, index++);
    }
    lua_setfield(L, -2, "addl_info");
  }
  lua_pushboolean(L, !block->checksumError);
  lua_setfield(L, -2, "ok");
}

}  // namespace

int VelvGetNumTapeBlocks(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(BlockCount(DeckOf(L))));
  return 1;
}

int VelvGetTapeBlock(lua_State* L) {
  const lua_Integer index = luaL_checkinteger(L, 1);
  MachineTapeDeck* deck = DeckOf(L);
  const CassetteBlock* block = nullptr;
  // Blocks count from 0 here: with three blocks, 0 to 2 are valid and 3 gives bad_param.
  if (index >= 0 && static_cast<uint64_t>(index) < BlockCount(deck)) {
    block = deck->GetDescribedBlock(static_cast<uint64_t>(index));
  }
  PushUnsigned(L, static_cast<uint32_t>(block ? Status::ok : Status::bad_param));
  // On failure an empty table is still pushed, so the script gets two values either way. A
  // negative index does no harm in the cast, as the position goes unused when the block is null.
  PushTapeBlockTable(L, block, static_cast<uint64_t>(index));
  return 2;
}

int VelvTapePlayFromBlock(lua_State* L) {
  const lua_Integer number = luaL_checkinteger(L, 1);
  MachineTapeDeck* deck = DeckOf(L);
  bool played = false;
  // Blocks count from 1 here, unlike in get_tape_block: with three blocks, 3 is the last and moves
  // the deck to index 2. Playing resumes only if that move succeeds.
  if (number >= 1 && static_cast<uint64_t>(number) <= BlockCount(deck) &&
      deck->MoveToBlock(static_cast<uint64_t>(number - 1))) {
    deck->Resume();
    played = true;
  }
  lua_pushboolean(L, played);
  return 1;
}

int VelvTapeIsCodeLoader(lua_State* L) {
  const MachineTapeDeck* deck = DeckOf(L);
  lua_pushboolean(L, deck && Speccy::IsCodeLoaderTape(*deck));
  return 1;
}

int VelvInsertTape(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const std::string path(text, length);
  MachineTapeDeck* deck = DeckOf(L);
  // Stands as the result when there is no deck; otherwise InsertTape's status replaces it.
  Status status = Status::hardware_not_present;
  if (deck) {
    auto source = std::make_shared<DataSource>();
    source->SetPath(utils::UTF8ToPath(path));
    status = deck->InsertTape(source);
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

int VelvEjectTape(lua_State* L) {
  // Without a deck this does nothing and raises no error.
  if (MachineTapeDeck* deck = DeckOf(L)) deck->Eject();
  return 0;
}

int VelvIsTapePresent(lua_State* L) {
  const MachineTapeDeck* deck = DeckOf(L);
  lua_pushboolean(L, deck && deck->HasTape());
  return 1;
}
