#pragma once

// MyApp: the application object of the windowed program. Start-up in a
// fixed order (log hub, start line, image handlers, command line, support
// folders, database, settings, log emitters, theme), the main window, and
// at the very end a restart when one was asked for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>

#include "core/database/trevix3.h"
#include "startup_options.h"

class ScopedTimer;

// The steps of the start-up that do not depend on the command line; the
// test fixture runs them too. False when the support folders are missing.
bool LocateFoldersAndOpenDatabase(Trevix3& database, bool changeDirectory,
                                  std::filesystem::path& programFolder);
// Reads every setting from the database into the settings object.
void ReadSettings(Trevix3& database);
// Update-UI events go only to the windows that ask for them: sent to every
// window after every burst of events (the display repaints fifty times a
// second), they cost an open tool window a few per cent of a core.
void LimitUpdateUIEvents();

class MyApp : public wxApp {
 public:
  MyApp();
  ~MyApp() override;
  bool OnInit() override;
  int OnRun() override;

  // Adds or removes the debug-output and database emitters to match the
  // settings.
  void UpdateLogEmitters(bool starting);
  // Applies UITheme before any window exists.
  void ApplyUITheme();
  // Rescans the library folders into the database behind a busy box.
  void ScanLibraryFolders(wxWindow* parent);

  Trevix3& Database() { return m_database; }
  const StartupOptions& Options() const { return m_startupOptions; }
  void RequestRestart() { m_restartRequested = true; }
  bool IsRestartRequested() const { return m_restartRequested; }
  int32_t AppliedTheme() const { return m_appliedTheme; }

  // The arguments as main received them, before the toolkit converts them
  // to text (which drops an argument that is not UTF-8, a file name say).
  static void SetArguments(std::vector<std::string> args) {
    s_arguments = std::move(args);
    s_argumentsSet = true;
  }

 private:
  bool ParseCommandLine();

  static inline std::vector<std::string> s_arguments;
  static inline bool s_argumentsSet = false;

  int32_t m_appliedTheme = 0;
  Trevix3 m_database;
  std::unique_ptr<ScopedTimer> m_configTimer;
  StartupOptions m_startupOptions;
  uint64_t m_debugOutputEmitter = 0;
  uint64_t m_databaseEmitter = 0;
  std::filesystem::path m_exePath;
  bool m_restartRequested = false;
};

wxDECLARE_APP(MyApp);
