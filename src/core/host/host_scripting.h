#pragma once

// HostScripting: a host's script engine and what goes with it.
//
// It owns the Lua engine (its state and the script thread it runs), the path
// of the script file last run, the scripts' test harness and the count of
// failed tests the harness's summaries reported, and it keeps the rule on
// scripts that a load picks out of an archive. It runs script files and the
// program's snippets.
//
// Threads: it is part of its host and follows the host's rule: only the
// host's owning thread calls it (machine_host.h). A script's Lua thread is a
// coroutine that the host's tick or a load resumes on that thread.
//
// What it needs from the host: the host as the machine context the engine
// is built on (the engine reaches the host through it alone), the user
// message queue for a snippet's errors and, through the settings, the
// stored snippets. The host makes the engine when it is built (last, as the
// engine keeps a pointer to it), resumes it every tick (ResumeScript), runs
// a loaded script file through RunScriptFile, asks whether tests run
// (TestHarnessLevel) and drops the engine before what it refers to.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/foundations/status.h"
#include "core/host/host_part.h"

class DataSource;
class MachineHost;

class HostScripting {
 public:
  explicit HostScripting(MachineHost& host);
  ~HostScripting();
  HostScripting(const HostScripting&) = delete;
  HostScripting& operator=(const HostScripting&) = delete;

  // The script engine; null only while the host is built or destroyed.
  LuaInterface* GetLuaInterface() const { return m_lua.get(); }
  // Runs the stored snippet of the slot (0 to kSnippetCount - 1) in the
  // engine's state: ok when it ran or yielded; bad_param for a slot out of
  // range, script_error when it failed (both told to the user, a failure
  // only with reportErrors).
  Status RunSnippet(uint32_t index, bool reportErrors);

  // The scripts' test harness: null until a script begins a test set.
  TestHarness* GetTestHarness() const { return m_testHarness.get(); }
  TestHarness& EnsureTestHarness();
  // Failed tests that test summaries have reported over the host's life (a
  // run of test scripts fails when any did).
  void AddReportedTestFailures(int64_t count) { m_reportedTestFailures += count; }
  int64_t GetReportedTestFailures() const { return m_reportedTestFailures; }

  // Whether a load may run a script that it picked out of an archive. Such a
  // member is not a file the user chose to run, and a script can do whatever
  // the user can, so a load refuses it (prohibited) unless this is set: the
  // windowed program sets it for one load after asking. A member named in
  // the path ("a.zip:run.lua") was chosen and always runs.
  void SetArchiveScriptsAllowed(bool allowed) { m_archiveScriptsAllowed = allowed; }
  bool AreArchiveScriptsAllowed() const { return m_archiveScriptsAllowed; }

  // ---- What only the owning host calls -----------------------------------

  // Creates the engine on the host (the host's constructor, last).
  void CreateLuaInterface();
  // The engine's part of the tick and of script loads.
  void ResumeScript(int64_t now);
  // Runs a loaded script file: the bytes that were read when there are any
  // (an archive member), else the file itself. ok when it finished or
  // suspended itself; cancelled when the program, asked to end, stopped it;
  // script_error on a fault of the script's or without an engine. The file
  // becomes the script path.
  Status RunScriptFile(const std::shared_ptr<DataSource>& source);
  // Test sets begun and not yet ended by scripts; ending them.
  int32_t TestHarnessLevel() const;
  void EndTestHarness();
  // Drops the engine (the host is going); the harness stays until the
  // scripting part itself goes.
  void Close();
  // The script file last run; empty before the first.
  const std::filesystem::path& GetScriptPath() const { return m_scriptPath; }

 private:
  MachineHost& m_host;
  bool m_archiveScriptsAllowed = false;
  // Before the engine: the scripts' harness outlives the state.
  HostPart<TestHarness> m_testHarness;
  int64_t m_reportedTestFailures = 0;
  HostPart<LuaInterface> m_lua;
  std::filesystem::path m_scriptPath;
};
