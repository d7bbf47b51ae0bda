#pragma once

// LuaState: one Lua 5.4 state with the thread (coroutine) that runs the
// current script file.
//
// Two ways of running Lua meet here. A script file runs in a thread of its
// own: it may suspend itself (velv.sleep, coroutine.yield) and the host's
// tick resumes it later. Short texts (snippets, breakpoint commands, the
// front ends' command-line scripts) run on the main state to completion.
// Both are watched by the same instruction-count hook, so an endless loop in
// either ends with "Script not responding" instead of hanging the host's
// thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <lua.hpp>

// Lua instructions a script may run between two points where it gives
// control back (returning, suspending, velv.still_here).
inline constexpr int kLuaInstructionBudget = 5000000;
// Bytes a state may hold at once; an allocation beyond them fails with Lua's
// "not enough memory" error, which a script can catch, instead of taking the
// host's memory.
inline constexpr std::size_t kLuaMemoryCap = std::size_t{256} << 20;
// Chunk name of texts run on the main state, and the name their log lines use.
inline constexpr const char* kLuaBufferChunkName = "(buffer)";
inline constexpr const char* kLuaBufferLogName = "buffer";

// The count hook: raises "Script not responding".
void ScriptNotRespondingHook(lua_State* L, lua_Debug* ar);
// Installs the count hook on one thread, restarting its budget.
void InstallScriptWatchdog(lua_State* L);

class LuaState {
 public:
  // Full mode opens every standard library. Restricted mode opens only the
  // base, table, string and math libraries and removes require, load,
  // loadfile, loadstring and dofile; it serves callers that only compile a
  // text to check it.
  explicit LuaState(bool restricted);
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // The main state; null only when it could not be created.
  lua_State* GetMainState() const { return m_main; }
  lua_State* GetScriptThread() const { return m_thread; }
  bool IsPending() const { return m_pending; }
  // Message of the last load or run that failed; empty after a success.
  const std::string& GetErrorText() const { return m_errorText; }

  // Runs a script file in a new script thread (a suspended one is abandoned
  // first) until it finishes, suspends itself or fails. Returns the Lua
  // status: 0 finished, 1 suspended, 2 or more failed (error text set).
  int RunFile(const std::filesystem::path& path);
  // The same for a script already read into memory (a member of an
  // archive), compiled under the chunk name "@" + name.
  int RunData(std::string_view bytes, const std::string& name);
  // Compiles and runs a text on the main state; failures are logged.
  int RunBuffer(const char* text, std::size_t length);
  int RunBuffer(std::string_view text) { return RunBuffer(text.data(), text.size()); }
  // Runs the chunk that a load left on the main state (when loadStatus is 0)
  // and logs a failure of either step under `name`.
  int Execute(int loadStatus, std::string_view name);
  // After a failing status, moves the error value on top of L's stack into
  // the error text (and pops it); after a success clears the error text.
  void TakeErrorMessage(lua_State* L, int status);
  // Abandons the script thread; code suspended in it never runs again.
  void ReleaseThread();
  // Sets the global of that name to nil.
  void ClearGlobal(const char* name);

  // Resumes the suspended script thread once (the host's tick does this
  // through LuaInterface::ResumeScript). Returns the Lua status; `superseded`
  // tells that the run loaded another script file, which replaced the
  // thread: its own result was then dropped.
  int ResumeScriptThread(bool& superseded);

 private:
  // Makes a new script thread, loads the chunk into it with `load` and runs
  // it.
  int StartScriptThread(const std::function<int(lua_State*)>& load);
  // Runs or resumes `thread` and records its outcome.
  int RunThread(lua_State* thread, bool& superseded);

  // The state's allocator: keeps the bytes in use within kLuaMemoryCap.
  static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);

  lua_State* m_main = nullptr;
  std::size_t m_memoryInUse = 0;
  lua_State* m_thread = nullptr;
  int32_t m_threadRef = LUA_NOREF;
  bool m_refHeld = false;
  std::string m_errorText;
  bool m_pending = false;
};
