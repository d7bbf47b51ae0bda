#pragma once

// The table of settings keys: each key names one field of Config, with its
// type, its default and the range the reader accepts.

#include "core/database/config.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

enum class ConfigKeyRange {
  kNone,
  kClamp,          // clamped into [min, max]
  kClampUnsigned,  // clamped into [min, max], the value compared unsigned
  kAccept,         // outside [min, max]: the field keeps its value
  kAacRate,        // one of kAacAverageByteRates, else the first
};

using ConfigField = std::variant<bool Config::*, int32_t Config::*, uint16_t Config::*,
                                 uint64_t Config::*, double Config::*,
                                 std::string Config::*, std::filesystem::path Config::*>;
using ConfigDefault = std::variant<bool, int32_t, uint16_t, uint64_t, double, const char*>;

struct ConfigKey {
  std::string_view key;
  ConfigField field;
  ConfigDefault default_value;
  ConfigKeyRange range = ConfigKeyRange::kNone;
  double min = 0;
  double max = 0;
  bool read_back = true;       // false: written only (ImportedFromVL1)
  bool read_as_int32 = false;  // a 64-bit value read as a 32-bit one
};

std::span<const ConfigKey> GetConfigKeys();

// The current value of the key's field.
KeyValue KeyValueOf(const Config& settings, const ConfigKey& key);

// Applies the key's range to a value read from the database. Returns false
// when the value is to be ignored (outside an accept range).
bool ApplyKeyRange(const ConfigKey& key, int64_t& value);
bool ApplyKeyRange(const ConfigKey& key, double& value);

// The keys that the controller profiles store with their own table, and the
// two names that go with them.
inline constexpr std::string_view kControllerKeyProfileKey = "ControllerKeyProfile";
inline constexpr std::string_view kControllerP1ProfileKey = "ControllerP1Profile";
inline constexpr std::string_view kControllerP2ProfileKey = "ControllerP2Profile";
inline constexpr std::string_view kKeyboardControllerName = "Velvane Keyboard";
inline constexpr std::string_view kDefaultProfileName = "Default";
