// The microdrive windows on a 48K with an Interface 1: inserting the test
// cartridge, the map's files and details, saving a file's data, the name a
// save suggests, the discard question of Eject, the create dialog and
// command, and the sector list's checksum counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/storage/interface1.h"
#include "core/storage/microdrive.h"
#include "machine_run_thread.h"
#include "media/microdrive_control.h"
#include "media/microdrive_map.h"
#include "media/microdrive_new_dlg.h"
#include "media/microdrive_sectors.h"
#include "media/microdrive_units.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Stride of one sector record in the image bytes: sector n starts at n * 543, so sector 5 starts
// at 2715. Within a sector the tests use bytes 0 to 14 as the header, 15 to 29 as the file's
// record, 30 to 541 as data and 542 as the data checksum.
constexpr uint32_t kSectorBytes = 543;

// Reads the file anew on each call, so a test can compare a changed or saved copy with the
// untouched bytes at any time.
std::vector<unsigned char> SharedCartridge() {
  return velvtest::ReadFileBytes(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr"));
}

// A writable copy of the test cartridge, changed by `edit` first.
fs::path WriteCartridge(const std::string& name,
                        const std::function<void(std::vector<unsigned char>&)>& edit = nullptr) {
  std::vector<unsigned char> bytes = SharedCartridge();
  // The edit works on the bytes in memory before they are written, so the shared test file itself
  // never changes.
  if (edit) edit(bytes);
  // Needs HOME to be set. Two calls with the same name overwrite one another, so the tests give
  // each cartridge a file name of its own.
  const fs::path path = fs::path(getenv("HOME")) / name;
  velvtest::WriteFileBytes(path, bytes);
  return path;
}

// Answers the save dialog of a cartridge file with a path, keeping the
// file name the dialog suggested.
class SaveDialogAnswer : public wxModalDialogHook {
 public:
  // The hook is in force from construction to destruction, so the object must be alive while the
  // command that opens the dialog runs.
  explicit SaveDialogAnswer(fs::path path) : m_path(std::move(path)) { Register(); }
  ~SaveDialogAnswer() override { Unregister(); }
  std::string suggested;
  int shown = 0;

 protected:
  // A result other than wxID_NONE makes wxWidgets skip the dialog and hand that result to the
  // caller of ShowModal. Dialogs that are not file dialogs get wxID_NONE and are neither answered
  // nor counted here.
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (files == nullptr) return wxID_NONE;
    ++shown;
    // The qualified call passes over any platform override and reads the name stored in the base
    // class, as the native dialog is never shown. It must come before SetPath, which replaces that
    // name.
    suggested = files->wxFileDialogBase::GetFilename().utf8_string();
    files->SetPath(wxString::FromUTF8(m_path.string()));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  fs::path m_path;
};

// Gives each test a main window with a 48K machine, an Interface 1 with two drives and the open
// control window. The helpers below work on unit 1, the one current after the start.
class MicrodriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    // Set before the main window opens and the interface is attached, so these settings already
    // hold when either happens.
    config.ShowMicrodriveWhenPresent = false;
    config.ShowMicrodriveWhenAccessed = false;
    config.ShowMicrodriveMapToo = false;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
    ASSERT_NE(w, nullptr);
    {
      // The block ends the guard as soon as the interface is attached, before the tool window
      // opens and the list is waited for.
      HostGuard guard(*w->Runner());
      ASSERT_TRUE(guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1),
                                                                   true, 2));
    }
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::MicrodriveControl));
    win = dynamic_cast<MicrodriveControl*>(w->GetToolWindow(ToolWindowId::MicrodriveControl));
    ASSERT_NE(win, nullptr);
    list = dynamic_cast<wxListCtrl*>(win->FindWindow(microdrive_form_id::kUnitList));
    ASSERT_NE(list, nullptr);
    // The list fills some time after the window opens, so it is polled. Its two rows match the 2
    // given when the interface was attached.
    ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 2; }, 5));
    EXPECT_EQ(win->CurrentUnit(), 1);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the main window may never
    // have been opened.
    if (w != nullptr) CloseMainWindow(w);
  }

  // Runs f on unit 1 while the guard is held and returns the result by value, so the caller keeps
  // no reference into the machine. The unit's pointer is used unchecked: the interface must be
  // attached.
  template <typename F>
  auto WithUnit(F f) {
    HostGuard guard(*w->Runner());
    return f(*microdrive_units::UnitOf(&guard.Host(), 1));
  }

  // Answers the Open command's file dialog with the path, then checks the unit itself before the
  // list. A failed ASSERT leaves just this helper, not the test that called it.
  void Insert(const fs::path& path) {
    DialogScript script;
    script.ExpectFile("Load Microdrive Image", path.string());
    PostCommand(win, wxID_OPEN);
    ASSERT_TRUE(script.AllAnswered());
    ASSERT_TRUE(WithUnit([](Microdrive& unit) { return unit.m_cartridgePresent; }));
    // Brings the list up to date at once, so callers can read its text without waiting.
    win->RefreshNow();
  }

  // Returns null when the window did not open, which callers check. The pending work is carried
  // out first, so the fields can be read right after the call.
  MicrodriveMap* OpenMap() {
    PostCommand(win, microdrive_form_id::kViewMap);
    auto* map = dynamic_cast<MicrodriveMap*>(w->GetToolWindow(ToolWindowId::MicrodriveMap));
    if (map == nullptr) return nullptr;
    map->ProcessPending();
    return map;
  }

  // Searches the window's grandchildren, one parent at a time. An unknown caption, or one with
  // nothing after it, gives "<missing>", which then shows up in the failed comparison.
  static wxString Label(wxWindow* window, const wxString& caption) {
    // The value label stands right after its caption in the same grid.
    wxWindowList& children = window->GetChildren();
    for (wxWindow* parent : children) {
      wxWindowList& inner = parent->GetChildren();
      for (auto it = inner.begin(); it != inner.end(); ++it) {
        if ((*it)->GetLabel() == caption && std::next(it) != inner.end()) return (*std::next(it))->GetLabel();
      }
    }
    return "<missing>";
  }

  // These point at windows that the application owns; the fixture closes the main window but
  // deletes none of them itself.
  MainWin* w = nullptr;
  MicrodriveControl* win = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(MicrodriveTest, InsertedCartridgeIsListedAndItsMapShowsTheCatalogue) {
  const fs::path path = WriteCartridge("carts.mdr");
  Insert(path);
  EXPECT_EQ(list->GetItemText(0, 0), "1");
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), path.string());
  EXPECT_EQ(list->GetItemText(1, 1), "[Cartridge Not Inserted]");

  MicrodriveMap* map = OpenMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->CurrentUnit(), 1);
  EXPECT_EQ(map->GetTitle(), "Microdrive Map (Live View)");
  auto* choice = dynamic_cast<wxChoice*>(map->FindWindow(microdrive_map_form_id::kFilenames));
  auto* files = dynamic_cast<wxTextCtrl*>(map->FindWindow(microdrive_map_form_id::kFiles));
  auto* name = dynamic_cast<wxTextCtrl*>(map->FindWindow(microdrive_map_form_id::kCartName));
  // Each cast gives null for a missing control or one of another class, so all three are checked
  // before the first use.
  ASSERT_TRUE(choice && files && name);
  EXPECT_EQ(name->GetValue(), "TEST");
  EXPECT_EQ(files->GetValue(), "1");
  ASSERT_EQ(choice->GetCount(), 1u);
  EXPECT_EQ(choice->GetString(0), "test");
  EXPECT_EQ(choice->GetSelection(), 0);
  // The catalogue's entry and the details agree.
  std::vector<MicrodriveFileEntry> catalogue;
  // The entries are copied into a local vector under the guard, so they can be compared with the
  // labels after it is released.
  WithUnit([&](Microdrive& unit) { unit.Catalogue(catalogue); return 0; });
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(Label(map, "Type:"), "Program");
  // The text has no singular form: a file of 107 bytes reads "107 (1 sectors)".
  EXPECT_EQ(Label(map, "Length:"), wxString::Format("%u (1 sectors)", catalogue[0].length));
  EXPECT_EQ(catalogue[0].length, 107u);
  EXPECT_EQ(Label(map, "Start Address:"), "n/a");

  // Ten cells: the one holding the file cyan, the free ones white.
  wxBitmap bitmap(map->GetView()->GetClientSize());
  {
    // Draws into a bitmap instead of reading the screen. The DC has to be gone before the bitmap
    // is converted, because the bitmap stays selected into it until then.
    wxMemoryDC dc(bitmap);
    EXPECT_EQ(map->GetView()->Draw(dc), 10u);
  }
  const wxImage shot = bitmap.ConvertToImage();
  // Cells lie 12 pixels apart inside a 2-pixel margin on either side: a view 124 pixels wide holds
  // (124 - 4) / 12 = 10 columns.
  const int columns = (map->GetView()->GetClientSize().x - 4) / 12;
  const auto fill = [&](int cell) {
    // Picks a pixel inside the cell, away from its edges. With ten columns, cell 5 is sampled at x
    // = 2 + 60 + 5 = 67 and y = 2 + 0 + 3 = 5.
    const int x = 2 + 12 * (cell % columns) + 5, y = 2 + 12 * (cell / columns) + 3;
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  };
  EXPECT_EQ(fill(5), MicrodriveMapView::kSelected);
  EXPECT_EQ(fill(0), MicrodriveMapView::kFree);

  // The saved data is the file's bytes after its 9-byte header.
  const fs::path saved = fs::path(getenv("HOME")) / "test.bin";
  {
    SaveDialogAnswer answer(saved);
    PostCommand(map, wxID_SAVEAS);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.suggested, "test");
  }
  const std::vector<unsigned char> image = SharedCartridge();
  // Sector 5 starts at 2715 and its data 30 bytes later, at 2745. Without the 9 header bytes the
  // expected file is the 107 bytes from 2754 up to, not including, 2861.
  const auto data = image.begin() + 5 * kSectorBytes + 30;
  EXPECT_EQ(velvtest::ReadFileBytes(saved), std::vector<unsigned char>(data + 9, data + 9 + 107));
}

TEST_F(MicrodriveTest, ASaveSuggestsAPlainFileNameForAnyCartridgeName) {
  // The file's record carries the name "../x", its descriptor checksum
  // made good again.
  const fs::path path = WriteCartridge("named.mdr", [](std::vector<unsigned char>& bytes) {
    unsigned char* sector = bytes.data() + 5 * kSectorBytes;
    // Padded with spaces to the ten bytes of the name field, 19 to 28, so that nothing of the old
    // name remains and the checksum at 29 is not overwritten.
    const std::string name = "../x      ";
    std::copy(name.begin(), name.end(), sector + 19);
    unsigned sum = 0;
    // The checksum is the sum of bytes 15 to 28 modulo 255, reduced at each step: a sum of 250 and
    // a byte of 10 give 260 % 255 = 5. The result is below 255 and fits the one byte.
    for (int i = 15; i < 29; ++i) sum = (sum + sector[i]) % 255;
    sector[29] = static_cast<unsigned char>(sum);
  });
  Insert(path);
  MicrodriveMap* map = OpenMap();
  ASSERT_NE(map, nullptr);
  auto* choice = dynamic_cast<wxChoice*>(map->FindWindow(microdrive_map_form_id::kFilenames));
  ASSERT_EQ(choice->GetCount(), 1u);
  EXPECT_EQ(choice->GetString(0), "../x");
  const fs::path saved = fs::path(getenv("HOME")) / "plain.bin";
  {
    SaveDialogAnswer answer(saved);
    PostCommand(map, wxID_SAVEAS);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.suggested, ".._x");
  }
  // The odd name changes the suggestion alone; the data saved is still the full 107 bytes.
  EXPECT_EQ(velvtest::ReadFileBytes(saved).size(), 107u);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b\\c", "a_b_c"}, {"..", "_.."}, {".", "_."}, {"", "_"}, {"x\ty\x7f", "x_y_"}, {"ok name", "ok name"}};
  for (const auto& [name, plain] : cases) EXPECT_EQ(microdrive_units::PlainFileName(name), plain) << name;
}

TEST_F(MicrodriveTest, LiveViewOffDropsUnitRequestsButStillRefreshes) {
  Insert(WriteCartridge("live.mdr"));
  MicrodriveMap* map = OpenMap();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->CurrentUnit(), 1);
  map->SetLiveView(false);
  EXPECT_EQ(map->GetTitle(), "Microdrive Map");
  // Both ways of asking for unit 2, the direct request and the activity event, are tried before
  // the pending work runs, so neither may have left anything behind.
  map->RequestUnit(2);
  map->Notify(ToCode(ObserverEvent::MicrodriveActivity), 2);
  map->ProcessPending();
  EXPECT_EQ(map->CurrentUnit(), 1);
  // A machine-state change refreshes the unit shown, selecting its first
  // file again.
  auto* choice = dynamic_cast<wxChoice*>(map->FindWindow(microdrive_map_form_id::kFilenames));
  // Emptied by hand, so that a count of one afterwards can come only from a real refresh.
  choice->Clear();
  map->Notify(ToCode(ObserverEvent::MachineStateChanged), 0);
  map->ProcessPending();
  EXPECT_EQ(choice->GetCount(), 1u);
  EXPECT_EQ(choice->GetSelection(), 0);
  map->SetLiveView(true);
  // The very request that was dropped above now takes effect, which shows that live view made the
  // difference.
  map->RequestUnit(2);
  map->ProcessPending();
  EXPECT_EQ(map->CurrentUnit(), 2);
  EXPECT_EQ(choice->GetCount(), 0u) << "unit 2 is empty";
}

TEST_F(MicrodriveTest, QuickLoadCommandNamesTheUnitAndMarksCodeFiles) {
  const auto entry = [](const char* name, uint8_t type) {
    MicrodriveFileEntry file;
    // The name field is padded with spaces and has no terminator, so it is filled first and the
    // characters are copied over the start. The name must not be longer than the field.
    std::fill(file.raw_filename.begin(), file.raw_filename.end(), ' ');
    std::copy_n(name, std::strlen(name), file.raw_filename.begin());
    file.type = type;
    return file;
  };
  HostGuard guard(*w->Runner());
  EXPECT_EQ(microdrive_units::QuickLoadCommand(&guard.Host(), 2, entry("screen", 3)), "LOAD *\"m\";2;\"screen\"CODE");
  // The tab is left out of the command, so "run" and a tab load as "run". Type 0 adds no suffix,
  // where type 3 above adds CODE, and an empty name still gets its quotes.
  EXPECT_EQ(microdrive_units::QuickLoadCommand(&guard.Host(), 1, entry("run\t", 0)), "LOAD *\"m\";1;\"run\"");
  EXPECT_EQ(microdrive_units::QuickLoadCommand(&guard.Host(), 1, entry("", 0)), "LOAD *\"m\";1;\"\"");
}

TEST_F(MicrodriveTest, EjectOrInsertAfterDiscardingLeavesTheFileUnchanged) {
  const fs::path path = WriteCartridge("eject.mdr");
  Insert(path);
  WithUnit([](Microdrive& unit) {
    // Changes the cartridge in memory and marks it modified by hand, as a write by the machine is
    // not needed here. XOR with 0xFF is sure to alter the byte, so a write to disk would be
    // noticed.
    unit.m_sectors[5].bytes[40] ^= 0xFF;
    unit.m_modified = true;
    return 0;
  });
  win->RefreshNow();
  // The star in front of the path marks a cartridge with unsaved changes.
  EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), "*" + path.string());
  {
    DialogScript script;
    script.Expect("discard the changes made to the Microdrive cartridge", wxID_NO);
    PostCommand(win, microdrive_form_id::kEjectCartridge);
    EXPECT_TRUE(script.AllAnswered());
  }
  // No must keep the cartridge as well as its modified mark, or the next Eject would drop the
  // change without asking.
  EXPECT_TRUE(WithUnit([](Microdrive& unit) { return unit.m_cartridgePresent && unit.m_modified; }));
  {
    DialogScript script;
    script.Expect("discard the changes made to the Microdrive cartridge", wxID_YES);
    PostCommand(win, microdrive_form_id::kEjectCartridge);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_FALSE(WithUnit([](Microdrive& unit) { return unit.m_cartridgePresent; }));
  // The copy was written without an edit, so the shared bytes are what the file must still hold.
  EXPECT_EQ(velvtest::ReadFileBytes(path), SharedCartridge());
  win->RefreshNow();
  EXPECT_EQ(list->GetItemText(0, 1), "[Cartridge Not Inserted]");

  // Inserting another cartridge over a discarded change behaves the same.
  Insert(path);
  WithUnit([](Microdrive& unit) {
    unit.m_sectors[5].bytes[40] ^= 0xFF;
    unit.m_modified = true;
    return 0;
  });
  const fs::path other = WriteCartridge("other.mdr");
  {
    DialogScript script;
    // Two dialogs are due, the question and then the file dialog; AllAnswered fails if either does
    // not come up.
    script.Expect("discard the changes made to the Microdrive cartridge", wxID_YES);
    script.ExpectFile("Load Microdrive Image", other.string());
    PostCommand(win, wxID_OPEN);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(WithUnit([](Microdrive& unit) { return unit.m_source->GetDisplayPath(); }), other.string());
  EXPECT_EQ(velvtest::ReadFileBytes(path), SharedCartridge());
}

TEST_F(MicrodriveTest, CreateDialogKeepsItsRangeAndFollowsTheMethod) {
  NewCartridgeOptions request;
  request.sectors = 180;
  request.cartname = "old";
  request.formatter = CartridgeFormatter::quick;
  // Built directly and never shown, so the test drives the controls itself. With false as the last
  // argument, formatting choices 2 and 3 are disabled.
  MicrodriveNewImageDlg dialog(win, request, false);
  auto* spin = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(microdrive_form_id::kSectors));
  auto* radio = dynamic_cast<wxRadioBox*>(dialog.FindWindow(microdrive_form_id::kFormatting));
  auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(microdrive_form_id::kName));
  ASSERT_TRUE(spin && radio && name);
  EXPECT_EQ(spin->GetValue(), 180);
  EXPECT_EQ(name->GetValue(), "old");
  EXPECT_FALSE(radio->IsItemEnabled(2));
  EXPECT_FALSE(radio->IsItemEnabled(3));
  EXPECT_TRUE(radio->IsItemEnabled(0));

  wxStaticText* capacity = nullptr;
  for (wxWindow* child : dialog.GetChildren()) {
    // The label is found by the start of its text, which must therefore keep this wording whatever
    // the number is.
    if (child->GetLabel().StartsWith("Capacity of")) capacity = dynamic_cast<wxStaticText*>(child);
  }
  ASSERT_NE(capacity, nullptr);
  // Each sector counts 512 bytes: 180 * 512 = 92160 bytes, which is 90.0 KiB.
  EXPECT_EQ(capacity->GetLabel(), "Capacity of 90.0 KiB");
  // Each row holds the value asked for, the value kept and the label. The control keeps 128 to
  // 254: 100 is raised to 128, 300 is cut to 254 and 200 passes unchanged.
  for (const auto& [asked, kept, text] : std::vector<std::tuple<int, int, const char*>>{
           {100, 128, "Capacity of 64.0 KiB"}, {300, 254, "Capacity of 127.0 KiB"}, {200, 200, "Capacity of 100.0 KiB"}}) {
    spin->SetValue(asked);
    EXPECT_EQ(spin->GetValue(), kept);
    // Setting the value from code sends no event, so the handler that updates the label is reached
    // by sending one.
    wxSpinEvent event(wxEVT_SPINCTRL, microdrive_form_id::kSectors);
    event.SetEventObject(spin);
    event.SetPosition(spin->GetValue());
    spin->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(capacity->GetLabel(), text);
  }

  const auto choose = [&](int method) {
    // Selecting from code sends no event either, so the control is changed first and the event
    // then carries the same choice.
    radio->SetSelection(method);
    wxCommandEvent event(wxEVT_RADIOBOX, microdrive_form_id::kFormatting);
    event.SetEventObject(radio);
    event.SetInt(method);
    radio->GetEventHandler()->ProcessEvent(event);
  };
  wxWindow* date = dialog.FindWindow(microdrive_form_id::kDate);
  wxWindow* cat = dialog.FindWindow(microdrive_form_id::kCat);
  choose(0);
  EXPECT_FALSE(name->IsEnabled());
  EXPECT_FALSE(date->IsEnabled());
  EXPECT_FALSE(cat->IsEnabled());
  // The user cannot pick this disabled choice, but its handling can still be driven from here: the
  // name opens up while the last control stays off.
  choose(3);
  EXPECT_TRUE(name->IsEnabled());
  EXPECT_FALSE(cat->IsEnabled());

  // "Date" fills the name with ten characters, the most it takes.
  wxCommandEvent press(wxEVT_BUTTON, microdrive_form_id::kDate);
  press.SetEventObject(date);
  date->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(name->GetValue().length(), 10u);
  EXPECT_EQ(request.cartname, "old") << "only Create writes the request";
}

TEST_F(MicrodriveTest, CreateCommandInsertsAnUntitledQuickFormattedCartridge) {
  {
    DialogScript script;
    // The dialog is answered with OK and nothing in it is touched, so the 180 sectors checked
    // below are its starting value.
    script.Expect("Create Microdrive Cartridge", wxID_OK);
    PostCommand(win, wxID_NEW);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(WithUnit([](Microdrive& unit) { return unit.m_sectors.size(); }), 180u);
  win->RefreshNow();
  // A new cartridge has no file yet and counts as modified, hence the star before the placeholder
  // name.
  EXPECT_EQ(list->GetItemText(0, 1), "*<Untitled Image>");
  // A second create on the modified cartridge asks first; No keeps it.
  {
    DialogScript script;
    // Just the question is scripted: after No the create dialog must not follow.
    script.Expect("discard the changes made to the Microdrive cartridge", wxID_NO);
    PostCommand(win, wxID_NEW);
    EXPECT_TRUE(script.AllAnswered());
  }
  MicrodriveMap* map = OpenMap();
  ASSERT_NE(map, nullptr);
  auto* fields = map->FindWindow(microdrive_map_form_id::kCapacity);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(fields)->GetValue(), "180 sectors (90K)");
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(map->FindWindow(microdrive_map_form_id::kFiles))->GetValue(), "0");
}

TEST_F(MicrodriveTest, SectorListCountsTheChecksumErrorsOfTheRowsShown) {
  // Sector 0 (free) gets a bad header checksum, sector 5 (the file's
  // data) a bad data checksum.
  const fs::path path = WriteCartridge("broken.mdr", [](std::vector<unsigned char>& bytes) {
    // Byte 14 is the last of sector 0's header and byte 5 * 543 + 542 = 3257 the last of sector 5.
    // Flipping one bit of a stored checksum makes it differ from the computed one.
    bytes[14] ^= 0x01;
    bytes[5 * kSectorBytes + 542] ^= 0x01;
  });
  Insert(path);
  MicrodriveSectors dialog(win, w->Host(), 1);
  EXPECT_EQ(dialog.GetTitle(), "Microdrive 1 Cartridge Sectors");
  EXPECT_EQ(dialog.RowSectors().size(), 10u);
  EXPECT_EQ(dialog.GetCounts().header, 1);
  EXPECT_EQ(dialog.GetCounts().record, 0);
  EXPECT_EQ(dialog.GetCounts().data, 1);
  auto* grid = FindChild<wxGrid>(&dialog);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetCellValue(0, 0), "4") << "rows follow image order";
  // Column 3 colours the header checksum and column 9 the data checksum: red for a bad one, green
  // for a good one.
  EXPECT_EQ(grid->GetCellTextColour(0, 3), wxColour(255, 0, 0));
  EXPECT_EQ(grid->GetCellTextColour(1, 3), wxColour(0, 128, 0));
  EXPECT_EQ(grid->GetCellTextColour(5, 9), wxColour(255, 0, 0));
  EXPECT_EQ(grid->GetCellValue(5, 7), "test");
  EXPECT_EQ(Label(&dialog, "Read / Write Tag Present In File:"), "Yes - read / write");

  auto* inUse = dialog.FindWindow(microdrive_map_form_id::kInUseOnly);
  wxCommandEvent tick(wxEVT_CHECKBOX, microdrive_map_form_id::kInUseOnly);
  tick.SetEventObject(inUse);
  // The value 1 makes the event read as ticked. The filter leaves image index 5 alone, so the
  // header error of sector 0 drops out of the counts.
  tick.SetInt(1);
  inUse->GetEventHandler()->ProcessEvent(tick);
  EXPECT_EQ(dialog.RowSectors(), std::vector<uint64_t>{5});
  EXPECT_EQ(dialog.GetCounts().header, 0);
  EXPECT_EQ(dialog.GetCounts().data, 1);
}

TEST_F(MicrodriveTest, WithoutAnInterfaceTheListEmptiesAndCommandsAreOff) {
  {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), false);
  }
  ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 0; }, 5));
  // Unit numbers start at 1, so 0 stands for no unit.
  EXPECT_EQ(win->CurrentUnit(), 0);
  auto* tools = FindChild<wxToolBar>(win);
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->IsEnabled());
  // Each tool looks as it works: New and Open too, and their menu items.
  EXPECT_FALSE(tools->GetToolEnabled(wxID_NEW));
  EXPECT_FALSE(tools->GetToolEnabled(wxID_OPEN));
  wxMenu* file = win->GetMenuBar()->GetMenu(0);
  // Sent by hand because the item states are read after the menu has been opened, which no user
  // does here.
  wxMenuEvent opened(wxEVT_MENU_OPEN, 0, file);
  win->ProcessWindowEvent(opened);
  EXPECT_FALSE(file->IsEnabled(wxID_NEW));
  EXPECT_FALSE(file->IsEnabled(wxID_OPEN));
  EXPECT_TRUE(win->GetStatusBar()->GetStatusText(0).empty());
  // Commands quietly do nothing.
  PostCommand(win, wxID_OPEN);
  PostCommand(win, microdrive_form_id::kEjectCartridge);
  // The interface back, they work again.
  {
    HostGuard guard(*w->Runner());
    ASSERT_TRUE(guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, 2));
  }
  // The window stays open throughout, so it has to pick up the returned drives by itself.
  ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 2; }, 5));
  EXPECT_TRUE(tools->GetToolEnabled(wxID_NEW));
  EXPECT_TRUE(tools->GetToolEnabled(wxID_OPEN));
}

}  // namespace
