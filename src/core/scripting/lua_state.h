#pragma once

// LuaState: one Lua 5.4 state with the thread (coroutine) that runs the
// current script file.
//
// Two ways of running Lua meet here. A script file runs in a thread of its
// own: it may suspend itself (velv.sleep, coroutine.yield) and the host's
// tick resumes it later. Short texts (snippets, breakpoint commands, the
// front ends' command-line scripts) run on the main state to completion.
//
// Both are watched by the same instruction-count hook, so an endless loop in
// either ends with "Script not responding" instead of hanging the host's
// thread. A run is one stretch of Lua between two points where control comes
// back to the program: the first run of a file, one resumption, one text.
// Every thread of the state counts against the run's one budget, and once
// the watchdog has stopped a run the stop cannot be caught: the hook raises
// the error again in whatever thread runs next, velv.sleep raises it instead
// of suspending, and a script that swallows it and returns or yields still
// fails. The standard library is fenced in the same spirit (lua_guards.h).
//
// The hook costs Lua's interpreter more than most instructions do (with it
// set, every instruction takes the interpreter's slow path), so a run is not
// counted from its start: it runs without the hook for kLuaCountDelay of its
// thread's processor time, and only then does an alarm on that thread (a
// signal, platform/thread_cpu_alarm.h) put the hook on, which counts the
// budget from there as before. A fresh budget (velv.still_here) goes
// uncounted again, for at least half that time. A runaway script is thus
// stopped at most that much later, a script within its budget never sooner.
// The work the watchdog charges (pattern matches, caught errors) counts from
// the start; it is charged where it is done and can stop the run there.
// Where no alarm can be had, or the run was asked to stop before it began,
// the count starts with the first instruction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "core/foundations/interrupt_flag.h"

namespace platform {
class ThreadCpuAlarm;
}

// Lua instructions a script may run between two points where it gives
// control back (returning, suspending, velv.still_here).
inline constexpr int kLuaInstructionBudget = 5000000;
// Instructions an error that the script catches counts as (pcall, xpcall,
// coroutine.resume, load): raising and catching one costs the host about
// as much as a thousand instructions or more, so that a loop of them stops
// as soon as other runaway loops do.
inline constexpr int64_t kLuaCaughtErrorCost = 1000;
// Instructions between two looks of the watchdog at a running thread.
inline constexpr int kLuaWatchdogPeriod = 1000;
// Processor time (nanoseconds of the running thread's) a run, or a fresh
// budget, goes before its instructions are counted.
inline constexpr int64_t kLuaCountDelay = 20000000;
// Bytes a state may hold at once; an allocation beyond them fails with Lua's
// "not enough memory" error, which a script can catch, instead of taking the
// host's memory.
inline constexpr std::size_t kLuaMemoryCap = std::size_t{256} << 20;
// Chunk name of texts run on the main state, and the name their log lines use.
inline constexpr const char* kLuaBufferChunkName = "(buffer)";
inline constexpr const char* kLuaBufferLogName = "buffer";
// The errors with which the watchdog stops a run.
inline constexpr const char* kLuaNotRespondingText = "Script not responding";
inline constexpr const char* kLuaInterruptedText = "Script interrupted";

// The count hook: raises "Script not responding" when the run's budget or
// time is used up (and again after that, until the run ends).
void ScriptNotRespondingHook(lua_State* L, lua_Debug* ar);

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

  // The LuaState that owns L (any thread of it).
  static LuaState* Of(lua_State* L);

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
  // the error text (and pops it); after a success clears the error text. An
  // error value that is no message is described (DescribeErrorValue).
  void TakeErrorMessage(lua_State* L, int status);
  // What an error value that is neither a string nor a number says: nil
  // ("error raised without a message"), its type, and a table's first
  // fields, read without running any of its metamethods.
  static std::string DescribeErrorValue(lua_State* L, int index);
  // Abandons the script thread; code suspended in it never runs again.
  void ReleaseThread();
  // Sets the global of that name to nil.
  void ClearGlobal(const char* name);

  // Resumes the suspended script thread once (the host's tick does this
  // through LuaInterface::ResumeScript). Returns the Lua status; `superseded`
  // tells that the run loaded another script file, which replaced the
  // thread: its own result was then dropped.
  int ResumeScriptThread(bool& superseded);

  // ---- The watchdog --------------------------------------------------------
  // Resumes `thread` (or starts the function on its stack) as a run of its
  // own under the watchdog, as lua_resume does. When the run was stopped
  // the result is a failure with the stop's text on top of the thread's
  // stack, whatever the script made of the error; after os.exit it is a
  // normal end (LUA_OK, nothing left on the stack).
  int ResumeWatched(lua_State* thread, int args, int& results);
  // Gives the run a fresh instruction budget (velv.still_here, velv.sleep),
  // uncounted again: for kLuaCountDelay once the hook is on, for at least
  // half of it while it is still off. First checks the run's other limits
  // (a request to stop, the run's time), which a script that keeps asking
  // for fresh budgets would otherwise meet only once the hook is on: when
  // the run must end (or has been stopped) raises the stop in L and does
  // not return. Nothing outside a run.
  void RestartBudget(lua_State* L);
  // While it lives, `thread` runs Lua for the run in progress of the state
  // that owns L (any thread of it; nothing for a state no LuaState owns, or
  // outside a run): for the functions that resume or close a coroutine, and
  // the runs themselves. The thread's hook is brought in step with the run
  // (on once the run is counted, off before), and the alarm reaches it; at
  // the end the thread that ran before is brought in step again, and after
  // the last thread of a run none carries a hook.
  class Running {
   public:
    Running(lua_State* L, lua_State* thread);
    Running(LuaState& state, lua_State* thread);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    LuaState* m_state;
    lua_State* m_previous = nullptr;
  };
  // The longest a run may last in wall-clock time, velv.still_here or not
  // (0, the default: no limit). The console program's --timeout sets it.
  void SetRunTimeLimit(int64_t nanoseconds) { m_runTimeLimit = nanoseconds; }
  // A flag that a signal handler sets: from then on every run stops with
  // "Script interrupted". Null for none.
  void SetInterruptFlag(const InterruptFlag* flag) { m_interrupt = flag; }
  // The program has been asked to end (the flag set above is raised).
  bool IsInterruptRequested() const { return m_interrupt != nullptr && *m_interrupt != 0; }
  // When the run in progress began (steady-clock nanoseconds); 0 while no
  // run is in progress. Safe to read from any thread: a guard on another
  // thread may end a program whose script is stuck where no hook reaches
  // (inside one long library call).
  int64_t GetRunStartedAt() const { return m_runStartedAt.load(std::memory_order_relaxed); }
  // The run has been stopped (by the watchdog, an interruption or os.exit).
  bool IsStopped() const { return m_stop != StopKind::none; }
  // The last run was stopped by the interrupt flag (the program was asked to
  // end), not by a fault of the script's.
  bool WasInterrupted() const { return m_stop == StopKind::interrupted; }
  // Raises the stop's error in L again; does not return. The thread is
  // remembered as one a stop has run through (WasStoppedIn).
  int RaiseStop(lua_State* L);
  // Counts work a library function does inside one call (a pattern match)
  // as that many instructions, with the hook's checks: when the run must
  // stop, raises the stop in L and does not return. Nothing outside a run.
  void ChargeWork(lua_State* L, int64_t instructions);
  // Whether a stop has been raised in the thread at the index of L's stack.
  // Lua leaves hooks off in a coroutine such an error has killed: its
  // to-be-closed variables must never run.
  static bool WasStoppedIn(lua_State* L, int index);

  // ---- os.exit -------------------------------------------------------------
  // os.exit: the running script ends as if it had returned (nothing it does
  // after this runs), the code is kept for the program, which ends its run
  // in order, and the handler (if any) is told. Does not return.
  int RequestExit(lua_State* L, int code);
  using ExitHandler = std::function<void(int code)>;
  void SetExitHandler(ExitHandler handler) { m_exitHandler = std::move(handler); }
  bool HasExitRequest() const { return m_exitRequested; }
  int GetExitCode() const { return m_exitCode; }

  // ---- Memory held for scripts outside Lua ---------------------------------
  // Bytes the program keeps on the scripts' behalf (the saver's texts),
  // counted against the same cap as the state's own.
  void SetExternalUse(std::size_t bytes) { m_externalUse = bytes; }
  // Counts that many more such bytes; false (nothing counted) when the cap
  // would be passed.
  bool ChargeExternal(std::size_t bytes);
  std::size_t GetMemoryInUse() const { return m_memoryInUse + m_externalUse; }

 private:
  enum class StopKind { none, notResponding, interrupted, exit };
  // Counts the runs in progress; the outermost begins the watch afresh.
  class RunScope;
  void BeginRun();
  // Applies the stop to a run's outcome (see ResumeWatched).
  int Settle(lua_State* L, int status, int& results);
  void Stop(StopKind kind, const char* text);
  // The body of the count hook.
  void OnWatchdog(lua_State* L);
  // Installs the count hook on a thread of this state. Safe in the alarm's
  // signal handler (Lua allows lua_sethook there).
  void Watch(lua_State* thread);
  // Makes `thread` the one running Lua for the state, its hook in step.
  void Enter(lua_State* thread);
  // Starts an uncounted stretch of the run: the running thread's hook off,
  // the alarm armed (a run of another state it was armed for is counted
  // from now on). Counts at once when the alarm cannot be armed.
  void StartUncounted();
  // The run is counted from now on: the running thread's hook goes on.
  void CountNow();
  // The alarm's callback, in its signal handler: CountNow, for a run still
  // uncounted.
  static void OnCountAlarm(void* state);
  // Counts instructions used against the budget and decides whether the run
  // stops (true once it has been stopped).
  bool MustStop(int64_t used);
  // Adds the thread to the registry's weak set of stopped threads.
  static void MarkStopped(lua_State* thread);
  friend void ScriptNotRespondingHook(lua_State* L, lua_Debug* ar);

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

  int m_runDepth = 0;
  int64_t m_budgetLeft = kLuaInstructionBudget;
  // The thread running Lua for the state (null between runs) and whether
  // the run's instructions are counted: both read by the alarm's handler.
  std::atomic<lua_State*> m_running{nullptr};
  std::atomic<bool> m_counting{true};
  // The alarm of the thread of the run in progress; null when the run is
  // counted from its start.
  platform::ThreadCpuAlarm* m_alarm = nullptr;
  // When the alarm was last armed for the whole delay (steady nanoseconds).
  int64_t m_uncountedSince = 0;
  int64_t m_runStart = 0;
  std::atomic<int64_t> m_runStartedAt{0};
  int64_t m_runTimeLimit = 0;
  const InterruptFlag* m_interrupt = nullptr;
  StopKind m_stop = StopKind::none;
  std::string m_stopText;
  bool m_exitRequested = false;
  int m_exitCode = 0;
  ExitHandler m_exitHandler;
  std::size_t m_externalUse = 0;
};
