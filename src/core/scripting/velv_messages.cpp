// velv functions that talk to the user and to the log: messages for the
// information bar, log lines and log captures, debugger expressions and
// watches, status texts and the system-variable symbols switch.

#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine_context.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

// Only moves the ends of the view, so no text is copied and the result is valid as long as the
// caller's buffer is. A piece of nothing but blanks comes back empty.
std::string_view TrimmedPiece(std::string_view piece) {
  // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
  return piece;
}

// The tags of a capture: the pieces between ";" without their surrounding
// blanks, empty pieces left out. The emitter itself skips pieces longer
// than a tag.
std::vector<std::string> CaptureTags(lua_State* L) {
  std::vector<std::string> tags;
  // Tests the type itself, so a number is not converted to text: the argument 5 gives no tags,
  // just as a missing one does.
  if (lua_type(L, 1) != LUA_TSTRING) return tags;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, 1, &length);
  std::string_view rest(text, length);
  // Example: " a ; ;b" yields "a", then a blank piece that is dropped, then "b". The last piece
  // has no ";" after it, so end is npos and substr takes all that is left before the loop stops.
  while (true) {
    const std::size_t end = rest.find(';');
    const std::string_view piece = TrimmedPiece(rest.substr(0, end));
    if (!piece.empty()) tags.emplace_back(piece);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return tags;
}

// Reverses the cast made by VelvAddLogCapture: a handle above the signed range reaches the script
// as a negative integer and gets its old bits back here.
uint64_t HandleArg(lua_State* L, int index) {
  return static_cast<uint64_t>(luaL_checkinteger(L, index));
}

}  // namespace

// Returns nothing to the script. The text is passed on with its length, so zero bytes inside it
// survive.
int VelvAddMessageForUser(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const MessageStyle style = GetMessageTypeArg(L);
  uint32_t seconds = 0;
  if (IsLuaInteger(L, 3)) {
    const lua_Integer value = lua_tointeger(L, 3);
    // seconds stays 0 when the third argument is missing, not an integer, zero or negative. Larger
    // values are capped, since a plain cast would turn 4294967296 into 0.
    if (value > 0) {
      seconds = value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                            : static_cast<uint32_t>(value);
    }
  }
  script_host::AddMessageForUser(GetHostFromLua(L), std::string(text, length), style, seconds);
  return 0;
}

// Without a machine host this does nothing and raises no error.
int VelvFlushUserMessages(lua_State* L) {
  if (MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L))) {
    host->FlushUserMessages();
  }
  return 0;
}

int VelvDeleteUserMessages(lua_State* L) {
  if (MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L))) {
    host->DeleteUserMessages();
  }
  return 0;
}

// Called without an argument, it switches the symbols on.
int VelvEnableSysvarSymbols(lua_State* L) {
  const bool on = GetFlagArg(L, 1, true);
  lua_pushboolean(L, SetSettingSwitch(L, &Config::DebuggerExposeSysVars,
                                      &MachineSettings::DebuggerExposeSysVars, on));
  return 1;
}

int VelvEval(lua_State* L) {
  std::size_t length = 0;
  const char* expression = luaL_checklstring(L, 1, &length);
  MachineContext* host = GetHostFromLua(L);
  int64_t result = 0;
  // A missing host and a failed evaluation both give nil, so a script can tell them from an
  // expression whose value is 0.
  if (host && host->GetEvaluator().Evaluate(std::string_view(expression, length), result)) {
    lua_pushinteger(L, static_cast<lua_Integer>(result));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Returns two values, the rendered text and the number. The number is nil when the watch was not
// rendered; without a machine host the text is empty as well.
int VelvEvalWatch(lua_State* L) {
  const std::string watch = luaL_checkstring(L, 1);
  MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L));
  int64_t value = 0;
  std::string text;
  bool rendered = false;
  // The message is carried out of the handler because luaL_error does not return; raised here, it
  // leaves after the caught exception is done with.
  std::string failure;
  if (host) {
    try {
      rendered = host->Debugger().FormatWatch(watch, value, text);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) return luaL_error(L, "eval_watch: %s", failure.c_str());
  lua_pushlstring(L, text.data(), text.size());
  if (rendered) {
    lua_pushinteger(L, static_cast<lua_Integer>(value));
  } else {
    lua_pushnil(L);
  }
  return 2;
}

int VelvStatusStr(lua_State* L) {
  // Keeps the low 32 bits, so -1 is looked up as 4294967295.
  const auto value = static_cast<uint32_t>(luaL_checkinteger(L, 1));
  const std::string text = StatusToString(static_cast<Status>(value));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int VelvLog(lua_State* L) {
  // Up to the first zero byte.
  const std::string text = luaL_checkstring(L, 1);
  const MessageStyle style = GetMessageTypeArg(L);
  // The style's number doubles as the first argument of Log, and the prefix marks the line as
  // coming from a script.
  VelvyLog::Get().Log(static_cast<int32_t>(style), "[LUAI] " + text);
  return 0;
}

int VelvAddLogCapture(lua_State* L) {
  auto capture = std::make_unique<VelvyLogEmitterNull>(CaptureTags(L));
  // Capturing has to be set before the next line, which moves the emitter into the log and leaves
  // this pointer null. From then on the script knows the capture only by its handle, which
  // VelvDeleteLogCapture takes to remove it.
  capture->SetCapture(true);
  lua_pushinteger(L, static_cast<lua_Integer>(VelvyLog::Get().AddEmitter(std::move(capture))));
  return 1;
}

int VelvGetCapturedLogText(lua_State* L) {
  const uint64_t handle = HandleArg(L, 1);
  // All three switches are off unless given, so a plain call asks for lines without time or tag
  // and leaves the captured text in place.
  const bool keepTime = GetFlagArg(L, 2, false);
  const bool keepTag = GetFlagArg(L, 3, false);
  const bool clear = GetFlagArg(L, 4, false);
  const std::vector<std::string> lines =
      VelvyLog::Get().GetCapturedText(handle, keepTime, keepTag, clear);
  PushStringArray(L, lines);
  return 1;
}

int VelvClearCapturedLogText(lua_State* L) {
  lua_pushboolean(L, VelvyLog::Get().ClearCapturedText(HandleArg(L, 1)));
  return 1;
}

int VelvDeleteLogCapture(lua_State* L) {
  lua_pushboolean(L, VelvyLog::Get().RemoveEmitter(HandleArg(L, 1)));
  return 1;
}
