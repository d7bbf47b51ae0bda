/*
 * Owns the Lua state that scripts run in, and drives their single coroutine. Start builds the
 * state and, in play mode, the module and the coroutine; Resume then wakes a sleeping script when
 * its time has come, going through ResumeThread. Stop tears everything down and may be called
 * repeatedly.
 */
#include "saver_script_host.h"

#include "core/foundations/velvy_log.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "velvane.h"

namespace {
constexpr const char* kLuaTag = "[LUAI] ";
void LuaNotice(const std::string& text) { VelvyLog::Get().Log(0, kLuaTag + text); }
}  // namespace

ScriptHost::ScriptHost() = default;
// Defined here, where LuaState is a complete type, as the unique_ptr needs to delete it.
ScriptHost::~ScriptHost() { Stop(); }

lua_State* ScriptHost::GetMainState() const {
  return m_state ? m_state->GetMainState() : nullptr;
}

void ScriptHost::Start(bool detailsOnly) {
  if (m_state) return;
  m_waiting = false;
  LuaNotice("Firing up " + LuaInterface::LinkedLuaRelease());
  m_state = std::make_unique<LuaState>(true);
  m_state->SetInterruptFlag(CVelvane::TerminationFlag());
  CountOverlayTexts();
  lua_State* L = m_state->GetMainState();
  if (L != nullptr && !detailsOnly) {
    luaL_requiref(L, "velv", [](lua_State* S) {
      OpenSaverModule(S);
      return 1;
    }, 1);
    // luaL_requiref leaves the module on the stack, so this table sits above it and is stored into
    // it through index -2. The pop afterwards removes the module.
    lua_newtable(L);
    for (const LuaConstant* c = kLuaStatusConstants; c->name != nullptr && *c->name != '\0'; ++c) {
      lua_pushinteger(L, c->value);
      lua_setfield(L, -2, c->name);
    }
    lua_setfield(L, -2, "status");
    lua_pop(L, 1);
    m_thread = lua_newthread(L);
    // The registry reference keeps the coroutine from being garbage-collected; m_thread alone is a
    // raw pointer Lua does not know about.
    m_threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  LuaNotice("Lua fired up and functions registered");
}

void ScriptHost::Stop() {
  if (!m_state) return;
  LuaNotice("Shutting down Lua");
  m_waiting = false;
  m_thread = nullptr;
  m_threadRef = LUA_NOREF;
  m_state.reset();
  LuaNotice("Lua shut down OK");
}

void ScriptHost::CountOverlayTexts() {
  if (m_state && CVelvane::Exists()) {
    m_state->SetExternalUse(CVelvane::Get().GetOverlay().GetCharged());
  }
}

int ScriptHost::ResumeThread(int args) {
  CountOverlayTexts();
  int results = 0;
  const int status = m_state->ResumeWatched(m_thread, args, results);
  // On an error nothing is popped, so the error value stays on top for Resume to read.
  if (status == LUA_YIELD) lua_pop(m_thread, results);
  return status;
}

void ScriptHost::Resume(double now, bool gameMode) {
  // The time is narrowed to match m_wakeTime. As a double, 0.1 is slightly less than 0.1f and
  // would miss its wake-up.
  if (gameMode || !m_waiting || m_thread == nullptr || static_cast<float>(now) < m_wakeTime) return;
  // Cleared before running, because the script may sleep again during this resume and set it anew.
  m_waiting = false;
  const int status = ResumeThread(0);
  if (status == LUA_OK || status == LUA_YIELD) return;
  const std::string text = ScriptErrorValueText(m_thread);
  lua_pop(m_thread, 1);
  CVelvane& app = CVelvane::Get();
  app.ShowScriptErrorText(text);
  LuaNotice("Lua error while running script: " + text);
  app.EndCurrentScript(true);
}

std::string ScriptErrorValueText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
  }
  return LuaState::DescribeErrorValue(L, -1);
}

void ScriptError(lua_State* L, const std::string& message) {
  CVelvane& app = CVelvane::Get();
  // The file name is read while the script is still the current one.
  const std::string text = "Error in " + app.GetCurrentScriptFileName() + " : " + message;
  app.EndCurrentScript(true);
  lua_pushlstring(L, text.data(), text.size());
  lua_error(L);
  __builtin_unreachable();
}
