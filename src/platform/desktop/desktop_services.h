#pragma once

// Small services of the desktop the windowed programs run on.

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The system timer resolution: Linux timers are already fine-grained, so
// both always succeed and change nothing.
bool RaiseTimerResolution();
void RestoreTimerResolution();

// Starts a program with an argument vector (no shell in between); the
// process id, or 0 when it could not be started. The child is not waited for.
int StartProcess(const std::vector<std::string>& argv);

// Opens a file or folder with the desktop's handler (xdg-open).
bool OpenWithDesktop(const std::filesystem::path& path);

}  // namespace platform
