#pragma once

// The command line of the windowed program: the switch "playthenexit", the
// options "machine" and "script" with a value each, and one optional file.
// Names may follow "/", "-" or "--"; a value follows its option as the next
// argument or after "=".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/foundations/enums.h"

struct StartupOptions {
  std::filesystem::path file;  // absolute; empty when none
  std::string script;          // Lua text of --script
  Model machine = Model::none;
  bool playThenExit = false;
};

enum class StartupParse {
  ok,
  usage_error,      // an unknown option, a missing value, an option given
                    // twice, a second file, playthenexit without a recording
  unknown_machine,  // --machine names no model
  help,             // --help, -h or -?: the message is the usage text
  version,          // --version: the message is the version line
};

struct StartupParseResult {
  StartupParse outcome = StartupParse::ok;
  std::string message;  // the error, or the text of the "Unknown Machine" box
};

// The program's exit statuses, those of the console program: what the
// command line asked for worked, failed (the file did not load, the program
// could not start), or the command line is wrong.
namespace startup_exit {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kCommandLine = 2;
}  // namespace startup_exit

// The status the program ends with once it closes, whatever closes it:
// kSuccess until something the command line asked for fails. The highest
// status noted stays.
void NoteStartupExitStatus(int status);
int StartupExitStatus();

// The usage text, headed by the product name and version, with the exit
// statuses.
std::string StartupUsageText(const std::string& version);

// Whether a regular file is there.
bool IsExistingFile(const std::filesystem::path& path);

// Parses the arguments after the program name; a relative file is made
// absolute against `startFolder`. An argument that names a file (as
// `isFile` tells) is the file, whatever its first character.
StartupParseResult ParseStartupOptions(
    const std::vector<std::string>& args, const std::filesystem::path& startFolder,
    StartupOptions& options,
    const std::function<bool(const std::filesystem::path&)>& isFile = IsExistingFile);
