#pragma once

// LuaInterface: the script engine of one MachineHost.
//
// Every host owns exactly one. It holds the host's Lua state with the
// standard libraries and the velv module, by which scripts drive that host's
// machine; the registry of the state points back at the host. Script files,
// snippets, breakpoint commands and the front ends' command-line scripts all
// run in this one state, so globals persist from one script to the next.
// The state belongs to the thread that owns the host (see machine_host.h):
// a script's Lua thread is a coroutine, resumed by the host's tick or
// started by a load on that thread, never an operating-system thread. Other
// threads that want a script run post a job to the host.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "core/machine/machine_context.h"
#include "core/scripting/lua_state.h"

class LuaInterface;

// The interface's record for the script test library; it only knows its
// interface.
class LuaTest {
 public:
  explicit LuaTest(LuaInterface* lua) : m_lua(lua) {}
  virtual ~LuaTest() = default;
  LuaInterface* GetInterface() const { return m_lua; }

 private:
  LuaInterface* m_lua;
};

class LuaInterface {
 public:
  using OutputSink = std::function<void(const std::string&)>;

  // The context is the owner's (it outlives the interface); without one the
  // interface answers through a null context of its own.
  explicit LuaInterface(MachineContext* context);
  virtual ~LuaInterface();
  LuaInterface(const LuaInterface&) = delete;
  LuaInterface& operator=(const LuaInterface&) = delete;

  // The whole creation a host performs: a new interface for the host's
  // context, its state built by Init and the context stored in the registry
  // before any script can run. MachineHost::CreateLuaInterface returns this.
  static std::unique_ptr<LuaInterface> Create(MachineContext* context);
  // The interface that owns the state L (any thread of it); null for states
  // that no interface built.
  static LuaInterface* FromLua(lua_State* L) {
    LuaInterface* lua = nullptr;
    std::memcpy(&lua, lua_getextraspace(L), sizeof(lua));
    return lua;
  }
  // The release of the Lua library this program runs on ("Lua 5.4.4"): the
  // headers' full release when the library is of the same version, else the
  // library's own major.minor.
  static std::string LinkedLuaRelease();

  // Builds the state: standard libraries, the velv module and its constant
  // subtables, the global dir and the itest table. Does nothing when a state
  // exists.
  void Init();

  // What the scripts drive: the owner's context.
  MachineContext& GetContext() const { return *m_context; }
  LuaState* GetState() const { return m_state.get(); }

  // Runs a script file in a new script thread; true when it finished or
  // suspended itself. A failure is logged with its message.
  bool RunScript(const std::filesystem::path& path);
  // The same for a script read into memory (an archive member), shown
  // under `name`.
  bool RunScriptData(std::string_view bytes, const std::string& name);
  // Runs a text on the main state with every backquote turned into a double
  // quote (command lines cannot easily carry double quotes); true when the
  // result is 0 or 1.
  bool RunScriptText(std::string_view text);
  // A script file is suspended and waits for the tick.
  bool IsScriptRunning() const;
  // The first step of the host's tick: resumes the suspended script when
  // its wake time (if any) has come. `now` is steady-clock nanoseconds. A
  // failing script is released and its error queued for the user.
  void ResumeScript(int64_t now);
  // How many resumed scripts have failed so far (stopped by the watchdog
  // too): a front end that waits for a script learns from it how the script
  // ended. A failure on the first run is the caller's result instead.
  uint32_t GetResumedFailures() const { return m_resumedFailures; }

  // Script files (and texts run as one) are numbered as they start, from 1:
  // the serial of the one started last, 0 before the first. A front end
  // notes the serials of the scripts it started to tell later whose failure
  // a ScriptFailed notification reports.
  uint32_t GetScriptSerial() const { return m_scriptSerial; }
  // The script that failed on being resumed last: its serial, the file or
  // the name it was run under, and its error ("Script not responding" when
  // the watchdog stopped it). Each such failure is also queued for the user
  // and notified to the observers (ObserverEvent::ScriptFailed).
  struct ResumedFailure {
    uint32_t serial = 0;
    std::string name;
    std::string reason;
  };
  const ResumedFailure& GetLastResumedFailure() const { return m_lastFailure; }

  // velv.sleep: the script may not be resumed before `wakeTime`.
  void SetWakeTime(int64_t wakeTime);
  int64_t GetWakeTime() const { return m_wakeTime; }
  bool IsSleeping() const { return m_sleeping; }

  // Where the replacement print sends its text; an empty sink silences it.
  void SetOutputSink(OutputSink sink) { m_outputSink = std::move(sink); }
  const OutputSink& GetOutputSink() const { return m_outputSink; }

 private:
  std::unique_ptr<NullMachineContext> m_ownContext;  // when made without an owner
  MachineContext* m_context;
  std::unique_ptr<LuaState> m_state;
  std::unique_ptr<LuaTest> m_test;
  int64_t m_wakeTime = 0;
  bool m_sleeping = false;
  uint32_t m_resumedFailures = 0;
  uint32_t m_scriptSerial = 0;
  std::string m_scriptName;
  ResumedFailure m_lastFailure;
  OutputSink m_outputSink;
};

// The body of the replacement print: the arguments as luaL_tolstring shows
// them, separated by TAB, handed to the interface's sink (nothing when the
// sink is empty).
void LuaPrint(LuaInterface& lua, lua_State* L);
// The native function registered as the global "print".
int LuaPrintFunction(lua_State* L);
// The chunk run once to define the global table printer
// tprint(table, visited, indent).
extern const char kLuaTPrintChunk[];
// The front ends' script output: the first time (while the interface has no
// sink) "print" becomes LuaPrintFunction, `hex` velv.hex and tprint is
// defined; then the sink is set to send each printed line to the log behind
// "[LUA ] ". The console and the windowed program both set their engines up
// with it.
void InstallLogPrint(LuaInterface& lua);
