// Velvane2: the screen saver. Plays the user's library through script
// packages, full-screen, in a test window, in another program's window, or
// headless for the tests.

#include <SDL.h>
#include <sqlite3.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "platform/instance_lock.h"
#include "saver_log.h"
#include "saver_options.h"
#include "velvane.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const SaverParseResult parsed = ParseSaverCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.ok) {
    std::cerr << "Velvane2: " << parsed.error << "\n" << SaverUsageText();
    return 2;
  }
  const SaverOptions& options = parsed.options;
  CVelvane::InstallSignalHandlers();
  // One thread uses SQLite: no locking inside it.
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  // SQLite's errors on the debugger output (set before SQLite starts).
  sqlite3_config(SQLITE_CONFIG_LOG, &SQLiteLogToDebugOutput, nullptr);

  VelvyLog& hub = VelvyLog::Get();
  hub.AddEmitter(std::make_unique<SaverLogEmitterStdErr>());

  if (options.mode == SaverMode::Password) {
    hub.Log(2, "[SCRN] Password change is not supported: locking the screen is the desktop "
               "locker's job");
    VelvyLog::Destroy();
    return 1;
  }

  // Held while the saver runs; other processes may see that one runs.
  InstanceLock lock;
  if (!lock.Acquire("Harrowmere.Velvane2")) {
    hub.Log(0, "[SCRN] Another copy of the saver holds " + lock.GetPath().string());
  }

  int status = 0;
  {
    CVelvane app(options);
    if (options.mode == SaverMode::Config) {
      status = RunSettingsDialog(app, argc, argv);
    } else if (!app.ReadSettings() || !app.InitScene()) {
      status = 1;
    } else {
      status = options.headless ? app.RunHeadless() : app.RunWindowed();
    }
    app.FinalCleanup();
  }
  hub.Log(0, "[SCRN] Velvane closing normally with return code of " + std::to_string(status));
  VelvyLog::Destroy();
  SDL_Quit();
  return status;
}
