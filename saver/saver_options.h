#pragma once

// The saver's command line. Screen-saver switches in the three spellings the
// desktops use ("/s", "-s", "--fullscreen"), the preview window's id, and the
// headless test mode that renders a number of frame steps into memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The saver's modes, numbered as the screen-saver convention numbers them.
enum class SaverMode : int32_t {
  Config = 0,      // the settings dialog only
  Preview = 1,     // drawn into another program's window
  FullScreen = 2,  // the screen saver proper
  Test = 3,        // a window that keys do not end
  Password = 4,    // password change: not supported here
};

struct SaverOptions {
  SaverMode mode = SaverMode::Config;
  uint64_t windowId = 0;  // the preview's X window; 0 none
  // Headless test mode: frame steps on a virtual clock, then the picture
  // written to the dump file.
  bool headless = false;
  uint64_t steps = 0;
  std::filesystem::path dumpPath;
  int32_t width = 352;
  int32_t height = 296;
};

struct SaverParseResult {
  bool ok = true;
  std::string error;  // why the command line was refused
  SaverOptions options;
};

// `args` without the program name; `envWindow` is $XSCREENSAVER_WINDOW (null
// or empty when unset), which asks for the preview into that window when no
// mode switch is given.
SaverParseResult ParseSaverCommandLine(const std::vector<std::string>& args,
                                       const char* envWindow);

// The command-line help.
std::string SaverUsageText();
