/*
 * Takes an exclusive flock on a file named after the caller's string and keeps its descriptor open
 * for as long as the lock is held. Acquire starts by calling Release, so one object carries at
 * most one lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

InstanceLock::~InstanceLock() { Release(); }

std::filesystem::path InstanceLock::LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::filesystem::path(runtime);
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

bool InstanceLock::Acquire(const std::string& name) {
  Release();
  m_path = LockFolder() / (name + ".lock");
  m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_fd < 0) return false;
  m_held = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  return m_held;
}

void InstanceLock::Release() {
  if (m_fd >= 0) {
    if (m_held) ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
  }
  // Clearing both fields makes a repeated Release do nothing.
  m_fd = -1;
  m_held = false;
}
