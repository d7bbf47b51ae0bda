// velvcon: runs the emulator core from the command line, without a window.

#include "console_options.h"
#include "console_run.h"
#include "console_signals.h"
#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "core/foundations/velvy_log.h"

int main(int argc, char* argv[]) {
  int status = exit_status::kSuccess;
  switch (ParseCommandLine(argc, argv)) {
    case ParseOutcome::Run: {
      InstallTerminationHandlers();
      Config& config = Config::Get();
      config.edition = edition::kConsole;
      config.database = &ConsoleDatabase();
      status = PerformCommand();
      break;
    }
    case ParseOutcome::Usage: status = exit_status::kSuccess; break;
    case ParseOutcome::Error: status = exit_status::kCommandLine; break;
  }
  // Deleting the hub destroys the emitters and closes the log file; the
  // database emitter goes before the database it writes to.
  VelvyLog::Destroy();
  ConsoleDatabase().CloseDatabase();
  return status;
}
