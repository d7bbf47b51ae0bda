#pragma once

// The machine lock of the main window's host as a tool window takes it:
// the main window is found among the window and its parents, and while its
// emulation thread runs the lock is a HostGuard on it. Without an
// emulation thread (none started yet, or a window without the main
// window) nothing else runs the host and no lock is needed.

#include <memory>

class HostGuard;
class MainWin;
class wxWindow;

// The main window that the window belongs to; null when there is none.
MainWin* FindMainWindow(wxWindow* window);

class ToolHostLock {
 public:
  explicit ToolHostLock(wxWindow* window);
  ~ToolHostLock();
  ToolHostLock(const ToolHostLock&) = delete;
  ToolHostLock& operator=(const ToolHostLock&) = delete;

 private:
  std::unique_ptr<HostGuard> m_guard;
};
