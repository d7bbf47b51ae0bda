#pragma once

// What every native function of the velv module has in common: finding the
// host that owns the calling state, reading named-parameter tables, and a
// few small readers and writers several functions share.
//
// Conventions of the functions: arguments are read with the Lua auxiliary
// library's rules (its argument errors name the position and the function);
// flags count only when they are Lua booleans and optional integers only
// when they are Lua integers; expected failures are results, malformed
// arguments and values out of range are Lua errors; no C++ exception leaves
// a function.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <lua.hpp>

#include "core/foundations/enums.h"
#include "core/foundations/status.h"

class Config;
struct MachineSettings;

class Machine;
class MachineContext;
class MachineHost;

// The highest ROM type and RAM page number a script may name.
inline constexpr uint8_t kLuaLastROM = 20;
inline constexpr uint8_t kLuaLastRAMPage = 9;

// Registry key under which every state with the velv module keeps a light
// userdata pointing at its host's context.
inline constexpr const char* kLuaHostRegistryKey = "__vl2_host";

// The host's context of the calling state (null when the state has none).
MachineContext* GetHostFromLua(lua_State* L);

using LuaNamedParamValue = std::variant<bool, int64_t, std::string>;

struct LuaNamedParam {
  std::string name;
  LuaNamedParamValue value{false};
  bool found = false;
  bool mandatory = false;
};

// The named parameters a function takes as one table. The function declares
// them in a fixed order and reads each by its position afterwards.
class LuaNamedParams {
 public:
  void Declare(std::string name, bool mandatory);
  // Fills the declared parameters from the table at `index` (a value that is
  // not a table fills nothing), then raises "Missing mandatory named
  // parameter: %s" for the first mandatory one not found.
  void Require(lua_State* L, int index);
  // Argument 1 must be a table ("Expected a name parameter table"); takes
  // every usable entry, sorted by name.
  void Parse(lua_State* L);

  std::size_t size() const { return m_params.size(); }
  const LuaNamedParam& operator[](std::size_t i) const { return m_params[i]; }
  const std::vector<LuaNamedParam>& Params() const { return m_params; }

 private:
  std::vector<LuaNamedParam> m_params;
};

// The parameter's value as the type the function expects; a value of
// another type throws std::runtime_error("bad variant access"), the text
// the incorrect-value-type errors show.
template <class T>
const T& NamedParamAs(const LuaNamedParam& param) {
  if (const T* value = std::get_if<T>(&param.value)) return *value;
  throw std::runtime_error("bad variant access");
}

// "1"/"0", decimal or the text itself, then a line end.
void WriteNamedParamValue(std::ostream& out, const LuaNamedParamValue& value);
// The microdrive unit argument: 1 to 8, 1 when not a Lua integer.
unsigned CheckMicrodriveUnitArg(lua_State* L, int index);
// Pushes the texts as an array table (indices from 1).
void PushStringArray(lua_State* L, const std::vector<std::string>& texts);
// Pushes an unsigned 32-bit value (a Status, typically) as an integer.
uint32_t PushUnsigned(lua_State* L, uint32_t value);
// Pushes the status as an integer and returns 1: a function's one result.
int PushStatus(lua_State* L, Status status);
// "$" and 2, 4, 8 or 16 upper-case hex digits; bits 0 picks the width from
// the value.
std::string FormatNumberInBase(int64_t value, int bits);
// The message type of argument 2 (a name such as "warning", or an integer
// 0 to 3); information when absent.
MessageStyle GetMessageTypeArg(lua_State* L);

// A required text argument, whole (zero bytes included).
std::string CheckTextArg(lua_State* L, int index);
// The same without a copy: the view lives while the value is on the stack.
std::string_view CheckTextView(lua_State* L, int index);
// A string argument (UTF-8) as a path.
std::filesystem::path PathArg(lua_State* L, int index);
// Pushes a string with its length (it may hold NULs).
void PushText(lua_State* L, std::string_view text);
// The script's host; an error naming the function when there is none (a
// stand-in owner).
MachineHost& RequireHost(lua_State* L, const char* function);
// The machine of the script's host; an error naming the function when there
// is none.
Machine& MachineOf(lua_State* L, const char* function);
// The machine of the script's host; null when there is none.
Machine* MachineOrNull(lua_State* L);
// Sets a switch of the program's settings and of the script's host's
// settings value (when the script has a host: its ApplySettings), so that
// the running machine follows it and the program stores it; the program's
// value before the change.
bool SetSettingSwitch(lua_State* L, bool Config::*stored, bool MachineSettings::*held, bool on);

// Lua's own flag and optional-integer readers, by the module's rules.
bool GetFlagArg(lua_State* L, int index, bool byDefault);
// Argument `index` when it is a Lua boolean; absent otherwise.
std::optional<bool> OptionalFlagArg(lua_State* L, int index);
bool IsLuaInteger(lua_State* L, int index);

// velv.table_size
int VelvTableSize(lua_State* L);
