#pragma once

// The part of the run that needs a machine: from building the host to the
// output written at the end (pre-script, load, recorders, listing,
// post-script, snippets, playback, waiting for scripts, GIF, state, save).

#include <cstdint>

class MachineHost;

struct SessionResult {
  // The steps after the session may run (false after a failed machine
  // creation or load: the settings are then not written back).
  bool completed = false;
  // Something asked for failed: the program ends with a failure status.
  bool failed = false;
  // What a script gave os.exit, when one called it: not 0, it is the
  // program's exit status.
  int exitCode = 0;
  // The command line asked for what the machine cannot do (said): the
  // program ends with the wrong command line's status.
  bool wrongCommandLine = false;
};

SessionResult RunMachineSession();

// True once the host has run at least the timeout's number of frames (and
// says so); false without a limit.
bool CheckTimeout(MachineHost& host);
// Ticks the host while a script runs, until it ends or the timeout.
void WaitForScript(MachineHost& host);
// Runs the machine until the host has run the timeout's number of frames (or
// the machine pauses); false when there was nothing to run.
bool RunForTimeout(MachineHost& host);
// A script has called os.exit: the run skips to its end (the output files,
// the settings written back) and the program ends with the script's code.
bool ScriptExited(MachineHost& host);
// The run skips to its end: a script called os.exit or the program was
// asked to stop (SIGTERM, SIGINT).
bool RunEndRequested(MachineHost& host);
// Shows and empties the host's queue of messages for the user.
void ShowMessagesForUser(MachineHost& host);
