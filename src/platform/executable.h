#pragma once

#include <filesystem>

namespace platform {

// Full path of the running program, or an empty path when it cannot be read.
std::filesystem::path ExecutablePath();

}  // namespace platform
