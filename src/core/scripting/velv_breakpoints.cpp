// velv functions for the breakpoints of the current machine: adding and
// amending them from a named-parameter table, enabling, deleting, and
// describing them to scripts as tables.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/database/config.h"
#include "core/foundations/enums.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

// Accepted as a ROM or RAM page number although it lies beyond the last named page.
constexpr uint8_t kAnyPage = 255;

// Read in both directions: from value to name when a breakpoint is described, and from name to
// value when a script sets a type.
struct TypeName {
  uint32_t type;
  const char* name;
};
// Each value is a single bit except the combinations: mem_readwrite is 1 + 2 = 3 and
// port_readwrite is 4 + 8 = 12. Other combinations have no entry, so 5 would be described as a bad
// type.
constexpr TypeName kTypeNames[] = {
    {0, "none"},          {1, "mem_read"},      {2, "mem_write"},  {3, "mem_readwrite"},
    {4, "port_read"},     {8, "port_write"},    {12, "port_readwrite"}, {16, "op_read"},
    {32, "r_countdown"},  {64, "int_taken"},    {128, "di/halt"},  {256, "condition"},
    {512, "int_retriggered"}, {1024, "nmi_taken"},
};
// Indexed by hit mode, so the order is fixed and there must be an entry for every mode up to
// Breakpoint::kMaxHitMode.
constexpr const char* kHitModeNames[] = {"always", "equal_to", "equal_or_greater",
                                         "multiple_of", "never"};
// The position of a name is cast to ROMType, so "SPEC" is 0 and "ZX81" is 8. Inserting or
// reordering names changes which ROM a script selects.
constexpr const char* kROMNames[] = {"SPEC", "128R0", "128R1", "+2R0", "+2R1", "ZXIF1", "ZXIF2",
                                     "ZX80", "ZX81", "+3R0", "+3R1", "+3R2", "+3R3", "ACE",
                                     "USPCH", "USRC", "MF1", "MF128", "MF3", "SPCMT", "SNPPH"};
// Positions are RAMPage values in the same way: "RAM07" is 7, "RAMMF" 8 and "RAMCH" 9.
constexpr const char* kRAMNames[] = {"RAM00", "RAM01", "RAM02", "RAM03", "RAM04",
                                     "RAM05", "RAM06", "RAM07", "RAMMF", "RAMCH"};

std::string ScriptBreakpointTypeName(uint32_t type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "<Bad Machine::BreakpointType " + utils::HexDword(type) + ">";
}

// The range check keeps a stray mode from indexing past the name table; such a mode is shown in
// hex instead.
std::string BreakpointHitModeName(int32_t mode) {
  if (mode >= 0 && mode <= Breakpoint::kMaxHitMode) return kHitModeNames[mode];
  return "<Bad Machine::BreakpointHitMode " + utils::HexDword(static_cast<uint32_t>(mode)) + ">";
}

std::string TrimWhiteSpace(const std::string& text) {
  // The cast is needed because std::isspace is undefined for negative char values.
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), isSpace);
  // base() of the reverse search points one past the last character to keep. For blank text first
  // is the end and last is the beginning, so the comparison below fails and an empty string
  // results.
  auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Thrown by a parameter whose value has the wrong kind.
struct WrongKind {};

// Returns a reference into the parameter, valid only as long as the parameter is. Like the two
// readers below, it throws WrongKind instead of converting, and ApplyParams turns that into the
// Lua error.
const std::string& TextOf(const LuaNamedParam& p) {
  if (const auto* text = std::get_if<std::string>(&p.value)) return *text;
  throw WrongKind{};
}
int64_t IntegerOf(const LuaNamedParam& p) {
  if (const auto* value = std::get_if<int64_t>(&p.value)) return *value;
  throw WrongKind{};
}
bool FlagOf(const LuaNamedParam& p) {
  if (const auto* value = std::get_if<bool>(&p.value)) return *value;
  throw WrongKind{};
}
bool IsText(const LuaNamedParam& p) { return std::holds_alternative<std::string>(p.value); }

// Applies one parameter to the working copy; a bad value is a Lua error.
void ApplyParam(lua_State* L, MachineContext* host, const LuaNamedParam& p, Breakpoint& b) {
  const std::string& name = p.name;
  if (name == "id") {
    b.id = static_cast<uint32_t>(IntegerOf(p));
  } else if (name == "type") {
    const std::string& text = TextOf(p);
    for (const TypeName& entry : kTypeNames) {
      // "none" is skipped, so a script can read that name from a breakpoint but cannot set it.
      if (entry.type != 0 && text == entry.name) {
        b.type = entry.type;
        return;
      }
    }
    // Reached only when no name matched, since a match returns from inside the loop. luaL_error
    // does not return.
    luaL_error(L, "Invalid breakpoint type: %s", text.c_str());
  } else if (name == "address") {
    if (IsText(p)) {
      // Starts from the breakpoint's current place, so whatever the parser leaves untouched keeps
      // its value.
      PageDescriptor where = b.GetPageDescriptor();
      if (!script_host::ParseAddress(host, where, TextOf(p))) {
        luaL_error(L, "Invalid breakpoint address: %s", TextOf(p).c_str());
      }
      b.address = where.address;
      b.ramPage = where.ramPage;
      b.rom = where.rom;
    } else {
      // A number sets the address alone and leaves the ROM and RAM page as they were. Only the low
      // 16 bits are kept.
      b.address = static_cast<uint16_t>(IntegerOf(p));
    }
  } else if (name == "address_mask") {
    if (IsText(p)) {
      PageDescriptor where = b.GetPageDescriptor();
      if (!script_host::ParseAddress(host, where, TextOf(p))) {
        luaL_error(L, "Invalid breakpoint address mask: %s", TextOf(p).c_str());
      }
      // Only the address part is used; a page given in the mask text has no effect on the
      // breakpoint.
      b.mask = where.address;
    } else {
      b.mask = static_cast<uint16_t>(IntegerOf(p));
    }
  } else if (name == "rom") {
    if (IsText(p)) {
      const std::string& text = TextOf(p);
      const auto* found = std::find(std::begin(kROMNames), std::end(kROMNames), text);
      if (found == std::end(kROMNames)) luaL_error(L, "Invalid ROM name: %s", text.c_str());
      b.rom = static_cast<ROMType>(found - std::begin(kROMNames));
    } else {
      const auto rom = static_cast<uint8_t>(IntegerOf(p));
      if (rom > kLuaLastROM && rom != kAnyPage) luaL_error(L, "Invalid ROM value: %d", rom);
      b.rom = static_cast<ROMType>(rom);
    }
    // ROM and RAM page exclude each other, so setting one resets the other to any. As parameters
    // are applied in name order, "address" comes first, then "ram", then "rom": a ROM given along
    // with a RAM page wins, and both override a page from the address text.
    b.ramPage = RAMPage::any;
  } else if (name == "ram") {
    if (IsText(p)) {
      const std::string& text = TextOf(p);
      const auto* found = std::find(std::begin(kRAMNames), std::end(kRAMNames), text);
      if (found == std::end(kRAMNames)) luaL_error(L, "Invalid RAM page name: %s", text.c_str());
      b.ramPage = static_cast<RAMPage>(found - std::begin(kRAMNames));
    } else {
      const auto page = static_cast<uint8_t>(IntegerOf(p));
      if (page > kLuaLastRAMPage && page != kAnyPage) luaL_error(L, "Invalid RAM value: %d", page);
      b.ramPage = static_cast<RAMPage>(page);
    }
    b.rom = ROMType::any;
  } else if (name == "condition") {
    b.condition = TrimWhiteSpace(TextOf(p));
  } else if (name == "comment") {
    b.text = TrimWhiteSpace(TextOf(p));
  } else if (name == "snippet") {
    if (IsText(p)) {
      const std::string& text = TextOf(p);
      // A name that matches no snippet leaves 0, meaning none, and raises no error, unlike a
      // number out of range. If two snippets share a name, the lower slot is taken.
      b.snippet = 0;
      const SnippetTable& snippets = Config::Get().snippets;
      for (int n = 1; n <= static_cast<int>(kSnippetCount); ++n) {
        if (EqualIgnoringCase(snippets.Slot(n).name, text)) {
          b.snippet = static_cast<uint64_t>(n);
          break;
        }
      }
    } else {
      const int64_t number = IntegerOf(p);
      // The user snippets are 1 to 10; 0 is none.
      if (number < 0 || number > static_cast<int64_t>(Breakpoint::kMaxSnippet)) {
        luaL_error(L, "Invalid snippet number: %d", static_cast<int>(number));
      }
      b.snippet = static_cast<uint64_t>(number);
    }
  } else if (name == "break_when") {
    const std::string& text = TextOf(p);
    for (int32_t mode = 0; mode <= Breakpoint::kMaxHitMode; ++mode) {
      if (text == kHitModeNames[mode]) {
        b.hitMode = mode;
        return;
      }
    }
    luaL_error(L, "Invalid %s value of \"%s\"", "break_when", text.c_str());
  } else if (name == "break_when_count") {
    b.hitParameter = static_cast<uint32_t>(IntegerOf(p));
  } else if (name == "one_shot") {
    b.oneShot = FlagOf(p);
  } else if (name == "notify") {
    b.showMessage = FlagOf(p);
  } else if (name == "pause") {
    b.pauseOnHit = FlagOf(p);
  } else {
    // An unknown name is only logged, and the remaining parameters are still applied.
    VelvyLog::Get().Log(1, "[LUAI] Ignoring unknown breakpoint parameter with name \"" + name +
                               "\"");
  }
}

// Used only for the error message. The last line relies on text being the one kind left after the
// flag and the integer.
std::string ValueText(const LuaNamedParamValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  return std::get<std::string>(value);
}

// Applies every parameter in name order. A value of the wrong kind raises
// "Invalid breakpoint "<name>" parameter: <value>" and a line feed.
void ApplyParams(lua_State* L, MachineContext* host, const LuaNamedParams& params,
                 Breakpoint& b) {
  for (const LuaNamedParam& p : params.Params()) {
    // Carries the failure out of the handler. luaL_error leaves the function without returning, so
    // it is called only after the catch block has ended and the exception has been released.
    bool wrongKind = false;
    try {
      ApplyParam(L, host, p, b);
    } catch (const WrongKind&) {
      wrongKind = true;
    }
    if (wrongKind) {
      const std::string message =
          "Invalid breakpoint \"" + p.name + "\" parameter: " + ValueText(p.value) + "\n";
      // Passed through "%s" so that a percent sign in the script's value is not read as a format.
      luaL_error(L, "%s", message.c_str());
    }
  }
}

// Expects the target table on top of the stack and leaves it there, as the other two setters do.
void SetField(lua_State* L, const char* key, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  lua_setfield(L, -2, key);
}
void SetField(lua_State* L, const char* key, lua_Integer value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, key);
}
// Separate from SetField because a bool passed there would convert to lua_Integer and reach the
// script as 0 or 1.
void SetFlag(lua_State* L, const char* key, bool value) {
  lua_pushboolean(L, value);
  lua_setfield(L, -2, key);
}

// Pushes one table. Names match those ApplyParam reads where a field can be set; "enabled",
// "hit_count", "symbol_refs", "system" and "pc" are for reading only, and passing them back merely
// logs a warning.
void PushBreakpointTable(lua_State* L, const Breakpoint& b) {
  // The number of fields set below. It only reserves space, so a wrong count costs time, not
  // correctness.
  lua_createtable(L, 0, 17);
  SetField(L, "id", static_cast<lua_Integer>(b.id));
  SetField(L, "type", ScriptBreakpointTypeName(b.type));
  std::string address;
  FormatPageDescriptor(address, b.GetPageDescriptor(), true);
  SetField(L, "address", address);
  SetField(L, "address_mask", utils::HexWord(b.mask));
  SetField(L, "condition", b.condition);
  SetField(L, "comment", b.text);
  SetField(L, "snippet", static_cast<lua_Integer>(b.snippet));
  SetField(L, "break_when", BreakpointHitModeName(b.hitMode));
  // Shown as signed 32-bit: 0xFFFFFFFF appears as -1, and passing -1 back as a parameter stores
  // 0xFFFFFFFF again.
  SetField(L, "break_when_count", static_cast<lua_Integer>(static_cast<int32_t>(b.hitParameter)));
  SetFlag(L, "one_shot", b.oneShot);
  SetFlag(L, "notify", b.showMessage);
  SetFlag(L, "pause", b.pauseOnHit);
  SetFlag(L, "enabled", b.enabled);
  SetField(L, "hit_count", static_cast<lua_Integer>(static_cast<int32_t>(b.hitCount)));
  SetField(L, "symbol_refs", b.conditionValues);
  SetFlag(L, "system", b.hidden);
  SetField(L, "pc", static_cast<lua_Integer>(b.pcAtHit));
}

// Raises a Lua error when the argument is not an integer; otherwise the low 32 bits are the id.
uint32_t IdArg(lua_State* L, int index) {
  return static_cast<uint32_t>(luaL_checkinteger(L, index));
}

}  // namespace

// Starts from a default Breakpoint, so parameters the script leaves out keep the type's initial
// values. Any bad parameter raises its error before the breakpoint is added.
int VelvAddBreakpoint(lua_State* L) {
  MachineContext* host = GetHostFromLua(L);
  LuaNamedParams params;
  params.Parse(L);
  Machine& machine = MachineOf(L, "add_breakpoint");
  Breakpoint b;
  ApplyParams(L, host, params, b);
  lua_pushinteger(L, machine.Breakpoints().AddBreakpoint(b));
  return 1;
}

// Applies the parameters twice. The first pass fills a blank breakpoint, just to learn the id and
// to reject bad values; the second works on a copy of the existing breakpoint, so fields the
// script did not name are kept. The returned flag is inverted: true for an unknown id, otherwise
// the negation of what AmendBreakpoint returns.
int VelvAmendBreakpoint(lua_State* L) {
  MachineContext* host = GetHostFromLua(L);
  LuaNamedParams params;
  params.Parse(L);
  Machine& machine = MachineOf(L, "amend_breakpoint");
  Breakpoint b;
  ApplyParams(L, host, params, b);
  const Breakpoint* current = machine.Breakpoints().FindBreakpoint(b.id);
  if (!current) {
    lua_pushboolean(L, true);
    return 1;
  }
  // Copied, not edited in place, so an error during the second pass leaves the stored breakpoint
  // as it was.
  b = *current;
  ApplyParams(L, host, params, b);
  lua_pushboolean(L, !machine.Breakpoints().AmendBreakpoint(b));
  return 1;
}

int VelvDeleteAllBreakpoints(lua_State* L) {
  MachineOf(L, "delete_all_breakpoints").Breakpoints().DeleteAllBreakpoints();
  return 0;
}

int VelvDeleteBreakpoint(lua_State* L) {
  const uint32_t id = IdArg(L, 1);
  lua_pushboolean(L, MachineOf(L, "delete_breakpoint").Breakpoints().DeleteBreakpoint(id));
  return 1;
}

// One function serves both directions: without a second argument it enables, with false it
// disables.
int VelvEnableBreakpoint(lua_State* L) {
  const uint32_t id = IdArg(L, 1);
  const bool on = GetFlagArg(L, 2, true);
  lua_pushboolean(L, MachineOf(L, "enable_breakpoint").Breakpoints().EnableBreakpoint(id, on));
  return 1;
}

int VelvIsBreakpoint(lua_State* L) {
  const uint32_t id = IdArg(L, 1);
  lua_pushboolean(L, MachineOf(L, "is_breakpoint").Breakpoints().FindBreakpoint(id) != nullptr);
  return 1;
}

// Returns an array counted from 1, unlike VelvGetAllBreakpoints, whose keys are the ids
// themselves.
int VelvGetBreakpointIds(lua_State* L) {
  const auto ids = MachineOf(L, "get_breakpoint_ids").Breakpoints().GetBreakpointIds();
  lua_createtable(L, static_cast<int>(ids.size()), 0);
  lua_Integer index = 1;
  for (uint32_t id : ids) {
    lua_pushinteger(L, id);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

// An unknown id gives nil, not an error.
int VelvGetBreakpoint(lua_State* L) {
  const uint32_t id = IdArg(L, 1);
  const Breakpoint* b = MachineOf(L, "get_breakpoint").Breakpoints().FindBreakpoint(id);
  if (!b) {
    lua_pushnil(L);
  } else {
    PushBreakpointTable(L, *b);
  }
  return 1;
}

// The result is keyed by id: ids 2 and 5 give entries 2 and 5 only. Scripts should walk it with
// pairs, since the keys may have gaps. Changing a returned table does not change the breakpoint.
int VelvGetAllBreakpoints(lua_State* L) {
  const Machine& machine = MachineOf(L, "get_all_breakpoints");
  const auto ids = machine.Breakpoints().GetBreakpointIds();
  lua_createtable(L, 0, static_cast<int>(ids.size()));
  for (uint32_t id : ids) {
    if (const Breakpoint* b = machine.Breakpoints().FindBreakpoint(id)) {
      PushBreakpointTable(L, *b);
      lua_rawseti(L, -2, id);
    }
  }
  return 1;
}

// Pushes a table unconditionally, so a script cannot test for nil here as it can with
// VelvGetBreakpoint.
int VelvGetLastBreakpointHit(lua_State* L) {
  PushBreakpointTable(L, MachineOf(L, "get_last_breakpoint_hit").Breakpoints().GetLastHitBreakpoint());
  return 1;
}
