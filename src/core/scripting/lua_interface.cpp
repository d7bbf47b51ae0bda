#include "core/scripting/lua_interface.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "core/database/config.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/observer.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_module.h"

namespace {

// Native functions find their interface through the state's extra space,
// which Lua copies from the main state into every thread created from it.
void SetInterfaceOf(lua_State* L, LuaInterface* lua) {
  std::memcpy(lua_getextraspace(L), &lua, sizeof(lua));
}

}  // namespace

LuaInterface::LuaInterface(MachineContext* context)
    : m_ownContext(context ? nullptr : std::make_unique<NullMachineContext>()),
      m_context(context ? context : m_ownContext.get()) {}

LuaInterface::~LuaInterface() {
  // The state goes first, so that nothing in Lua (a finaliser, say) can
  // reach the interface while it is half destroyed.
  m_state.reset();
  m_outputSink = nullptr;
  m_test.reset();
}

std::unique_ptr<LuaInterface> LuaInterface::Create(MachineContext* context) {
  auto lua = std::make_unique<LuaInterface>(context);
  lua->Init();
  lua_State* L = lua->m_state->GetMainState();
  if (!L) return lua;  // every run will report that there is no state
  lua_pushstring(L, kLuaHostRegistryKey);
  lua_pushlightuserdata(L, lua->m_context);
  lua_settable(L, LUA_REGISTRYINDEX);
  return lua;
}

std::string LuaInterface::LinkedLuaRelease() {
  // lua_version answers from the library, the macros from the headers.
  const auto linked = static_cast<int32_t>(lua_version(nullptr));
  if (linked == LUA_VERSION_NUM) return LUA_RELEASE;
  return "Lua " + std::to_string(linked / 100) + "." + std::to_string(linked % 100);
}

void LuaInterface::Init() {
  if (m_state) return;
  std::optional<ScopedTimer> timer;
  if (Config::Get().VerboseInformation) {
    timer.emplace("Initialising " + LinkedLuaRelease() + " and extensions");
  }

  m_state = std::make_unique<LuaState>(false);
  lua_State* L = m_state->GetMainState();
  if (!L) {
    // Without a state there is nothing to register into; every run then
    // fails with an error text instead of touching a null state.
    VelvyLog::Get().Log(2, "[LUAI] unable to create the Lua state");
    return;
  }
  SetInterfaceOf(L, this);

  luaL_requiref(L, "velv", luaopen_velv, 1);
  for (const LuaConstantSubtable& table : GetLuaConstantSubtables()) {
    lua_pushstring(L, table.name);
    lua_createtable(L, 0, table.size);
    for (const LuaConstant* c = table.entries; c->length != 0; ++c) {
      lua_pushlstring(L, c->name, c->length);
      lua_pushinteger(L, static_cast<lua_Integer>(c->value));
      lua_settable(L, -3);
    }
    lua_settable(L, -3);
  }

  luaL_newmetatable(L, kLuaDirMetatable);
  lua_pushcfunction(L, LuaDirGC);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, LuaDir);
  lua_setglobal(L, "dir");

  m_test = std::make_unique<LuaTest>(this);
  luaL_requiref(L, "itest", luaopen_itest, 1);
  lua_pop(L, 3);  // the module, the metatable and the itest table

  if (timer) timer->StopAndReport();
}

namespace {

// The log line of a run the program's end cut short.
void LogInterrupted(const LuaState& state) {
  VelvyLog::Get().Log(1, "[LUAI] " + state.GetErrorText() + ": the program was asked to end");
}

// The log line of a script file whose first run failed.
void LogFirstRunFailure(const LuaState& state) {
  if (state.WasInterrupted()) {
    LogInterrupted(state);
  } else {
    VelvyLog::Get().Log(0, "[LUAI] error while loading script: " + state.GetErrorText());
  }
}

}  // namespace

bool LuaInterface::RunScript(const std::filesystem::path& path) {
  if (!m_state) return false;
  ++m_scriptSerial;
  m_scriptName = path.string();
  const int status = m_state->RunFile(path);
  if (status < LUA_ERRRUN) return true;
  LogFirstRunFailure(*m_state);
  return false;
}

bool LuaInterface::RunScriptData(std::string_view bytes, const std::string& name) {
  if (!m_state) return false;
  ++m_scriptSerial;
  m_scriptName = name;
  const int status = m_state->RunData(bytes, name);
  if (status < LUA_ERRRUN) return true;
  LogFirstRunFailure(*m_state);
  return false;
}

bool LuaInterface::RunScriptText(std::string_view text) {
  if (!m_state) return false;
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), '`', '"');
  return m_state->RunBuffer(copy) < LUA_ERRRUN;
}

bool LuaInterface::IsScriptRunning() const { return m_state && m_state->IsPending(); }

void LuaInterface::SetWakeTime(int64_t wakeTime) {
  m_wakeTime = wakeTime;
  m_sleeping = true;
}

void LuaInterface::ResumeScript(int64_t now) {
  if (!m_state || !m_state->IsPending()) return;
  if (m_sleeping && now < m_wakeTime) return;
  // The program is ending: a script that gave control back stays where it
  // is, as it was when the request came, rather than waking only to be
  // stopped and counted as a failure.
  if (m_state->IsInterruptRequested()) return;
  m_sleeping = false;
  bool superseded = false;
  const int status = m_state->ResumeScriptThread(superseded);
  if (status >= LUA_ERRRUN && m_state->WasInterrupted()) {
    // Cut short in a later run by the program's end: the script had loaded
    // and nothing is wrong with it, whenever in its run the request came.
    LogInterrupted(*m_state);
  } else if (status >= LUA_ERRRUN && !superseded) {
    // Not superseded: the script that failed is the one started last.
    ++m_resumedFailures;
    m_lastFailure = ResumedFailure{m_scriptSerial, m_scriptName, m_state->GetErrorText()};
    script_host::AddMessageForUser(m_context, m_state->GetErrorText(), MessageStyle::error, 0);
    m_context->NotifyObservers(ToCode(ObserverEvent::ScriptFailed), static_cast<int32_t>(m_scriptSerial));
  }
}

void LuaPrint(LuaInterface& lua, lua_State* L) {
  const LuaInterface::OutputSink& sink = lua.GetOutputSink();
  if (!sink) return;
  std::string line;
  const int count = lua_gettop(L);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) line += '\t';
    std::size_t length = 0;
    const char* text = luaL_tolstring(L, i, &length);
    line.append(text, length);
    lua_pop(L, 1);
  }
  sink(line);
}

int LuaPrintFunction(lua_State* L) {
  if (LuaInterface* lua = LuaInterface::FromLua(L)) LuaPrint(*lua, L);
  return 0;
}

const char kLuaTPrintChunk[] =
    "function tprint(tbl, visited, indent)\n"
    "  visited = visited or {}\n"
    "  indent = indent or 0\n"
    "  visited[tbl] = true\n"
    "  for k, v in pairs(tbl) do\n"
    "    local prefix = string.rep(' ', indent * 8) .. tostring(k) .. ': '\n"
    "    if type(v) == 'table' then\n"
    "      print(prefix)\n"
    "      if not visited[v] then tprint(v, visited, indent + 1) end\n"
    "    else\n"
    "      print(prefix .. tostring(v))\n"
    "    end\n"
    "  end\n"
    "end\n";

void InstallLogPrint(LuaInterface& lua) {
  if (!lua.GetOutputSink()) {
    LuaState* state = lua.GetState();
    if (state && state->GetMainState()) {
      lua_register(state->GetMainState(), "print", LuaPrintFunction);
      state->RunBuffer("if velv and velv.hex then hex = velv.hex end");
      state->RunBuffer(kLuaTPrintChunk);
    }
  }
  lua.SetOutputSink([](const std::string& text) { VelvyLog::Get().Log(0, "[LUA ] " + text); });
}
