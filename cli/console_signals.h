#pragma once

// Ending a console run when asked to: SIGTERM, SIGINT and SIGHUP (the
// terminal closed) set a flag that the run's loops and the script watchdog
// look at, so that the run skips to its end in order (the recordings
// finished, the snapshot saved, the settings written back). A closed output
// pipe (SIGPIPE) only stops the output: the run goes on to its end and
// writes its files. A blocking call is cut short by the requests to stop
// (not restarted), so a script waiting in one sees the stop too. Whatever still holds the run after a grace period (a script inside a
// call that never returns), or a second request to stop, ends the program at
// once.
//
// A command a script runs (os.execute, io.popen) runs in a process group of
// its own, which the request to stop reaches as well: the run does not wait
// for it, and nothing it started outlives the run.

#include <sys/types.h>

#include <csignal>

#include "core/foundations/interrupt_flag.h"

// Installs the handlers; once per process.
void InstallTerminationHandlers();
// The flag the handlers set (for the script watchdog).
const InterruptFlag* TerminationFlag();
// The signal that asked the run to end; 0 while none has.
int TerminationSignal();
inline bool TerminationRequested() { return TerminationSignal() != 0; }
// Makes a blocking call of the thread that installed the handlers return
// (with EINTR), so that it can look at the watchdog again. From any thread.
void InterruptMainThread();

// The process groups of the commands scripts run, each from its start to
// its end: a request to stop is passed on to them (SIGTERM), and an end at
// once kills them. At most kMaxChildProcessGroups at a time: Add is false,
// and records nothing, when that many are running.
inline constexpr int kMaxChildProcessGroups = 64;
bool AddChildProcessGroup(pid_t group);
void RemoveChildProcessGroup(pid_t group);
// Kills the running commands' process groups (before the program ends at
// once).
void KillChildProcessGroups();
