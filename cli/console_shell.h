#pragma once

// os.execute and io.popen for the console's scripts: the command runs in a
// process group of its own, which a request to end the run (SIGTERM, SIGINT,
// SIGHUP) reaches too, so that the run neither waits out the command nor
// leaves it running. While the program holds the terminal, os.execute's
// command gets it for as long as it runs, as under a shell (it may read the
// terminal, and Ctrl-C reaches it); io.popen's runs beside the script and
// leaves it to the program.

struct lua_State;

// Replaces os.execute and io.popen in the state (nothing for a library it
// has not opened).
void InstallConsoleExecute(lua_State* L);
