/*
 * Asks Linux about the running process: its path from the /proc/self/exe link, its processor count
 * from the affinity mask.
 */
#include "platform/executable.h"

#include <sched.h>

#include <system_error>
#include <thread>

namespace platform {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

uint32_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
  // Without a usable mask every processor counts; hardware_concurrency may give 0.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace platform
