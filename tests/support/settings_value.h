#pragma once

// Settings for a test below the host, as a value. Such a test builds the
// settings its case needs on the context it hands to what it builds
// (NullMachineContext::Settings(), a MachineSettings of its own), never on
// the program's settings object, so that cases cannot leak into each other
// and two machines side by side can differ.

namespace velvtest {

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
