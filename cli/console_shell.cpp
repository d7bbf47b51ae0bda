#include "console_shell.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include <lua.hpp>

#include "console_signals.h"
#include "core/scripting/lua_state.h"

extern char** environ;

namespace {

// Makes `group` the terminal's foreground group, with SIGTTOU held off (a
// process outside the foreground group is stopped by that call otherwise).
bool SetForeground(pid_t group) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  const bool set = tcsetpgrp(STDIN_FILENO, group) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return set;
}

// Whether this program holds the terminal it was started from.
bool HoldsTerminal() { return isatty(STDIN_FILENO) != 0 && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// os.execute ([command])
int ConsoleExecute(lua_State* L) {
  const char* command = luaL_optstring(L, 1, nullptr);
  if (command == nullptr) {
    lua_pushboolean(L, access("/bin/sh", X_OK) == 0);
    return 1;
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own (its id is the child's), the signal mask cleared and
  // the signals the program handles back to their defaults.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM, SIGUSR2, SIGTTOU, SIGTTIN}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char shell[] = "sh";
  char option[] = "-c";
  char* const argv[] = {shell, option, const_cast<char*>(command), nullptr};
  const bool terminal = HoldsTerminal();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    errno = spawned;
    return luaL_execresult(L, -1);
  }
  SetChildProcessGroup(pid);
  // A request that came while the command started has not reached it yet.
  if (TerminationRequested()) ::kill(-pid, SIGTERM);
  const bool handedOver = terminal && SetForeground(pid);

  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, 0);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    // Cut short by a signal: a request to stop has been passed on to the
    // command by the handler, and the wait goes on until it has ended.
  }
  // luaL_execresult takes a set errno for a failed wait.
  const int saved = status == -1 ? errno : 0;
  SetChildProcessGroup(0);
  if (handedOver) SetForeground(getpgrp());
  // A script asked to stop stops here, before anything after the command
  // runs (the watchdog's hook would stop it only some instructions later).
  if (LuaState* state = LuaState::Of(L)) state->ChargeWork(L, 0);
  errno = saved;
  return luaL_execresult(L, status);
}

}  // namespace

void InstallConsoleExecute(lua_State* L) {
  if (L == nullptr) return;
  if (lua_getglobal(L, "os") == LUA_TTABLE) {
    lua_pushcfunction(L, ConsoleExecute);
    lua_setfield(L, -2, "execute");
  }
  lua_pop(L, 1);
}
