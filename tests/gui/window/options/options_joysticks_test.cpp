// The "Joysticks" options page: two mapped controllers are listed per
// player with their profiles and emulated joysticks, the choices act on the
// dialog's working profiles, and OK alone hands them to the program.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "../fake_joysticks.h"
#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "core/peripherals/controller_profiles.h"
#include "options/options_dialog.h"
#include "options/options_pages_display.h"

namespace {

using namespace guitest;

// Tests the page at two depths. The fixture's tests put controllers straight into ProfileManager
// with Map and need no devices; the last test opens a main window of its own over fake pads and
// follows a choice from the device list to the remap. Player 1 is input 1 and player 2 is input 2,
// input 0 being the keyboard. The fixture keeps a copy of the profiles and restores it, while the
// last test does the same by hand.
constexpr std::size_t kJoysticksPage = 8;

class OptionsJoysticksTest : public OptionsWindowTest {
 protected:
  void SetUp() override {
    OptionsWindowTest::SetUp();
    const auto held = HoldMachine(s_window);
    m_saved.CopyFrom(ProfileManager::Get());
  }
  void TearDown() override {
    OptionsWindowTest::TearDown();
    const auto held = HoldMachine(s_window);
    ProfileManager& global = ProfileManager::Get();
    global.CopyFrom(m_saved);
    global.SetChanged(false);
  }
  // Hides the base class's Open so the tests need not repeat the page number. The call must name
  // the base class, as a plain Open would find only this one, which takes no argument.
  static std::unique_ptr<Options> Open() { return OptionsWindowTest::Open(kJoysticksPage); }
  // Uses EXPECT_NE because the ASSERT macros return without a value and cannot stand in a function
  // that has to return one.
  static OptionsPageJoysticks* PageOf(Options& dialog) {
    auto* page = dynamic_cast<OptionsPageJoysticks*>(dialog.Page(kJoysticksPage));
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Maps a controller to the input with the profile, as the main window
  // does for a connected joystick.
  static void Map(int input, const std::string& controller, const std::string& profile, EmulatedJoystick joystick) {
    const auto held = HoldMachine(s_window);
    ProfileManager& global = ProfileManager::Get();
    // The name is selected before the record is looked up, since the record is created under the
    // selected name. It also stays selected, so the last Map call for an input decides which
    // profile the dialog opens with.
    global.SetSelectedProfileName(input, profile);
    ControllerProfile* record = global.FindOrCreateProfile(input, controller, 2);
    // Leaves Map only; the calling test goes on.
    ASSERT_NE(record, nullptr);
    record->emulatedJoystick = joystick;
  }

  ProfileManager m_saved;
};


TEST_F(OptionsJoysticksTest, NoControllersDisablesBothPlayers) {
  {
    const auto held = HoldMachine(s_window);
    ProfileManager& global = ProfileManager::Get();
    global.ClearActive(1);
    global.ClearActive(2);
  }
  auto dialog = Open();
  auto* page = PageOf(*dialog);
  EXPECT_EQ(page->m_textControllerName1->GetLabel(), "Not Present");
  EXPECT_EQ(page->m_textControllerName2->GetLabel(), "Not Present");
  // Held as their common base class so that one loop can check both players; the printed id tells
  // which control failed.
  const std::vector<wxWindow*> controls{page->m_choiceProfile1, page->m_choiceEmulates1,
                                        page->m_buttonManageProfiles1, page->m_buttonConfigure1,
                                        page->m_choiceProfile2, page->m_choiceEmulates2,
                                        page->m_buttonManageProfiles2, page->m_buttonConfigure2};
  for (wxWindow* control : controls) {
    EXPECT_FALSE(control->IsEnabled()) << control->GetId();
  }
  // The lists are empty as well as disabled; one of each kind is looked at.
  EXPECT_EQ(page->m_choiceProfile1->GetCount(), 0u);
  EXPECT_EQ(page->m_choiceEmulates2->GetCount(), 0u);
  Click(dialog->cancelButton);
}

TEST_F(OptionsJoysticksTest, TwoControllersAreBoundOnOkOnly) {
  ProfileManager& global = ProfileManager::Get();
  // The order matters: "Racing" is made first and "Default" last, so player 1 starts on "Default"
  // while "Racing" waits in the same pad's list.
  Map(1, "Pad One", "Racing", EmulatedJoystick::kempston);
  Map(1, "Pad One", "Default", EmulatedJoystick::sinclair_if2_port_1);
  Map(2, "Pad Two", "Default", EmulatedJoystick::none);
  // Mapping is part of the setup, so its mark is removed before the dialog's own effect on it is
  // judged.
  global.SetChanged(false);

  // Runs the same steps before Cancel and before OK. Its opening checks do double duty: on the
  // second run they pass only if Cancel left the profiles as they were.
  auto pick = [](OptionsPageJoysticks* page) {
    EXPECT_EQ(page->m_textControllerName1->GetLabel(), "Pad One");
    EXPECT_EQ(page->m_textControllerName2->GetLabel(), "Pad Two");
    // Entry 3 is the Sinclair port given to "Default". Player 2 shows entry 0, no joystick, which
    // also disables its Configure button.
    EXPECT_EQ(page->m_choiceEmulates1->GetSelection(), 3);
    EXPECT_TRUE(page->m_buttonConfigure1->IsEnabled());
    EXPECT_EQ(page->m_choiceEmulates2->GetSelection(), 0);
    EXPECT_FALSE(page->m_buttonConfigure2->IsEnabled());
    const int racing = page->m_choiceProfile1->FindString("Racing");
    ASSERT_NE(racing, wxNOT_FOUND);
    // Profiles are listed by controller: "Racing" belongs to Pad One, so Pad Two must not offer
    // it.
    EXPECT_EQ(page->m_choiceProfile2->FindString("Racing"), wxNOT_FOUND);
    Choose(page->m_choiceProfile1, racing);
    // Entry 5 is the Kempston stored in "Racing", so changing the profile reloads the emulated
    // joystick. The 0 picked next is then recorded against "Racing" and not "Default".
    EXPECT_EQ(page->m_choiceEmulates1->GetSelection(), 5);
    Choose(page->m_choiceEmulates1, 0);
    EXPECT_FALSE(page->m_buttonConfigure1->IsEnabled());
    Choose(page->m_choiceEmulates2, 6);
    EXPECT_TRUE(page->m_buttonConfigure2->IsEnabled());
  };
  {
    auto dialog = Open();
    pick(PageOf(*dialog));
    Click(dialog->cancelButton);
  }
  EXPECT_EQ(global.GetSelection(1).profileName, "Default");
  // Looked up by name because "Racing" is not the selected profile after Cancel. It still holds
  // Kempston although the dialog last showed none for it.
  EXPECT_EQ(global.Find("Racing", "Pad One")->emulatedJoystick, EmulatedJoystick::kempston);
  EXPECT_EQ(global.GetActive(2)->emulatedJoystick, EmulatedJoystick::none);
  EXPECT_FALSE(global.IsChanged());
  {
    auto dialog = Open();
    pick(PageOf(*dialog));
    Click(dialog->okButton);
  }
  EXPECT_EQ(global.GetSelection(1).profileName, "Racing");
  ASSERT_NE(global.GetActive(1), nullptr);
  // None is what was picked for "Racing", and Fuller on the next line is entry 6, picked for
  // player 2.
  EXPECT_EQ(global.GetActive(1)->emulatedJoystick, EmulatedJoystick::none);
  EXPECT_EQ(global.GetActive(2)->emulatedJoystick, EmulatedJoystick::fuller);
  EXPECT_TRUE(global.IsChanged());
}

// With the joystick layer's devices faked: two pads are listed, one per
// player, and bound to the chosen profiles after OK; OK without changes
// raises no remap, OK with changes one that the main window makes at its
// next idle.
TEST(OptionsJoysticksDevices, TwoFakePadsAreListedAndRemappedAfterOk) {
  // The fake devices are given pointers to these two locals, so the window must be closed before
  // the test returns, as it is near the end.
  std::map<int, FakeJoysticks::Device> devices;
  bool changed = false;
  FakeJoysticks::Device pad;
  pad.caps = JoystickCaps{"Left Pad", 0x1111, 0, 65535, 0, 65535, 4};
  pad.reading = JoystickReading{32768, 32768, 0, 0};
  // The map takes a copy, so renaming the pad afterwards leaves device 0 as "Left Pad"; the two
  // devices differ in name alone.
  devices[0] = pad;
  pad.caps.name = "Right Pad";
  devices[1] = pad;
  ProfileManager saved;
  saved.CopyFrom(ProfileManager::Get());
  auto savedMaker = MainWinInput::s_makeJoystickDevices;
  // Has to be in place before the main window opens, because the window gets its devices from
  // here.
  MainWinInput::s_makeJoystickDevices = [&] { return std::make_unique<FakeJoysticks>(&devices, &changed); };
  MainWin* w = OpenMainWindow([] {
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    return options;
  }());
  // Opening the window leaves a remap to be done. It is waited for here, as the check after the
  // first OK would otherwise see that one still pending.
  ASSERT_TRUE(WaitFor([w] { return !w->Input().JoystickRemapPending(); }, 5));
  {
    DialogScript noBoxes;
    // Built directly on this test's own window, as the fixture's Open is not available to a plain
    // TEST.
    Options dialog(w, kJoysticksPage, w->Host());
    auto* page = dynamic_cast<OptionsPageJoysticks*>(dialog.Page(kJoysticksPage));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_textControllerName1->GetLabel(), "Left Pad");
    EXPECT_EQ(page->m_textControllerName2->GetLabel(), "Right Pad");
    Click(dialog.okButton);
  }
  EXPECT_FALSE(w->Input().JoystickRemapPending()) << "nothing changed";
  {
    DialogScript noBoxes;
    Options dialog(w, kJoysticksPage, w->Host());
    auto* page = dynamic_cast<OptionsPageJoysticks*>(dialog.Page(kJoysticksPage));
    ASSERT_NE(page, nullptr);
    // Finds the entry by its text, so the test does not depend on its position in the list.
    const int kempston = page->m_choiceEmulates1->FindString("Kempston Joystick Interface");
    ASSERT_NE(kempston, wxNOT_FOUND);
    Choose(page->m_choiceEmulates1, kempston);
    Click(dialog.okButton);
  }
  // Read before any waiting: OK merely leaves the remap pending, and WaitFor on the next line then
  // lets the window carry it out and clear the mark.
  EXPECT_TRUE(w->Input().JoystickRemapPending());
  EXPECT_TRUE(WaitFor([w] { return !w->Input().JoystickRemapPending(); }, 5));
  ProfileManager& global = ProfileManager::Get();
  ASSERT_NE(global.GetActive(1), nullptr);
  EXPECT_EQ(global.GetActive(1)->emulatedJoystick, EmulatedJoystick::kempston);
  ASSERT_NE(global.GetActive(2), nullptr);
  // Closing comes first, while the two locals and the fake maker still exist; the maker and the
  // profiles are put back after that.
  CloseMainWindow(w);
  MainWinInput::s_makeJoystickDevices = savedMaker;
  global.CopyFrom(saved);
  global.SetChanged(false);
}

}  // namespace
