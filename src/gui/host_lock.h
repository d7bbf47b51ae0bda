#pragma once

// How windows and dialogs reach the host of the main window.
//
// OnHost runs a piece of work with the host on the thread that owns it and
// returns its result: the main window's emulation thread when one runs the
// host (MachineRunThread::Call, a posted job the caller waits for, or the
// work run at once under the thread's guard while it sleeps between ticks),
// at once on the calling thread when none does (tests, previews, a window's
// private host). PostToHost queues work the caller needs no answer from. The work
// must touch no window: it reads or changes the host, and the caller shows
// the result afterwards. The caller waits while OnHost's work runs, so the
// work may also use what the calling thread keeps (the shared settings, the
// window's own members): the hand-over orders it with both threads.
//
// HostLock is the host's lock itself (see below). A window takes it only
// where it must keep a consistent view across work that cannot be handed
// over (a modal dialog between reading the machine and changing it, a view
// the toolkit draws from the machine's own records); each such place says
// why.
//
// Windows keep a HostHandle (host_access.h), never the host: the work and
// the lock hand them the token through which alone the host's operations
// are reached.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/host/machine_host.h"
#include "host_access.h"
#include "machine_run_thread.h"

class wxWindow;

// The emulation thread of the main window above `window`; null when there
// is none.
MachineRunThread* FindMainRunner(wxWindow* window);

// The emulation thread of the main window that runs `host`; null when no
// main window does.
MachineRunThread* FindRunnerOf(HostHandle host);

// The host's lock, and the token it gives: the guard of the emulation thread
// that runs the host, held for the lock's life (recursive on the GUI
// thread); no guard for a host that no emulation thread runs, whose only
// thread is the caller's.
class HostLock {
 public:
  // Finds the thread that runs the host, if any.
  explicit HostLock(HostHandle host);
  // `runner` (which must run `host`) or null for none.
  HostLock(MachineRunThread* runner, HostHandle host);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  HostAccess& Access() { return m_access; }
  MachineHost& Host() const { return m_access.Host(); }

 private:
  std::unique_ptr<HostGuard> m_guard;
  HostAccess m_access;
};

// Runs `work` with the host's token on the host's thread (through `runner`
// when it is not null, which must run `host`) and returns what it returns.
template <class Work>
auto OnHost(MachineRunThread* runner, HostHandle host, Work&& work) -> std::invoke_result_t<Work&, HostAccess&> {
  using Result = std::invoke_result_t<Work&, HostAccess&>;
  if (runner == nullptr) {
    HostLock lock(nullptr, host);
    return work(lock.Access());
  }
  if constexpr (std::is_void_v<Result>) {
    runner->Call([&work](HostAccess& access) { work(access); });
  } else {
    std::optional<Result> result;
    runner->Call([&work, &result](HostAccess& access) { result.emplace(work(access)); });
    return std::move(*result);
  }
}

template <class Work>
auto OnHost(HostHandle host, Work&& work) -> std::invoke_result_t<Work&, HostAccess&> {
  return OnHost(FindRunnerOf(host), host, std::forward<Work>(work));
}

// Queues `job` for the host's thread; runs it at once where OnHost would.
void PostToHost(MachineRunThread* runner, HostHandle host, HostJob job);
void PostToHost(HostHandle host, HostJob job);
