#include "host_lock.h"

#include <wx/toplevel.h>

#include "machine_run_thread.h"
#include "main_win.h"

MachineRunThread* FindMainRunner(wxWindow* window) {
  for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
    if (auto* main = dynamic_cast<MainWin*>(at)) return main->Runner();
  }
  return nullptr;
}

MachineRunThread* FindRunnerOf(const MachineHost& host) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* main = dynamic_cast<MainWin*>(window);
    if (main != nullptr && main->Runner() != nullptr && &main->Runner()->Host() == &host) {
      return main->Runner();
    }
  }
  return nullptr;
}

HostLock::HostLock(MachineRunThread* runner) {
  if (runner != nullptr) m_guard = std::make_unique<HostGuard>(*runner);
}

HostLock::HostLock(const MachineHost& host) : HostLock(FindRunnerOf(host)) {}

HostLock::~HostLock() = default;

void PostToHost(MachineRunThread* runner, MachineHost& host, MachineHost::Job job) {
  if (runner == nullptr) {
    job(host);
  } else {
    runner->Post(std::move(job));
  }
}

void PostToHost(MachineHost& host, MachineHost::Job job) { PostToHost(FindRunnerOf(host), host, std::move(job)); }
