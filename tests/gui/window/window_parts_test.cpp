// Parts of the windows as a user meets them: the create-disk dialog answered
// from the keyboard, the messages window after a start whose sound output
// failed (real key events from the X server, XTest: a suite of its own, on
// its own X server), and every list view's columns against their headings
// and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/storage/fdc.h"
#include "dialog_test_util.h"
#include "gui_fixture.h"
#include "layouts/log_form.h"
#include "layouts/microdrive_form.h"
#include "machine_run_thread.h"
#include "media/create_disk_dlg.h"
#include "media/disk_control.h"
#include "media/log_window.h"
#include "test_support.h"
#include "tool_windows.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// What a window manager does when the user clicks a window: it is raised and
// given the keyboard (the test's X server has none).
void Activate(wxTopLevelWindow* window) {
  window->Raise();
  gdk_window_focus(gtk_widget_get_window(window->GetHandle()), GDK_CURRENT_TIME);
  // Without a window manager nothing tells when the focus has moved: a time.
  Pump(100);
}

void Type(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  // XTest gives no sign that the key's events have come: a time; what the key
  // does is waited for by the caller.
  Pump(80);
}

// The pointer over the main window's picture, which takes the keyboard.
void FocusPicture(MainWin* w) {
  Activate(w);
  wxUIActionSimulator sim;
  const wxSize size = w->Display()->GetClientSize();
  sim.MouseMove(w->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  w->Display()->SetFocus();
  // The pointer's move and the focus come without a sign to wait for: a time.
  Pump(100);
}

// Types into the create-disk dialog once it shows, as a user does: Tab
// until its Create button has the keyboard, then Space. No choice is made.
class CreateWithoutAChoice : public wxModalDialogHook {
 public:
  CreateWithoutAChoice() { Register(); }
  ~CreateWithoutAChoice() override { Unregister(); }
  int shown = 0;
  bool reachedCreate = false;

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<CreateDiskDlg*>(dialog) == nullptr) {
      ADD_FAILURE() << "Unexpected dialog: " << dialog->GetTitle();
      return wxID_CANCEL;
    }
    ++shown;
    dialog->CallAfter([this, dialog] {
      Activate(dialog);
      wxWindow* create = dialog->FindWindow(1004);
      for (int tab = 0; tab < 6 && wxWindow::FindFocus() != create; ++tab) Type(WXK_TAB);
      reachedCreate = wxWindow::FindFocus() == create;
      if (reachedCreate) {
        Type(WXK_SPACE);
      } else {
        dialog->EndModal(wxID_CANCEL);
      }
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

// Keys typed into the real windows: a suite of its own (tests/gui/CMakeLists.txt).
class WindowKeysTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (w != nullptr) CloseMainWindow(w);
    w = nullptr;
  }
  MainWin* w = nullptr;
};

// Floppy Disk Control, File, "Create New Disk Image File", and Create at
// once: the disk made is double-sided (and formatted, the box being ticked).
TEST_F(WindowKeysTest, CreateWithoutAChoiceMakesADoubleSidedDisk) {
  Config& config = Config::Get();
  config.ShowFloppyWhenPresent = false;
  config.ShowFloppyWhenAccessed = false;
  StartupOptions options;
  options.machine = Model::spectrum_plus3;
  w = OpenMainWindow(options);
  ASSERT_NE(w, nullptr);
  FocusPicture(w);
  Type('D', wxMOD_ALT);
  ASSERT_TRUE(WaitFor([&] { return w->GetToolWindow(ToolWindowId::DiskControl) != nullptr; }, 10));
  auto* win = dynamic_cast<DiskControl*>(w->GetToolWindow(ToolWindowId::DiskControl));
  ASSERT_NE(win, nullptr);
  auto* list = dynamic_cast<wxListCtrl*>(win->FindWindow(1007));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() >= 1; }, 5));
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  const auto disk = [&] {
    HostGuard guard(*w->Runner());
    const DiskImage& image = guard.Host().GetMachine()->GetFloppyController()->GetDrive(0).disk;
    return std::pair(image.inserted, image.sides);
  };
  ASSERT_FALSE(disk().first);

  CreateWithoutAChoice typing;
  Activate(win);
  Type('F', wxMOD_ALT);  // the File menu, its first item chosen
  Type(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return disk().first; }, 10)) << typing.shown;
  EXPECT_TRUE(typing.reachedCreate);
  EXPECT_EQ(disk().second, 2);
  EXPECT_TRUE(WaitFor([&] { return list->GetItemText(0, 1).utf8_string().find("2 Sides") != std::string::npos; }, 5))
      << list->GetItemText(0, 1);
}

// Takes the log's lines, as a debugger's output would.
class LinesSeen : public VelvyLogEmitter {
 public:
  explicit LinesSeen(std::vector<std::string>* lines) : VelvyLogEmitter(VelvyLogEmitterType::File), m_lines(lines) {}
  void Emit(int32_t, const std::string&, const std::string& text) override { m_lines->push_back(text); }

 private:
  std::vector<std::string>* m_lines;
};

// The sound output cannot open at the start (SDL's file output into a
// folder that is not there): View, Messages shows that failure among the
// start's lines, each time it opens, and what was logged after the start,
// before the window opened, after them.
TEST_F(WindowKeysTest, TheMessagesWindowShowsTheStartAfterASoundFailure) {
  Config& config = Config::Get();
  config.ShowLogOnStartup = false;
  config.ReopenToolsOnStartup = false;
  config.EmulateBeeper = true;
  std::vector<std::string> seen;
  const uint64_t watcher = VelvyLog::Get().AddEmitter(std::make_unique<LinesSeen>(&seen));
  const fs::path missing = velvtest::MakeTempDir("nosound") / "no such folder" / "sound.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", missing.c_str(), 1);
  // The program keeps its start's lines from its first step on.
  VelvyLog::Get().EnableHistory();
  VelvyLog::Get().LimitHistory(VelvyLog::kDefaultHistoryLimit);
  w = OpenMainWindow(Options48());
  const auto logged = [&](const std::string& text) {
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
  };
  const bool failed = WaitFor([&] { return logged("Unable to open the sound output"); }, 20);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  VelvyLog::Get().RemoveEmitter(watcher);
  ASSERT_TRUE(failed);
  // The failure is logged by the idle pass that ends the start-up.
  VelvyLog::Get().Log(0, "[TEST] after the start");

  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening + 1));
    FocusPicture(w);
    Type('L', wxMOD_ALT);
    ASSERT_TRUE(WaitFor([&] { return w->GetToolWindow(ToolWindowId::LogWindow) != nullptr; }, 10));
    auto* window = dynamic_cast<LogWindow*>(w->GetToolWindow(ToolWindowId::LogWindow));
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<wxTextCtrl*>(window->FindWindow(log_form_id::kMessages));
    ASSERT_NE(view, nullptr);
    const auto text = [view] { return view->GetValue().utf8_string(); };
    EXPECT_TRUE(WaitFor([&] { return text().find("after the start") != std::string::npos; }, 5)) << text();
    EXPECT_LT(text().find("Unable to open the sound output"), text().find("after the start")) << text();
    w->CloseToolWindow(ToolWindowId::LogWindow);
    EXPECT_TRUE(WaitFor([&] { return w->GetToolWindow(ToolWindowId::LogWindow) == nullptr; }, 10,
                        "the messages window closed"));
  }
  VelvyLog::Get().LimitHistory(0);
}

// ---- Columns --------------------------------------------------------------------------

// Whether every column of the list shows its heading and its texts whole.
bool ListColumnsFit(wxListCtrl* list, std::string& why) {
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(column, item);
    const int heading = list->GetTextExtent(item.GetText()).x;
    int widest = heading;
    for (long row = 0; row < list->GetItemCount(); ++row) {
      widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, column)).x);
    }
    if (list->GetColumnWidth(column) < widest + 8) {
      why += " \"" + item.GetText().utf8_string() + "\": " + std::to_string(list->GetColumnWidth(column)) + " px for " +
             std::to_string(widest) + " px of text;";
    }
  }
  return why.empty();
}

// The report lists among the window's descendants.
std::vector<wxListCtrl*> ListsOf(wxWindow* window) {
  std::vector<wxListCtrl*> lists;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* list = dynamic_cast<wxListCtrl*>(child); list != nullptr && list->InReportView()) lists.push_back(list);
    const std::vector<wxListCtrl*> inner = ListsOf(child);
    lists.insert(lists.end(), inner.begin(), inner.end());
  }
  return lists;
}

void CheckListsOf(wxWindow* window, const std::string& name, int expectedLists) {
  const std::vector<wxListCtrl*> lists = ListsOf(window);
  EXPECT_EQ(static_cast<int>(lists.size()), expectedLists) << name;
  for (wxListCtrl* list : lists) {
    std::string why;
    EXPECT_TRUE(ListColumnsFit(list, why)) << name << ":" << why;
  }
}

class ListColumnsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (w != nullptr) CloseMainWindow(w);
    w = nullptr;
  }
  wxTopLevelWindow* Open(ToolWindowId id) {
    if (!w->OpenToolWindow(id)) return nullptr;
    wxTopLevelWindow* window = w->GetToolWindow(id);
    if (window != nullptr) WaitForShown(window);
    return window;
  }
  MainWin* w = nullptr;
};

// On a 48K with an Interface 1: Microdrive Control with a cartridge of a
// long name and an empty drive, the sector list of that cartridge, the Tape
// Browser without a tape and with one, the system variables and a long
// watch.
TEST_F(ListColumnsTest, TheWindowsOfA48KWithAnInterface1) {
  Config& config = Config::Get();
  config.ShowMicrodriveWhenPresent = false;
  config.ShowMicrodriveWhenAccessed = false;
  config.ShowMicrodriveMapToo = false;
  config.TapeAutoShowBrowser = false;
  config.TapeAutoLoad = false;
  config.watches.expressions = {"PEEK 23635 + 256 * PEEK 23636 + PEEK 23627 * 3", "1"};
  w = OpenMainWindow(Options48());
  ASSERT_NE(w, nullptr);
  {
    HostGuard guard(*w->Runner());
    ASSERT_TRUE(guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, 2));
  }
  const fs::path cartridge = fs::path(std::getenv("HOME")) / "a cartridge with a rather long file name to show.mdr";
  velvtest::WriteFileBytes(cartridge,
                           velvtest::ReadFileBytes(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr")));

  wxTopLevelWindow* microdrives = Open(ToolWindowId::MicrodriveControl);
  ASSERT_NE(microdrives, nullptr);
  auto* units = dynamic_cast<wxListCtrl*>(microdrives->FindWindow(microdrive_form_id::kUnitList));
  ASSERT_NE(units, nullptr);
  ASSERT_TRUE(WaitFor([&] { return units->GetItemCount() == 2; }, 5));
  CheckListsOf(microdrives, "Microdrive Control, no cartridge", 1);
  {
    DialogScript script;
    script.ExpectFile("Load Microdrive Image", cartridge.string());
    PostCommand(microdrives, wxID_OPEN);
    ASSERT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(WaitFor([&] { return units->GetItemText(0, 1).utf8_string() == cartridge.string(); }, 5));
  CheckListsOf(microdrives, "Microdrive Control, a cartridge", 1);

  wxTopLevelWindow* tape = Open(ToolWindowId::TapeBrowserWin);
  ASSERT_NE(tape, nullptr);
  CheckListsOf(tape, "Tape Browser, no tape", 1);
  ASSERT_TRUE(w->Files().LoadFile(velvtest::SharedPath("testdata/tapes/3dbasic.tap").string(), true, true));
  const std::vector<wxListCtrl*> blocks = ListsOf(tape);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_TRUE(WaitFor([&] { return blocks.front()->GetItemCount() > 0; }, 10));
  CheckListsOf(tape, "Tape Browser, a tape", 1);

  wxTopLevelWindow* variables = Open(ToolWindowId::ViewSysVarsWin);
  ASSERT_NE(variables, nullptr);
  CheckListsOf(variables, "System Variables", 1);
  wxTopLevelWindow* watches = Open(ToolWindowId::WatchWin);
  ASSERT_NE(watches, nullptr);
  CheckListsOf(watches, "Watch", 1);
  config.watches.expressions.clear();
}

// On a +3: Floppy Disk Control with a disk inserted.
TEST_F(ListColumnsTest, TheWindowsOfAPlus3) {
  Config& config = Config::Get();
  config.ShowFloppyWhenPresent = false;
  config.ShowFloppyWhenAccessed = false;
  StartupOptions options;
  options.machine = Model::spectrum_plus3;
  w = OpenMainWindow(options);
  ASSERT_NE(w, nullptr);
  wxTopLevelWindow* disks = Open(ToolWindowId::DiskControl);
  ASSERT_NE(disks, nullptr);
  CheckListsOf(disks, "Floppy Disk Control, no disk", 1);
  const fs::path disk = fs::path(std::getenv("HOME")) / "a disk image of a long name.dsk";
  velvtest::WriteFileBytes(disk, velvtest::ReadFileBytes(velvtest::SharedPath("testdata/disks/testdsk.dsk")));
  ASSERT_TRUE(w->Files().LoadFile(disk.string(), true, true));
  auto* list = dynamic_cast<wxListCtrl*>(disks->FindWindow(1007));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([&] { return list->GetItemText(0, 1).utf8_string().find(disk.string()) != std::string::npos; }, 20))
      << list->GetItemText(0, 1);
  CheckListsOf(disks, "Floppy Disk Control, a disk", 1);
}

}  // namespace
