/*
 * Carries the windowed program from its first log line to its exit or restart. OnInit prepares
 * logging, options, folders, database, settings and theme, each step relying on earlier ones;
 * OnRun then creates the main window and yields the exit status. When OnInit returns false no main
 * window is made, and for an error the exit status has been noted beforehand. Messages logged
 * before the settings are known are kept as history and replayed to the emitters attached later.
 * The destructor undoes the set-up and, if asked, starts the program anew.
 */
#include "app.h"
#include "app_services.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include <gtk/gtk.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "core/build_info.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/log_emitter_db.h"
#include "core/database/sqlite_log_route.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "main_win.h"
#include "memory/theme_palette.h"
#include "tool_windows.h"
#include "widgets.h"
#include "message_boxes.h"
#include "platform/debug_output.h"
#include "platform/desktop/desktop_services.h"
#include "platform/executable.h"
#include "platform/folders.h"

namespace {
constexpr const char kTag[] = "[MAIN] ";
void Log(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kTag) + text);
}
}  // namespace

// False means that the folders were not found. A database that fails to open still gives true, so
// callers must ask IsOpen before using it, as ReadSettings and UpdateLogEmitters do. programFolder
// is handed to Init and ends up in OnInit's error message.
bool LocateFoldersAndOpenDatabase(Trevix3& database, bool changeDirectory,
                                  std::filesystem::path& programFolder) {
  FoldersWin& folders = Folders::Get();
  std::filesystem::path exePath;
  if (!folders.Init(kVelvaneRegistryKey, programFolder, exePath, changeDirectory)) return false;
  database.SetStorageMode(Trevix3::kStorageFile);
  // The screen saver keeps its library records in set 0; this program works
  // in set 1, so that neither disturbs what the other has shown.
  database.SetLibrarySet(1);
  // Closed before the path changes, so that the open below starts with the new path.
  database.CloseDatabase();
  database.SetDatabasePath(folders.GetDatabasePath());
  database.OpenDatabase();
  // The open flag is taken from the handle, since the result of OpenDatabase is not looked at.
  database.SetOpen(database.GetDatabase().HasHandle());
  // A positive cache_size counts pages and holds for this connection alone; SQLite does not store
  // it in the file, so it is set after each open here.
  if (database.IsOpen()) database.GetDatabase().Execute("PRAGMA cache_size=14000;");
  Config& config = Config::Get();
  config.edition = edition::kWindowed;
  // A plain pointer without ownership: the database object must outlive every use through the
  // settings object. It is set even when the database did not open.
  config.database = &database;
  return true;
}

// In this mode a window gets update-UI events only with the extra style
// wxWS_EX_PROCESS_UI_UPDATES; a new window that relies on them must set it.
void LimitUpdateUIEvents() { wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED); }

void ReadSettings(Trevix3& database) {
  Config& config = Config::Get();
  // Without a database the settings keep the values they already have.
  if (!database.IsOpen()) return;
  ConfigSerialiser serialiser(config, &database.GetDatabase());
  serialiser.Read();
  // Has to follow Read, or the flag would be taken from the value held before the stored one
  // arrived.
  database.SetRescanDue(config.ArchiveRescanBeforeUse);
}

MyApp::MyApp() = default;

// The leading :: picks the free function; the plain name would find this member, which hides it.
void MyApp::ScanLibraryFolders(wxWindow* parent) { ::ScanLibraryFolders(m_database, parent); }

MyApp::~MyApp() {
  // The restart comes before the log hub is destroyed because both of its outcomes are logged.
  if (m_restartRequested) {
    Log(0, "Attempting to restart Velvane (" + m_exePath.string() + ")");
    // The full path: the current folder is the base folder by now.
    const int pid = platform::StartProcess({m_exePath.string()});
    if (pid != 0) {
      Log(0, "Restarted OK (process id " + std::to_string(pid) + ")");
    } else {
      Log(2, "Unable to restart");
    }
  }
  // The hub goes before the database: its database emitter was built on this connection and must
  // not outlive it.
  VelvyLog::Destroy();
  m_configTimer.reset();
  m_database.CloseDatabase();
}

bool MyApp::ParseCommandLine() {
  std::vector<std::string> args = s_arguments;
  // The flag, not an empty list, decides: a program started without arguments may have set an
  // empty list. The fallback starts at 1 to skip the program name.
  if (!s_argumentsSet) {
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
  }
  // Must run while the current folder is still the one the user started in, since it is passed
  // along for the parsing; locating the folders later may change it.
  const StartupParseResult result =
      ParseStartupOptions(args, std::filesystem::current_path(), m_startupOptions);
  switch (result.outcome) {
    case StartupParse::ok: return true;
    case StartupParse::help:
    case StartupParse::version:  // answered before the toolkit starts
      std::cout << result.message;
      return false;
    case StartupParse::usage_error:
      std::cerr << result.message << "\n" << StartupUsageText(velv::VersionText());
      NoteStartupExitStatus(startup_exit::kCommandLine);
      return false;
    case StartupParse::unknown_machine:
      NoteStartupExitStatus(startup_exit::kCommandLine);
      // Said where the command was typed too, for a run from a terminal or a
      // script; the box waits for the one at the screen.
      std::cerr << result.message << std::endl;
      ShowMessageBox(result.message, "Unknown Machine", wxOK | wxICON_ERROR, nullptr);
      return false;
  }
  return false;
}

bool MyApp::OnInit() {
  MainWin::InstallSignalHandlers();
  LimitUpdateUIEvents();
  // Found before the folder changes: absolute() resolves a relative argv[0] against the current
  // folder. The destructor needs this path for a restart.
  m_exePath = platform::ExecutablePath();
  if (m_exePath.empty()) m_exePath = std::filesystem::absolute(WxStringToPath(argv[0]));
  VelvyLog& hub = VelvyLog::Get();
  // Switched on before the first log line, so that emitters added after the settings are read can
  // still be given it.
  hub.EnableHistory();
  Log(0, "Starting Velvane " + velv::VersionText() + " " + velv::BuildId());
  wxImage::AddHandler(new wxPNGHandler());
  wxImage::AddHandler(new wxGIFHandler());
  if (!ParseCommandLine()) return false;
  // SQLite takes its log function only before the first connection opens.
  if (!RouteSqliteLogToHub()) Log(1, "Unable to route the SQLite log");
  std::filesystem::path programFolder;
  if (!LocateFoldersAndOpenDatabase(m_database, true, programFolder)) {
    NoteStartupExitStatus(startup_exit::kFailure);
    ShowMessageBox(
        "Velvane cannot locate its support folders.\nYou may need to re-install Velvane.\n\nThe "
        "exe path is: " + programFolder.string(),
        "Velvane", wxOK | wxICON_ERROR, nullptr);
    return false;
  }
  m_configTimer = std::make_unique<ScopedTimer>("Read configuration");
  ReadSettings(m_database);
  m_configTimer->Stop();
  // Needs the settings and the opened database, hence its place after ReadSettings; `true` asks
  // for the history to be replayed.
  UpdateLogEmitters(true);
  ApplyUITheme();
  SetThemePalette();  // the dumps' colours, for the appearance now
  tool_windows::RegisterBuiltIns();
  return true;
}

// The try block covers the window's construction, not the event loop. The window is not deleted
// here, as wxWidgets destroys top-level windows itself when they close.
int MyApp::OnRun() {
  MainWin* window = nullptr;
  try {
    window = new MainWin(nullptr, m_startupOptions);
  } catch (const std::exception& e) {
    Log(2, std::string("Unable to create the main window: ") + e.what());
    return startup_exit::kFailure;
  }
  SetTopWindow(window);
  window->Show();
  window->Raise();
  // Lets the event loop end once the last top-level window is gone.
  SetExitOnFrameDelete(true);
  const int status = wxApp::OnRun();
  // A file given on the command line that did not load fails the run, as it
  // does in the console program, however the window was closed.
  return status != 0 ? status : StartupExitStatus();
}

// Brings the emitters in line with the settings and may be called repeatedly. An id of 0 means not
// attached, so an emitter already present is not added twice, and one that could not be added is
// tried again on the next call. History is replayed only at start-up.
void MyApp::UpdateLogEmitters(bool starting) {
  const Config& config = Config::Get();
  VelvyLog& hub = VelvyLog::Get();
  if (config.LogToDebugOutput && m_debugOutputEmitter == 0) {
    m_debugOutputEmitter = hub.AddEmitter(std::make_unique<VelvyLogEmitterDebugOutput>());
    if (m_debugOutputEmitter == 0) Log(2, "Unable to add VelvyLogEmitterDebugOutput");
    else if (starting) hub.ReplayHistory(VelvyLogEmitterType::DebugOutput);
  } else if (!config.LogToDebugOutput && m_debugOutputEmitter != 0) {
    hub.RemoveEmitter(m_debugOutputEmitter);
    m_debugOutputEmitter = 0;
  }
  // The database emitter needs both the setting and an open database; losing either removes it.
  if (!config.LogToDatabase || !m_database.IsOpen()) {
    if (m_databaseEmitter != 0) hub.RemoveEmitter(m_databaseEmitter);
    m_databaseEmitter = 0;
    return;
  }
  if (m_databaseEmitter == 0) {
    m_databaseEmitter = hub.AddEmitter(std::make_unique<VelvyLogEmitterDB>(m_database.GetDatabase()));
    if (m_databaseEmitter == 0) Log(2, "Unable to add VelvyLogEmitterDB");
    else if (starting) hub.ReplayHistory(VelvyLogEmitterType::DB);
  }
}

void MyApp::ApplyUITheme() {
  // Stays 0 if the theme cannot be set, so AppliedTheme reports what took effect, not what was
  // asked for.
  m_appliedTheme = 0;
  const int32_t theme = Config::Get().UITheme;
  if (theme == 2) {
    // GTK's dark variant, asked for before the first window.
    GtkSettings* settings = gtk_settings_get_default();
    // GTK has no default settings object when there is no default screen.
    if (settings == nullptr) {
      Log(2, "Unable to set the UI theme");
      return;
    }
    // The argument list is variadic and must end with a null pointer.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  m_appliedTheme = theme;
}
