/*
 * Searches the top-level windows for the main window running this very host and holds its runner's
 * guard; with no match m_guard stays null.
 */
#include "debugger/host_lock.h"

#include <wx/toplevel.h>

#include "machine_run_thread.h"
#include "main_win.h"

DialogHostLock::DialogHostLock(MachineHost& host) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* main = dynamic_cast<MainWin*>(window);
    if (main == nullptr || main->Runner() == nullptr) continue;
    if (&main->Runner()->Host() != &host) continue;
    m_guard = std::make_unique<HostGuard>(*main->Runner());
    return;
  }
}

// Defined here because unique_ptr needs the complete HostGuard to delete it.
DialogHostLock::~DialogHostLock() = default;
