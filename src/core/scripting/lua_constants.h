#pragma once

// The constant subtables of the velv module (velv.status, velv.model, ...).
// Each subtable comes from one constant array of {name, length, value}
// entries closed by an entry with an empty name. The arrays are also the
// word lists of the front ends (code completion, the console's listing of
// script constants), so their order is part of the scripting interface.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

struct LuaConstant {
  const char* name;
  uint64_t length;
  int64_t value;
};

// One subtable as LuaInterface::Init attaches it to the module: its name, its
// array and the number of hashed entries the table is created with.
struct LuaConstantSubtable {
  const char* name;
  const LuaConstant* entries;
  int32_t size;
};

extern const LuaConstant kLuaStatusConstants[];
extern const LuaConstant kLuaModelConstants[];
extern const LuaConstant kLuaROMConstants[];
extern const LuaConstant kLuaRAMConstants[];
// In value order like the others, but built from the peripheral table.
extern const LuaConstant* const kLuaPeripheralConstants;
extern const LuaConstant kLuaPeripheralFeatureConstants[];
extern const LuaConstant kLuaJoystickConstants[];
extern const LuaConstant kLuaControllerConstants[];
extern const LuaConstant kLuaFileTypeConstants[];
extern const LuaConstant kLuaFileClassConstants[];
extern const LuaConstant kLuaZ80StateConstants[];
extern const LuaConstant kLuaMsgTypeConstants[];
extern const LuaConstant kLuaTapeBlockTypeConstants[];
extern const LuaConstant kLuaEditionConstants[];

// The subtables in the order they are attached to the module.
std::span<const LuaConstantSubtable> GetLuaConstantSubtables();

// (table name, constant names) for the word lists. Names are views of the
// arrays' texts, no copies.
using LuaConstantNames = std::vector<std::string_view>;
using LuaConstantTableList = std::vector<std::pair<std::string_view, LuaConstantNames>>;

// Appends (name, the names of the array in array order) to the list.
void AddLuaConstantTable(LuaConstantTableList& list, std::string_view name,
                         const LuaConstant* entries);
// Every subtable, in word-list order: file_type, file_class, model, rom, ram,
// peripheral, peripheral_feature, joystick, controller, z80_state, status,
// msg_type, tape_block_type, edition.
LuaConstantTableList GetLuaConstantTables();
