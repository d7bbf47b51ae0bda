#pragma once

// A small key/value store in place of the system registry of the programs'
// first home. A key such as "Software\Harrowmere Software\Velvane 2" maps to
// a text file below the user's configuration folder, with the leading
// "Software" dropped and each remaining part a folder:
//
//   $XDG_CONFIG_HOME/Harrowmere Software/Velvane 2/registry.ini
//
// ($XDG_CONFIG_HOME defaults to ~/.config). Each line of the file is
// "Name=value"; blanks around the name and the value are ignored, names are
// matched without regard to ASCII letter case, blank lines and lines starting
// with '#' or ';' are comments. The first line with a name wins.
//
// Numbers (the registry's DWORDs) are stored in decimal, binary values as
// lower-case hexadecimal digits, two per byte. A subkey such as
// "...\Velvane 2\Screen 1" is a folder of its own below its key's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The file that holds the values of a key; empty when no configuration folder
// can be told or the key has no parts.
std::filesystem::path RegistryFilePath(const std::string& key);

// The value stored under the key, or nothing when the key's file or the value
// is missing.
std::optional<std::string> ReadRegistryValue(const std::string& key, const std::string& name);

// The number stored under the key: decimal digits that fit 32 bits, else
// nothing.
std::optional<uint32_t> ReadRegistryNumber(const std::string& key, const std::string& name);

// The bytes stored under the key as hexadecimal digits; nothing when the
// value is missing or is not an even number of hexadecimal digits.
std::optional<std::vector<uint8_t>> ReadRegistryBinary(const std::string& key,
                                                       const std::string& name);

// Stores the value under the key, creating the key's folders and file when
// missing: the first line with the name is replaced, else a line is added;
// comments and other values are kept. The file is replaced whole (written
// beside it, then renamed). False when the name is empty or holds '=', when
// the name or the value holds a line break or a zero, or when the file
// cannot be written.
bool WriteRegistryValue(const std::string& key, const std::string& name, const std::string& value);
bool WriteRegistryNumber(const std::string& key, const std::string& name, uint32_t value);
bool WriteRegistryBinary(const std::string& key, const std::string& name,
                         const std::vector<uint8_t>& bytes);

}  // namespace platform
