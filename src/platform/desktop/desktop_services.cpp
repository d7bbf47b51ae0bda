/*
 * Starts programs through posix_spawnp, which looks a bare name up on PATH; opening a path is
 * starting xdg-open with it.
 */
#include "desktop_services.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

bool RaiseTimerResolution() { return true; }
void RestoreTimerResolution() {}

int StartProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return 0;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end in a null pointer.
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 0;
  return static_cast<int>(pid);
}

bool OpenWithDesktop(const std::filesystem::path& path) {
  // True tells only that xdg-open started, not that it opened the path.
  return StartProcess({"xdg-open", path.string()}) != 0;
}

}  // namespace platform
