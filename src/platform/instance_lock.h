#pragma once

// A named lock file held for the life of a program: the file
// "<name>.lock" in $XDG_RUNTIME_DIR (the system's temporary folder when that
// is not set), opened and locked with an advisory lock that the system drops
// when the process ends. Holding it tells other processes that an instance
// runs; nothing here waits on it.

#include <filesystem>
#include <string>

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates (or opens) the lock file and tries to lock it without waiting.
  // True when this process now holds it; false when another process holds
  // it or the file cannot be made (the file stays open in the first case).
  bool Acquire(const std::string& name);
  // Unlocks and closes; the file itself is left in place.
  void Release();
  bool IsHeld() const { return m_held; }
  const std::filesystem::path& GetPath() const { return m_path; }

  // The folder lock files go into.
  static std::filesystem::path LockFolder();

 private:
  int m_fd = -1;
  bool m_held = false;
  std::filesystem::path m_path;
};
