/*
 * Stores and loads per-screen display settings as registry values, one numbered subkey per screen
 * beneath a shared key. Reading fills in defaults for whatever is absent, and writing carries on
 * past failures while remembering them. The "Leave Black" value doubles as the marker that a
 * screen has been stored, which links the writer to the counting function.
 */
#include "screen_settings.h"

#include <algorithm>
#include <optional>

#include "platform/registry.h"

namespace {

// Subkeys count from 1, so index 0 is "Screen 1".
std::string ScreenKey(const std::string& key, std::size_t index) {
  return key + "\\Screen " + std::to_string(index + 1);
}

bool ReadFlag(const std::string& key, const char* name, bool fallback) {
  const std::optional<uint32_t> value = platform::ReadRegistryNumber(key, name);
  return value ? *value != 0 : fallback;
}

}  // namespace

std::array<uint8_t, 16> AdapterIdFromName(const std::string& name) {
  // Starts zeroed, so a short name is padded: "DP-1" fills 4 bytes and leaves 12 zeros. Longer
  // names are cut at 16.
  std::array<uint8_t, 16> id{};
  std::copy_n(name.begin(), std::min(name.size(), id.size()), id.begin());
  return id;
}

ScreenSettings ReadScreenSettings(const std::string& key, int screenCount) {
  ScreenSettings settings;
  settings.allScreensSame = ReadFlag(key, "AllScreensSame", false);
  for (int i = 0; i < screenCount; ++i) {
    const std::string sub = ScreenKey(key, static_cast<std::size_t>(i));
    ScreenSetting screen;
    screen.leaveBlack = ReadFlag(sub, "Leave Black", false);
    screen.disableHardware = ReadFlag(sub, "Disable Hardware", false);
    screen.width = platform::ReadRegistryNumber(sub, "Width").value_or(0);
    screen.height = platform::ReadRegistryNumber(sub, "Height").value_or(0);
    screen.format = platform::ReadRegistryNumber(sub, "Format").value_or(0);
    // Data of any other length is ignored, leaving the entry's initial id.
    if (auto id = platform::ReadRegistryBinary(sub, "Adapter ID"); id && id->size() == 16) {
      std::copy(id->begin(), id->end(), screen.adapterId.begin());
    }
    // A mode needs both sizes.
    if (screen.width == 0 || screen.height == 0) screen.width = screen.height = 0;
    settings.screens.push_back(screen);
  }
  return settings;
}

int StoredScreenCount(const std::string& key) {
  int count = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // Takes the highest stored index, not the number found: with only screens 1 and 3 present the
    // result is 3. A stored 0 still counts, since presence is what is tested.
    if (platform::ReadRegistryNumber(ScreenKey(key, i), "Leave Black")) count = static_cast<int>(i) + 1;
  }
  return count;
}

bool WriteScreenSettings(const std::string& key, const ScreenSettings& settings) {
  bool ok = platform::WriteRegistryNumber(key, "AllScreensSame", settings.allScreensSame ? 1 : 0);
  for (std::size_t i = 0; i < settings.screens.size(); ++i) {
    const std::string sub = ScreenKey(key, i);
    const ScreenSetting& screen = settings.screens[i];
    if (!platform::WriteRegistryNumber(sub, "Leave Black", screen.leaveBlack ? 1 : 0)) {
      ok = false;  // the subkey cannot be written: skip it
      continue;
    }
    // The write stands before "&& ok" so that it still runs after an earlier failure; the other
    // order would short-circuit and skip it.
    ok = platform::WriteRegistryNumber(sub, "Disable Hardware", screen.disableHardware ? 1 : 0) && ok;
    ok = platform::WriteRegistryNumber(sub, "Width", screen.width) && ok;
    ok = platform::WriteRegistryNumber(sub, "Height", screen.height) && ok;
    ok = platform::WriteRegistryNumber(sub, "Format", screen.format) && ok;
    ok = platform::WriteRegistryBinary(
             sub, "Adapter ID", std::vector<uint8_t>(screen.adapterId.begin(), screen.adapterId.end())) &&
         ok;
  }
  return ok;
}
