#include "console_shell.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Starts `sh -c command` in a process group of its own (its id is the
// child's), the signal mask cleared and the signals the program handles back
// to their defaults, with the file actions given (null for none). The group
// is recorded for the requests to stop; one that came while the command
// started is passed on at once. 0, or the spawn's error number with nothing
// started (EAGAIN when too many commands are running).
int StartCommand(const char* command, const posix_spawn_file_actions_t* actions, pid_t& pid) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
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
  pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return spawned;
  if (!AddChildProcessGroup(pid)) {
    // Out of reach of a request to stop: not run at all.
    ::kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return EAGAIN;
  }
  if (TerminationRequested()) ::kill(-pid, SIGTERM);
  return 0;
}

// Waits for the command to end and forgets its group: its wait status, or
// -1 with errno set when the wait failed. A wait cut short by a signal goes
// on: a request to stop has been passed on to the command by the handler.
int WaitForCommand(pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, 0);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      status = -1;
      break;
    }
  }
  const int saved = errno;
  RemoveChildProcessGroup(pid);
  errno = saved;
  return status;
}

// os.execute ([command])
int ConsoleExecute(lua_State* L) {
  const char* command = luaL_optstring(L, 1, nullptr);
  if (command == nullptr) {
    lua_pushboolean(L, access("/bin/sh", X_OK) == 0);
    return 1;
  }
  const bool terminal = HoldsTerminal();
  pid_t pid = 0;
  if (const int spawned = StartCommand(command, nullptr, pid); spawned != 0) {
    errno = spawned;
    return luaL_execresult(L, -1);
  }
  const bool handedOver = terminal && SetForeground(pid);
  const int status = WaitForCommand(pid);
  // luaL_execresult takes a set errno for a failed wait.
  const int saved = status == -1 ? errno : 0;
  if (handedOver) SetForeground(getpgrp());
  // A script asked to stop stops here, before anything after the command
  // runs (the watchdog's hook would stop it only some instructions later).
  if (LuaState* state = LuaState::Of(L)) state->ChargeWork(L, 0);
  errno = saved;
  return luaL_execresult(L, status);
}

// ---- io.popen ------------------------------------------------------------------

// The file handle io.popen gives: the io library's own stream first, so that
// its methods take it as any file, and the command's process.
struct CommandPipe {
  luaL_Stream stream;
  pid_t pid;
};

// The handle's close (file:close, io.close, or the collector): closes the
// pipe, waits for the command and answers as os.execute does.
int CloseCommandPipe(lua_State* L) {
  auto* pipe = static_cast<CommandPipe*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  std::fclose(pipe->stream.f);
  pipe->stream.f = nullptr;
  const int status = WaitForCommand(pipe->pid);
  return luaL_execresult(L, status);
}

// io.popen (command [, mode])
int ConsolePopen(lua_State* L) {
  const char* command = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  luaL_argcheck(L, (mode[0] == 'r' || mode[0] == 'w') && mode[1] == '\0', 2, "invalid mode");
  const bool reading = mode[0] == 'r';
  // The handle first, closed until the command runs (Lua's own is made so
  // too): a failure to make it leaves nothing running.
  auto* pipe = static_cast<CommandPipe*>(lua_newuserdatauv(L, sizeof(CommandPipe), 0));
  pipe->stream.f = nullptr;
  pipe->stream.closef = nullptr;
  pipe->pid = 0;
  luaL_setmetatable(L, LUA_FILEHANDLE);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return luaL_fileresult(L, 0, command);
  // The command's end of the pipe becomes its standard output (reading) or
  // input (writing); both ends close in it at its start otherwise.
  const int theirs = reading ? ends[1] : ends[0];
  const int ours = reading ? ends[0] : ends[1];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, reading ? STDOUT_FILENO : STDIN_FILENO);
  pid_t pid = 0;
  const int spawned = StartCommand(command, &actions, pid);
  posix_spawn_file_actions_destroy(&actions);
  close(theirs);
  if (spawned != 0) {
    close(ours);
    errno = spawned;
    return luaL_fileresult(L, 0, command);
  }
  FILE* file = fdopen(ours, reading ? "r" : "w");
  if (file == nullptr) {
    const int saved = errno;
    close(ours);
    WaitForCommand(pid);
    errno = saved;
    return luaL_fileresult(L, 0, command);
  }
  pipe->stream.f = file;
  pipe->stream.closef = CloseCommandPipe;
  pipe->pid = pid;
  return 1;
}

}  // namespace

void InstallConsoleExecute(lua_State* L) {
  if (L == nullptr) return;
  if (lua_getglobal(L, "os") == LUA_TTABLE) {
    lua_pushcfunction(L, ConsoleExecute);
    lua_setfield(L, -2, "execute");
  }
  lua_pop(L, 1);
  if (lua_getglobal(L, "io") == LUA_TTABLE) {
    lua_pushcfunction(L, ConsolePopen);
    lua_setfield(L, -2, "popen");
  }
  lua_pop(L, 1);
}
