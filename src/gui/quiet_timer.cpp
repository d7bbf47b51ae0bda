#include "quiet_timer.h"

#include <exception>

#include <glib.h>
#include <wx/app.h>

QuietTimer::QuietTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}

QuietTimer::~QuietTimer() { Stop(); }

void QuietTimer::Start(int milliseconds) {
  Stop();
  m_source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds > 0 ? milliseconds : 1),
                                reinterpret_cast<GSourceFunc>(&QuietTimer::OnTick), this, nullptr);
}

void QuietTimer::Stop() {
  if (m_source == 0) return;
  g_source_remove(m_source);
  m_source = 0;
}

int QuietTimer::OnTick(void* self) {
  auto* timer = static_cast<QuietTimer*>(self);
  try {
    timer->m_tick();
  } catch (...) {
    // As from an event handler: the toolkit's loop rethrows it once this
    // callback has returned to it.
    if (wxTheApp == nullptr || !wxTheApp->StoreCurrentException()) std::terminate();
  }
  // The tick may have stopped the timer (the source is gone then).
  return timer->m_source != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
