#pragma once

// Helpers shared by the velv module's native functions. The functions
// themselves are declared by their lines in velv_entries.inc and defined in
// the velv_<area>.cpp files; each follows the conventions of lua_binding.h.

#include <cstdint>
#include <set>

#include <lua.hpp>

// The file-type and file-class lists of dir and velv.is_supported_*: the
// Lua integers of the table at `index` (nothing when it is not a table),
// each checked against the type's or class's range.
void ParseFileTypeFilterTable(lua_State* L, std::set<int32_t>& set, int index);
void ParseFileClassFilterTable(lua_State* L, std::set<int32_t>& set, int index);
