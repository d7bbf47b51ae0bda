// velv functions that belong to running scripts: sleeping, the watchdog
// budget, stopping, running further files and resolving paths against the
// script's folder.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "core/foundations/file_utils.h"
#include "core/foundations/text_utils.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_guards.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"
#include "core/foundations/clock.h"

namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1000000;

// The folder of the host's script path, separator included; empty without
// one.
std::filesystem::path ScriptFolder(MachineContext* host) {
  const std::filesystem::path script = script_host::GetScriptPath(host);
  if (!script.has_filename() || !script.has_parent_path()) return {};
  return script.parent_path();
}

// now + milliseconds, held inside the signed 64-bit range instead of
// wrapping round for absurd sleeps.
int64_t WakeTimeAfter(int64_t now, double seconds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  double milliseconds = std::trunc(seconds * 1000.0);
  if (std::isnan(milliseconds)) milliseconds = 0;
  constexpr double kLimit = static_cast<double>(kMax / kNanosecondsPerMillisecond);
  if (milliseconds >= kLimit) return kMax;
  if (milliseconds <= -kLimit) return kMin;
  const int64_t delta = static_cast<int64_t>(milliseconds) * kNanosecondsPerMillisecond;
  if (delta > 0 && now > kMax - delta) return kMax;
  if (delta < 0 && now < kMin - delta) return kMin;
  return now + delta;
}

}  // namespace

int VelvSleep(lua_State* L) {
  int isNumber = 0;
  lua_Number seconds = lua_tonumberx(L, 1, &isNumber);
  if (!isNumber) seconds = 0;
  if (LuaInterface* lua = LuaInterface::FromLua(L)) {
    lua->SetWakeTime(WakeTimeAfter(utils::SteadyNanoseconds(), seconds));
    // A script that the watchdog has stopped does not get away by sleeping.
    lua->GetState()->RestartBudget(L);
  }
  return lua_yield(L, 0);
}

int VelvStillHere(lua_State* L) {
  // The budget is the run's, whichever thread runs: a text on the main
  // state gets a fresh one in the same way.
  if (LuaInterface* lua = LuaInterface::FromLua(L)) lua->GetState()->RestartBudget(L);
  return 0;
}

int VelvStopScript(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string message(text, length);
    const MessageStyle style = GetMessageTypeArg(L);
    script_host::AddMessageForUser(GetHostFromLua(L), message, style, 0);
  }
  return luaL_error(L, "Stopping script due to velv.stop_script being called.");
}

int VelvDofile(lua_State* L) {
  std::string utf8;
  {
    std::filesystem::path path = PathArg(L, 1);
    const std::filesystem::path folder = ScriptFolder(GetHostFromLua(L));
    // A bare file name is looked for beside the running script; anything
    // with a folder is taken as it stands.
    if (!path.has_parent_path() && !path.has_root_path() && !folder.empty()) {
      path = folder / path;
    }
    utf8 = utils::PathToUTF8(path);
  }
  lua_settop(L, 1);
  if (luaL_loadfilex(L, utf8.c_str(), "t") != LUA_OK) return lua_error(L);
  lua_callk(L, 0, LUA_MULTRET, 0, DofileContinuation);
  return DofileContinuation(L, LUA_OK, 0);
}

int VelvRelativeToScript(lua_State* L) {
  std::filesystem::path path = PathArg(L, 1);
  utils::ResolveRelativeTo(ScriptFolder(GetHostFromLua(L)), path);
  const std::string utf8 = utils::PathToUTF8(path);
  lua_pushlstring(L, utf8.data(), utf8.size());
  return 1;
}
