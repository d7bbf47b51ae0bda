#pragma once

// Ending a console run when asked to: SIGTERM and SIGINT set a flag that the
// run's loops and the script watchdog look at, so that the run skips to its
// end in order (the recordings finished, the snapshot saved, the settings
// written back). A blocking call is cut short by them (not restarted), so a
// script waiting in one sees the stop too. Whatever still holds the run
// after a grace period (a script inside a call that never returns), or a
// second such signal, ends the program at once.

#include <csignal>

// Installs the handlers; once per process.
void InstallTerminationHandlers();
// The flag the handlers set (for the script watchdog).
const volatile std::sig_atomic_t* TerminationFlag();
// The signal that asked the run to end; 0 while none has.
int TerminationSignal();
inline bool TerminationRequested() { return TerminationSignal() != 0; }
// Makes a blocking call of the thread that installed the handlers return
// (with EINTR), so that it can look at the watchdog again. From any thread.
void InterruptMainThread();
