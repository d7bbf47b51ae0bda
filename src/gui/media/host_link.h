#pragma once

// HostLink: the hold a tool window keeps on the main host while it is open.
// The window is one of the host's observers from Attach on; the first
// Release (the window's close, or its destructor when it never closed)
// takes it off the host's list and tells the main window, once. The host
// and the main window may go soon after the close, so nothing that refers
// to them waits for the window's deferred destruction.

#include <functional>
#include "host_access.h"

class IObserver;
class MachineHost;
class wxWindow;

class HostLink {
 public:
  // A null host is allowed: the window then observes nothing.
  HostLink(HostHandle host, IObserver* observer, std::function<void()> onClose);

  void Attach();
  void Release();
  bool IsReleased() const { return m_released; }
  // Release, then the window's (deferred) destruction, with idle time woken
  // so that it comes soon: what a tool window does on its close event.
  void ReleaseAndDestroy(wxWindow* window);

 private:
  HostHandle m_host;
  IObserver* m_observer;
  std::function<void()> m_onClose;
  bool m_released = false;
};
