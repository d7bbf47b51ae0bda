// The controller profile manager: add, rename, duplicate and delete act on
// the profile set it is given at once, refused names are reported with the
// status text, and "Show All Controllers" lists every controller's entry.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "core/peripherals/controller_profiles.h"
#include "options/profile_config_dlg.h"

namespace {

using namespace guitest;

// The event goes straight to the control's handler and is processed before Click returns. A
// disabled button receives it too, which is how the refusals table can press Delete on the Default
// row.
void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(event);
}

// The event carries no row index, so a handler has to read the selection from the list; the state
// is therefore set first. Sending the event by hand ensures the handler has run by the time this
// returns.
void SelectRow(wxListCtrl* list, long row) {
  list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
  event.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(event);
}

// Replaces the dialog's static name prompt with one that records each question and returns a
// prepared answer, so no text-entry dialog opens.
class ProfileConfigDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedAsk = ProfileConfigDlg::s_askName;
    // Questions are logged as "caption|prompt". The answer is not used up by a call: it stays in
    // force until the next Answer().
    ProfileConfigDlg::s_askName = [this](wxWindow*, const wxString& caption, const wxString& prompt) {
      m_asked.push_back(caption.utf8_string() + "|" + prompt.utf8_string());
      return m_answer;
    };
    m_profiles.Reset();
    // A joystick set on the keyboard's active profile, so that a duplicate of it can be told from
    // a freshly added profile.
    m_profiles.GetActive(0)->emulatedJoystick = EmulatedJoystick::cursor;
  }
  // The hook is static and its lambda holds this fixture's pointer, so it must be put back before
  // the fixture is destroyed.
  void TearDown() override { ProfileConfigDlg::s_askName = m_savedAsk; }
  // Types the name into the next text-entry dialog (nullopt: cancels it).
  void Answer(std::optional<std::string> name) { m_answer = std::move(name); }

  // The dialogs edit this object through a pointer. They are locals of the test bodies and so are
  // gone before it is.
  ProfileManager m_profiles;
  std::optional<std::string> m_answer;
  std::vector<std::string> m_asked;
  decltype(ProfileConfigDlg::s_askName) m_savedAsk;
};

TEST_F(ProfileConfigDlgTest, AddDuplicateRenameAndDelete) {
  DialogScript script;
  ProfileConfigDlg dialog(nullptr, &m_profiles, 0, "Default");
  EXPECT_EQ(dialog.GetTitle(), "Manage Profiles for Keyboard");
  EXPECT_EQ(dialog.m_controllerValue->GetLabel(), ProfileManager::kKeyboardControllerName);
  EXPECT_EQ(Column(dialog.m_profileList, 0), std::vector<std::string>{"Default"});
  EXPECT_FALSE(dialog.m_renameButton->IsEnabled());
  EXPECT_FALSE(dialog.m_deleteButton->IsEnabled());

  // Trimmed; blank or cancelled names do nothing.
  Answer("  Racing  ");
  Click(dialog.m_addButton);
  Answer("   ");
  Click(dialog.m_addButton);
  Answer(std::nullopt);
  Click(dialog.m_addButton);
  EXPECT_EQ(Column(dialog.m_profileList, 0), (std::vector<std::string>{"Default", "Racing"}));
  EXPECT_EQ(Column(dialog.m_profileList, 2)[1], "n/a");
  // Enabled without a SelectRow call, whereas it was disabled while Default was the only row.
  EXPECT_TRUE(dialog.m_renameButton->IsEnabled());
  ASSERT_NE(m_profiles.Find("Racing", ProfileManager::kKeyboardControllerName), nullptr);

  // Duplicating Default carries its joystick.
  SelectRow(dialog.m_profileList, 0);
  EXPECT_FALSE(dialog.m_deleteButton->IsEnabled());
  Answer("Copy");
  Click(dialog.m_duplicateButton);
  EXPECT_EQ(m_asked.back(), "Duplicate Profile|Enter a new name to copy the \"Default\" profile to");
  const ControllerProfile* copy = m_profiles.Find("Copy", ProfileManager::kKeyboardControllerName);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->emulatedJoystick, EmulatedJoystick::cursor);
  EXPECT_FALSE(copy->created.empty());

  // One refused action: the button to press, the row selected first, the name the prompt returns
  // and the exact message box text.
  struct Refusal {
    const char* button;
    long row;
    const char* name;
    const char* message;
  };
  // Duplicating Racing as "Default" expects Prohibited although that name is also taken, so the
  // reserved name counts before the duplicate check.
  const Refusal refusals[] = {
      {"add", 2, "Racing", "Unable to add profile:\n\nAlready exists"},
      {"rename", 2, "Copy", "Unable to rename profile:\n\nAlready exists"},
      {"rename", 1, "Other", "Unable to rename profile:\n\nProhibited"},
      {"duplicate", 2, "Default", "Unable to duplicate profile:\n\nProhibited"},
      {"delete", 1, "", "Unable to delete profile:\n\nProhibited"},
  };
  for (const Refusal& r : refusals) {
    // Rows: Copy, Default, Racing.
    SelectRow(dialog.m_profileList, r.row);
    // Queued before the click, because the box opens while Click is still running.
    script.Expect(r.message, wxID_OK);
    Answer(std::string(r.name));
    const std::string button = r.button;
    Click(button == "add" ? dialog.m_addButton
          : button == "rename" ? dialog.m_renameButton
          : button == "duplicate" ? dialog.m_duplicateButton
                                  : dialog.m_deleteButton);
    // Checked in each round, so a box that never appeared is reported with its own message.
    EXPECT_TRUE(script.AllAnswered()) << r.message;
  }
  // The five refused actions must leave the list as it was.
  EXPECT_EQ(Column(dialog.m_profileList, 0), (std::vector<std::string>{"Copy", "Default", "Racing"}));

  // The keyboard uses Racing; deleting it falls back to Default.
  ASSERT_EQ(m_profiles.SelectProfile(0, "Racing"), Status::ok);
  SelectRow(dialog.m_profileList, 2);
  Answer("Fast");
  Click(dialog.m_renameButton);
  EXPECT_EQ(m_profiles.GetSelection(0).profileName, "Fast");
  EXPECT_EQ(Column(dialog.m_profileList, 0), (std::vector<std::string>{"Copy", "Default", "Fast"}));
  // The list is refilled in name order: Fast takes the place of Racing at row 2, and is selected
  // afresh before Delete.
  SelectRow(dialog.m_profileList, 2);
  Click(dialog.m_deleteButton);
  EXPECT_EQ(Column(dialog.m_profileList, 0), (std::vector<std::string>{"Copy", "Default"}));
  EXPECT_EQ(m_profiles.GetActive(0)->profileName, "Default");
  EXPECT_TRUE(script.AllAnswered());
}

TEST_F(ProfileConfigDlgTest, ShowAllControllersListsEveryEntry) {
  // Slot 1 selects Default and is then given the controller "Pad One", so the set holds a Default
  // for the pad beside the keyboard's own.
  m_profiles.SetSelectedProfileName(1, "Default");
  ASSERT_NE(m_profiles.FindOrCreateProfile(1, "Pad One", 2), nullptr);
  ProfileConfigDlg dialog(nullptr, &m_profiles, 1, "Default");
  EXPECT_EQ(dialog.GetTitle(), "Manage Profiles for Controller 1");
  EXPECT_EQ(Column(dialog.m_profileList, 0), std::vector<std::string>{"Default"});
  dialog.m_showAllControllers->SetValue(true);
  // SetValue changes the box without sending an event, so the handler runs only through this one.
  Click(dialog.m_showAllControllers, wxEVT_CHECKBOX);
  EXPECT_EQ(dialog.GetTitle(), "Manage Profiles for All controllers");
  wxListItem header;
  // GetColumn fills in only the fields named in the mask; without it the header text would stay
  // empty.
  header.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(dialog.m_profileList->GetColumn(0, header));
  EXPECT_EQ(header.GetText(), "Controller");
  // Controllers now occupy column 0 and profile names move to column 1, giving two rows that are
  // both called Default.
  EXPECT_EQ(Column(dialog.m_profileList, 0), (std::vector<std::string>{"Pad One", "Velvane Keyboard"}));
  EXPECT_EQ(Column(dialog.m_profileList, 1), (std::vector<std::string>{"Default", "Default"}));
}

}  // namespace
