#pragma once

// The Lua state a script package runs in, apart from the host's own script
// engine. Details mode: a restricted state (base, table, string and math
// only; no require, load, loadfile, loadstring or dofile; no io or os) in
// which a package's top level is run only to read its details. Play mode:
// the same, plus the saver's module `velv` and one coroutine in which the
// package's Script_Start runs, suspending itself with velv.Sleep and resumed
// once per frame step when its sleep is over. Every run, top level included,
// is bounded by the instruction budget, and ends when the saver is asked to
// stop (SIGTERM).

#include <memory>
#include <string>

#include <lua.hpp>

class LuaState;

class ScriptHost {
 public:
  ScriptHost();
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Opens a state in details or play mode; nothing when one is open.
  void Start(bool detailsOnly);
  // Closes the state (and with it the coroutine); nothing when closed.
  void Stop();
  // One resume of a sleeping script whose wake time has come (none in game
  // mode). A run-time error is shown, logged and ends the current script.
  void Resume(double now, bool gameMode);
  // Resumes the coroutine with `args` values on its stack, as a run of its
  // own under the watchdog (LuaState::ResumeWatched); the Lua status. The
  // values a yield hands back are popped.
  int ResumeThread(int args);
  // Counts the texts that scripts have left in the overlay against the
  // state's memory cap (before every run: texts go when their time is over).
  void CountOverlayTexts();

  bool IsOpen() const { return m_state != nullptr; }
  LuaState* GetState() const { return m_state.get(); }
  lua_State* GetMainState() const;
  lua_State* GetThread() const { return m_thread; }
  bool IsWaiting() const { return m_waiting; }
  float GetWakeTime() const { return m_wakeTime; }
  // velv.Sleep: wake at that time (application time, single precision like
  // the seconds a script gives).
  void SetWaiting(float wakeTime) {
    m_wakeTime = wakeTime;
    m_waiting = true;
  }

 private:
  std::unique_ptr<LuaState> m_state;
  lua_State* m_thread = nullptr;
  int m_threadRef = LUA_NOREF;
  float m_wakeTime = 0;
  bool m_waiting = false;
};

// The text of the error value on top of L's stack: a string as it is, a
// number as its text, anything else described as the other programs do
// (LuaState::DescribeErrorValue).
std::string ScriptErrorValueText(lua_State* L);

// The common error exit of the saver's functions: ends the current script as
// failed and raises "Error in <file> : <message>". Does not return.
[[noreturn]] void ScriptError(lua_State* L, const std::string& message);

// Opens the saver's module `velv` (the 24 functions and `status`) in L.
void OpenSaverModule(lua_State* L);
