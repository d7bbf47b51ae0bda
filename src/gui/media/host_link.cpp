/*
 * Puts the window on the host's observer list and takes it off once; the released flag is set
 * before any outside call, so a nested or repeated release ends at the first check.
 */
#include "media/host_link.h"

#include <utility>

#include <wx/app.h>
#include <wx/window.h>

#include "core/host/machine_host.h"
#include "tool_windows.h"

HostLink::HostLink(HostHandle host, IObserver* observer, std::function<void()> onClose)
    : m_host(host), m_observer(observer), m_onClose(std::move(onClose)) {}

void HostLink::Attach() {
  if (m_host != nullptr) m_host->AddObserver(m_observer);
}

void HostLink::Release() {
  if (m_released) return;
  m_released = true;
  if (m_host != nullptr) m_host->RemoveObserver(m_observer);
  tool_windows::TellClosed(m_onClose);
}

void HostLink::ReleaseAndDestroy(wxWindow* window) {
  Release();
  if (window->Destroy()) wxWakeUpIdle();
}
