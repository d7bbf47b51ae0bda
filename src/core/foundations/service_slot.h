#pragma once

// A process-wide slot for a service installed by the subsystem that provides
// it. Until something is installed (and after Install(nullptr)) the slot
// answers with a default-constructed instance of the service class, whose
// virtual functions give the conservative answers. Install keeps the pointer
// only: the installed object must outlive every user.

#include <atomic>

template <class Service>
class ServiceSlot {
 public:
  Service& Get() {
    Service* installed = m_installed.load(std::memory_order_acquire);
    return installed ? *installed : m_default;
  }
  void Install(Service* service) { m_installed.store(service, std::memory_order_release); }

 private:
  Service m_default;
  std::atomic<Service*> m_installed{nullptr};
};
