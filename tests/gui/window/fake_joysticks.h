/*
 * Answers each device call from a map and a flag kept outside the class, so what a test writes
 * there shows at the next call.
 */
#pragma once

// Joystick devices a test moves by hand, for the main window's joystick
// layer (MainWinInput::s_makeJoystickDevices).

#include <map>
#include <utility>
#include <vector>

#include "joysticks.h"

namespace guitest {

// Devices the test moves by hand.
class FakeJoysticks : public JoystickDevices {
 public:
  struct Device {
    JoystickCaps caps;
    JoystickReading reading;
    bool open = false;
  };
  // Borrowed, never freed here: the map and the flag must outlive this object.
  std::map<int, Device>* devices;
  bool* changed;

  FakeJoysticks(std::map<int, Device>* d, bool* c) : devices(d), changed(c) {}
  std::vector<int> PresentIds() override {
    std::vector<int> ids;
    // The map's keys come out in ascending order, whatever order the test added them in.
    for (const auto& entry : *devices) ids.push_back(entry.first);
    return ids;
  }
  bool GetCaps(int id, JoystickCaps& caps) override {
    auto it = devices->find(id);
    if (it == devices->end()) return false;
    caps = it->second.caps;
    return true;
  }
  bool Open(int id) override {
    auto it = devices->find(id);
    if (it == devices->end()) return false;
    it->second.open = true;
    return true;
  }
  void Close(int id) override {
    auto it = devices->find(id);
    if (it != devices->end()) it->second.open = false;
  }
  // Needs a successful Open first; on failure the caller's reading stays untouched.
  bool Read(int id, JoystickReading& reading) override {
    auto it = devices->find(id);
    if (it == devices->end() || !it->second.open) return false;
    reading = it->second.reading;
    return true;
  }
  // Reports a change once: a set flag gives true and is cleared, so the next call gives false.
  bool TakeDeviceChanges() override { return std::exchange(*changed, false); }
};

}  // namespace guitest
