// The emulation thread while a menu is open and while paused, a host
// without a machine, the restart's close, and the fixed font.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <wx/msgdlg.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/rom_cache.h"
#include "core/rzx/rzx_generator.h"
#include "core/host/host_media.h"
#include "core/snapshot/snapshot_reader.h"
#include <wx/statusbr.h>

#include "captured_log.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

using namespace guitest;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
  }
  void TearDown() override {
    if (m_window != nullptr) CloseMainWindow(m_window);
  }
  uint64_t Frames() { return m_window->Host().GetStatus().frameCount; }
  MainWin* m_window = nullptr;
};

TEST_F(LifecycleTest, HeldAndPausedTheThreadSleeps) {
  MachineRunThread& runner = *m_window->Runner();
  runner.SetHold(true);  // as while a menu is open
  // A frame already under way may still finish (slowly, on a loaded
  // machine): wait until the count stands still. No event says the thread
  // has gone to sleep: the count standing still over 100 ms shows it.
  uint64_t last = Frames();
  for (int i = 0; i < 50; ++i) {
    Pump(100);
    if (Frames() == last) break;
    last = Frames();
  }
  const uint64_t held = Frames();
  const double before = ProcessSeconds();
  // Nothing may happen: no frame, and little processor time, over a second.
  Pump(1000);
  EXPECT_EQ(Frames(), held);
  runner.SetHold(false);
  EXPECT_TRUE(WaitFor([&] { return Frames() > held + 3; }, 10));
  // Paused on a screen without FLASH: no frames, and no core spinning.
  {
    HostGuard guard(runner);
    guard.Host().SetPaused(true);
  }
  FinishHostJobs(m_window);  // the frame under way at the pause finished
  const double pausedBefore = ProcessSeconds();
  // The processor time a second paused takes is what is measured.
  Pump(1000);
  const double pausedCpu = ProcessSeconds() - pausedBefore;
  EXPECT_LT(pausedCpu, 0.5) << "while paused";
  EXPECT_LT(ProcessSeconds() - before, 3.0);
  // Scripts still run while paused: a posted job is picked up at once.
  bool ran = false;
  Held(m_window).Host().Post([&ran](MachineHost&) { ran = true; });
  m_window->Host().Wake();
  EXPECT_TRUE(WaitFor([&] { HostGuard guard(runner); return ran; }, 5));
  HostGuard guard(runner);
  guard.Host().SetPaused(false);
}

TEST_F(LifecycleTest, CopesWithAHostWithoutAMachine) {
  {
    HostGuard guard(*m_window->Runner());
    guard.Host().DestroyMachine();
  }
  // A refused model leaves things as they are.
  EXPECT_FALSE(m_window->SelectMachine(9));
  m_window->Input().HandleKey('A', true);
  m_window->Input().HandleKey('A', false);
  PostCommand(m_window, 1042);
  {
    DialogScript script;
    script.Expect("Reset the", wxID_YES);
    PostCommand(m_window, 1055);
  }
  m_window->UpdateStatusBar();
  RunPendingEvents();
  EXPECT_TRUE(m_window->SelectMachine(7));
  EXPECT_TRUE(WaitFor([&] { return m_window->StatusFields().Bar()->GetStatusText(1) == "ZX81"; }, 10))
      << m_window->StatusFields().Bar()->GetStatusText(1);
  EXPECT_EQ(Config::Get().LastModel, 7);
}

// The user has said yes to a restart (the options' question): the window
// closes without asking "Exit Velvane?" as well.
TEST_F(LifecycleTest, ARestartClosesWithoutAskingAgain) {
  {
    HostGuard guard(*m_window->Runner());
    guard.Host().Recording().GetRZXGenerator().DeleteRecording();
  }
  DialogScript script;  // expects nothing: a question fails the test
  m_window->RequestRestart();
  EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.IsEmpty(); }, 20, "the window closed"));
  EXPECT_TRUE(script.Shown().empty());
  m_window = nullptr;
}

TEST_F(LifecycleTest, PlacementIsRecordedAndRestored) {
  WindowPlacement& slot = Config::Get().windows[0];
  slot.modified = false;
  m_window->Move(140, 120);
  ASSERT_TRUE(WaitFor([&] { return slot.modified && slot.x == 140 && slot.y == 120; }, 5))
      << slot.x << "," << slot.y;
  slot.stored = true;
  CloseMainWindow(m_window);
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  m_window = OpenMainWindow(options);
  EXPECT_TRUE(WaitFor([&] { return m_window->GetPosition() == wxPoint(140, 120); }, 5))
      << m_window->GetPosition().x << "," << m_window->GetPosition().y;
}

TEST_F(LifecycleTest, UserMessagesOneAfterAnotherOrOnlyLogged) {
  Config& config = Config::Get();
  config.ShowInformationBarMessages = true;
  for (const char* text : {"one", "two", "three"}) {
    m_window->Host().AddMessageForUser(text, MessageStyle::info, 1);
  }
  for (const char* text : {"one", "two", "three"}) {
    EXPECT_TRUE(WaitFor([&] { return m_window->IsInfoBarShown() && m_window->InfoBarText() == text; }, 5))
        << text << " / " << m_window->InfoBarText();
  }
  EXPECT_TRUE(WaitFor([&] { return !m_window->IsInfoBarShown(); }, 5));
  // Switched off: the messages only reach the log.
  config.ShowInformationBarMessages = false;
  velvtest::LogCapture log({"[GUI ] "});
  m_window->Host().AddMessageForUser("a\r\nb", MessageStyle::warning, 0);
  // Said as what it is: a warning.
  EXPECT_TRUE(WaitFor([&] { return log.Count("Warning: a") == 1 && log.Count("         b") == 1; }, 5));
  EXPECT_FALSE(m_window->IsInfoBarShown());
  config.ShowInformationBarMessages = true;
}

TEST(StartupFileTest, TapeSelectsTheMachineFirstAndAMissingFileFallsBack) {
  StartupOptions options;
  options.machine = Model::spectrum_128k;
  options.file = velvtest::SharedPath("testdata/tapes/3dbasic.tap");
  MainWin* w = OpenMainWindow(options);
  EXPECT_EQ(w->StatusFields().Bar()->GetStatusText(0), "Loaded 3dbasic.tap");
  EXPECT_EQ(w->Host().GetStatus().model, Model::spectrum_128k);
  CloseMainWindow(w);

  options.machine = Model::zx81;
  options.file = velvtest::ProcessTempRoot() / "missing.z80";
  DialogScript script;
  script.Expect("missing.z80", wxID_OK);
  w = OpenMainWindow(options);
  EXPECT_TRUE(script.AllAnswered());
  EXPECT_EQ(w->StatusFields().Bar()->GetStatusText(0), "Failed to load missing.z80");
  EXPECT_TRUE(WaitFor([w] { return w->Host().GetStatus().model == Model::zx81; }, 5));
  CloseMainWindow(w);
}

// Started on a model whose ROM files are missing, the window tells the user
// which files and where they were looked for, and starts the 48K on the free
// ROM in its place.
TEST(StartupFileTest, AModelWithoutItsROMsIsRefusedAndTheUserTold) {
  namespace fs = std::filesystem;
  const fs::path base = velvtest::MakeTempDir("base");
  fs::create_directories(base / "Roms");
  fs::copy_file(velvtest::SharedPath("roms/opense.rom"), base / "Roms" / "opense.rom");
  FoldersWin& folders = FoldersWin::Get();
  struct Restore {
    FoldersWin& folders;
    fs::path base = folders.GetBaseFolder();
    AppMode mode = folders.GetAppMode();
    ~Restore() {
      folders.SetBaseFolder(base, mode);
      ROMCache::Get().Invalidate();
    }
  } restore{folders};
  folders.SetBaseFolder(base, AppMode::Development);
  ROMCache::Get().Invalidate();
  Config::Get().ShowInformationBarMessages = true;

  StartupOptions options;
  options.machine = Model::spectrum_128k;
  MainWin* w = OpenMainWindow(options);
  const std::string text = "Unable to create the ZX Spectrum 128: the ROM files \"128-0.rom\" and "
                           "\"128-1.rom\" are missing from \"" + (base / "Roms").string() + "\"";
  EXPECT_TRUE(WaitFor([&] { return w->IsInfoBarShown() && w->InfoBarText() == text; }, 10))
      << w->InfoBarText();
  EXPECT_EQ(w->Host().GetStatus().model, Model::spectrum_48k);
  CloseMainWindow(w);
}

TEST_F(LifecycleTest, PauseGuardResumesOnlyWhatItPaused) {
  MachineRunThread& runner = *m_window->Runner();
  const auto paused = [&] { HostGuard guard(runner); return guard.Host().IsPaused(); };
  {
    ScopedMachinePause pause(runner.Host());
    EXPECT_TRUE(paused());
  }
  EXPECT_FALSE(paused());
  {
    HostGuard guard(runner);
    guard.Host().SetPaused(true);
  }
  {
    ScopedMachinePause pause(runner.Host());
  }
  EXPECT_TRUE(paused());
  HostGuard guard(runner);
  guard.Host().SetPaused(false);
}

TEST(FixedWidthFontTest, IsMonospaced) {
  const wxFont font = MainWin::GetFixedWidthFont();
  ASSERT_TRUE(font.IsOk());
  EXPECT_TRUE(font.IsFixedWidth()) << font.GetFaceName();
}

}  // namespace

namespace {

// A 48K recording of that many frames made by a host of the test's own.
std::filesystem::path RecordShortRZX(int frames = 40) {
  MachineHost host;
  EXPECT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  host.SetPaused(false);
  for (int i = 0; i < 50; ++i) host.UpdateNow();
  RZXGenerator& gen = host.Recording().GetRZXGenerator();
  EXPECT_EQ(gen.StartRecording(), Status::ok);
  for (int i = 0; i < frames; ++i) host.UpdateNow();
  EXPECT_EQ(gen.StopRecording(), Status::ok);
  const auto file = velvtest::MakeTempDir("playthenexit") / "recording.rzx";
  EXPECT_EQ(gen.WriteFile(file.string()), Status::ok);
  return file;
}

// "playthenexit" closes the window once the recording has played, asking
// nothing; any later load cancels it.
TEST(StartupFileTest, PlayThenExitClosesWhenTheRecordingEnds) {
  StartupOptions options;
  options.file = RecordShortRZX(250);
  options.playThenExit = true;
  MainWin* w = nullptr;
  {
    DialogScript script;  // no dialog is expected
    OpenMainWindow(options);
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.IsEmpty(); }, 30));
    EXPECT_TRUE(script.Shown().empty());
  }
  ASSERT_TRUE(wxTopLevelWindows.IsEmpty());
  options.file = RecordShortRZX();

  {
    // A recording long enough to be playing still when the window is up;
    // the short one loaded then ends without the question.
    const auto shortOne = options.file;
    options.file = RecordShortRZX(500);
    DialogScript script;  // no dialog is expected
    w = OpenMainWindow(options);
    ASSERT_TRUE(w->Files().LoadFile(shortOne.string(), false, true));
    const auto playing = [w] {
      HostGuard guard(*w->Runner());
      const SnapshotReader* reader = guard.Host().Media().GetSnapshotReader();
      return reader != nullptr && reader->IsPlaying() && reader->GetFileType() == FileType::rzx;
    };
    WaitFor([&] { return !playing(); }, 30, "the short recording to end");
    RunPendingEvents();  // the idle round that would have closed the window
    EXPECT_FALSE(wxTopLevelWindows.IsEmpty());
    EXPECT_TRUE(script.Shown().empty());
  }
  CloseMainWindow(w);
}

}  // namespace
