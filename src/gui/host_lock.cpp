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

MachineRunThread* FindRunnerOf(HostHandle host) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* main = dynamic_cast<MainWin*>(window);
    if (main != nullptr && main->Runner() != nullptr && main->Runner()->Host() == host) {
      return main->Runner();
    }
  }
  return nullptr;
}

HostLock::HostLock(MachineRunThread* runner, HostHandle host) : m_access(*host.m_host) {
  if (runner != nullptr) m_guard = std::make_unique<HostGuard>(*runner);
}

HostLock::HostLock(HostHandle host) : HostLock(FindRunnerOf(host), host) {}

HostLock::~HostLock() = default;

void PostToHost(MachineRunThread* runner, HostHandle host, HostJob job) {
  if (runner == nullptr) {
    HostLock lock(nullptr, host);
    job(lock.Access());
  } else {
    runner->Post(std::move(job));
  }
}

void PostToHost(HostHandle host, HostJob job) { PostToHost(FindRunnerOf(host), host, std::move(job)); }
