#pragma once

#include <string>

namespace velv {

// Version and build identifier of this build of the emulator core.
std::string VersionText();
std::string BuildId();

}  // namespace velv
