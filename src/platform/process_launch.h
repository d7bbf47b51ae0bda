#pragma once

// Starting another program beside the emulator (the user's editor after a
// failed assembly).

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts the program with the words as its arguments, as they are: no
// command interpreter sees them. The caller does not wait: a background
// thread collects the program's exit status so that no finished process is
// left behind. False when the program could not be started.
bool StartDetachedProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments);

}  // namespace platform
