#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::filesystem::path AbsoluteFromEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  std::filesystem::path p(v);
  // Relative values are not meaningful here (they would depend on the
  // current directory), so they count as unset.
  if (!p.is_absolute()) return {};
  return p;
}

}  // namespace

std::filesystem::path UserConfigFolder() {
  if (auto p = AbsoluteFromEnv("XDG_CONFIG_HOME"); !p.empty()) return p;
  if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) return home / ".config";
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir) / ".config";
  }
  return {};
}

}  // namespace platform
