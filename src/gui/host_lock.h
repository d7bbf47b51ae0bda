#pragma once

// The machine lock of the windows and dialogs: the guard of the emulation
// thread that runs the main window's host, held for the lock's life
// (recursive on the GUI thread). A host that no emulation thread runs
// (tests, previews, a window's private host) needs no lock and gets none.

#include <memory>

class HostGuard;
class MachineHost;
class MachineRunThread;
class wxWindow;

// The emulation thread of the main window above `window`; null when there
// is none.
MachineRunThread* FindMainRunner(wxWindow* window);

// The emulation thread of the main window that runs `host`; null when no
// main window does.
MachineRunThread* FindRunnerOf(const MachineHost& host);

class HostLock {
 public:
  explicit HostLock(MachineRunThread* runner);
  explicit HostLock(const MachineHost& host);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

 private:
  std::unique_ptr<HostGuard> m_guard;
};
