// The "Poke Manager" dialog on the real main window's host, with a POK file
// the test writes: it opens after the file loads, applies and takes out
// trainers, takes edited user values, and never writes an invalid trainer.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dataview.h>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "core/rzx/rzx_generator.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "test_support.h"
#include "tools/poke_selector_dlg.h"

namespace {

using namespace guitest;

const char kTrainers[] =
    "NLives\nM 8 40000 11 0\nZ 8 40001 12 0\n"
    "NAsk\nM 8 40010 5 0\nZ 8 40011 256 0\n"
    "NBroken\nM 8 40020 1 0\nZ 8 40021 999 0\n"
    "NThree\nM 8 40030 1 0\nM 8 40031 2 0\nZ 8 40032 3 0\n"
    "Y\n";

class PokeManager : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
    host = w->Host();
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(true);
  }
  void TearDown() override { CloseMainWindow(w); }

  std::vector<uint8_t> Memory(uint16_t address, size_t count) {
    HostGuard guard(*w->Runner());
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
      bytes.push_back(guard.Host().GetMachine()->ReadByte(static_cast<uint16_t>(address + i)));
    }
    return bytes;
  }
  void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    HostGuard guard(*w->Runner());
    for (size_t i = 0; i < bytes.size(); ++i) {
      guard.Host().GetMachine()->WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
    }
  }

  MainWin* w = nullptr;
  HostHandle host;
};

void Apply(PokeSelectorDlg& dialog) {
  wxCommandEvent event(wxEVT_BUTTON, wxID_APPLY);
  event.SetEventObject(dialog.FindWindow(wxID_APPLY));
  dialog.GetEventHandler()->ProcessEvent(event);
}

// Sends an edit event of the "Value" cell of a row; true when allowed.
bool Edit(PokeSelectorDlg& dialog, wxEventType type, unsigned int row, const char* text = nullptr) {
  wxDataViewListCtrl* list = dialog.GetTrainerList();
  wxDataViewEvent event(type, list, list->GetColumn(PokeSelectorDlg::kValueColumn), list->RowToItem(row));
  if (text != nullptr) event.SetValue(wxVariant(wxString(text)));
  list->GetEventHandler()->ProcessEvent(event);
  return event.IsAllowed();
}

std::string Cell(PokeSelectorDlg& dialog, unsigned int row, unsigned int column) {
  return dialog.GetTrainerList()->GetTextValue(row, column).utf8_string();
}

TEST_F(PokeManager, AppliesUndoesAndTakesUserValues) {
  Poke(40000, {0xAA, 0xBB});
  Poke(40010, {0, 33});
  Poke(40020, {0x77, 0x78});
  Poke(40030, {1, 2, 3});
  const std::string path = (velvtest::MakeTempDir("pok") / "game.pok").string();
  velvtest::WriteFileText(path, kTrainers);
  {
    // The trainers are offered as soon as the file is loaded.
    DialogScript script;
    script.Expect("There was a warning loading the Poke file", wxID_OK);
    script.Expect("Poke Manager", wxID_OK);
    ASSERT_TRUE(w->Files().LoadFile(path, false, true));
    EXPECT_TRUE(script.AllAnswered());
  }
  EditCounter edits(*host);
  PokeSelectorDlg dialog(w, *host);
  wxDataViewListCtrl* list = dialog.GetTrainerList();
  EXPECT_EQ(dialog.GetTitle(), "Poke Manager");
  EXPECT_EQ(dialog.GetHeading(), wxString::FromUTF8(path));
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(Cell(dialog, 0, 1), "Lives, 2 bytes. ");
  EXPECT_EQ(Cell(dialog, 2, 1), "Broken, 1 byte. <Value out of range>");
  const char* applied[] = {"No", "No", "Invalid", "Yes"};
  for (unsigned int row = 0; row < 4; ++row) {
    EXPECT_EQ(Cell(dialog, row, 2), applied[row]) << row;
    EXPECT_EQ(list->GetToggleValue(row, 0), row == 3) << row;
  }
  EXPECT_FALSE(list->GetStore()->IsEnabledByRow(2, 0));
  EXPECT_TRUE(list->GetStore()->IsEnabledByRow(1, 3));
  EXPECT_EQ(Cell(dialog, 1, 3), "33");  // the byte found at 40011

  // Ticked and applied; the invalid trainer is ticked too but never written.
  list->SetToggleValue(true, 0, 0);
  list->SetToggleValue(true, 2, 0);
  list->SelectRow(3);
  Apply(dialog);
  EXPECT_EQ(Memory(40000, 2), (std::vector<uint8_t>{11, 12}));
  EXPECT_EQ(Memory(40020, 2), (std::vector<uint8_t>{0x77, 0x78}));
  EXPECT_EQ(Cell(dialog, 0, 2), "Yes");
  EXPECT_EQ(Cell(dialog, 2, 2), "Invalid");
  EXPECT_EQ(list->GetSelectedRow(), 3);
  EXPECT_EQ(edits.Count(), 1);

  // Unticked: the old bytes come back. Applying again changes nothing but
  // still tells the windows.
  list->SetToggleValue(false, 0, 0);
  Apply(dialog);
  EXPECT_EQ(Memory(40000, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(Cell(dialog, 0, 2), "No");
  Apply(dialog);
  EXPECT_EQ(Memory(40000, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(edits.Count(), 3);

  // Only a valid user-value trainer's value can be edited, to 0..255.
  EXPECT_FALSE(Edit(dialog, wxEVT_DATAVIEW_ITEM_START_EDITING, 0));
  EXPECT_FALSE(Edit(dialog, wxEVT_DATAVIEW_ITEM_START_EDITING, 2));
  EXPECT_TRUE(Edit(dialog, wxEVT_DATAVIEW_ITEM_START_EDITING, 1));
  EXPECT_FALSE(Edit(dialog, wxEVT_DATAVIEW_ITEM_EDITING_DONE, 1, "300"));
  EXPECT_FALSE(Edit(dialog, wxEVT_DATAVIEW_ITEM_EDITING_DONE, 1, "-1"));
  EXPECT_FALSE(Edit(dialog, wxEVT_DATAVIEW_ITEM_EDITING_DONE, 0, "5"));
  EXPECT_TRUE(Edit(dialog, wxEVT_DATAVIEW_ITEM_EDITING_DONE, 1, "42"));
  list->SetToggleValue(true, 1, 0);
  Apply(dialog);
  EXPECT_EQ(Memory(40010, 2), (std::vector<uint8_t>{5, 42}));
  EXPECT_EQ(Cell(dialog, 1, 2), "Yes");
  // A new value for an applied trainer is written at the next Apply.
  EXPECT_TRUE(Edit(dialog, wxEVT_DATAVIEW_ITEM_EDITING_DONE, 1, "43"));
  Apply(dialog);
  EXPECT_EQ(Memory(40010, 2), (std::vector<uint8_t>{5, 43}));

  // While an RZX recording runs nothing is written.
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartNewRecording(), Status::ok);
  }
  {
    PokeSelectorDlg recording(w, *host);
    EXPECT_FALSE(recording.FindWindow(wxID_APPLY)->IsEnabled());
    recording.GetTrainerList()->SetToggleValue(true, 0, 0);
    Apply(recording);
    EXPECT_EQ(Memory(40000, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
  }
  HostGuard guard(*w->Runner());
  guard.Host().Recording().GetRZXGenerator().DeleteRecording();
}

TEST(PokeManagerWithoutFile, SaysSoAndCannotApply) {
  MachineHost host;
  PokeSelectorDlg dialog(nullptr, HostHandle(host));
  EXPECT_EQ(dialog.GetHeading(), "No poke file has been loaded.");
  EXPECT_EQ(dialog.GetTrainerList()->GetItemCount(), 0);
  EXPECT_FALSE(dialog.FindWindow(wxID_APPLY)->IsEnabled());
}

}  // namespace
