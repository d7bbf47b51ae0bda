// main() of the GUI tests: hermetic folders as every test program, then the
// toolkit started on the X server of xvfb-run, the application database
// opened in the private base folder, and the tests run inside the toolkit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <glib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app.h"
#include "main_win.h"
#include "tool_windows.h"
#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "test_support.h"

namespace velvtest {
extern std::filesystem::path g_process_temp_root;
}

namespace {

Trevix3& TestDatabase() {
  static Trevix3 database;
  return database;
}

// A critical message of GTK or GObject is a fault (a toolkit call on a
// widget of the wrong kind, or on one already gone): it fails the test in
// which it came.
void FailOnCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  g_log_default_handler(domain, level, message, nullptr);
  ADD_FAILURE() << (domain != nullptr ? domain : "") << ": " << message;
}

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    LimitUpdateUIEvents();  // as the program does
    return true;
  }
};

}  // namespace

namespace guitest {
Trevix3& TestDb() { return TestDatabase(); }
}

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ::testing::InitGoogleTest(&argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velvguitest.XXXXXX";
  if (!mkdtemp(templ.data())) return 2;
  fs::path root(templ);
  velvtest::g_process_temp_root = root;
  fs::create_directories(root / "home");
  fs::create_directories(root / "config");
  fs::create_directories(root / "base");
  std::error_code ec;
  if (velvtest::HaveSharedData()) {
    fs::create_directory_symlink(velvtest::SharedDir() / "roms", root / "base" / "Roms", ec);
  } else {
    // Every test here runs the main window, which boots a machine on the
    // shared ROM images: still a base folder, so that the run gets as far as
    // skipping them.
    fs::create_directories(root / "base" / "Roms", ec);
    ::testing::AddGlobalTestEnvironment(new velvtest::SharedDataEnvironment);
  }
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("VELVANE_BASE", (root / "base").c_str(), 1);

  int rc = 1;
  wxApp::SetInstance(new GuiTestApp());
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "The toolkit could not start (no X display?)\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  for (const char* domain : {"Gtk", "Gdk", "GLib-GObject"}) {
    g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL), FailOnCritical, nullptr);
  }
  wxImage::AddHandler(new wxPNGHandler());
  std::filesystem::path programFolder;
  if (!LocateFoldersAndOpenDatabase(TestDatabase(), false, programFolder)) {
    std::fprintf(stderr, "No base folder\n");
  } else {
    ReadSettings(TestDatabase());
    // The welcome of a first start would cover the picture in every test;
    // the test of the welcome asks for it itself.
    Config::Get().FirstTimeGUIRun = false;
    // Each test's window would find the breakpoints the one before it left
    // at its close; the test of that asks for it itself.
    Config::Get().DebuggerSaveBreakpoints = false;
    MainWin::InstallSignalHandlers();
    tool_windows::RegisterBuiltIns();
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    rc = RUN_ALL_TESTS();
  }
  TestDatabase().CloseDatabase();
  wxEntryCleanup();
  VelvyLog::Destroy();
  if (!std::getenv("VELV_KEEP_TEST_TEMP")) fs::remove_all(root, ec);
  return rc;
}
