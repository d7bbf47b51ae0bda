#pragma once

// os.execute for the console's scripts: the command runs in a process group
// of its own, which a request to end the run (SIGTERM, SIGINT, SIGHUP, a
// closed output pipe) reaches too, so that the run neither waits out the
// command nor leaves it running. While the program holds the terminal the
// command gets it for as long as it runs, as under a shell (it may read the
// terminal, and Ctrl-C reaches it).

struct lua_State;

// Replaces os.execute in the state (nothing when it has no os table).
void InstallConsoleExecute(lua_State* L);
