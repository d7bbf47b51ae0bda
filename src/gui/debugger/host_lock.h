#pragma once

// The machine lock for dialogs that are handed only the host: the guard of
// the emulation thread of the main window that runs this host, held for
// the lock's life (recursive on the GUI thread). A host that no main window
// runs (tests, previews) needs no lock and gets none.

#include <memory>

class HostGuard;
class MachineHost;

class DialogHostLock {
 public:
  explicit DialogHostLock(MachineHost& host);
  ~DialogHostLock();
  DialogHostLock(const DialogHostLock&) = delete;
  DialogHostLock& operator=(const DialogHostLock&) = delete;

 private:
  std::unique_ptr<HostGuard> m_guard;
};
