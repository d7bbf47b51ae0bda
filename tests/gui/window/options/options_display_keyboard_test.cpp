// The "Display" and "Keyboard" options pages on the real main window: their
// settings load and store (values without an entry included), a theme
// change asks for a restart, and the keyboard's profile choices act on the
// dialog's working profiles until OK.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "core/database/config.h"
#include "core/peripherals/controller_profiles.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages_display.h"

namespace {

using namespace guitest;

// Writes settings and controller profiles straight into the program's globals, opens the options
// dialog at a page, works its controls, and reads the globals again after OK or Cancel. The
// fixture copies the theme, renderer, shift mapping and profiles in SetUp and puts them back in
// TearDown, so a test may leave its own values behind. Profiles are copied while HoldMachine's
// result is alive. A test that expects a message box queues the answer in a DialogScript before it
// clicks OK, because the box appears during that click.
constexpr std::size_t kKeyboardPage = 7;
// The same number goes to Open and to PageOf, so the page type named in a PageOf call has to match
// it.
constexpr std::size_t kDisplayPage = 9;

class OptionsDisplayKeyboardTest : public OptionsWindowTest {
 protected:
  void SetUp() override {
    OptionsWindowTest::SetUp();
    Config& config = Config::Get();
    m_theme = config.UITheme;
    m_renderer = config.DisplayRenderer;
    m_shiftKeys = config.ShiftKeys;
    // Lives until SetUp returns and so covers the profile copy below it.
    const auto held = HoldMachine(s_window);
    m_savedProfiles.CopyFrom(ProfileManager::Get());
  }
  void TearDown() override {
    // The base class finishes first and the saved values go back afterwards, so the saved values
    // are what remains.
    OptionsWindowTest::TearDown();
    const auto held = HoldMachine(s_window);
    Config& config = Config::Get();
    config.UITheme = m_theme;
    config.DisplayRenderer = m_renderer;
    config.ShiftKeys = m_shiftKeys;
    ProfileManager::Get().CopyFrom(m_savedProfiles);
    // Comes after the copy, so the next test starts with IsChanged false whatever this one did to
    // the profiles.
    ProfileManager::Get().SetChanged(false);
  }

  int32_t m_theme = 0;
  int32_t m_renderer = 0;
  int32_t m_shiftKeys = 1;
  // A full copy in a manager of its own; the tests change the global one and never this.
  ProfileManager m_savedProfiles;
};


// Stored value -> entry shown -> value OK stores back unchanged.
TEST_F(OptionsDisplayKeyboardTest, DisplayLoadsAndStoresBothLists) {
  struct Case {
    int32_t stored;
    int shown;
    int32_t storedBack;
  };
  // Each number is stored in both settings at once. With three entries, 0 to 2 show as themselves;
  // 7 and -1 have no entry, so entry 0 is shown and OK writes 0 over them.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {7, 0, 0}, {-1, 0, 0}};
  Config& config = Config::Get();
  for (const Case& c : cases) {
    config.UITheme = c.stored;
    config.DisplayRenderer = c.stored;
    DialogScript script;
    // The prompt depends on the theme that OK stores. Stored 7 comes back as 0, the theme already
    // applied, so no box is expected although the setting changed; 1 and 2 come back as themselves
    // and do ask.
    if (c.storedBack != 0) script.Expect(options::RestartPromptText(), wxID_NO);
    auto dialog = Open(kDisplayPage);
    auto* page = PageOf<OptionsPageDisplay>(*dialog, kDisplayPage);
    // Stops the test on a wrong count, since the next line reads entry 2.
    ASSERT_EQ(page->m_choiceTheme->GetCount(), 3u);
    EXPECT_EQ(page->m_choiceTheme->GetString(2), "Dark");
    EXPECT_EQ(page->m_choiceRenderer->GetString(1), "Graphics context: smoothed, fast");
    EXPECT_EQ(page->m_choiceTheme->GetSelection(), c.shown) << c.stored;
    EXPECT_EQ(page->m_choiceRenderer->GetSelection(), c.shown) << c.stored;
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered()) << c.stored;
    EXPECT_EQ(config.UITheme, c.storedBack) << c.stored;
    EXPECT_EQ(config.DisplayRenderer, c.storedBack) << c.stored;
  }
}

// The test program applied the default theme: choosing Dark offers the
// restart, choosing Default back (or only another renderer) does not.
TEST_F(OptionsDisplayKeyboardTest, ThemeChangeOffersTheRestart) {
  Config& config = Config::Get();
  config.UITheme = 0;
  config.DisplayRenderer = 0;
  {
    DialogScript script;
    // Answering No declines the restart but not the setting: the theme is still stored as 2.
    script.Expect(options::RestartPromptText(), wxID_NO);
    auto dialog = Open(kDisplayPage);
    auto* page = PageOf<OptionsPageDisplay>(*dialog, kDisplayPage);
    page->m_choiceTheme->SetSelection(2);
    Click(dialog->okButton);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(config.UITheme, 2);
  }
  {
    // Starts from the 2 stored by the block above. Going from 2 to 0 changes the setting but asks
    // nothing, which shows that the choice is compared with the applied theme and not with the
    // stored one.
    auto dialog = Open(kDisplayPage);
    auto* page = PageOf<OptionsPageDisplay>(*dialog, kDisplayPage);
    page->m_choiceTheme->SetSelection(0);
    page->m_choiceRenderer->SetSelection(2);
    Click(dialog->okButton);  // any box fails the test
    EXPECT_EQ(config.UITheme, 0);
    EXPECT_EQ(config.DisplayRenderer, 2);
  }
}

TEST_F(OptionsDisplayKeyboardTest, KeyboardShiftMapping) {
  struct Case {
    int32_t stored;
    bool right;
    bool ctrl;
    int32_t storedBack;
  };
  // A value without a button shows (and OK stores) the Ctrl mapping.
  const Case cases[] = {{0, true, false, 0}, {1, false, true, 1}, {5, false, true, 1}};
  Config& config = Config::Get();
  for (const Case& c : cases) {
    config.ShiftKeys = c.stored;
    auto dialog = Open(kKeyboardPage);
    auto* page = PageOf<OptionsPageKeyboard>(*dialog, kKeyboardPage);
    EXPECT_EQ(page->m_radioShiftSymbolRight->GetValue(), c.right) << c.stored;
    EXPECT_EQ(page->m_radioShiftSymbolCtrl->GetValue(), c.ctrl) << c.stored;
    Click(dialog->okButton);
    EXPECT_EQ(config.ShiftKeys, c.storedBack) << c.stored;
  }
  // Starts from the Ctrl mapping again, whatever the last case left, so that the 0 read at the end
  // can only come from the choice of the other button.
  config.ShiftKeys = 1;
  auto dialog = Open(kKeyboardPage);
  auto* page = PageOf<OptionsPageKeyboard>(*dialog, kKeyboardPage);
  // Setting a radio button from code sends no event, so OK has to read the button itself for the 0
  // to arrive.
  page->m_radioShiftSymbolRight->SetValue(true);
  Click(dialog->okButton);
  EXPECT_EQ(config.ShiftKeys, 0);
}

// The Emulates list follows the keyboard's active profile and enables
// "Configure COMCON" for COMCON only; the choices reach the program's
// profiles on OK alone.
TEST_F(OptionsDisplayKeyboardTest, KeyboardJoystickActsOnTheWorkingProfiles) {
  ProfileManager& global = ProfileManager::Get();
  ASSERT_NE(global.GetActive(0), nullptr);
  // Copied as strings, because the selection they come from is changed below.
  const std::string selected = global.GetSelection(0).profileName;
  const std::string keyboard = global.GetSelection(0).controllerName;
  {
    const auto held = HoldMachine(s_window);
    // A second profile for the keyboard, emulating the Fuller box.
    global.SetSelectedProfileName(0, "Second");
    // The profile takes the name selected just before and the same number of buttons as the active
    // profile. The selected name must therefore be set first.
    ControllerProfile* other = global.FindOrCreateProfile(0, keyboard, global.GetActive(0)->buttons.size());
    ASSERT_NE(other, nullptr);
    other->emulatedJoystick = EmulatedJoystick::fuller;
    // Selects the first profile again and applies it, so that GetActive(0) on the next lines means
    // this one and Kempston does not land on "Second".
    global.SetSelectedProfileName(0, selected);
    global.ApplySelection(0);
    global.GetActive(0)->emulatedJoystick = EmulatedJoystick::kempston;
    // Cleared once the setup is done; otherwise the check after Cancel could not tell the dialog's
    // changes from these.
    global.SetChanged(false);
  }

  {
    auto dialog = Open(kKeyboardPage);
    auto* page = PageOf<OptionsPageKeyboard>(*dialog, kKeyboardPage);
    ASSERT_EQ(page->m_choiceKeyboardEmulates->GetCount(), 13u);
    // Entry 5 is Kempston, the value just given to the active profile. Further down 8 stands for
    // COMCON and 6 for the Fuller box.
    EXPECT_EQ(page->m_choiceKeyboardEmulates->GetSelection(), 5);
    EXPECT_FALSE(page->m_buttonConfigureCOMCON->IsEnabled());
    Choose(page->m_choiceKeyboardEmulates, 8);
    EXPECT_TRUE(page->m_buttonConfigureCOMCON->IsEnabled());
    Choose(page->m_choiceKeyboardEmulates, 0);
    EXPECT_FALSE(page->m_buttonConfigureCOMCON->IsEnabled());
    const int second = page->m_choiceKeyboardProfile->FindString("Second");
    ASSERT_NE(second, wxNOT_FOUND);
    Choose(page->m_choiceKeyboardProfile, second);
    // The list moves from the 0 picked for the first profile to 6, the value stored in "Second",
    // so each profile keeps its own choice inside the dialog.
    EXPECT_EQ(page->m_choiceKeyboardEmulates->GetSelection(), 6);
    Click(dialog->cancelButton);
  }
  // Cancel drops three changes at once: the emulated joystick, the chosen profile and the changed
  // mark.
  EXPECT_EQ(global.GetSelection(0).profileName, selected);
  EXPECT_EQ(global.GetActive(0)->emulatedJoystick, EmulatedJoystick::kempston);
  EXPECT_FALSE(global.IsChanged());

  {
    auto dialog = Open(kKeyboardPage);
    auto* page = PageOf<OptionsPageKeyboard>(*dialog, kKeyboardPage);
    Choose(page->m_choiceKeyboardEmulates, 8);
    Click(dialog->okButton);
  }
  EXPECT_EQ(global.GetActive(0)->emulatedJoystick, EmulatedJoystick::comcon);
  EXPECT_TRUE(global.IsChanged());
}

}  // namespace
