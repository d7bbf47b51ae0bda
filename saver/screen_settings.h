#pragma once

// The per-screen display settings of the saver, kept in the registry layer
// under the saver's key: "AllScreensSame", and per screen (numbered from 1)
// a subkey "Screen N" with "Leave Black", "Disable Hardware", "Width",
// "Height", "Format" and "Adapter ID" (16 bytes). "Screen 1" is the monitor
// of the saver's own window, the others the monitors beside it in the order
// the saver lists them. The saver plays on the first screen only and leaves
// the others black, so of these only the first screen's "Disable Hardware"
// (the software renderer) and "Width" and "Height" (its full-screen mode, 0
// for the desktop's) are used; the rest are kept as stored and written back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ScreenSetting {
  bool leaveBlack = false;
  bool disableHardware = false;
  uint32_t width = 0;   // 0: the desktop's mode
  uint32_t height = 0;
  uint32_t format = 0;  // bits per pixel; 0: the desktop's
  std::array<uint8_t, 16> adapterId{};
};

struct ScreenSettings {
  bool allScreensSame = false;
  std::vector<ScreenSetting> screens;  // screens[0] is "Screen 1"

  // The first screen's setting (defaults when none is stored).
  ScreenSetting First() const { return screens.empty() ? ScreenSetting() : screens.front(); }
};

// An adapter identifier from a display's name: its first 16 bytes, zero
// padded.
std::array<uint8_t, 16> AdapterIdFromName(const std::string& name);

// Reads the values stored under the key for `screenCount` screens; missing
// or unreadable values keep their defaults.
ScreenSettings ReadScreenSettings(const std::string& key, int screenCount);
// The number of screens stored under the key: the highest N (up to 16)
// whose "Screen N" holds a "Leave Black" value; 0 for none.
int StoredScreenCount(const std::string& key);
// Writes "AllScreensSame" and every screen's subkey; a subkey that cannot be
// written is skipped. False when any value could not be written.
bool WriteScreenSettings(const std::string& key, const ScreenSettings& settings);
