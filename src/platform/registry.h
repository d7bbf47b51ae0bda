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

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The file that holds the values of a key; empty when no configuration folder
// can be told or the key has no parts.
std::filesystem::path RegistryFilePath(const std::string& key);

// The value stored under the key, or nothing when the key's file or the value
// is missing.
std::optional<std::string> ReadRegistryValue(const std::string& key, const std::string& name);

}  // namespace platform
