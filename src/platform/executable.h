#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// Full path of the running program, or an empty path when it cannot be read.
std::filesystem::path ExecutablePath();

// The processors the running program may use (its affinity mask), at least
// one.
uint32_t UsableProcessors();

}  // namespace platform
