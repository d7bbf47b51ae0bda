// The floppy disk window on a real +3: inserting a disk, the sector map's
// boxes on screen, the questions of Eject and Revert, the error boxes of a
// failed save, Save As, the recent list after a failed load, the
// create-disk dialog's choices and formatting the disk it makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>

#include "../gui_fixture.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/storage/fdc.h"
#include "machine_run_thread.h"
#include "media/create_disk_dlg.h"
#include "media/disk_control.h"
#include "media/disk_control_map.h"
#include "layouts/floppy_form.h"
#include "memory/hex_dump_dlg.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

void CompareImages(const DiskImage& d, const DiskImage& reloaded);

// A writable copy of the shared test disk.
fs::path TestDisk() {
  const fs::path copy = fs::path(getenv("HOME")) / "testdsk.dsk";
  if (!fs::exists(copy)) fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), copy);
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  return copy;
}

class DiskControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.ShowFloppyDiskMap = true;
    config.ShowFloppyDiskMapScaled = false;
    config.ShowFloppyDiskMapSectorAccess = true;
    config.FloppyDiskMapSectorAccessColdTime = 10;
    config.ShowFloppyWhenPresent = false;
    config.ShowFloppyWhenAccessed = false;
    StartupOptions options;
    options.machine = Model::spectrum_plus3;
    w = OpenMainWindow(options);
    ASSERT_NE(w, nullptr);
    PostCommand(w, 1030);
    win = dynamic_cast<DiskControl*>(w->GetToolWindow(ToolWindowId::DiskControl));
    ASSERT_NE(win, nullptr);
    win->SetSize(700, 500);
    list = dynamic_cast<wxListCtrl*>(win->FindWindow(1007));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() >= 1; }, 5));
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    WaitForShown(win);
    WaitFor([&] { return win->GetSize() == wxSize(700, 500); }, 10, "the window at its size");
  }
  void TearDown() override {
    if (w != nullptr) CloseMainWindow(w);
  }

  template <typename F>
  auto WithDisk(F f) {
    HostGuard guard(*w->Runner());
    FDC* fdc = guard.Host().GetMachine()->GetFloppyController();
    return f(fdc->GetDrive(0).disk);
  }

  void Insert() {
    // A starting +3 spins its drive once, which keeps the drive busy: wait
    // for the spin to be over (a slow start only gets to it late).
    const auto motor = [&] {
      HostGuard guard(*w->Runner());
      return guard.Host().GetMachine()->GetFloppyController()->IsMotorOn();
    };
    if (WaitFor(motor, 20)) {
      ASSERT_TRUE(WaitFor([&] { return !motor(); }, 60));
    }
    DialogScript script;
    script.ExpectFile("Load Disk Image", TestDisk().string());
    PostCommand(win, wxID_OPEN);
    ASSERT_TRUE(script.AllAnswered());
    ASSERT_TRUE(WithDisk([](DiskImage& d) { return d.inserted; }));
    win->RefreshAll();
    RunPendingEvents();
  }

  MainWin* w = nullptr;
  DiskControl* win = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(DiskControlTest, InsertShowsDriveAWithItsPathAndOneBoxPerSector) {
  Insert();
  EXPECT_EQ(list->GetItemText(0, 0), "A:");
  const std::string image = list->GetItemText(0, 1).utf8_string();
  EXPECT_NE(image.find(TestDisk().string()), std::string::npos) << image;
  EXPECT_EQ(image.front(), '/') << "an unmodified disk has no star";
  EXPECT_NE(image.find(" Tracks / "), std::string::npos);

  DiskControlMap* map = win->GetMap();
  map->Refresh();
  map->Update();
  ASSERT_TRUE(WaitFor([&] { return !map->GetCells().empty(); }, 5));
  Repaint(map);  // the cells of a paint at the map's size now
  const wxSize client = map->GetClientSize();
  // Every sector of every track whose column fits gets one box, in order.
  size_t expected = 0;
  WithDisk([&](DiskImage& d) {
    for (uint8_t side = 0; side < d.sides; ++side) {
      for (unsigned t = 0; t < d.tracks && 2 + 10 * static_cast<int>(t) <= client.x; ++t) {
        const DiskTrack* track = d.FindTrack(static_cast<uint8_t>(t), side);
        expected += (track == nullptr || !track->formatted) ? 1 : track->sectors.size();
      }
    }
    return 0;
  });
  const auto& cells = map->GetCells();
  EXPECT_EQ(cells.size(), expected);

  // On screen: each box fully inside the client area has a black outline
  // and the resting fill.
  const auto countBoxes = [&](const wxImage& shot) {
    int boxes = 0;
    for (const DiskMapCell& cell : cells) {
      if (cell.formatted == 0 || cell.x + 10 > client.x || cell.y + cell.height > client.y) continue;
      const bool outline = shot.GetRed(cell.x, cell.y) < 40 && shot.GetGreen(cell.x, cell.y) < 40 &&
                           shot.GetBlue(cell.x, cell.y) < 40;
      const int r = shot.GetRed(cell.x + 4, cell.y + 4), g = shot.GetGreen(cell.x + 4, cell.y + 4),
                b = shot.GetBlue(cell.x + 4, cell.y + 4);
      if (outline && r == 203 && g == 254 && b == 253) ++boxes;
    }
    return boxes;
  };
  int whole = 0;
  for (const DiskMapCell& cell : cells) {
    if (cell.formatted != 0 && cell.x + 10 <= client.x && cell.y + cell.height <= client.y) ++whole;
  }
  EXPECT_GT(whole, 0);
  // The virtual X server's picture can lag behind while other windows of
  // the run come and go: raise and look again for a while.
  int boxes = -1;
  for (int attempt = 0; attempt < 10 && boxes != whole; ++attempt) {
    if (attempt > 0) {
      win->Raise();
      DeliverInput();
      Repaint(map);
    }
    const wxImage shot = Screenshot(map, wxRect(wxPoint(0, 0), client));
    ASSERT_TRUE(shot.IsOk());
    boxes = countBoxes(shot);
  }
  if (boxes != whole) {
    // Late in a long run the virtual server can read back a stale or black
    // screen under this window: judge the map's own drawing instead.
    wxBitmap bitmap(client.x, client.y);
    {
      wxMemoryDC dc(bitmap);
      map->Draw(dc);
    }
    boxes = countBoxes(bitmap.ConvertToImage());
  }
  EXPECT_EQ(boxes, whole);
  // The hover text of the first box names its sector.
  ASSERT_FALSE(cells.empty());
  EXPECT_TRUE(DiskControlMap::HoverText(&cells[0]).StartsWith("Track 0, Sector "));
}

TEST_F(DiskControlTest, EjectAndRevertAskAndNoChangesNothing) {
  Insert();
  WithDisk([](DiskImage& d) { d.modified = true; return 0; });
  win->RefreshAll();
  RunPendingEvents();
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string().front(), '*');
  {
    DialogScript script;
    script.Expect("discard the changes made to the disk image", wxID_NO);
    PostCommand(win, 1002);
    EXPECT_TRUE(script.AllAnswered());
    script.Expect("discard the changes made to the disk image", wxID_NO);
    PostCommand(win, wxID_REVERT);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(WithDisk([](DiskImage& d) { return d.inserted && d.modified; }));
  {
    DialogScript script;
    script.Expect("discard the changes made to the disk image", wxID_YES);
    PostCommand(win, wxID_REVERT);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(WithDisk([](DiskImage& d) { return d.inserted && !d.modified; }));
  PostCommand(win, 1002);  // unmodified: no question
  EXPECT_FALSE(WithDisk([](DiskImage& d) { return d.inserted; }));
  WaitFor([&] { return list->GetItemText(0, 1) == "[Disk Not Inserted]"; }, 10, "the list to show no disk");
  EXPECT_EQ(list->GetItemText(0, 1), "[Disk Not Inserted]");
}

TEST_F(DiskControlTest, FailedSavesShowTheirError) {
  Insert();
  // A write-protected image is refused by the controller.
  WithDisk([](DiskImage& d) { d.writeProtected = true; return 0; });
  {
    DialogScript script;
    script.Expect("There was an error saving the disk image", wxID_OK);
    PostCommand(win, wxID_SAVE);
    EXPECT_TRUE(script.AllAnswered());
  }
  // An image whose file cannot be written.
  const fs::path blocker = fs::path(getenv("HOME")) / "blocker";
  velvtest::WriteFileText(blocker, "x");
  WithDisk([&](DiskImage& d) {
    d.writeProtected = false;
    auto source = std::make_shared<DataSource>();
    source->SetPath(blocker / "disk.dsk");
    d.source = source;
    return 0;
  });
  {
    DialogScript script;
    script.Expect("There was an error saving the disk image", wxID_OK);
    PostCommand(win, wxID_SAVE);
    EXPECT_TRUE(script.AllAnswered());
  }
  // Save As to a path under a regular file.
  {
    DialogScript script;
    script.ExpectFile("Save Disk Image As", (blocker / "x.dsk").string());
    script.Expect("There was an error save the disk image as", wxID_OK);
    PostCommand(win, wxID_SAVEAS);
    EXPECT_TRUE(script.AllAnswered());
  }
}

// A loaded disk goes to the top of the recent list; a malformed image
// shows its error and leaves the list, the others staying.
TEST_F(DiskControlTest, LoadsKeepTheRecentListToFilesThatLoad) {
  Insert();
  RecentList& recent = Config::Get().recent_disks;
  ASSERT_FALSE(recent.Empty());
  EXPECT_EQ(recent.Items().front(), TestDisk());
  // The test disk's header with no tracks.
  std::vector<unsigned char> header = velvtest::ReadFileBytes(TestDisk());
  header.resize(256);
  header[0x30] = 0;
  const fs::path junk = fs::path(getenv("HOME")) / "junk.dsk";
  velvtest::WriteFileBytes(junk, header);
  recent.Add(junk);
  {
    DialogScript script;
    script.ExpectFile("Load Disk Image", junk.string());
    script.Expect("There was an error loading the disk image", wxID_OK);
    PostCommand(win, wxID_OPEN);
    EXPECT_TRUE(script.AllAnswered());
  }
  std::vector<fs::path> items(recent.Items().begin(), recent.Items().end());
  EXPECT_EQ(std::find(items.begin(), items.end(), junk), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), TestDisk()), items.end());
}

TEST_F(DiskControlTest, SaveAsWritesAFileThatReloadsWithTheSameSectors) {
  Insert();
  const fs::path out = fs::path(getenv("HOME")) / "copy.dsk";
  {
    DialogScript script;
    script.ExpectFile("Save Disk Image As", out.string());
    PostCommand(win, wxID_SAVEAS);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(fs::exists(out));
  DiskImage reloaded;
  auto source = std::make_shared<DataSource>();
  source->SetPath(out);
  ASSERT_EQ(reloaded.Load(source), Status::ok);
  WithDisk([&](DiskImage& d) {
    CompareImages(d, reloaded);
    return 0;
  });
}

void CompareImages(const DiskImage& d, const DiskImage& reloaded) {
  {
    EXPECT_EQ(reloaded.tracks, d.tracks);
    EXPECT_EQ(reloaded.sides, d.sides);
    ASSERT_EQ(reloaded.trackList.size(), d.trackList.size());
    for (size_t t = 0; t < d.trackList.size(); ++t) {
      const DiskTrack& a = d.trackList[t];
      const DiskTrack& b = reloaded.trackList[t];
      ASSERT_EQ(a.sectors.size(), b.sectors.size()) << "track " << t;
      for (size_t s = 0; s < a.sectors.size(); ++s) {
        EXPECT_EQ(a.sectors[s].R, b.sectors[s].R);
        EXPECT_EQ(a.sectors[s].data, b.sectors[s].data) << "track " << t << " sector " << s;
      }
    }
  }
}

// A freshly created formatted single-sided disk: 40 columns of 9 boxes at
// fixed positions, every box just written.
TEST_F(DiskControlTest, MapGeometryOfANewSingleSidedDisk) {
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().GetMachine()->GetFloppyController()->CreateBlankDisk(0, false, true),
              Status::ok);
  }
  DiskControlMap* map = win->GetMap();
  map->SetDrive(0);
  map->Refresh();
  map->Update();
  ASSERT_TRUE(WaitFor([&] { return !map->GetCells().empty(); }, 5));
  const wxSize client = map->GetClientSize();
  ASSERT_GE(client.x, 400);
  ASSERT_GE(client.y, 200);
  const auto& cells = map->GetCells();
  ASSERT_EQ(cells.size(), 40u * 9);
  for (size_t i = 0; i < cells.size(); ++i) {
    const int column = static_cast<int>(i) / 9, row = static_cast<int>(i % 9);
    EXPECT_EQ(cells[i].x, 2 + 10 * column) << i;
    EXPECT_EQ(cells[i].y, 2 + 10 * row) << i;
    EXPECT_EQ(cells[i].C, column);
  }
  EXPECT_FALSE(map->IsAllCold()) << "a newly formatted disk shows every sector as just written";
  // Drawn at once, the first box is close to the write highlight.
  wxBitmap bitmap(client.x, client.y);
  {
    wxMemoryDC dc(bitmap);
    map->Draw(dc);
  }
  const wxImage drawn = bitmap.ConvertToImage();
  EXPECT_GT(drawn.GetRed(6, 6), 200);
  EXPECT_LT(drawn.GetGreen(6, 6), 120);
}

// Presses Create in each create-disk dialog shown while it lives, leaving
// its choices as they open.
class PressCreate : public wxModalDialogHook {
 public:
  PressCreate() { Register(); }
  ~PressCreate() override { Unregister(); }
  int pressed = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* create = dynamic_cast<CreateDiskDlg*>(dialog);
    if (create == nullptr) {
      ADD_FAILURE() << "Unexpected dialog: " << dialog->GetTitle();
      return wxID_CANCEL;
    }
    create->CallAfter([this, create] {
      wxCommandEvent click(wxEVT_BUTTON, floppy_form_id::kCreate);
      create->ProcessWindowEvent(click);
      ++pressed;
    });
    return wxID_NONE;  // the dialog shows
  }
  void Exit(wxDialog*) override {}
};

// The disk New makes with the dialog's choices as they open (two sides of
// 40 tracks, formatted) is formatted again by Format Disk: every sector
// blank once more.
TEST_F(DiskControlTest, FormatDiskFormatsTheDiskNewMakes) {
  {
    PressCreate create;
    PostCommand(win, wxID_NEW);
    EXPECT_EQ(create.pressed, 1);
  }
  ASSERT_TRUE(WithDisk([](DiskImage& d) { return d.inserted && d.sides == 2 && d.tracks == 40; }));
  WithDisk([](DiskImage& d) {
    d.trackList.at(5).sectors.at(3).data.at(0) = 0x12;
    return 0;
  });
  {
    // A new disk is unsaved: Format asks first, and fails no more.
    DialogScript script;
    script.Expect("discard the changes made to the disk image", wxID_YES);
    PostCommand(win, floppy_form_id::kFormatDisk);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Shown().size(), 1u);
  }
  WithDisk([](DiskImage& d) {
    EXPECT_EQ(d.sides, 2);
    EXPECT_EQ(d.tracks, 40);
    EXPECT_EQ(d.trackList.size(), 80u);
    for (const DiskTrack& t : d.trackList) {
      ASSERT_EQ(t.sectors.size(), 18u);
      for (const DiskSector& sector : t.sectors) EXPECT_EQ(sector.data, std::vector<uint8_t>(512, 0xE5));
    }
  });
}

// The create dialog's choices, as Create leaves them in the caller's flags.
TEST_F(DiskControlTest, CreateDialogChoices) {
  struct Case {
    int radio;  // 0 none, 1 single, 2 double
    bool format;
    bool doubleSided;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, true, true}}) {
    bool doubleSided = false, format = false;
    CreateDiskDlg dialog(win, "Create Disk Image File", doubleSided, format);
    auto* single = dynamic_cast<wxRadioButton*>(dialog.FindWindow(1001));
    auto* twin = dynamic_cast<wxRadioButton*>(dialog.FindWindow(1002));
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(1003));
    ASSERT_TRUE(single && twin && box);
    EXPECT_TRUE(box->GetValue());
    if (c.radio == 1) single->SetValue(true);
    if (c.radio == 2) twin->SetValue(true);
    if (c.radio == 0) single->SetValue(false), twin->SetValue(false);
    box->SetValue(c.format);
    dialog.CallAfter([&dialog] {
      wxCommandEvent click(wxEVT_BUTTON, 1004);
      dialog.ProcessWindowEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(format, c.format);
    // GTK keeps one radio button of a group selected: "none" reads as the
    // first button there.
    if (c.radio != 0 || !single->GetValue()) {
      EXPECT_EQ(doubleSided, c.doubleSided) << c.radio;
    }
  }
  // Cancel writes neither flag.
  bool doubleSided = false, format = false;
  CreateDiskDlg dialog(win, "Create Disk Image File", doubleSided, format);
  dialog.CallAfter([&dialog] {
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    dialog.ProcessWindowEvent(click);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_FALSE(doubleSided);
  EXPECT_FALSE(format);
}

}  // namespace

namespace {

// Looks into the hex dump dialogs shown while it lives, then closes them.
class HexDumpHook : public wxModalDialogHook {
 public:
  HexDumpHook() { Register(); }
  ~HexDumpHook() override { Unregister(); }
  std::vector<std::string> titles;
  std::vector<std::string> firstLines;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* dump = dynamic_cast<HexDumpDlg*>(dialog);
    if (dump == nullptr) {
      ADD_FAILURE() << "Unexpected dialog: " << dialog->GetTitle();
      return wxID_CANCEL;
    }
    titles.push_back(dump->GetTitle().utf8_string());
    firstLines.push_back(dump->GetTextControl()->GetLine(0).utf8_string());
    lineCount = dump->GetTextControl()->GetLineCount();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}

 public:
  int lineCount = 0;
};

TEST_F(DiskControlTest, ViewSectorDataShowsTheSectorInAHexDump) {
  Insert();
  DiskControlMap* map = win->GetMap();
  map->Refresh();
  map->Update();
  ASSERT_TRUE(WaitFor([&] { return !map->GetCells().empty(); }, 5));
  const DiskMapCell* chosen = nullptr;
  for (const DiskMapCell& cell : map->GetCells()) {
    if (cell.formatted != 0 && cell.copies >= 1) {
      chosen = &cell;
      break;
    }
  }
  ASSERT_NE(chosen, nullptr);
  const DiskMapCell cell = *chosen;
  std::vector<uint8_t> data;
  uint16_t length = 0;
  WithDisk([&](DiskImage& d) {
    const DiskTrack* track = d.FindTrack(cell.C, cell.H);
    length = track->sectorSize;
    for (const DiskSector& sector : track->sectors) {
      if (sector.R == cell.R) data = sector.data;
    }
    return 0;
  });
  ASSERT_GE(data.size(), length);
  ASSERT_GT(length, 0);

  map->Scroll(0, 0);
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetPosition(wxPoint(cell.x + 4, cell.y + 4));
  motion.SetEventObject(map);
  map->GetEventHandler()->ProcessEvent(motion);
  ASSERT_EQ(map->HitTest(cell.x + 4, cell.y + 4), chosen);

  HexDumpHook hook;
  PostCommand(map, DiskControlMap::kFirstSectorViewId);
  ASSERT_EQ(hook.titles.size(), 1u);
  EXPECT_EQ(hook.titles[0].rfind("Drive 0, Sector C:", 0), 0u) << hook.titles[0];
  EXPECT_EQ(hook.titles[0].find("(copy"), std::string::npos);
  EXPECT_EQ(hook.firstLines[0], hex_dump::FormatRow(0, data.data(), 16) + "\n");
  EXPECT_EQ(hook.lineCount, length / 16 + 1);
  // A copy the sector does not have shows nothing.
  if (cell.copies == 1) {
    PostCommand(map, DiskControlMap::kFirstSectorViewId + 1);
    EXPECT_EQ(hook.titles.size(), 1u);
  }
}

// Without its map the window keeps the width it opens with: the status
// text and the list's columns are shown whole, also after the map was shown
// and hidden again.
TEST(DiskControlLayoutTest, WithoutTheMapTheWindowKeepsItsWidth) {
  Config::Get().ShowFloppyDiskMap = false;
  // No size saved by an earlier opening: the window's own.
  Config::Get().windows[static_cast<std::size_t>(ToolWindowId::DiskControl)].Reset();
  StartupOptions options;
  options.machine = Model::spectrum_plus3;
  MainWin* w = OpenMainWindow(options);
  ASSERT_NE(w, nullptr);
  PostCommand(w, 1030);
  auto* win = dynamic_cast<DiskControl*>(w->GetToolWindow(ToolWindowId::DiskControl));
  ASSERT_NE(win, nullptr);
  auto* list = dynamic_cast<wxListCtrl*>(win->FindWindow(1007));
  ASSERT_NE(list, nullptr);
  const auto fits = [&] {
    WaitFor(
        [&] {
          wxStatusBar* status = win->GetStatusBar();
          wxRect field;
          return win->GetSize().x >= 444 && status->GetFieldRect(0, field) && !status->GetStatusText(0).empty() &&
                 status->GetTextExtent(status->GetStatusText(0)).x <= field.width &&
                 list->GetColumnWidth(0) + list->GetColumnWidth(1) <= list->GetClientSize().x;
        },
        10, "the window laid out to fit its texts");
    EXPECT_GE(win->GetSize().x, 444);
    wxStatusBar* status = win->GetStatusBar();
    wxRect field;
    EXPECT_TRUE(status->GetFieldRect(0, field));
    EXPECT_FALSE(status->GetStatusText(0).empty());
    EXPECT_LE(status->GetTextExtent(status->GetStatusText(0)).x, field.width) << status->GetStatusText(0);
    EXPECT_LE(list->GetColumnWidth(0) + list->GetColumnWidth(1), list->GetClientSize().x);
  };
  ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() >= 1; }, 5));
  EXPECT_FALSE(win->GetMap()->IsShown());
  fits();
  wxCommandEvent show(wxEVT_MENU, floppy_form_id::kViewDiskMap);
  show.SetInt(1);
  win->GetEventHandler()->ProcessEvent(show);
  WaitFor([&] { return win->GetMap()->IsShown(); }, 10, "the map shown");
  EXPECT_TRUE(win->GetMap()->IsShown());
  wxCommandEvent hide(wxEVT_MENU, floppy_form_id::kViewDiskMap);
  win->GetEventHandler()->ProcessEvent(hide);
  EXPECT_FALSE(win->GetMap()->IsShown());
  fits();
  CloseMainWindow(w);
  Config::Get().ShowFloppyDiskMap = true;
}

}  // namespace
