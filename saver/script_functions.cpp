// The saver's module velv: the functions a playing script package finds.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/foundations/zip.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_state.h"
#include "core/snapshot/snapshot_reader.h"
#include "platform/debug_output.h"
#include "platform/folders.h"
#include "saver_script_host.h"
#include "script_manager.h"
#include "velvane.h"

namespace {

// The most of one velv.Log text the log takes.
constexpr std::size_t kMaxPackageLogText = 4096;

// A Lua number or a text Lua can read as one.
bool IsNumber(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

// Drops the fraction towards zero; a value that does not fit gives 0. The test is written as a
// negation so that NaN, which fails both comparisons, also gives 0. The bounds lie one outside the
// range because 2147483647.9 still truncates to a valid 2147483647.
int32_t TruncatedInt(lua_State* L, int index) {
  const lua_Number n = lua_tonumber(L, index);
  if (!(n > -2147483649.0 && n < 2147483648.0)) return 0;
  return static_cast<int32_t>(std::trunc(n));
}

// Pushes two values in either case, so the callers can return 2 whether or not something was
// found; a miss is nil, nil.
void PushEntry(lua_State* L, bool found, const ArchiveEntry& entry) {
  if (!found) {
    lua_pushnil(L);
    lua_pushnil(L);
    return;
  }
  lua_pushlstring(L, entry.name.data(), entry.name.size());
  lua_pushinteger(L, entry.selections);
}

int GetArchiveFolder(lua_State* L) {
  const std::string folder = Config::Get().ArchiveFolder.string();
  lua_pushlstring(L, folder.data(), folder.size());
  return 1;
}

int BuildArchiveList(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(CVelvane::Get().BuildArchiveList()));
  return 1;
}

// Gives the name and selection count of the entry that the library picks next, or nil, nil. The
// optional number only gates the pick: 0 picks nothing, a negative one is an error, and a positive
// one acts like no argument, whatever its size. The fraction goes first, so 0.5 and -0.5 both
// count as 0.
int SelectFileFromArchive(lua_State* L) {
  CVelvane& app = CVelvane::Get();
  // The library is picked from below, so the list is built before.
  app.BuildArchiveList();
  bool record = true;
  if (lua_type(L, 1) == LUA_TNUMBER || (lua_type(L, 1) == LUA_TSTRING && IsNumber(L, 1))) {
    const int32_t n = TruncatedInt(L, 1);
    if (n < 0) ScriptError(L, "SelectFileFromArchive: invalid file number (-ve)");
    record = n != 0;
    if (!record) {
      PushEntry(L, false, ArchiveEntry());
      return 2;
    }
  }
  ArchiveEntry entry;
  const bool found = app.GetLibrary().SelectNext(entry, record);
  PushEntry(L, found, entry);
  return 2;
}

// Returns the first of the matches and drops the others. The argument check comes first because it
// raises a Lua error and does not return.
int FindFileInArchive(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  CVelvane& app = CVelvane::Get();
  app.BuildArchiveList();
  std::vector<ArchiveEntry> entries;
  app.GetLibrary().Search(entries, std::string(text, length), true);
  PushEntry(L, !entries.empty(), entries.empty() ? ArchiveEntry() : entries.front());
  return 2;
}

uint32_t NamedColour(const std::string& name, bool& known) {
  static const struct {
    const char* name;
    uint32_t colour;
  } kNames[] = {{"black", 0xFF000000}, {"blue", 0xFF0000FF},    {"red", 0xFFFF0000},
                {"magenta", 0xFFFF00FF}, {"green", 0xFF00FF00}, {"cyan", 0xFF49DDFF},
                {"yellow", 0xFFFFFF00}, {"white", 0xFFFFFFFF}};
  for (const auto& entry : kNames) {
    // The lengths are compared first because strncasecmp looks at name.size() characters only: "b"
    // would otherwise pass for "black", and an empty name too.
    if (name.size() == std::strlen(entry.name) && strncasecmp(name.c_str(), entry.name, name.size()) == 0) {
      known = true;
      return entry.colour;
    }
  }
  known = false;
  return 0;
}

// Puts a message into the overlay and returns the number that Add gives it, for use with
// IsTextActive. In preview mode the answer is 0 before the arguments are even looked at.
int Text(lua_State* L) {
  CVelvane& app = CVelvane::Get();
  if (app.GetMode() == SaverMode::Preview) {
    lua_pushinteger(L, 0);
    return 1;
  }
  const int type3 = lua_type(L, 3);
  // The coordinates may be texts that read as numbers. The code after this check relies on
  // ScriptError not returning: lua_tolstring gives null for a value that is neither string nor
  // number.
  if (!IsNumber(L, 1) || !IsNumber(L, 2) || (type3 != LUA_TSTRING && type3 != LUA_TNUMBER)) {
    ScriptError(L, "Text syntax error. Should be: Text(x, y, msg [,time to display [,colour]] )");
  }
  const float x = static_cast<float>(lua_tonumber(L, 1));
  const float y = static_cast<float>(lua_tonumber(L, 2));
  std::size_t length = 0;
  const char* message = lua_tolstring(L, 3, &length);
  const std::string text(message, length);
  const float seconds = IsNumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 0.0f;
  uint32_t colour = 0xFFFFFF00;
  // The type is tested, not IsNumber, so the text "255" is looked up as a colour name and fails,
  // while the number 255 becomes 0xFF0000FF. The top byte is forced to FF, so a script cannot
  // choose the alpha.
  if (lua_type(L, 5) == LUA_TNUMBER) {
    colour = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(lua_tonumber(L, 5)))) | 0xFF000000u;
  } else if (lua_type(L, 5) == LUA_TSTRING) {
    const std::string name = lua_tostring(L, 5);
    if (!name.empty() && name[0] == '#') {
      // With more than six characters after the "#" the default yellow stays. Reading stops at the
      // first character that is no hex digit and short values are not padded: "#F0" is 0xFF0000F0
      // and a lone "#" is black.
      if (name.size() - 1 <= 6) {
        uint32_t value = 0;
        for (std::size_t i = 1; i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])); ++i) {
          const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
          value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        colour = value | 0xFF000000u;
      }
    } else {
      bool known = false;
      const uint32_t named = NamedColour(name, known);
      if (!known) ScriptError(L, "Text error: unrecognised colour");
      colour = named;
    }
  }
  // The texts a script leaves in the overlay, and their drawn forms, count
  // against the scripts' memory cap like the state's own memory.
  const std::size_t cost = TextOverlay::CostOf(text) + app.GetDisplay().TextDrawingCost(text);
  LuaState* state = LuaState::Of(L);
  // The charge comes before Add, so a text over the cap never reaches the overlay. Add gets the
  // same cost along with the text.
  if (state != nullptr && !state->ChargeExternal(cost)) ScriptError(L, "Text: not enough memory");
  lua_pushinteger(L, app.GetOverlay().Add(x, y, text, seconds, colour, cost));
  return 1;
}

int IsTextActive(lua_State* L) {
  if (!IsNumber(L, 1)) {
    ScriptError(L, "IsTextActive syntax error. Should be: IsTextActive([message id])");
  }
  // A number outside the int32_t range is looked up as 0.
  lua_pushboolean(L, CVelvane::Get().GetOverlay().IsActive(TruncatedInt(L, 1)));
  return 1;
}

int ClearAllText(lua_State*) {
  CVelvane::Get().GetOverlay().Clear();
  return 0;
}

int SetBackgroundColour(lua_State* L) {
  if (!IsNumber(L, 1) || !IsNumber(L, 2) || !IsNumber(L, 3)) {
    ScriptError(L, "SetBackgroundColour syntax error. Should be: SetBackgroundColour(r, g, b)");
  }
  // Each component is wrapped to its low eight bits, not clamped: 256 becomes 0 and -1 becomes
  // 255. The colour is packed as 0xRRGGBB, so (1, 2, 3) gives 0x010203.
  const uint32_t r = static_cast<uint32_t>(TruncatedInt(L, 1)) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(TruncatedInt(L, 2)) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(TruncatedInt(L, 3)) & 0xFF;
  CVelvane::Get().SetBackgroundColour(r * 65536 + g * 256 + b);
  return 0;
}

int NextScript(lua_State* L) {
  CVelvane& app = CVelvane::Get();
  // Only the boolean true marks the script as failed; 1 or "true" does not.
  const bool failed = lua_type(L, 1) == LUA_TBOOLEAN && lua_toboolean(L, 1);
  // The manager has to be told first, as luaL_error unwinds the script and does not come back
  // here.
  app.GetScriptManager().EndFromScript(failed);
  return luaL_error(L, "Script aborted by NextScript()");
}

int GetTimer(lua_State* L) {
  const double seconds = static_cast<double>(CVelvane::Get().GetTimerSeconds());
  // Narrowing to float coarsens the timer as it grows: beyond 65536 seconds its steps are 1/128 of
  // a second.
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<float>(seconds)));
  return 1;
}

// Suspends the script's thread until it is resumed. The wake time is stored as a point on the
// AppTime clock, not as a duration, and has to be set before the yield. Without a number the wait
// is 0 seconds, but the script still yields.
int Sleep(lua_State* L) {
  CVelvane& app = CVelvane::Get();
  const float seconds = IsNumber(L, 1) ? static_cast<float>(lua_tonumber(L, 1)) : 0.0f;
  app.GetScriptManager().GetScriptHost().SetWaiting(static_cast<float>(app.AppTime()) + seconds);
  // A script that the watchdog has stopped does not get away by sleeping.
  LuaState* state = LuaState::Of(L);
  if (state != nullptr && state->IsStopped()) return state->RaiseStop(L);
  return lua_yield(L, 0);
}

int Log(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  // A text of exactly 4096 bytes still goes in whole. Beyond that, text[kept] is the first byte
  // dropped: if a three-byte character starts at 4095, the byte at 4096 is a continuation byte,
  // kept goes back to 4095 and the whole character is left out.
  if (length <= kMaxPackageLogText) {
    VelvyLog::Get().Log(0, "[LUAI] " + std::string(text, length));
    return 0;
  }
  // A longer text is cut, at the start of a UTF-8 sequence.
  std::size_t kept = kMaxPackageLogText;
  while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  VelvyLog::Get().Log(0, "[LUAI] " + std::string(text, kept) + "... (cut: " +
                             std::to_string(length) + " bytes in all)");
  return 0;
}

// Without arguments a fraction, with m a whole number from 1 to m, with m and n one from m to n.
// The fraction stays below 1 as long as DrawRandom stays below 2147483648. The number is drawn
// before the arguments are checked, so a call that fails uses one up too.
int Random(lua_State* L) {
  const double f = static_cast<double>(CVelvane::Get().DrawRandom()) / 2147483648.0;
  double result = f;
  switch (lua_gettop(L)) {
    case 0: break;
    case 1: {
      const lua_Integer m = luaL_checkinteger(L, 1);
      luaL_argcheck(L, 1 <= m, 1, "interval is empty");
      // Random(6) with f = 0.5 gives floor(3.0) + 1 = 4.
      result = std::floor(static_cast<double>(m) * f) + 1;
      break;
    }
    case 2: {
      const lua_Integer m = luaL_checkinteger(L, 1);
      const lua_Integer n = luaL_checkinteger(L, 2);
      luaL_argcheck(L, m <= n, 2, "interval is empty");
      // The span is worked out in doubles, since n - m could overflow as integers. Random(3, 5)
      // with f = 0.99 gives 3 + floor(2.97) = 5.
      result = static_cast<double>(m) + std::floor((static_cast<double>(n) - static_cast<double>(m) + 1) * f);
      break;
    }
    default: return luaL_error(L, "wrong number of arguments");
  }
  lua_pushnumber(L, result);
  return 1;
}

int DebugOut(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  platform::WriteDebugOutput(std::string(text, length));
  platform::WriteDebugOutput("\n");
  return 0;
}

// Takes the status number that LoadSnapshot returns and gives its text.
int ErrorText(lua_State* L) {
  const lua_Integer code = luaL_checkinteger(L, 1);
  const std::string text = StatusToString(static_cast<Status>(static_cast<int32_t>(code)));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int IsDebugBuild(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

int GetSnapshotsFolder(lua_State* L) {
  const std::string folder = Folders::Get().GetSnapshotFolder().string();
  lua_pushlstring(L, folder.data(), folder.size());
  return 1;
}

int GetNumberSuffix(lua_State* L) {
  const lua_Integer n = luaL_checkinteger(L, 1);
  const int32_t r = static_cast<int32_t>(n) % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 112 leaves 12 and gives "th", while 121 leaves 21
  // and gives "st". A negative number leaves a negative remainder, matches no case and also gives
  // "th".
  if (r < 11 || r > 13) {
    switch (r % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  lua_pushstring(L, suffix);
  return 1;
}

// Reads the path from the last argument, so a call with a colon, which passes the module first,
// works as well. A failed load is no Lua error: the script gets the status as a number and has to
// check it.
int LoadSnapshot(lua_State* L) {
  const int top = lua_gettop(L);
  const int type = top > 0 ? lua_type(L, top) : LUA_TNONE;
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    return luaL_argerror(L, top > 0 ? top : 1, "path expected");
  }
  std::size_t length = 0;
  const char* path = lua_tolstring(L, top, &length);
  const Status status = CVelvane::Get().LoadSnapshotFile(std::string(path, length));
  lua_pushinteger(L, static_cast<lua_Integer>(status));
  return 1;
}

// Null when the host's media has no reader. The functions below fetch it anew on each call and
// have an answer ready for null.
SnapshotReader* CurrentReader() {
  MachineHost& host = CVelvane::Get().GetHost();
  return host.Media().GetSnapshotReader();
}

int GetSnapshotCreator(lua_State* L) {
  SnapshotReader* reader = CurrentReader();
  const std::string name = reader ? reader->GetCreator() : std::string();
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int IsPlayingSnapshot(lua_State* L) {
  SnapshotReader* reader = CurrentReader();
  lua_pushboolean(L, reader != nullptr && reader->IsPlaying());
  return 1;
}

int GetSnapshotProgress(lua_State* L) {
  SnapshotReader* reader = CurrentReader();
  // Without a reader the progress reads as 100, so a script that waits for the end does not wait
  // for ever.
  lua_pushnumber(L, reader ? static_cast<lua_Number>(reader->GetProgressPercent()) : 100);
  return 1;
}

int GetSnapshotPart(lua_State* L) {
  SnapshotReader* reader = CurrentReader();
  lua_pushnumber(L, reader ? static_cast<lua_Number>(reader->GetPartNumber()) : 0);
  return 1;
}

int GetSnapshotCompleted(lua_State* L) {
  SnapshotReader* reader = CurrentReader();
  lua_pushboolean(L, reader != nullptr && reader->GetPlaybackSucceeded());
  return 1;
}

const luaL_Reg kSaverFunctions[] = {
    {"GetArchiveFolder", GetArchiveFolder},
    {"BuildArchiveList", BuildArchiveList},
    {"SelectFileFromArchive", SelectFileFromArchive},
    {"FindFileInArchive", FindFileInArchive},
    {"Text", Text},
    {"IsTextActive", IsTextActive},
    {"ClearAllText", ClearAllText},
    {"SetBackgroundColour", SetBackgroundColour},
    {"NextScript", NextScript},
    {"GetTimer", GetTimer},
    {"Sleep", Sleep},
    {"Log", Log},
    {"Random", Random},
    {"DebugOut", DebugOut},
    {"ErrorText", ErrorText},
    {"IsDebugBuild", IsDebugBuild},
    {"GetSnapshotsFolder", GetSnapshotsFolder},
    {"GetNumberSuffix", GetNumberSuffix},
    {"LoadSnapshot", LoadSnapshot},
    {"GetSnapshotCreator", GetSnapshotCreator},
    {"IsPlayingSnapshot", IsPlayingSnapshot},
    {"GetSnapshotProgress", GetSnapshotProgress},
    {"GetSnapshotPart", GetSnapshotPart},
    {"GetSnapshotCompleted", GetSnapshotCompleted},
    {nullptr, nullptr},
};

// The closing null pair, at which luaL_setfuncs stops, is not counted.
constexpr int kSaverFunctionCount = static_cast<int>(std::size(kSaverFunctions)) - 1;

}  // namespace

// Leaves the module's table on top of the stack for the caller to take.
void OpenSaverModule(lua_State* L) {
  lua_createtable(L, 0, kSaverFunctionCount);
  luaL_setfuncs(L, kSaverFunctions, 0);
}
