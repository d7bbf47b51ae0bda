#pragma once

// The host's thread rule as types, for the windows and dialogs.
//
// A host that an emulation thread runs (the main window's) may be touched
// only on the thread that owns it at the moment: the emulation thread inside
// a tick, or a thread holding the host's lock. The windows therefore never
// keep the host itself. They keep a HostHandle, which offers only what any
// thread may call (machine_host.h marks those "Any thread") and carries the
// emulation thread that runs the host, and reach the rest through a
// HostAccess: the token that proves its holder stands on the owning thread.
// Only the emulation thread's runner (for the work it runs:
// MachineRunThread::Call and Post, and through them OnHost and PostToHost in
// host_lock.h), the host's lock (HostGuard, HostLock) and the owner of a host
// whose thread does not run (ThreadedHost::Unthreaded) make one, so a call
// of a host operation from a window without one does not compile.
//
// The handle is the one way in: OnHost, PostToHost and HostLock take it and
// find the thread in it, so no caller names (or forgets) the thread. The
// emulation thread's runner fills it in (MachineRunThread::Host); a handle
// made from a host that no thread runs (a file preview, the recording
// studio's preview and verifier, the options' probe, a test) has none, and
// the work handed over with it runs at once on the caller's thread.
//
// The work handed to OnHost and PostToHost receives the token. It may take
// it as it is (HostAccess& access, then access->LoadFile(...)) or as the
// host it stands for (MachineHost& host): the token converts to the host,
// and the work is the only place that host is seen.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/host/machine_host.h"

class HostGuard;
class HostHandle;
class HostLock;
class MachineRunThread;
class ThreadedHost;

class HostAccess {
 public:
  MachineHost& Host() const { return m_host; }
  MachineHost* operator->() const { return &m_host; }
  operator MachineHost&() const { return m_host; }  // NOLINT: the work's view of the token
  HostAccess(const HostAccess&) = delete;
  HostAccess& operator=(const HostAccess&) = delete;

 private:
  friend class HostGuard;
  friend class HostHandle;
  friend class HostLock;
  friend class MachineRunThread;
  friend class ThreadedHost;
  explicit HostAccess(MachineHost& host) : m_host(host) {}

  MachineHost& m_host;
};

// Work for the host's thread: it gets the token.
using HostJob = std::function<void(HostAccess&)>;

// What a window keeps of a host: its identity, the thread that runs it and
// the calls any thread may make. It is used as the pointer it replaces
// (handle->GetStatus(), *handle).
class HostHandle {
 public:
  HostHandle() = default;
  // A host that no emulation thread runs, handed on by its owner.
  explicit HostHandle(MachineHost& host) : m_host(&host) {}
  HostHandle(std::nullptr_t) {}  // NOLINT: none

  explicit operator bool() const { return m_host != nullptr; }
  // The same host.
  friend bool operator==(const HostHandle& a, const HostHandle& b) { return a.m_host == b.m_host; }
  friend bool operator==(const HostHandle& a, std::nullptr_t) { return a.m_host == nullptr; }
  bool Is(const MachineHost& host) const { return m_host == &host; }
  // Whether an emulation thread runs the host (the work handed over goes to
  // it); false for a host whose work runs at once.
  bool IsRunByThread() const { return m_runner != nullptr; }
  const HostHandle* operator->() const { return this; }
  const HostHandle& operator*() const { return *this; }

  // Any thread (see machine_host.h).
  int32_t GetId() const { return m_host->GetId(); }
  // Queues work for the start of the host's next tick, where it runs on the
  // owning thread with the token (MachineHost::Post).
  void Post(HostJob job) const {
    m_host->Post([job = std::move(job)](MachineHost& host) {
      HostAccess access(host);
      job(access);
    });
  }
  bool HasPostedJobs() const { return m_host->HasPostedJobs(); }
  void RequestFrame(bool includeBorder) const { m_host->RequestFrame(includeBorder); }
  bool GetPublishedFrame(PublishedFrame& out) const { return m_host->GetPublishedFrame(out); }
  HostStatus GetStatus() const { return m_host->GetStatus(); }
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) const {
    m_host->AddMessageForUser(text, style, seconds);
  }
  bool PopMessageForUser(MessageForUser& out) const { return m_host->PopMessageForUser(out); }
  std::size_t GetQueuedMessageCount() const { return m_host->GetQueuedMessageCount(); }
  void DeleteUserMessages() const { m_host->DeleteUserMessages(); }
  void Wake() const { m_host->Wake(); }
  float GetAverageFrameExecutionTime() const { return m_host->GetAverageFrameExecutionTime(); }
  // The observer list keeps its own lock; a notification runs on the owning
  // thread, so an observer only records what changed.
  void AddObserver(IObserver* observer) const { m_host->AddObserver(observer); }
  void RemoveObserver(IObserver* observer) const { m_host->RemoveObserver(observer); }

 private:
  friend class HostLock;
  friend class MachineRunThread;
  friend void CallOnHost(const HostHandle& host, const HostJob& job);
  friend void PostToHost(const HostHandle& host, HostJob job);
  HostHandle(MachineHost& host, MachineRunThread* runner) : m_host(&host), m_runner(runner) {}

  MachineHost* m_host = nullptr;
  MachineRunThread* m_runner = nullptr;
};
