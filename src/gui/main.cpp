// Velvane64: the windowed program.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app.h"
#include "core/build_info.h"
#include "startup_options.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
  // --help and --version answer on the terminal, with or without a display.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  StartupOptions options;
  const StartupParseResult result = ParseStartupOptions(args, folder, options);
  if (result.outcome == StartupParse::help || result.outcome == StartupParse::version) {
    std::fputs(result.message.c_str(), stdout);
    return 0;
  }
  if (result.outcome == StartupParse::usage_error) {
    std::fputs((result.message + "\n" + StartupUsageText(velv::VersionText())).c_str(), stderr);
    return startup_exit::kCommandLine;
  }
  // The windows draw with cairo alone: GTK is kept from loading the
  // system's OpenGL driver (tens of megabytes) to choose its visuals. A
  // value set by the user stays.
  setenv("GDK_GL", "disable", 0);
  MyApp::SetArguments(std::move(args));
  const int status = wxEntry(argc, argv);
  // A start that went no further than the toolkit or the application's
  // start-up (no display, no support folders, an unknown machine) gives -1
  // here; its reason is the status noted, else it is a failure to start.
  if (status < 0 || status > 255) {
    return StartupExitStatus() != startup_exit::kSuccess ? StartupExitStatus()
                                                         : startup_exit::kFailure;
  }
  return status;
}
