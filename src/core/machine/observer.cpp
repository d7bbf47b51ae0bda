#include "core/machine/observer.h"

#include <algorithm>

bool ObserverList::DeliveringOnThisThread() const {
  return m_deliveringThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool ObserverList::AddObserver(IObserver* observer) {
  if (observer == nullptr || DeliveringOnThisThread()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) {
    return false;
  }
  m_observers.push_back(observer);
  return true;
}

bool ObserverList::RemoveObserver(IObserver* observer) {
  if (DeliveringOnThisThread()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_observers.begin(), m_observers.end(), observer);
  if (it == m_observers.end()) return false;
  m_observers.erase(it);
  return true;
}

void ObserverList::NotifyObservers(int code, int value) {
  if (DeliveringOnThisThread()) {
    // Sent from inside an observer's Notify: the lock is ours already.
    m_nested.emplace_back(code, value);
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_deliveringThread.store(std::this_thread::get_id(), std::memory_order_release);
  m_nested.emplace_back(code, value);
  // Index loop: nested notifications append while we walk.
  for (std::size_t n = 0; n < m_nested.size(); ++n) {
    auto [c, v] = m_nested[n];
    for (IObserver* observer : m_observers) observer->Notify(c, v);
  }
  m_nested.clear();
  m_deliveringThread.store(std::thread::id(), std::memory_order_release);
}

void ObserverList::DeferAnew(int code, int value) {
  m_deferred[code] = value;
  m_lastDeferred = std::pair(code, value);
}

void ObserverList::FlushDeferredNotifications() {
  if (m_deferred.empty()) return;
  // Take the set first: an observer reacting to one of these may defer again,
  // which then waits for the next flush.
  std::map<int, int> pending;
  pending.swap(m_deferred);
  m_lastDeferred.reset();
  for (const auto& [code, value] : pending) NotifyObservers(code, value);
}

std::size_t ObserverList::Count() const {
  if (DeliveringOnThisThread()) return m_observers.size();  // lock held by us
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_observers.size();
}

bool ObserverList::Contains(const IObserver* observer) const {
  std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
  if (!DeliveringOnThisThread()) lock.lock();
  return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}
