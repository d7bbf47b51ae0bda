/*
 * Hands a job to the handle's runner when it has one, else runs it at once under a HostLock
 * without a guard.
 */
#include "host_lock.h"

#include "machine_run_thread.h"

// The handle must hold a host, which is dereferenced here.
HostLock::HostLock(HostHandle host) : m_access(*host.m_host) {
  if (host.m_runner != nullptr) m_guard = std::make_unique<HostGuard>(*host.m_runner);
}

// Defined here because deleting the guard needs HostGuard's full type, which the header only
// declares.
HostLock::~HostLock() = default;

void CallOnHost(const HostHandle& host, const HostJob& job) {
  if (host.m_runner != nullptr) {
    host.m_runner->Call(job);
    return;
  }
  HostLock lock(host);  // no thread: the caller's is the host's
  job(lock.Access());
}

void PostToHost(const HostHandle& host, HostJob job) {
  if (host.m_runner != nullptr) {
    host.m_runner->Post(std::move(job));
    return;
  }
  HostLock lock(host);  // as above
  job(lock.Access());
}
