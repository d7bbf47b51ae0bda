#pragma once

// The run of one console command line, after the options were parsed.

#include <cstdint>

class MachineHost;
class Trevix3;

// Exit statuses of the program.
namespace exit_status {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;      // something the command line asked for failed
inline constexpr int kCommandLine = 2;  // the command line is wrong
}  // namespace exit_status

// Carries out everything GetConsoleOptions() asks for; returns the exit status.
int PerformCommand();

// The console's process-wide database object.
Trevix3& ConsoleDatabase();
