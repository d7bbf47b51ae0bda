// The File menu on a virtual X server: loading through the open dialog
// (tapes, snapshots, ZIP members), saving snapshots, the recent submenus,
// refusals while an RZX recording runs, and the auto-saved machine.

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "auto_save.h"
#include "file_dialogs.h"
#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_generator.h"
#include "core/tape/tape_deck.h"
#include "gui_fixture.h"
#include "gui_texts.h"
#include "machine_run_thread.h"
#include "test_support.h"

namespace guitest {
Trevix3& TestDb();
}

namespace {

using namespace guitest;
namespace fs = std::filesystem;

constexpr uint16_t kMarkerAddress = 0x8000;

// A fresh machine tests its memory at first: it runs unthrottled until its
// start-up is over.
MainWin* OpenBooted(const StartupOptions& options) {
  MainWin* w = OpenMainWindow(options);
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetThrottle(false);
  }
  WaitFor([w] { return w->Host().GetStatus().frameCount > 120; }, 60);
  HostGuard guard(*w->Runner());
  guard.Host().SetThrottle(true);
  return w;
}

void SetMarker(MainWin* w, uint8_t value) {
  HostGuard guard(*w->Runner());
  guard.Host().GetMachine()->WriteByte(kMarkerAddress, value);
}

int Marker(MainWin* w) {
  HostGuard guard(*w->Runner());
  const Machine* machine = guard.Host().GetMachine();
  return machine ? machine->ReadByte(kMarkerAddress) : -1;
}

void WriteZip(const fs::path& zipPath, const std::string& member, const fs::path& file) {
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(file);
  zipFile zip = zipOpen64(zipPath.string().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 6),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Opens and closes the menus, as a user looking at them does.
void OpenAndCloseMenus(MainWin* w) {
  // The File menu: what opens with it is brought up to date.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, w->GetMenuBar()->GetMenu(0));
  w->GetEventHandler()->ProcessEvent(open);
  wxMenuEvent close(wxEVT_MENU_CLOSE, 0, nullptr);
  w->GetEventHandler()->ProcessEvent(close);
}

std::vector<std::string> MenuLabels(MainWin* w, int firstId) {
  wxMenu* menu = nullptr;
  std::vector<std::string> labels;
  if (w->GetMenuBar()->FindItem(firstId, &menu) == nullptr || menu == nullptr) return labels;
  for (std::size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    labels.push_back(menu->FindItemByPosition(i)->GetItemLabel().utf8_string());
  }
  return labels;
}

std::vector<std::string> Items(const RecentList& list) {
  std::vector<std::string> items;
  for (const fs::path& p : list.Items()) items.push_back(p.string());
  return items;
}

int AutoSaveRows() {
  int32_t count = -1;
  TestDb().GetDatabase().QueryInt("SELECT COUNT(*) FROM blob WHERE blb_type=0;", count);
  return count;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config::Get().AutomaticSaveState = false;
    Config::Get().AutomaticLoadState = false;
    s_window = OpenBooted(Options48());
  }
  static void TearDownTestSuite() {
    if (s_window) CloseMainWindow(s_window);
    s_window = nullptr;
  }
  void SetUp() override {
    dir = velvtest::MakeTempDir("files");
    MainWin::s_ctrlHeld = [] { return false; };
  }
  void TearDown() override {
    MainWin::s_ctrlHeld = [] { return wxGetKeyState(WXK_CONTROL); };
  }
  static MainWin* s_window;
  fs::path dir;
};
MainWin* FileCommandsTest::s_window = nullptr;

TEST_F(FileCommandsTest, LoadsTapesSnapshotsAndZipMembersAndSavesSnapshots) {
  MainWin* w = s_window;
  // A snapshot of our own, saved through the save dialog.
  const fs::path saved = dir / "mine.szx";
  SetMarker(w, 0xA5);
  {
    DialogScript script;
    script.ExpectFile("Save Snapshot", saved.string());
    PostCommand(w, 1007);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(Config::Get().recent_snapshots.Items().front(), saved);

  SetMarker(w, 0x11);
  {
    DialogScript script;
    script.ExpectFile("Load Supported File", saved.string());
    PostCommand(w, 1001);
  }
  EXPECT_EQ(Marker(w), 0xA5);

  // The same snapshot as the member of an archive.
  const fs::path zip = dir / "mine.zip";
  WriteZip(zip, "MINE.SZX", saved);
  SetMarker(w, 0x22);
  {
    DialogScript script;
    script.ExpectFile("Load Supported File", zip.string());
    PostCommand(w, 1001);
  }
  EXPECT_EQ(Marker(w), 0xA5);

  // A tape (last: its automatic loading restarts the machine).
  const fs::path tap = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  {
    DialogScript script;
    script.ExpectFile("Load Supported File", tap.string());
    PostCommand(w, 1001);
    EXPECT_TRUE(script.AllAnswered());
  }
  {
    HostGuard guard(*w->Runner());
    EXPECT_TRUE(guard.Host().GetTapeDeck()->HasTape());
  }
  // The folder as the system names it (the shared data may be reached
  // through a link).
  EXPECT_EQ(Config::Get().recent_tapes.Items().front(), fs::canonical(tap.parent_path()) / tap.filename());
  EXPECT_EQ(w->StatusFields().Bar()->GetStatusText(0), "Loaded sierpinsky.tap");
  // The started machine back for the tests that follow.
  EXPECT_TRUE(w->Files().LoadFile(saved.string(), false, true));

}

TEST_F(FileCommandsTest, AFailedLoadShowsTheLoadSnapshotBoxAndLeavesTheRecentList) {
  MainWin* w = s_window;
  const fs::path broken = dir / "broken.z80";
  velvtest::WriteFileText(broken, "not a snapshot");
  Config::Get().recent_snapshots.Add(broken);
  DialogScript script;
  script.ExpectFile("Load Supported File", broken.string());
  script.Expect("There was an error loading the snapshot\n\r" + broken.string() + "\n\r\n\r",
                wxID_OK);
  PostCommand(w, 1001);
  ASSERT_TRUE(script.AllAnswered());
  ASSERT_EQ(script.Shown().size(), 2u);
  const std::string& text = script.Shown()[1];
  HostGuard guard(*w->Runner());
  EXPECT_NE(text.find(GuiStatusText(guard.Host().GetLastLoadStatus())), std::string::npos) << text;
  // The host's collected messages follow in parentheses.
  EXPECT_NE(text.find("\n\r\n\r(Loading "), std::string::npos) << text;
  EXPECT_EQ(Config::Get().recent_snapshots.Items().front() == broken, false);
}

TEST_F(FileCommandsTest, RecentSubmenusMoveCopyAndDropEntries) {
  MainWin* w = s_window;
  const fs::path a = dir / "a.szx";
  const fs::path b = dir / "b.szx";
  SetMarker(w, 0x0A);
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().SaveFile(a, false), Status::ok);
    guard.Host().GetMachine()->WriteByte(kMarkerAddress, 0x0B);
    ASSERT_EQ(guard.Host().SaveFile(b, false), Status::ok);
  }
  RecentList& list = Config::Get().recent_snapshots;
  list.Clear();
  list.Add(b);
  list.Add(a);
  OpenAndCloseMenus(w);
  EXPECT_EQ(MenuLabels(w, 16388),
            (std::vector<std::string>{"&1  " + a.string(), "&2  " + b.string()}));

  // Choosing the second entry loads it and makes it the first; the menu
  // shows the new order when it is opened again.
  PostCommand(w, 16389);
  EXPECT_EQ(Marker(w), 0x0B);
  EXPECT_EQ(Items(list), (std::vector<std::string>{b.string(), a.string()}));
  EXPECT_EQ(MenuLabels(w, 16388)[0], "&1  " + a.string());
  OpenAndCloseMenus(w);
  EXPECT_EQ(MenuLabels(w, 16388)[0], "&1  " + b.string());

  // "Load Most Recent Snapshot" loads the first and keeps the order.
  SetMarker(w, 0);
  PostCommand(w, 1002);
  EXPECT_EQ(Marker(w), 0x0B);
  EXPECT_EQ(Items(list), (std::vector<std::string>{b.string(), a.string()}));

  // With Ctrl held the entry is copied, not loaded.
  SetMarker(w, 0);
  MainWin::s_ctrlHeld = [] { return true; };
  PostCommand(w, 16389);
  MainWin::s_ctrlHeld = [] { return false; };
  EXPECT_EQ(Marker(w), 0);
  if (wxTheClipboard->Open()) {
    wxTextDataObject text;
    if (wxTheClipboard->GetData(text)) {
      EXPECT_EQ(text.GetText().utf8_string(), a.string());
    }
    wxTheClipboard->Close();
  }

  // An entry whose file has gone is reported and leaves the list.
  fs::remove(a);
  {
    DialogScript script;
    script.Expect("There was an error loading the snapshot\n\r" + a.string(), wxID_OK);
    PostCommand(w, 16389);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(Items(list), (std::vector<std::string>{b.string()}));
  OpenAndCloseMenus(w);
  EXPECT_EQ(MenuLabels(w, 16388).size(), 1u);

  // An empty list leaves an empty submenu; the tenth entry is numbered 0.
  list.Clear();
  OpenAndCloseMenus(w);
  EXPECT_TRUE(MenuLabels(w, 16388).empty() || w->GetMenuBar()->FindItem(16388) == nullptr);
  for (int i = 9; i >= 0; --i) list.Add(dir / ("n" + std::to_string(i) + ".sna"));
  OpenAndCloseMenus(w);
  const std::vector<std::string> labels = MenuLabels(w, 16388);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[9], "&0  " + (dir / "n9.sna").string());
  ASSERT_NE(w->GetMenuBar()->FindItem(16397), nullptr);
  list.Clear();
}

// A file that is not there is said to be missing, in a box named by the
// kind of file it is (a cartridge is no snapshot).
TEST_F(FileCommandsTest, AMissingFileIsSaidToBeMissingByItsKind) {
  MainWin* w = s_window;
  const struct {
    RecentList Config::*list;
    int command;  // the first entry of its recent submenu
    const char* name;
    const char* kind;
    const char* caption;
  } cases[] = {
      {&Config::recent_microdrives, 16428, "gone.mdr", "Microdrive cartridge", "Load Cartridge"},
      {&Config::recent_tapes, 16408, "gone.tzx", "tape", "Load Tape"},
      {&Config::recent_disks, 16418, "gone.dsk", "disk image", "Load Disk"},
      {&Config::recent_snapshots, 16388, "gone.z80", "snapshot", "Load Snapshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path missing = dir / c.name;
    RecentList& list = Config::Get().*c.list;
    list.Clear();
    list.Add(missing);
    OpenAndCloseMenus(w);
    DialogScript script;
    script.Expect(std::string("There was an error loading the ") + c.kind + "\n\r" + missing.string() +
                      "\n\r\n\rThe file does not exist\n\r",
                  wxID_OK);
    PostCommand(w, c.command);
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_EQ(script.Titles().size(), 1u);
    EXPECT_EQ(script.Titles()[0], c.caption);
    list.Clear();
  }
}

TEST_F(FileCommandsTest, AnRzxRecordingInProgressRefusesLoads) {
  MainWin* w = s_window;
  const fs::path snap = dir / "r.szx";
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().SaveFile(snap, false), Status::ok);
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartRecording(), Status::ok);
  }
  Config::Get().recent_snapshots.Add(snap);
  OpenAndCloseMenus(w);
  {
    DialogScript script;
    script.Expect("There was an error loading the snapshot\n\r" + snap.string() + "\n\r\n\r" +
                      GuiStatusText(Status::recording_in_progress),
                  wxID_OK);
    PostCommand(w, 16388);
    EXPECT_TRUE(script.AllAnswered());
  }
  HostGuard guard(*w->Runner());
  EXPECT_TRUE(guard.Host().IsRZXRecording());
  EXPECT_EQ(Config::Get().recent_snapshots.Items().front(), snap);
  (void)guard.Host().Recording().GetRZXGenerator().StopRecording();
  guard.Host().Recording().GetRZXGenerator().DeleteRecording();
}

TEST_F(FileCommandsTest, SnippetMenuKeepsItsFirstItemsAndAccelerators) {
  MainWin* w = s_window;
  Config::Get().snippets.Slot(1).name = "First";
  Config::Get().snippets.menus_built.clear();
  OpenAndCloseMenus(w);
  wxMenu* menu = nullptr;
  wxMenuItem* item = w->GetMenuBar()->FindItem(16468, &menu);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "1  First");
  std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(accel->GetFlags(), wxACCEL_ALT);
  EXPECT_EQ(menu->GetMenuItemCount(), 12u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 1080);
  accel.reset(w->GetMenuBar()->FindItem(16477)->GetAccel());
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(accel->GetKeyCode(), '0');
}

// The auto-saved machine across windows: saved at each close (one row),
// restored at start-up, kept when a save fails, exported with Ctrl.
TEST(AutoSaveTest, KeepsRestoresAndExportsTheMachine) {
  Config& config = Config::Get();
  config.AutomaticSaveState = true;
  config.AutomaticLoadState = true;
  auto_save::DeleteAutoSavedState(TestDb());

  MainWin* w = OpenBooted(StartupOptions());
  SetMarker(w, 0x5A);
  CloseMainWindow(w);
  EXPECT_EQ(AutoSaveRows(), 1);
  w = OpenMainWindow(StartupOptions());
  EXPECT_EQ(Marker(w), 0x5A);
  SetMarker(w, 0x6B);
  CloseMainWindow(w);
  EXPECT_EQ(AutoSaveRows(), 1);

  w = OpenMainWindow(StartupOptions());
  EXPECT_EQ(Marker(w), 0x6B);
  int64_t id = 0;
  ASSERT_TRUE(auto_save::FindAutoSavedStateBlob(TestDb(), id));
  std::string name;
  std::string stamp;
  std::vector<uint8_t> before;
  ASSERT_TRUE(TestDb().ReadBlob(id, "test", name, stamp, before));
  EXPECT_EQ(name, "auto-save.szx");

  // A save whose insert fails keeps the state stored before.
  SetMarker(w, 0x7C);
  Database& db = TestDb().GetDatabase();
  ASSERT_EQ(db.Execute("CREATE TEMP TRIGGER refuse_blob BEFORE INSERT ON blob "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  {
    HostGuard guard(*w->Runner());
    auto_save::SaveAutoSavedState(TestDb(), guard.Host());
  }
  ASSERT_EQ(db.Execute("DROP TRIGGER refuse_blob;"), 0);
  EXPECT_EQ(AutoSaveRows(), 1);
  ASSERT_TRUE(auto_save::FindAutoSavedStateBlob(TestDb(), id));
  std::vector<uint8_t> after;
  ASSERT_TRUE(TestDb().ReadBlob(id, "test", name, stamp, after));
  EXPECT_EQ(after, before);

  // Ctrl exports the stored image to the temporary folder; without Ctrl the
  // command loads it.
  const fs::path temp = velvtest::MakeTempDir("export");
  {
    velvtest::EnvGuard keep("TMPDIR");
    setenv("TMPDIR", temp.c_str(), 1);
    MainWin::s_ctrlHeld = [] { return true; };
    PostCommand(w, 1005);
    MainWin::s_ctrlHeld = [] { return false; };
  }
  ASSERT_TRUE(fs::exists(temp / "auto-save.szx"));
  const std::vector<unsigned char> exported = velvtest::ReadFileBytes(temp / "auto-save.szx");
  EXPECT_EQ(std::vector<uint8_t>(exported.begin(), exported.end()), before);
  EXPECT_EQ(Marker(w), 0x7C);
  PostCommand(w, 1005);
  EXPECT_EQ(Marker(w), 0x6B);

  // An export that cannot be written, and a load with nothing stored, are
  // reported.
  {
    velvtest::EnvGuard keep("TMPDIR");
    const fs::path file = temp / "plain";
    velvtest::WriteFileText(file, "x");
    setenv("TMPDIR", (file / "below").c_str(), 1);
    DialogScript script;
    script.Expect("There was an error saving the last auto-save state", wxID_OK);
    MainWin::s_ctrlHeld = [] { return true; };
    PostCommand(w, 1005);
    MainWin::s_ctrlHeld = [] { return wxGetKeyState(WXK_CONTROL); };
    EXPECT_TRUE(script.AllAnswered());
  }
  auto_save::DeleteAutoSavedState(TestDb());
  {
    DialogScript script;
    script.Expect("There was an error restoring the last auto-save state\n\r\n\r" +
                      GuiStatusText(Status::not_found),
                  wxID_OK);
    PostCommand(w, 1005);
    EXPECT_TRUE(script.AllAnswered());
  }

  // With saving off, the next close deletes the stored state.
  config.AutomaticSaveState = false;
  {
    HostGuard guard(*w->Runner());
    auto_save::SaveAutoSavedState(TestDb(), guard.Host());
  }
  EXPECT_EQ(AutoSaveRows(), 1);
  CloseMainWindow(w);
  EXPECT_EQ(AutoSaveRows(), 0);
  config.AutomaticLoadState = false;
}

}  // namespace

namespace {

using namespace guitest;
namespace fs = std::filesystem;

TEST(SaveBytesWithFileDialogTest, WritesCancelsAndReportsFailures) {
  const fs::path dir = velvtest::MakeTempDir("bytes");
  const std::vector<uint8_t> bytes = {1, 2, 3};
  {
    DialogScript script;
    script.ExpectFile("Save Bytes", (dir / "out.bin").string());
    EXPECT_EQ(SaveBytesWithFileDialog(bytes, "Save Bytes", "Binary (.bin)|*.bin", nullptr, "out.bin"),
              Status::ok);
  }
  const std::vector<unsigned char> written = velvtest::ReadFileBytes(dir / "out.bin");
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes);
  {
    DialogScript script;
    script.Expect("Save Bytes", wxID_CANCEL);
    EXPECT_EQ(SaveBytesWithFileDialog(bytes, "Save Bytes", "Binary (.bin)|*.bin", nullptr, "x.bin"),
              Status::cancelled);
  }
  EXPECT_FALSE(fs::exists(dir / "x.bin"));
  {
    DialogScript script;
    script.ExpectFile("Save Bytes", (dir / "out.bin" / "below.bin").string());
    EXPECT_EQ(SaveBytesWithFileDialog(bytes, "Save Bytes", "Binary (.bin)|*.bin", nullptr, ""),
              Status::error_saving_file);
  }
}

}  // namespace
