#pragma once

// How windows and dialogs reach a host: through its handle (host_access.h),
// which carries the emulation thread that runs it, if any.
//
// OnHost runs a piece of work with the host on the thread that owns it and
// returns its result: the host's emulation thread when one runs it
// (MachineRunThread::Call, a posted job the caller waits for, or the work
// run at once under the thread's guard while it sleeps between ticks), at
// once on the calling thread when none does (tests, previews, a window's
// private host). PostToHost queues work the caller needs no answer from.
// The work must touch no window: it reads or changes the host, and the
// caller shows the result afterwards. The caller waits while OnHost's work
// runs, so the work may also use what the calling thread keeps (the shared
// settings, the window's own members): the hand-over orders it with both
// threads. What the work returns is a value: a pointer or a reference into
// the host would be used after the work, on the wrong thread, so such work
// does not compile.
//
// HostLock is the host's lock itself (see below). A window takes it only
// where it must keep a consistent view across work that cannot be handed
// over (a modal question between reading the machine and changing it, a
// change the GUI thread's own records must follow at once); each such
// place says why.
//
// Windows keep a HostHandle, never the host: the work and the lock hand
// them the token through which alone the host's operations are reached.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/host/machine_host.h"
#include "host_access.h"

class HostGuard;

// The host's lock, and the token it gives: the guard of the emulation thread
// that runs the host, held for the lock's life (recursive on the GUI
// thread); no guard for a host that no emulation thread runs, whose only
// thread is the caller's.
class HostLock {
 public:
  explicit HostLock(HostHandle host);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  HostAccess& Access() { return m_access; }
  MachineHost& Host() const { return m_access.Host(); }

 private:
  std::unique_ptr<HostGuard> m_guard;
  HostAccess m_access;
};

// What a job may hand back: a value, never a way back into the host.
template <class Result>
concept LeavesTheHostBehind = !std::is_pointer_v<Result> && !std::is_reference_v<Result>;

// Runs `job` with the host's token on the host's thread and returns once it
// has run (the work of OnHost).
void CallOnHost(const HostHandle& host, const HostJob& job);

// Runs `work` with the host's token on the host's thread and returns what it
// returns.
template <class Work>
  requires LeavesTheHostBehind<std::invoke_result_t<Work&, HostAccess&>>
auto OnHost(const HostHandle& host, Work&& work) -> std::invoke_result_t<Work&, HostAccess&> {
  using Result = std::invoke_result_t<Work&, HostAccess&>;
  if constexpr (std::is_void_v<Result>) {
    CallOnHost(host, [&work](HostAccess& access) { work(access); });
  } else {
    std::optional<Result> result;
    CallOnHost(host, [&work, &result](HostAccess& access) { result.emplace(work(access)); });
    return std::move(*result);
  }
}

// Queues `job` for the host's thread; runs it at once where OnHost would.
void PostToHost(const HostHandle& host, HostJob job);
