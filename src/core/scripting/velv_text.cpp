// velv functions that format numbers, count and compare lines, tidy BASIC
// text, and read the Spectrum screen's layout and its text.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/foundations/memview.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

// The bit count of velv.hex and velv.to_base: 0, 8, 16 and 32 as given,
// anything else 64.
int BitsArg(lua_State* L, int index) {
  // A missing or non-integer argument is the same as an explicit 0.
  if (!IsLuaInteger(L, index)) return 0;
  const lua_Integer bits = lua_tointeger(L, index);
  return (bits == 0 || bits == 8 || bits == 16 || bits == 32) ? static_cast<int>(bits) : 64;
}

// A table item of velv.hex as a number: integers, floats with an integral
// value and texts that read wholly as such; 0 for anything else.
int64_t HexItem(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
      // The conversion reports whether it was exact: 3.0 gives 3, while 3.5 fails and gives 0.
      int isInteger = 0;
      const lua_Integer value = lua_tointegerx(L, index, &isInteger);
      return isInteger ? value : 0;
    }
    case LUA_TSTRING: {
      // lua_stringtonumber pushes the number only on success, so this early return has nothing to
      // pop, whereas the path below must pop once. "0x10" gives 16; "3.5" converts but is not
      // integral and gives 0.
      if (lua_stringtonumber(L, lua_tostring(L, index)) == 0) return 0;
      int isInteger = 0;
      const lua_Integer value = lua_tointegerx(L, -1, &isInteger);
      lua_pop(L, 1);
      return isInteger ? value : 0;
    }
    default:
      return 0;
  }
}

// The views point into the caller's text and copy nothing, so that text must outlive them. In
// compare_lines the arguments on the Lua stack keep it alive.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  memview(text).ForEachLine([&lines](memview line, size_t) {
    lines.push_back(line.str());
    return true;
  });
  return lines;
}

}  // namespace

// ---- Numbers -----------------------------------------------------------------------------

int VelvHex(lua_State* L) {
  const int bits = BitsArg(L, 2);
  if (lua_istable(L, 1)) {
    // A table yields one result per item, returned as separate values and not as a table.
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
      const int64_t value = HexItem(L, -1);
      lua_pop(L, 1);
      // The key stays on top for the walk; each text goes beneath it.
      luaL_checkstack(L, 2, "too many items");
      PushText(L, FormatNumberInBase(value, bits));
      // Swaps the new text with the key, so finished texts pile up below while lua_next finds its
      // key on top. The last lua_next pops the key, leaving exactly count texts there.
      lua_insert(L, -2);
      ++count;
    }
    return count;
  }
  // A string argument is dumped byte by byte and ignores the bit count: "255" gives "323535".
  // Inside a table the same text is read as the number 255.
  if (lua_type(L, 1) == LUA_TSTRING) {
    const std::string_view bytes = CheckTextView(L, 1);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
      // char may be signed, and a byte such as 0xFF would then give a negative index into the
      // digits.
      const auto byte = static_cast<uint8_t>(c);
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
    PushText(L, text);
    return 1;
  }
  PushText(L, FormatNumberInBase(luaL_checkinteger(L, 1), bits));
  return 1;
}

int VelvToBase(lua_State* L) {
  const lua_Integer value = luaL_checkinteger(L, 1);
  // Without an integer base the debugger's number setting decides between 16 and 10.
  lua_Integer base = Config::Get().DebuggerResolveInHex ? 16 : 10;
  if (IsLuaInteger(L, 2)) {
    base = lua_tointeger(L, 2);
    if (base != 2 && base != 10 && base != 16) {
      luaL_error(L, "Invalid base of %d at position %d", static_cast<int32_t>(base), 2);
    }
  }
  // The third argument depends on the base: a width limited to 0 to 64 for base 2, a bit count
  // read through BitsArg for base 16, and ignored for base 10.
  lua_Integer width = IsLuaInteger(L, 3) ? lua_tointeger(L, 3) : 0;
  if (base == 2) {
    if (width < 0) width = 0;
    if (width > 64) width = 64;
    PushText(L, "0b" + utils::ToBinaryString(static_cast<uint64_t>(value), static_cast<uint32_t>(width)));
  } else if (base == 10) {
    PushText(L, std::to_string(value));
  } else {
    PushText(L, FormatNumberInBase(value, BitsArg(L, 3)));
  }
  return 1;
}

// ---- Text ----------------------------------------------------------------------------------

int VelvLineCount(lua_State* L) {
  lua_Integer count = 0;
  memview(CheckTextView(L, 1)).ForEachLine([&count](memview, size_t) {
    ++count;
    return true;
  });
  lua_pushinteger(L, count);
  return 1;
}

int VelvCompareLines(lua_State* L) {
  const std::vector<std::string_view> first = SplitLines(CheckTextView(L, 1));
  const std::vector<std::string_view> second = SplitLines(CheckTextView(L, 2));
  // 0 means equal, 1 a different number of lines, 2 a differing line. Lines are compared only if
  // the counts match.
  lua_Integer outcome = 0;
  std::size_t differing = 0;
  if (first.size() != second.size()) {
    outcome = 1;
  } else {
    for (std::size_t i = 0; i < first.size(); ++i) {
      if (first[i] != second[i]) {
        outcome = 2;
        // The index counts from 0 and stays 0 for the other outcomes, so it has meaning only with
        // outcome 2. "a\nb" against "a\nc" gives 2, 2, 2, 1, "b", "c".
        differing = i;
        break;
      }
    }
  }
  lua_pushinteger(L, outcome);
  lua_pushinteger(L, static_cast<lua_Integer>(first.size()));
  lua_pushinteger(L, static_cast<lua_Integer>(second.size()));
  lua_pushinteger(L, static_cast<lua_Integer>(differing));
  if (outcome == 2) {
    lua_pushlstring(L, first[differing].data(), first[differing].size());
    lua_pushlstring(L, second[differing].data(), second[differing].size());
  } else {
    // Empty texts fill the last two places, so that six results are returned whatever the outcome.
    lua_pushliteral(L, "");
    lua_pushliteral(L, "");
  }
  return 6;
}

int VelvCompressBasicLines(lua_State* L) {
  PushText(L, utils::CompressBASICLines(CheckTextView(L, 1)));
  return 1;
}

// ---- The screen ----------------------------------------------------------------------------

int VelvSpectrumScreenAddress(lua_State* L) {
  const lua_Integer x = luaL_checkinteger(L, 1);
  const lua_Integer y = luaL_checkinteger(L, 2);
  // Whole values are compared, so that no value outside the screen wraps
  // onto it.
  if (x < 0 || x > 255 || y < 0 || y > 191) {
    lua_pushnil(L);
    return 1;
  }
  // The screen's rows are interleaved: the top two bits of y choose the third, the low three the
  // pixel line, the middle three the character row. For x = 20, y = 100 this is 16384 + 2048 +
  // 1024 + 128 + 2 = 19586.
  lua_pushinteger(L, 16384 + (y & 0xC0) * 32 + (y & 7) * 256 + (y & 0x38) * 4 + x / 8);
  return 1;
}

int VelvDateAs10DigitString(lua_State* L) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions; a tm_mon of 2 prints as 03.
  PushText(L, fmt::format("{}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  return 1;
}

int VelvGetScreenAsText(lua_State* L) {
  // Mode 0 keeps all rows, 1 drops blank rows and closes the gaps, 2 drops them but keeps the row
  // numbers. For the rows "A", blank, "B", mode 1 stores B at 2 and mode 2 stores it at 3.
  lua_Integer mode = 0;
  if (IsLuaInteger(L, 1)) {
    mode = lua_tointeger(L, 1);
    if (mode < 0 || mode > 2) luaL_error(L, "mode out of range (%d)", static_cast<int32_t>(mode));
  }
  std::vector<std::string> lines;
  MachineOf(L, "get_screen_as_text").ScreenToText(lines);
  lua_createtable(L, static_cast<int>(lines.size()), 0);
  lua_Integer next = 1;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string& line = lines[row];
    // An empty row counts as blank, as does one made up of spaces only.
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (mode != 0 && blank) continue;
    PushText(L, line);
    // Mode 2 leaves holes in the table, so scripts should walk it with pairs and not rely on its
    // length.
    lua_rawseti(L, -2, mode == 2 ? static_cast<lua_Integer>(row + 1) : next++);
  }
  return 1;
}

int VelvSaveScreenAsText(lua_State* L) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextView(L, 1));
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  // A missing machine is reported as a status, which the script can test like a failed save.
  const Status status = machine ? machine->SaveScreenAsText(path) : Status::no_machine;
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}
