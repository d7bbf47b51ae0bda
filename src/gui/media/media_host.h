#pragma once

// How a media tool window reaches the main window's host: the emulation
// thread that owns it, found through the window's parents, and the guard
// that holds the thread's ticks off while the window reads or changes the
// host (nothing while no emulation thread runs).

#include <memory>

class HostGuard;
class MachineRunThread;
class wxWindow;

// The emulation thread of the main window above the window; null when
// there is none.
MachineRunThread* FindMainRunner(wxWindow* window);

class MainHostLock {
 public:
  explicit MainHostLock(MachineRunThread* runner);
  ~MainHostLock();
  MainHostLock(const MainHostLock&) = delete;
  MainHostLock& operator=(const MainHostLock&) = delete;

 private:
  std::unique_ptr<HostGuard> m_guard;
};
