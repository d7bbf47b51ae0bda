// The first start's welcome, files dropped on the window, notifications
// turned into idle work, and the Help menu's "What's New?" and About box.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtk/gtk.h>
#include <wx/infobar.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "about_dlg.h"
#include "product_version.h"
#include "core/build_info.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/folders.h"
#include "whats_new.h"
#include "win_capture.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

int32_t CurrentModel(MainWin* w) {
  HostGuard guard(*w->Runner());
  const Machine* machine = guard.Host().GetMachine();
  return machine ? machine->GetModel() : 9;
}

// The welcome thanks the user once, and loads the demonstration snapshot
// through the dropped-file queue when the support files hold one.
TEST(WelcomeTest, FirstStartThanksAndLoadsTheDemonstration) {
  const fs::path demo = MainWin::WelcomeSnapshotPath();
  fs::create_directories(demo.parent_path());
  {
    // A 128K snapshot of our own making, so that loading it shows.
    MainWin* maker = OpenMainWindow(Options48());
    PostCommand(maker, 1049);  // "ZX Spectrum 128K"
    ASSERT_TRUE(WaitFor([maker] { return CurrentModel(maker) == 2; }, 20));
    {
      HostGuard guard(*maker->Runner());
      ASSERT_EQ(guard.Host().SaveFile(demo, false), Status::ok);
    }
    CloseMainWindow(maker);
  }
  Config::Get().FirstTimeGUIRun = true;
  Config::Get().InformationBarMessageDuration = 60;
  MainWin* w = OpenMainWindow(Options48());
  EXPECT_FALSE(Config::Get().FirstTimeGUIRun);
  EXPECT_EQ(w->InfoBarText(), "Thank You For Trying Velvane!");
  EXPECT_TRUE(w->IsInfoBarTimerRunning());
  EXPECT_TRUE(WaitFor([w] { return CurrentModel(w) == 2 && w->Files().DroppedFilesWaiting() == 0; }, 20));
  CloseMainWindow(w);

  // A folder in the snapshot's place adds nothing; the thanks still show.
  fs::remove(demo);
  fs::create_directories(demo);
  Config::Get().FirstTimeGUIRun = true;
  w = OpenMainWindow(Options48());
  EXPECT_EQ(w->Files().DroppedFilesWaiting(), 0u);
  EXPECT_EQ(w->InfoBarText(), "Thank You For Trying Velvane!");
  EXPECT_EQ(CurrentModel(w), 1);
  w->InfoBar()->Dismiss();
  CloseMainWindow(w);
  fs::remove_all(demo);

  // Later starts say nothing.
  w = OpenMainWindow(Options48());
  EXPECT_TRUE(w->InfoBarText().empty());
  CloseMainWindow(w);
}

// The start-up warning about diagnostic logging comes for the four levels
// whose logging slows the emulation, not for the others.
TEST(WelcomeTest, TheDiagnosticWarningComesForItsFourLevels) {
  const wxString warning =
      "One or more diagnostic options are enabled on the Logging options page.\nThey may slow down Velvane!";
  struct Case {
    const char* name;
    int32_t Config::*level;
    bool warns;
  };
  const Case cases[] = {
      {"DebuggerLogLevel", &Config::DebuggerLogLevel, true},
      {"SnapshotProcessingLogLevel", &Config::SnapshotProcessingLogLevel, true},
      {"TapeLogLevel", &Config::TapeLogLevel, false},
      {"AssemblerLogLevel", &Config::AssemblerLogLevel, false},
  };
  Config& config = Config::Get();
  config.ShowInformationBarMessages = true;
  config.InformationBarMessageDuration = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.*c.level = 2;
    MainWin* w = OpenMainWindow(Options48());
    // Where none may come, two seconds of the start are watched for it.
    const bool shown = WaitFor([&] { return w->IsInfoBarShown() && w->InfoBarText() == warning; }, c.warns ? 10 : 2);
    EXPECT_EQ(shown, c.warns) << w->InfoBarText();
    config.*c.level = 0;
    CloseMainWindow(w);
  }
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { m_window = OpenMainWindow(Options48()); }
  void TearDown() override { CloseMainWindow(m_window); }
  MainWin* m_window = nullptr;
};

// Dropped files load one per idle time, in the order they came; a file
// that fails is reported and the queue moves on.
TEST_F(HelpTest, DroppedFilesLoadInOrder) {
  const fs::path folder = fs::temp_directory_path() / "velv_drop";
  fs::create_directories(folder);
  const fs::path snapshot = folder / "first.szx";
  {
    HostGuard guard(*m_window->Runner());
    ASSERT_EQ(guard.Host().SaveFile(snapshot, false), Status::ok);
  }
  const fs::path broken = folder / "broken.szx";
  std::ofstream(broken) << "not a snapshot";
  DialogScript script;
  script.Expect("broken.szx", wxID_OK);
  m_window->Files().QueueDroppedFile(broken);
  m_window->Files().QueueDroppedFile(snapshot);
  EXPECT_TRUE(WaitFor([this] { return m_window->Files().DroppedFilesWaiting() == 0; }, 20));
  EXPECT_TRUE(WaitFor([this] {
    return m_window->StatusFields().Bar()->GetStatusText(0) == "Loaded first.szx";
  }, 20));
  EXPECT_TRUE(script.AllAnswered());
  fs::remove_all(folder);
}

// Notifications only set flags and mask bits; the idle time acts on them.
TEST_F(HelpTest, NotificationsBecomeIdleWork) {
  Config& config = Config::Get();
  config.ShowZXPrinterWhenAccessed = true;
  config.ShowMicrodriveWhenPresent = true;
  config.ShowMicrodriveMapToo = false;
  config.TapeAutoShowBrowser = false;
  m_window->Notify(ToCode(ObserverEvent::ZXPrinterOutput), 0);
  m_window->Notify(ToCode(ObserverEvent::PeripheralAttached),
                   static_cast<int32_t>(PeripheralId::zx_if1));
  m_window->Notify(ToCode(ObserverEvent::TapeInserted), 0);
  m_window->Notify(ToCode(ObserverEvent::SingleStepped), 0);
  const uint32_t expected = (1u << static_cast<int>(ToolWindowId::ZXPrinterWin)) |
                            (1u << static_cast<int>(ToolWindowId::MicrodriveControl)) |
                            (1u << static_cast<int>(ToolWindowId::DebuggerWin));
  EXPECT_EQ(m_window->PendingToolWindows() & expected, expected);
  EXPECT_EQ(m_window->PendingToolWindows() & (1u << static_cast<int>(ToolWindowId::TapeBrowserWin)), 0u);

  // Machine creation on the emulation thread reaches the status bar.
  PostCommand(m_window, 1046);  // "Sinclair ZX81"
  EXPECT_TRUE(WaitFor([this] { return m_window->StatusFields().Bar()->GetStatusText(1) == "ZX81"; }, 20));
  EXPECT_EQ(Config::Get().LastModel, 7);
}

// "What's New?" shows the base folder's text when there is one, else the
// summary the program carries, headed by the version and the commit.
TEST_F(HelpTest, WhatsNewShowsTheTextOfThisVersion) {
  // The tests' base folder comes from VELVANE_BASE: a development layout.
  const fs::path file = Folders::Get().GetBaseFolder() / "Docs" / "whatsnew.txt";
  EXPECT_EQ(MainWin::WhatsNewPath(), file);
  fs::remove(file);
  const std::string builtIn = WhatsNewText(file);
  EXPECT_EQ(builtIn.rfind("Velvane 2.0.7 [", 0), 0u) << builtIn;
  EXPECT_NE(builtIn.find(BuiltInWhatsNewText()), std::string::npos);
  {
    DialogScript script;
    script.Expect("What's New in Velvane", wxID_OK);
    PostCommand(m_window, 1082);
    EXPECT_TRUE(script.AllAnswered());
  }
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "Our own notes\n";
  EXPECT_EQ(WhatsNewText(file).substr(WhatsNewText(file).find("\n\n") + 2), "Our own notes\n");
  fs::remove(file);
}

TEST_F(HelpTest, AboutBoxShowsTheBuild) {
  DialogScript script;
  script.Expect("About Velvane", wxID_OK);
  PostCommand(m_window, wxID_ABOUT);
  EXPECT_TRUE(script.AllAnswered());

  AboutDlg dialog(m_window);
  // The version and the commit the program was built from.
  EXPECT_EQ(dialog.ProductText(), wxString::FromUTF8(ProductVersionText()));
  EXPECT_TRUE(dialog.ProductText().StartsWith("Velvane 2.0.7 ["));
  // A commit of this checkout (when it is one).
  const std::string commit = velv::BuildId();
  if (velvtest::RunCommand("git -C '" VELV_SOURCE_DIR "' rev-parse HEAD >/dev/null 2>&1") == 0) {
    ASSERT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{10}\\+?"))) << commit;
    EXPECT_EQ(velvtest::RunCommand("git -C '" VELV_SOURCE_DIR "' cat-file -e " + commit.substr(0, 10) + "^{commit}"), 0)
        << commit;
  }
  EXPECT_EQ(dialog.ModeText(), "64-bit (Development)");
  EXPECT_EQ(dialog.BoostText().Find('_'), wxNOT_FOUND);
  EXPECT_NE(dialog.BoostText().Find('.'), wxNOT_FOUND);
}

// Enter typed into the About box (a real key from the X server) closes it
// with OK: the first link, which GTK would give the keyboard, is not
// followed.
TEST_F(HelpTest, EnterClosesTheAboutBox) {
  AboutDlg dialog(m_window);
  const int result = RunModal(dialog, [](wxDialog& box) {
    gdk_window_focus(gtk_widget_get_window(box.GetHandle()), GDK_CURRENT_TIME);
    ASSERT_TRUE(WaitFor([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == &box; }, 5));
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !box.IsModal(); }, 5));
  });
  EXPECT_EQ(result, wxID_OK);
}

}  // namespace
