/*
 * Gives the native functions of the Lua module their shared helpers for arguments, results and
 * access to the host. GetHostFromLua finds the context behind a Lua state, and the host, machine
 * and settings helpers start from it. LuaNamedParams copies table entries into C++ values, either
 * against a declared list or as they come. Readers that raise a Lua error do not return to their
 * caller, and the Push helpers leave their result on top of the stack.
 */
#include "core/scripting/lua_binding.h"

#include <algorithm>
#include <string_view>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/foundations/text_utils.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/script_host.h"

MachineContext* GetHostFromLua(lua_State* L) {
  // A state that an interface built reaches it through its extra space,
  // without a look-up.
  if (LuaInterface* lua = LuaInterface::FromLua(L)) return &lua->GetContext();
  // A missing registry entry reads as nil, for which lua_touserdata gives null, so the caller gets
  // a null context rather than an error.
  lua_getfield(L, LUA_REGISTRYINDEX, kLuaHostRegistryKey);
  void* host = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return static_cast<MachineContext*>(host);
}

namespace {

// The text of a table key: a string as it is, a number as its decimal text
// (converted from a copy, so that lua_next keeps walking correctly).
bool KeyText(lua_State* L, int keyIndex, std::string& out) {
  const int type = lua_type(L, keyIndex);
  // A string key can be read in place, because lua_tolstring changes a stack slot only when it
  // holds a number.
  if (type == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, keyIndex, &length);
    out.assign(text, length);
    return true;
  }
  if (type == LUA_TNUMBER) {
    lua_pushvalue(L, keyIndex);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out.assign(text, length);
    lua_pop(L, 1);
    return true;
  }
  // Callers reuse one string for the whole walk, so it is cleared here lest the previous key's
  // text remain.
  out.clear();
  return false;
}

// The value at `index` as a parameter value; false for tables, functions
// and the like.
bool ParamValue(lua_State* L, int index, LuaNamedParamValue& out) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      out = lua_toboolean(L, index) != 0;
      return true;
    case LUA_TNUMBER:
      // Only the integer subtype becomes int64_t: 2 is kept as a number, while 2.0 falls through
      // and is kept as text.
      if (lua_isinteger(L, index)) {
        out = static_cast<int64_t>(lua_tointeger(L, index));
        return true;
      }
      [[fallthrough]];
    case LUA_TSTRING: {
      lua_pushvalue(L, index);  // a float becomes its Lua text ("2.0") on the copy
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      // The text is copied before the pop, since the stack copy may be all that keeps a converted
      // float's string alive.
      out = std::string(text, length);
      lua_pop(L, 1);
      return true;
    }
    default:
      return false;
  }
}

// Folds only A to Z and does not depend on the locale; other bytes must match exactly.
bool EqualsNoCaseASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The order of the calls matters, because functions read the parameters back by position.
void LuaNamedParams::Declare(std::string name, bool mandatory) {
  LuaNamedParam param;
  param.name = std::move(name);
  param.mandatory = mandatory;
  m_params.push_back(std::move(param));
}

void LuaNamedParams::Require(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TTABLE) {
    // The walk pushes keys and values, which would shift a negative index away from the table.
    const int table = lua_absindex(L, index);
    std::string key;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      if (KeyText(L, -2, key)) {
        for (LuaNamedParam& param : m_params) {
          if (param.name != key) continue;
          // An entry whose value is a table or function leaves found unset, so a mandatory
          // parameter given that way is reported as missing. Keys that were not declared are
          // ignored.
          if (ParamValue(L, -1, param.value)) param.found = true;
          break;
        }
      }
      // Drops the value but leaves the key, which lua_next needs to find the next entry.
      lua_pop(L, 1);
    }
  }
  // Checked in order of declaration, so with several missing the error names the one declared
  // first. An optional parameter that was not given keeps the value false and found unset.
  for (const LuaNamedParam& param : m_params) {
    if (param.mandatory && !param.found) {
      luaL_error(L, "Missing mandatory named parameter: %s", param.name.c_str());
    }
  }
}

void LuaNamedParams::Parse(lua_State* L) {
  if (lua_type(L, 1) != LUA_TTABLE) luaL_error(L, "Expected a name parameter table");
  std::string key;
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    KeyText(L, -2, key);
    LuaNamedParam param;
    if (ParamValue(L, -1, param.value)) {
      param.name = key;
      param.found = true;
      m_params.push_back(std::move(param));
    }
    lua_pop(L, 1);
  }
  // lua_next walks in no specified order; sorting gives the same sequence for the same names.
  std::sort(m_params.begin(), m_params.end(),
            [](const LuaNamedParam& a, const LuaNamedParam& b) { return a.name < b.name; });
}

void WriteNamedParamValue(std::ostream& out, const LuaNamedParamValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) {
    out << (*flag ? "1" : "0");
  } else if (const int64_t* number = std::get_if<int64_t>(&value)) {
    out << *number;
  } else {
    // The variant has just three types, so what is neither flag nor number must be text.
    out << std::get<std::string>(value);
  }
  out << '\n';
}

// luaL_checklstring also accepts a number and turns the stack slot itself into a string, so 12
// arrives as "12". Other types raise an argument error.
std::string CheckTextArg(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, index, &length);
  return std::string(text, length);
}

std::string_view CheckTextView(lua_State* L, int index) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, index, &length);
  return std::string_view(text, length);
}

std::filesystem::path PathArg(lua_State* L, int index) { return utils::UTF8ToPath(CheckTextArg(L, index)); }

void PushText(lua_State* L, std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }

MachineHost& RequireHost(lua_State* L, const char* function) {
  MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L));
  // luaL_error jumps out and does not return, so the dereference below is reached only with a
  // host.
  if (!host) luaL_error(L, "%s: no host", function);
  return *host;
}

Machine* MachineOrNull(lua_State* L) { return script_host::GetMachine(GetHostFromLua(L)); }

// The stored setting changes even when the script has no host. With one, ApplySettings runs only
// if the host's own value differs, which is tested apart from the stored value because the two may
// disagree.
bool SetSettingSwitch(lua_State* L, bool Config::*stored, bool MachineSettings::*held, bool on) {
  Config& config = Config::Get();
  const bool old = config.*stored;
  config.*stored = on;
  if (MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L))) {
    if (host->GetSettings().*held != on) {
      // The change is made on a copy of the settings, and ApplySettings gets the whole set with
      // just this switch altered.
      MachineSettings changed = host->GetSettings();
      changed.*held = on;
      host->ApplySettings(changed);
    }
  }
  return old;
}

Machine& MachineOf(lua_State* L, const char* function) {
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  if (!machine) luaL_error(L, "%s: no machine", function);
  return *machine;
}

// The type test keeps out strings such as "7", and the subtype test keeps out floats such as 7.0.
bool IsLuaInteger(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TNUMBER && lua_isinteger(L, index);
}

// There is no Lua truthiness here: 0, nil or a string gives the default, and only true or false
// overrides it.
bool GetFlagArg(lua_State* L, int index, bool byDefault) {
  if (lua_type(L, index) != LUA_TBOOLEAN) return byDefault;
  return lua_toboolean(L, index) != 0;
}

// Lets the caller tell an explicit false from an argument that was not given.
std::optional<bool> OptionalFlagArg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TBOOLEAN) return std::nullopt;
  return lua_toboolean(L, index) != 0;
}

unsigned CheckMicrodriveUnitArg(lua_State* L, int index) {
  // A float such as 3.0 is not a Lua integer and so selects unit 1, whereas the integer 9 raises
  // the range error.
  if (!IsLuaInteger(L, index)) return 1;
  const lua_Integer unit = lua_tointeger(L, index);
  if (unit >= 1 && unit <= 8) return static_cast<unsigned>(unit);
  luaL_error(L, "Microdrive unit number of range: %d", static_cast<int32_t>(unit));
  return 1;
}

void PushStringArray(lua_State* L, const std::vector<std::string>& texts) {
  lua_createtable(L, static_cast<int>(texts.size()), 0);
  lua_Integer index = 1;
  for (const std::string& text : texts) {
    lua_pushlstring(L, text.data(), text.size());
    // lua_rawseti pops the text it stores, so the table is back on top for the next round and at
    // the end.
    lua_rawseti(L, -2, index++);
  }
}

uint32_t PushUnsigned(lua_State* L, uint32_t value) {
  // Widening from unsigned keeps large values positive: 0xFFFFFFFF is pushed as 4294967295, not
  // -1.
  lua_pushinteger(L, static_cast<lua_Integer>(value));
  return value;
}

int PushStatus(lua_State* L, Status status) {
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

std::string FormatNumberInBase(int64_t value, int bits) {
  // Picks the narrowest width that holds the value: 255 gives "$FF", 256 gives "$0100" and 65536
  // gives "$00010000".
  if (bits == 0) {
    if (value < 0x100) {
      bits = 8;
    } else if (value < 0x10000) {
      bits = 16;
    } else if (value < 0x100000000LL) {
      bits = 32;
    } else {
      bits = 64;
    }
  }
  const uint64_t raw = static_cast<uint64_t>(value);
  // A width given by the caller is not checked against the value; the casts keep the low bits, so
  // 0x1234 at 8 bits gives "$34". Widths other than 8, 16 and 32 print all 16 digits.
  switch (bits) {
    case 8: return utils::HexByte(static_cast<uint8_t>(raw));
    case 16: return utils::HexWord(static_cast<uint16_t>(raw));
    case 32: return utils::HexDword(static_cast<uint32_t>(raw));
    default: return utils::HexQword(raw);
  }
}

MessageStyle GetMessageTypeArg(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING) {
    static constexpr const char* kNames[] = {"information", "warning", "error", "success"};
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    for (int32_t i = 0; i < 4; ++i) {
      if (EqualsNoCaseASCII(kNames[i], std::string_view(text, length))) {
        // The position in kNames becomes the enum value, so "Warning" in any letter case gives 1.
        // The order of the names must stay in step with MessageStyle.
        return static_cast<MessageStyle>(i);
      }
    }
    luaL_error(L, "Unrecognised info_message type of '%s'", text);
  } else if (IsLuaInteger(L, 2)) {
    const lua_Integer type = lua_tointeger(L, 2);
    if (type >= 0 && type <= 3) return static_cast<MessageStyle>(type);
    luaL_error(L, "Invalid message type of '%d'", static_cast<int32_t>(type));
  }
  // Reached when argument 2 is neither a string nor a Lua integer, so nil, a boolean or 1.0 also
  // gives information.
  return MessageStyle::info;
}

// Counts each entry by walking the table, where Lua's # operator looks only at the array sequence:
// {1, 2, x = 3} gives 3.
int VelvTableSize(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_Integer count = 0;
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    ++count;
    lua_pop(L, 1);
  }
  lua_pushinteger(L, count);
  return 1;
}
