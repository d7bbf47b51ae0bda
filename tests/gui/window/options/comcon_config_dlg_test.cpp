// The COMCON configuration dialog: the rows it lists, the keys it accepts,
// the selection moving down per key, the reset, and that the keys reach the
// program's profiles through the dialog's OK and then the options' OK only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "core/basic/spectrum_texts.h"
#include "core/peripherals/controller_profiles.h"
#include "options/comcon_config_dlg.h"
#include "options/options_dialog.h"

namespace {

using namespace guitest;

// True when the dialog consumed the key.
bool Press(wxDialog& dialog, int keyCode) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = keyCode;
  key.SetEventObject(&dialog);
  dialog.GetEventHandler()->ProcessEvent(key);
  return !key.GetSkipped();
}

TEST(ComconKeyNames, KeysGiveTheirNamesOrNone) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {{'Q', "Q"},           {'7', "7"},          {'.', "."},
                        {WXK_RETURN, "Enter"}, {WXK_SPACE, "Space"}, {WXK_SHIFT, "Symbol Shift"},
                        {WXK_CONTROL, "Caps Shift"}, {WXK_F5, ""},   {',', ""},
                        {'#', ""},             {WXK_TAB, ""}};
  for (const Case& c : cases) EXPECT_EQ(COMCONConfigDlg::KeyNameOf(c.code), c.name) << c.code;
}

class ComconConfigDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_profiles.Reset();
    m_profiles.SetSelectedProfileName(1, "Default");
    ControllerProfile* pad = m_profiles.FindOrCreateProfile(1, "Pad One", 4);
    ASSERT_NE(pad, nullptr);
    pad->emulatedJoystick = EmulatedJoystick::kempston;
  }
  ProfileManager m_profiles;
};

TEST_F(ComconConfigDlgTest, RowsKeysAndReset) {
  {
    COMCONConfigDlg dialog(nullptr, &m_profiles, 1);
    EXPECT_EQ(dialog.GetTitle(), "COMCON Configuration");
    EXPECT_EQ(dialog.m_controllerValue->GetLabel(), "Controller 1");
    EXPECT_EQ(Column(dialog.m_mappingList, 0),
              (std::vector<std::string>{"Button 1", "Button 2", "Button 3", "Button 4"}));
  }
  m_profiles.GetActive(1)->emulatedJoystick = EmulatedJoystick::comcon;
  COMCONConfigDlg dialog(nullptr, &m_profiles, 1);
  EXPECT_EQ(Column(dialog.m_mappingList, 0),
            (std::vector<std::string>{"Up", "Down", "Left", "Right", "Button 1", "Button 2", "Button 3",
                                      "Button 4"}));
  EXPECT_EQ(Selected(dialog.m_mappingList), 0);
  EXPECT_TRUE(Press(dialog, 'W'));
  EXPECT_EQ(Selected(dialog.m_mappingList), 1);
  EXPECT_FALSE(Press(dialog, WXK_F5));   // no name: passed on
  EXPECT_FALSE(Press(dialog, ','));
  EXPECT_TRUE(Press(dialog, WXK_SHIFT));
  EXPECT_EQ(Column(dialog.m_mappingList, 1)[0], "W");
  EXPECT_EQ(Column(dialog.m_mappingList, 1)[1], "Symbol Shift");
  EXPECT_EQ(dialog.m_profile.up, "W");
  EXPECT_EQ(dialog.m_profile.down, "Symbol Shift");
  // The last row wraps to the first.
  dialog.m_mappingList->SetItemState(7, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EXPECT_TRUE(Press(dialog, WXK_SPACE));
  EXPECT_EQ(dialog.m_profile.buttons[3], "Space");
  EXPECT_EQ(Selected(dialog.m_mappingList), 0);
  // Nothing reaches the profile set before OK.
  EXPECT_EQ(m_profiles.GetActive(1)->up, "Q");

  DialogScript script;
  script.Expect("Reset To Defaults", wxID_YES);
  Click(dialog.m_resetButton);
  EXPECT_TRUE(script.AllAnswered());
  EXPECT_EQ(dialog.m_profile.up, "Q");
  EXPECT_EQ(dialog.m_profile.down, "A");
  EXPECT_EQ(dialog.m_profile.buttons, std::vector<std::string>(4, "Fire"));
}

// Keys assigned in the dialog reach the program's profile only through both
// OKs, and then press the emulated keys they name.
TEST(ComconThroughOptions, KeysReachTheProgramOnOk) {
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  MainWin* window = OpenMainWindow(options);
  ProfileManager& global = ProfileManager::Get();
  ProfileManager saved;
  {
    const auto held = HoldMachine(window);
    saved.CopyFrom(global);
    global.GetActive(0)->emulatedJoystick = EmulatedJoystick::comcon;
  }
  for (int ok = 0; ok < 2; ++ok) {
    Options dialog(window, 7, window->Host());
    {
      COMCONConfigDlg comcon(&dialog, dialog.profiles.get(), 0);
      Press(comcon, 'W');  // up
      Press(comcon, 'S');  // down
      Click(comcon.m_okButton);
    }
    EXPECT_EQ(dialog.profiles->GetActive(0)->up, "W");
    Click(ok == 1 ? dialog.okButton : dialog.cancelButton);
    EXPECT_EQ(global.GetActive(0)->up, ok == 1 ? "W" : "Q") << ok;
  }
  {
    const auto held = HoldMachine(window);
    ControllerProfile* keys = global.GetActive(0);
    keys->SetModel(Model::spectrum_48k);
    EXPECT_EQ(keys->directionCodes[2], ZXKeyFromName("W"));  // left, right, up, down
    EXPECT_EQ(keys->directionCodes[3], ZXKeyFromName("S"));
    global.CopyFrom(saved);
    global.SetChanged(false);
  }
  CloseMainWindow(window);
}

}  // namespace
