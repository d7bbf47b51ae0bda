/*
 * Holds a HostGuard on the Runner of the window's MainWin, or nothing when either is missing.
 */
#include "media/tool_host_lock.h"

#include "machine_run_thread.h"
#include "main_win.h"

MainWin* FindMainWindow(wxWindow* window) {
  for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
    if (auto* main = dynamic_cast<MainWin*>(w)) return main;
  }
  return nullptr;
}

ToolHostLock::ToolHostLock(wxWindow* window) {
  MainWin* main = FindMainWindow(window);
  if (main != nullptr && main->Runner() != nullptr) m_guard = std::make_unique<HostGuard>(*main->Runner());
}

// Defaulted here because unique_ptr can delete a HostGuard only where that type is complete.
ToolHostLock::~ToolHostLock() = default;
