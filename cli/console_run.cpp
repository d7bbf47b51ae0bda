#include "console_run.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_log.h"
#include "console_options.h"
#include "console_output.h"
#include "console_recording.h"
#include "console_reference.h"
#include "console_session.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "platform/folders.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine_settings.h"

Trevix3& ConsoleDatabase() {
  static Trevix3 database;
  return database;
}

namespace {

constexpr const char kRunTag[] = "[CLI ] ";

bool OpenConsoleDatabase(Trevix3& db, const std::filesystem::path& path) {
  db.CloseDatabase();
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetLibrarySet(1);  // set 0 is the screen saver's
  db.SetDatabasePath(path);
  bool ok = db.OpenDatabase();
  db.SetOpen(db.GetDatabase().HasHandle());
  if (db.IsOpen()) db.GetDatabase().Execute("PRAGMA cache_size=14000;");
  return ok && db.IsOpen();
}

// A one-run override of a boolean setting: the value the settings held before
// it, so that writing the settings back stores what the user chose in the
// windowed program rather than this command line's choice.
struct Override {
  bool applied = false;
  bool before = false;
  bool value = false;

  void Apply(bool& setting, bool newValue) {
    applied = true;
    before = setting;
    value = newValue;
    setting = newValue;
  }
  // Puts the stored value back, unless something during the run (a script)
  // changed the setting again.
  void Restore(bool& setting) const {
    if (applied && setting == value) setting = before;
  }
};

// Tells the user, on standard error and in the log file, which settings of
// the run were not stored and why.
void ReportUnsavedSettings(const ExitWriteResult& written) {
  std::string what;
  for (const std::string& name : written.unsaved) {
    if (!what.empty()) what += ", ";
    what += name;
  }
  const std::string text = "The settings of this run were not saved (" + written.reason +
                           "). Not saved: " + (what.empty() ? "unknown" : what);
  std::cerr << ConsoleWarningColour << "Warning: " << text << ConsoleNormalColour << std::endl;
  VelvyLog::Get().Log(1, std::string(kRunTag) + text, VelvyLogEmitterType::StdOut);
}

}  // namespace

int PerformCommand() {
  const ConsoleOptions& options = GetConsoleOptions();

  // 1. Two GIF outputs of one run cannot share the recorder.
  if (!options.gifRecordingPath.empty() && !options.gifScreenshotPath.empty()) {
    std::cout << ConsoleErrorColour << "Error: " << ConsoleNormalColour
              << "--recgif and --savegif are mutually exclusive.\n";
    std::cout.flush();
    return exit_status::kCommandLine;
  }

  // 2. The reference listings need neither folders nor settings.
  if (options.listLuaFunctions) ListLuaFunctions();
  if (options.listLuaConstants) ListLuaConstants();
  if (options.listDirectives) ListAssemblerDirectives();
  if (!options.runsMachine) return exit_status::kSuccess;

  // 3. Keep what is logged before the emitters exist.
  VelvyLog& hub = VelvyLog::Get();
  hub.EnableHistory();

  // 4. Support folders, without changing the current folder.
  FoldersWin& folders = Folders::Get();
  std::filesystem::path programFolder;
  std::filesystem::path exePath;
  if (!folders.Init(kVelvaneRegistryKey, programFolder, exePath, false)) {
    std::cout << ConsoleErrorColour << "VELVCON is unable to find its support folders"
              << ConsoleNormalColour << std::endl;
    hub.LimitHistory(0);
    return exit_status::kFailure;
  }

  // 5.-6. The console and the optional log file. A log file that cannot be
  // made does not stop the run, but the user who asked for it is told.
  hub.AddEmitter(std::make_unique<VelvyLogEmitterStdOut>(false, options.quiet));
  if (options.logToFile) {
    // Appended to, never cut: a log of another run in the same second stays.
    // A log is written as it goes (it is read while the run lasts), so it is
    // not written aside; a failing write loses only what comes after it.
    auto file = MakeFileLogEmitter(ConsoleLogFileName(std::time(nullptr)), true, true);
    if (!file->IsOpen()) {
      std::cerr << ConsoleWarningColour << "Warning: " << file->OpenFailure()
                << "; the run goes on without a log file" << ConsoleNormalColour << std::endl;
    }
    hub.AddEmitter(std::move(file));
  }
  // 7.-8. Start-up records reach the emitters only under --verbose.
  if (options.verboseGiven && options.verbose) {
    hub.ReplayHistory(VelvyLogEmitterType::StdOut);
    hub.ReplayHistory(VelvyLogEmitterType::File);
  }
  hub.LimitHistory(0);

  // 8a. The MP4 recording's settings are judged before anything runs: a
  // value the recorder would not take records nothing, rather than a
  // recording made with other values than those asked for. Settings given
  // without a recording to apply them to are judged too, and refused.
  if (!options.videoRecordingPath.empty() || !options.mediaOptions.empty()) {
    // The stored settings' values, which the pairs given change.
    AVRecordingOptions av{MachineSettings(Config::Get())};
    const bool pairsTaken = ParseAvConfig(av, options.mediaOptions) == Status::ok;
    if (options.videoRecordingPath.empty()) {
      std::cout << ConsoleErrorColour << "Error: " << ConsoleNormalColour
                << "--avcfg sets the options of the --recav recording, but no --recav is given"
                << (pairsTaken ? "" : " (and the settings above were refused)") << "\n"
                << "Type velvcon -? for help" << std::endl;
      return exit_status::kCommandLine;
    }
    av.path = options.videoRecordingPath;
    if (!pairsTaken || VideoRecorder::Validate(av) != Status::ok) {
      VelvyLog::Get().Log(2, std::string(kRunTag) + "Nothing was recorded: the --recav settings above " +
                                 "were refused");
      return exit_status::kCommandLine;
    }
  }

  // 9. The settings shared with the windowed program.
  Config& config = Config::Get();
  Trevix3& db = ConsoleDatabase();
  std::optional<ScopedTimer> timer;
  bool settingsRead = false;
  bool listingFailed = false;  // a listing made before the machine's session
  uint64_t databaseEmitter = 0;
  if (options.loadConfiguration) {
    OpenConsoleDatabase(db, folders.GetDatabasePath());
    {
      ConfigSerialiser serialiser(config, &db.GetDatabase());
      timer.emplace("Read configuration");
      settingsRead = serialiser.Read();
      timer->Stop();
    }
    db.SetRescanDue(config.ArchiveRescanBeforeUse);
    // Damage inside the tables shows only when they are read.
    db.ReportDamage();
    if (config.LogToDatabase && db.IsOpen()) {
      databaseEmitter = hub.AddEmitter(AddDatabaseLogEmitter(db));
    }
    if (options.listDatabaseLog && !DumpDBLogEntries(db)) listingFailed = true;
  }

  // 10. One-run overrides.
  Override hexOverride;
  Override verboseOverride;
  if (options.hexGiven) hexOverride.Apply(config.DebuggerResolveInHex, options.hex);
  if (options.verboseGiven) verboseOverride.Apply(config.VerboseInformation, options.verbose);

  // 11. Diagnostic logging switched on in the windowed program slows and
  // floods a console run; say so.
  const int32_t levels[] = {config.AssemblerLogLevel,    config.FloppyLogLevel,
                            config.TapeLogLevel,         config.AYLogLevel,
                            config.EventLogLevel,        config.HardwareLogLevel,
                            config.DebuggerLogLevel,     config.ZXInterface1LogLevel,
                            config.GameControllerLogLevel, config.SnapshotProcessingLogLevel};
  for (int32_t level : levels) {
    if (level != 0) {
      std::cout << ConsoleWarningColour
                << "One or more diagnostic options are enabled on the GUI's Logging options page"
                << ConsoleNormalColour << std::endl;
      break;
    }
  }

  // 12.
  if (settingsRead && config.VerboseInformation) timer->Report();

  // 13.-29.
  SessionResult session = RunMachineSession();

  // 30. Write back what this run changed, without its overrides. Another
  // program may hold the database: the wait is bounded, and what could not
  // be stored is said. The job's own result stays the exit status.
  if (session.completed && options.loadConfiguration && db.IsOpen()) {
    hexOverride.Restore(config.DebuggerResolveInHex);
    verboseOverride.Restore(config.VerboseInformation);
    ConfigSerialiser serialiser(config, &db.GetDatabase());
    const ExitWriteResult written = serialiser.WriteAtExit();
    if (!written.saved) ReportUnsavedSettings(written);
  }
  // Closed while the console still shows the log: a damaged database is
  // moved aside on closing, and the user is told where it went.
  if (databaseEmitter != 0) hub.RemoveEmitter(databaseEmitter);
  db.ReportDamage();
  db.CloseDatabase();
  if (session.wrongCommandLine) return exit_status::kCommandLine;
  if (session.exitCode != 0) return session.exitCode;
  return session.failed || listingFailed ? exit_status::kFailure : exit_status::kSuccess;
}
