/*
 * Finds the nearest main window's runner and guards it for as long as a lock object lives.
 */
#include "media/media_host.h"

#include "machine_run_thread.h"
#include "main_win.h"

MachineRunThread* FindMainRunner(wxWindow* window) {
  for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
    if (auto* main = dynamic_cast<MainWin*>(at)) return main->Runner();
  }
  return nullptr;
}

MainHostLock::MainHostLock(MachineRunThread* runner) {
  if (runner != nullptr) m_guard = std::make_unique<HostGuard>(*runner);
}

// Defined here because deleting the guard needs the complete HostGuard.
MainHostLock::~MainHostLock() = default;
