#pragma once

// What the options tests do to the dialog's controls: clicks and choices
// sent as the toolkit sends them, and a page found by its index; and what
// they read back: the settings as stored, and the host's notifications.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "host_access.h"
#include "core/machine/observer.h"
#include "options/options_dialog.h"

namespace guitest {

// The test program's settings database.
Trevix3& TestDb();

// The question of a page whose changes take effect at the next reset.
constexpr const char* kResetQuestion = "Do you wish to reset the machine for changes to take effect?";

inline void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void ClickCheck(wxCheckBox* check, bool value) {
  check->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
  event.SetEventObject(check);
  event.SetInt(value ? 1 : 0);
  check->GetEventHandler()->ProcessEvent(event);
}

inline void Choose(wxChoice* choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->GetEventHandler()->ProcessEvent(event);
}

template <typename Page>
Page* PageOf(Options& dialog, std::size_t index) {
  auto* page = dynamic_cast<Page*>(dialog.Page(index));
  EXPECT_NE(page, nullptr) << index;
  return page;
}

// The settings as the next start reads them from the database.
inline std::unique_ptr<Config> StoredSettings() {
  auto stored = std::make_unique<Config>();
  stored->database = &TestDb();
  ConfigSerialiser serialiser(*stored, &TestDb().GetDatabase());
  serialiser.Read();
  return stored;
}

// Counts the host's notifications by code.
class CountingObserver : public IObserver {
 public:
  explicit CountingObserver(HostHandle host) : m_host(host) { m_host.AddObserver(this); }
  ~CountingObserver() { m_host.RemoveObserver(this); }
  void Notify(int code, int) override {
    if (code >= 0 && code < 64) ++counts[static_cast<std::size_t>(code)];
  }
  int Count(ObserverEvent event) const { return counts[static_cast<std::size_t>(event)].load(); }
  std::array<std::atomic<int>, 64> counts{};

 private:
  HostHandle m_host;
};

}  // namespace guitest
