#pragma once

#include <filesystem>

namespace platform {

// The user's configuration ("roaming application data") folder:
// $XDG_CONFIG_HOME when it is set to an absolute path, else $HOME/.config,
// else the home folder of the user's account entry plus ".config"; empty
// when none can be told.
std::filesystem::path UserConfigFolder();

}  // namespace platform
