#pragma once

// Settings for a test below the host, as a value. Such a test builds the
// settings its case needs on the context it hands to what it builds
// (NullMachineContext::Settings(), a MachineSettings of its own), never on
// the program's settings object, so that cases cannot leak into each other
// and two machines side by side can differ. A test whose rig is a whole
// host changes the host's value the way a front end does, through its
// ApplySettings.

#include <utility>

#include "core/machine/machine_settings.h"

namespace velvtest {

// One named change of a host's settings value (MachineHost, or any owner
// with GetSettings and ApplySettings): the change is made on a copy, which
// the host then applies.
template <class Host, class Change>
void ChangeHostSettings(Host& host, Change&& change) {
  MachineSettings settings = host.GetSettings();
  std::forward<Change>(change)(settings);
  host.ApplySettings(settings);
}

// Gives one field of a settings value another value for a scope and puts
// the old one back at its end.
template <class T>
class ScopedSetting {
 public:
  ScopedSetting(T& field, T value) : m_field(field), m_saved(field) { m_field = value; }
  ~ScopedSetting() { m_field = m_saved; }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  T& m_field;
  T m_saved;
};

}  // namespace velvtest
