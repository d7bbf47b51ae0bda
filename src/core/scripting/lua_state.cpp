#include "core/scripting/lua_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/foundations/clock.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/scripting/lua_guards.h"
#include "platform/thread_cpu_alarm.h"

void ScriptNotRespondingHook(lua_State* L, lua_Debug*) {
  if (LuaState* state = LuaState::Of(L)) {
    state->OnWatchdog(L);
  } else {
    luaL_error(L, "%s", kLuaNotRespondingText);
  }
}

namespace {

struct LibraryOpener {
  const char* name;
  lua_CFunction open;
};

// The order of luaL_openlibs.
constexpr LibraryOpener kFullLibraries[] = {
    {LUA_GNAME, luaopen_base},          {LUA_LOADLIBNAME, luaopen_package},
    {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},
    {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_DBLIBNAME, luaopen_debug},
};

constexpr LibraryOpener kRestrictedLibraries[] = {
    {LUA_GNAME, luaopen_base},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
};

// Globals that would let a checked text reach files or compile further code.
constexpr const char* kRestrictedRemovals[] = {"require", "load", "loadfile", "loadstring",
                                               "dofile"};

}  // namespace

void* LuaState::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* state = static_cast<LuaState*>(self);
  // Without a block the old size names the kind of object, not a size.
  if (block == nullptr) oldSize = 0;
  if (newSize == 0) {
    std::free(block);
    state->m_memoryInUse -= oldSize;
    return nullptr;
  }
  const std::size_t used = state->m_memoryInUse + state->m_externalUse;
  if (newSize > oldSize && (used >= kLuaMemoryCap || newSize - oldSize > kLuaMemoryCap - used)) {
    return nullptr;  // Lua raises its memory error; the block stays as it was
  }
  void* grown = std::realloc(block, newSize);
  if (grown == nullptr) return nullptr;
  state->m_memoryInUse = state->m_memoryInUse - oldSize + newSize;
  return grown;
}

LuaState::LuaState(bool restricted) {
  m_main = lua_newstate(&LuaState::Allocate, this);
  if (!m_main) return;
  lua_atpanic(m_main, [](lua_State* L) -> int {
    const char* text = lua_tostring(L, -1);
    VelvyLog::Get().Log(2, std::string("[LUA ] Unprotected error in a script: ") +
                               (text ? text : "(no message)"));
    return 0;  // Lua then aborts, as it would without a handler
  });
  // The extra space of a state carries the interface that owns it; a state
  // built on its own has none.
  void* none = nullptr;
  std::memcpy(lua_getextraspace(m_main), &none, sizeof(none));
  const int top = lua_gettop(m_main);
  if (restricted) {
    for (const LibraryOpener& lib : kRestrictedLibraries) {
      luaL_requiref(m_main, lib.name, lib.open, 1);
      lua_pop(m_main, 1);
    }
    for (const char* name : kRestrictedRemovals) ClearGlobal(name);
  } else {
    for (const LibraryOpener& lib : kFullLibraries) {
      luaL_requiref(m_main, lib.name, lib.open, 1);
      lua_pop(m_main, 1);
    }
  }
  GuardStandardLibraries(m_main);
  lua_settop(m_main, top);
}

LuaState* LuaState::Of(lua_State* L) {
  // Every state is made with LuaState's allocator, whose data is the owner.
  void* owner = nullptr;
  if (lua_getallocf(L, &owner) != &LuaState::Allocate) return nullptr;
  return static_cast<LuaState*>(owner);
}

bool LuaState::ChargeExternal(std::size_t bytes) {
  const std::size_t used = m_memoryInUse + m_externalUse;
  if (used >= kLuaMemoryCap || bytes > kLuaMemoryCap - used) return false;
  m_externalUse += bytes;
  return true;
}

// ---- The watchdog ------------------------------------------------------------

class LuaState::RunScope {
 public:
  explicit RunScope(LuaState& state) : m_state(state) {
    if (m_state.m_runDepth++ == 0) m_state.BeginRun();
  }
  ~RunScope() {
    if (--m_state.m_runDepth > 0) return;
    if (m_state.m_alarm != nullptr) {
      if (m_state.m_alarm->ArmedFor(&LuaState::OnCountAlarm) == &m_state) m_state.m_alarm->Stop();
      m_state.m_alarm = nullptr;
    }
    m_state.m_runStartedAt.store(0, std::memory_order_relaxed);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  LuaState& m_state;
};

void LuaState::BeginRun() {
  // A run started by a run (a script file loaded by a script, a text run
  // from a script) shares its budget, its count and its stop; only a fresh
  // one starts clean.
  m_stop = StopKind::none;
  m_stopText.clear();
  m_budgetLeft = kLuaInstructionBudget;
  m_runStart = utils::SteadyNanoseconds();
  m_runStartedAt.store(m_runStart, std::memory_order_relaxed);
  m_counting.store(true);
  // A run the program has been asked to stop is counted from its first
  // instruction, so that it stops at once.
  if (kLuaCountDelay <= 0 || (m_interrupt != nullptr && *m_interrupt != 0)) return;
  m_alarm = platform::ThreadCpuAlarm::OfThisThread();
  if (m_alarm != nullptr) StartUncounted();
}

void LuaState::Watch(lua_State* thread) {
  lua_sethook(thread, ScriptNotRespondingHook, LUA_MASKCOUNT, kLuaWatchdogPeriod);
}

// Who sets a thread's hook, and when: the alarm's handler sets the running
// thread's (m_running) once, when it finds the run uncounted. So the code
// here turns a hook off only with the alarm disarmed, or in a thread before
// it becomes m_running; and it says the run is counted before it turns a
// hook on for that, so that the handler no longer touches the thread.

void LuaState::Enter(lua_State* thread) {
  if (thread == m_running.load()) return;  // in step already
  if (thread == nullptr) {
    // The end of the run: the thread that ran carries no hook afterwards.
    if (lua_State* ran = m_running.exchange(nullptr)) lua_sethook(ran, nullptr, 0, 0);
    return;
  }
  if (!m_counting.load() && lua_gethookmask(thread) != 0) lua_sethook(thread, nullptr, 0, 0);
  m_running.store(thread);
  // Counted meanwhile (the alarm rang on the thread before): on.
  if (m_counting.load() && lua_gethookmask(thread) == 0) Watch(thread);
}

void LuaState::StartUncounted() {
  // The alarm is the thread's one: a run of another state it was armed for
  // (one that this run interrupts) is counted from now on.
  if (void* holder = m_alarm->ArmedFor(&LuaState::OnCountAlarm); holder != nullptr) {
    m_alarm->Stop();
    if (holder != this) static_cast<LuaState*>(holder)->CountNow();
  }
  m_counting.store(false);
  if (lua_State* thread = m_running.load(); thread != nullptr && lua_gethookmask(thread) != 0) {
    lua_sethook(thread, nullptr, 0, 0);
  }
  m_uncountedSince = utils::SteadyNanoseconds();
  if (!m_alarm->Start(kLuaCountDelay, &LuaState::OnCountAlarm, this)) CountNow();
}

void LuaState::CountNow() {
  m_counting.store(true);
  if (lua_State* thread = m_running.load(); thread != nullptr && lua_gethookmask(thread) == 0) {
    Watch(thread);
  }
}

void LuaState::OnCountAlarm(void* data) {
  auto* state = static_cast<LuaState*>(data);
  if (state->m_counting.exchange(true)) return;
  if (lua_State* thread = state->m_running.load()) state->Watch(thread);
}

LuaState::Running::Running(LuaState& state, lua_State* thread) : m_state(&state) {
  m_previous = m_state->m_running.load();
  m_state->Enter(thread);
}

LuaState::Running::Running(lua_State* L, lua_State* thread) : m_state(LuaState::Of(L)) {
  // Outside a run (a coroutine resumed by the program itself) nothing is
  // watched.
  if (m_state == nullptr || m_state->m_runDepth == 0) {
    m_state = nullptr;
    return;
  }
  m_previous = m_state->m_running.load();
  m_state->Enter(thread);
}

LuaState::Running::~Running() {
  if (m_state != nullptr) m_state->Enter(m_previous);
}

void LuaState::RestartBudget(lua_State* L) {
  if (m_runDepth == 0) return;
  if (MustStop(0)) RaiseStop(L);
  m_budgetLeft = kLuaInstructionBudget;
  if (m_alarm == nullptr) return;
  if (m_counting.load()) {
    StartUncounted();
    return;
  }
  // Still uncounted: the alarm is set back to the whole delay once half of
  // it may have gone (no sooner than the wall clock says so), which leaves
  // every fresh budget at least half the delay uncounted without a system
  // call at each call. Should it ring meanwhile, the run is counted.
  const int64_t now = utils::SteadyNanoseconds();
  if (now - m_uncountedSince < kLuaCountDelay / 2) return;
  if (m_alarm->ArmedFor(&LuaState::OnCountAlarm) != this) return;
  m_uncountedSince = now;
  if (!m_alarm->Start(kLuaCountDelay, &LuaState::OnCountAlarm, this)) CountNow();
}

void LuaState::Stop(StopKind kind, const char* text) {
  m_stop = kind;
  m_stopText = text;
  // From now on every thread that runs has the hook, which raises the stop.
  CountNow();
}

bool LuaState::MustStop(int64_t used) {
  if (m_stop != StopKind::none) return true;
  m_budgetLeft -= used;
  if (m_interrupt != nullptr && *m_interrupt != 0) {
    Stop(StopKind::interrupted, kLuaInterruptedText);
  } else if (m_budgetLeft <= 0) {
    Stop(StopKind::notResponding, kLuaNotRespondingText);
  } else if (m_runTimeLimit > 0 && utils::SteadyNanoseconds() - m_runStart > m_runTimeLimit) {
    Stop(StopKind::notResponding, kLuaNotRespondingText);
  }
  return m_stop != StopKind::none;
}

void LuaState::OnWatchdog(lua_State* L) {
  const int count = lua_gethookcount(L);
  if (!MustStop(count)) {
    // A thread left looking at every instruction by an earlier stop goes
    // back to the usual pace.
    if (count != kLuaWatchdogPeriod) Watch(L);
    return;
  }
  RaiseStop(L);
}

void LuaState::ChargeWork(lua_State* L, int64_t instructions) {
  if (m_runDepth == 0) return;
  if (MustStop(instructions)) RaiseStop(L);
}

namespace {
// The registry key of the weak set of threads a stop has run through.
const char kStoppedThreadsKey = 0;
}  // namespace

void LuaState::MarkStopped(lua_State* thread) {
  if (!lua_checkstack(thread, 4)) return;
  if (lua_rawgetp(thread, LUA_REGISTRYINDEX, &kStoppedThreadsKey) != LUA_TTABLE) {
    lua_pop(thread, 1);
    lua_newtable(thread);
    lua_newtable(thread);
    lua_pushliteral(thread, "k");
    lua_setfield(thread, -2, "__mode");
    lua_setmetatable(thread, -2);
    lua_pushvalue(thread, -1);
    lua_rawsetp(thread, LUA_REGISTRYINDEX, &kStoppedThreadsKey);
  }
  if (lua_pushthread(thread) == 1) {
    lua_pop(thread, 2);  // the main thread is never closed as a coroutine
    return;
  }
  lua_pushboolean(thread, 1);
  lua_rawset(thread, -3);
  lua_pop(thread, 1);
}

bool LuaState::WasStoppedIn(lua_State* L, int index) {
  if (!lua_checkstack(L, 2)) return true;  // when in doubt, not closed
  index = lua_absindex(L, index);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStoppedThreadsKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, index);
  const bool stopped = lua_rawget(L, -2) != LUA_TNIL;
  lua_pop(L, 2);
  return stopped;
}

int LuaState::RaiseStop(lua_State* L) {
  if (m_stop == StopKind::none) return 0;
  MarkStopped(L);
  // From now on this thread raises the error at every instruction: were it
  // raised once a period, a loop round a pcall would have it raised at the
  // same place inside the pcall each time, and never outside.
  lua_sethook(L, ScriptNotRespondingHook, LUA_MASKCOUNT, 1);
  // luaL_error, so that the text carries the position it was raised at.
  return luaL_error(L, "%s", m_stopText.c_str());
}

int LuaState::RequestExit(lua_State* L, int code) {
  if (!m_exitRequested) {
    m_exitRequested = true;
    m_exitCode = code;
    if (m_exitHandler) m_exitHandler(code);
  }
  Stop(StopKind::exit, "os.exit called");
  return RaiseStop(L);
}

int LuaState::Settle(lua_State* L, int status, int& results) {
  if (m_stop == StopKind::none) return status;
  if (status == LUA_OK || status == LUA_YIELD) {
    lua_pop(L, results);
  } else {
    lua_pop(L, 1);  // the error value
  }
  results = 0;
  // os.exit ends the script in order: as if it had returned.
  if (m_stop == StopKind::exit) return LUA_OK;
  // The watchdog's stop: a failure whatever the script made of the error.
  lua_pushlstring(L, m_stopText.data(), m_stopText.size());
  return LUA_ERRRUN;
}

int LuaState::ResumeWatched(lua_State* thread, int args, int& results) {
  RunScope scope(*this);
  Running running(*this, thread);
  results = 0;
  const int status = lua_resume(thread, nullptr, args, &results);
  return Settle(thread, status, results);
}

LuaState::~LuaState() {
  // The alarm never rings for a state that is gone.
  if (m_alarm != nullptr && m_alarm->ArmedFor(&LuaState::OnCountAlarm) == this) m_alarm->Stop();
  if (m_main) lua_close(m_main);
}

void LuaState::ClearGlobal(const char* name) {
  if (!m_main) return;
  lua_pushnil(m_main);
  lua_setglobal(m_main, name);
}

void LuaState::TakeErrorMessage(lua_State* L, int status) {
  if (status < LUA_ERRRUN) {
    m_errorText.clear();
    return;
  }
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    m_errorText.assign(text, length);
  } else {
    m_errorText = DescribeErrorValue(L, -1);
  }
  lua_pop(L, 1);
}

namespace {

// A key or value of an error table as it would be written in Lua; false
// for what has no short written form (tables, functions and the like).
bool AppendPlainValue(lua_State* L, int index, std::string& out) {
  switch (lua_type(L, index)) {
    case LUA_TNIL: out += "nil"; return true;
    case LUA_TBOOLEAN: out += lua_toboolean(L, index) ? "true" : "false"; return true;
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) {
        out += std::to_string(lua_tointeger(L, index));
      } else {
        // %.14g, as Lua writes a float.
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", static_cast<double>(lua_tonumber(L, index)));
        out += text;
      }
      return true;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      out += '"';
      out.append(text, std::min<std::size_t>(length, 60));
      if (length > 60) out += "...";
      out += '"';
      return true;
    }
    default: out += luaL_typename(L, index); return false;
  }
}

}  // namespace

std::string LuaState::DescribeErrorValue(lua_State* L, int index) {
  index = lua_absindex(L, index);
  const int type = lua_type(L, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return "error raised without a message (error() or error(nil))";
  if (type != LUA_TTABLE) {
    std::string text = "error raised with a ";
    text += luaL_typename(L, index);
    text += " value instead of a message";
    if (type == LUA_TBOOLEAN) text += lua_toboolean(L, index) ? " (true)" : " (false)";
    return text;
  }
  // A table's fields, read raw (no metamethod runs here), the first few in
  // the order the table holds them.
  std::string fields;
  int shown = 0;
  bool more = false;
  if (lua_checkstack(L, 3)) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      if (shown == 8) {
        more = true;
        lua_pop(L, 2);
        break;
      }
      if (shown++ > 0) fields += ", ";
      if (lua_type(L, -2) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* key = lua_tolstring(L, -2, &length);
        fields.append(key, length);
      } else {
        fields += '[';
        AppendPlainValue(L, -2, fields);
        fields += ']';
      }
      fields += " = ";
      AppendPlainValue(L, -1, fields);
      lua_pop(L, 1);
    }
  }
  if (more) fields += ", ...";
  return "error raised with a table instead of a message: {" + fields + "}";
}

void LuaState::ReleaseThread() {
  if (m_main && m_refHeld && m_threadRef >= 0) luaL_unref(m_main, LUA_REGISTRYINDEX, m_threadRef);
  m_threadRef = LUA_NOREF;
  m_refHeld = false;
  m_thread = nullptr;
  m_pending = false;
}

int LuaState::RunFile(const std::filesystem::path& path) {
  const std::string utf8 = utils::PathToUTF8(path);
  return StartScriptThread(
      [&](lua_State* thread) { return luaL_loadfilex(thread, utf8.c_str(), "t"); });
}

int LuaState::StartScriptThread(const std::function<int(lua_State*)>& load) {
  if (!m_main) {
    m_errorText = "no Lua state";
    return LUA_ERRMEM;
  }
  ReleaseThread();
  lua_State* thread = lua_newthread(m_main);
  m_threadRef = luaL_ref(m_main, LUA_REGISTRYINDEX);
  m_refHeld = true;
  m_thread = thread;
  m_pending = true;

  const int loaded = load(thread);
  if (loaded != LUA_OK) {
    TakeErrorMessage(thread, loaded);
    ReleaseThread();
    return loaded;
  }
  m_errorText.clear();
  m_pending = false;
  bool superseded = false;
  return RunThread(thread, superseded);
}

int LuaState::RunData(std::string_view bytes, const std::string& name) {
  // Named as Lua names files, so that messages begin with the name and line.
  const std::string chunkName = "@" + name;
  return StartScriptThread([&](lua_State* thread) {
    return luaL_loadbufferx(thread, bytes.data(), bytes.size(), chunkName.c_str(), "t");
  });
}

int LuaState::ResumeScriptThread(bool& superseded) {
  superseded = false;
  if (!m_thread || !m_pending) return LUA_OK;
  m_pending = false;
  return RunThread(m_thread, superseded);
}

int LuaState::RunThread(lua_State* thread, bool& superseded) {
  // A second anchor for the length of the run: when the script loads another
  // script file, RunFile releases this thread's own reference while the
  // thread is still executing below on the call stack.
  lua_rawgeti(m_main, LUA_REGISTRYINDEX, m_threadRef);
  const int runAnchor = luaL_ref(m_main, LUA_REGISTRYINDEX);

  int results = 0;
  const int status = ResumeWatched(thread, 0, results);
  superseded = (m_thread != thread);
  if (status == LUA_OK || status == LUA_YIELD) {
    lua_pop(thread, results);
  }
  if (superseded) {
    // The state describes the newer script now; this run's outcome, error
    // value included, is dropped with the thread.
    luaL_unref(m_main, LUA_REGISTRYINDEX, runAnchor);
    return LUA_OK;
  }
  TakeErrorMessage(thread, status);
  luaL_unref(m_main, LUA_REGISTRYINDEX, runAnchor);
  if (status == LUA_YIELD) {
    m_pending = true;
  } else if (status != LUA_OK) {
    ReleaseThread();
  }
  return status;
}

int LuaState::RunBuffer(const char* text, std::size_t length) {
  if (!m_main) {
    m_errorText = "no Lua state";
    return LUA_ERRMEM;
  }
  const int loaded = luaL_loadbufferx(m_main, text, length, kLuaBufferChunkName, "t");
  return Execute(loaded, kLuaBufferLogName);
}

int LuaState::Execute(int loadStatus, std::string_view name) {
  TakeErrorMessage(m_main, loadStatus);
  if (loadStatus != LUA_OK) {
    VelvyLog::Get().Log(2, "[LUA5] error loading " + std::string(name) + " : " + m_errorText);
    return loadStatus;
  }
  // Texts on the main state run to completion on the host's thread, so they
  // get the same watchdog as script files.
  int status = LUA_OK;
  {
    RunScope scope(*this);
    Running running(*this, m_main);
    status = lua_pcall(m_main, 0, 0, 0);
    int results = 0;
    status = Settle(m_main, status, results);
  }
  TakeErrorMessage(m_main, status);
  if (status != LUA_OK) {
    VelvyLog::Get().Log(2, "[LUA5] error executing " + std::string(name) + " : " + m_errorText);
  }
  return status;
}
