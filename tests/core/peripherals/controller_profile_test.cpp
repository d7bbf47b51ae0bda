/*
 * Checks how key texts turn into controller profiles, and how a manager selects, renames, deletes,
 * lists and stores the records built from them. The first tests drive a single ControllerProfile,
 * while the fixture tests go through a ProfileManager, several of them loading a hand-built
 * StoredControllerProfiles first. A loaded selection carries a profile name only, so a game
 * controller gets its active record once FindOrCreateProfile supplies the controller's name; that
 * is why those tests load first and connect second. The last test asks the shared manager which
 * joystick each input emulates.
 */
#include "core/peripherals/controller_profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/basic/spectrum_texts.h"
#include "core/basic/zx_machine_texts.h"
#include "core/database/settings_records.h"
#include "core/foundations/velvy_log.h"

namespace {

using Rows = std::vector<std::array<std::string, 4>>;

TEST(ControllerProfile, KeysTextRoundTripAndDefaults) {
  ControllerProfile p;
  EXPECT_EQ(p.KeysToText(), "Left:O,Right:P,Up:Q,Down:A,B1:M");
  // The flag chooses the default of button 1: true gives a game controller's Fire, false the
  // keyboard's M key.
  p.SetDefaults(true);
  EXPECT_EQ(p.KeysToText(), "Left:O,Right:P,Up:Q,Down:A,B1:Fire");

  ControllerProfile q;
  // Parsing starts from the defaults and replaces only what the text names. B2 lengthens the list
  // to two entries, and B1 keeps its default Fire.
  EXPECT_EQ(q.KeysFromText(true, "Left:Q,B2:Space"), Status::ok);
  EXPECT_EQ(q.left, "Q");
  EXPECT_EQ(q.right, "P");
  EXPECT_EQ(q.up, "Q");
  EXPECT_EQ(q.down, "A");
  EXPECT_EQ(q.buttons, (std::vector<std::string>{"Fire", "Space"}));
  // A later lower button number cuts the list.
  EXPECT_EQ(q.KeysFromText(false, "B3:X,B2:Y"), Status::ok);
  // B3:X alone would leave three entries. B2:Y then sets the length to two, so X is dropped and
  // the default M stays in front of Y.
  EXPECT_EQ(q.buttons, (std::vector<std::string>{"M", "Y"}));
}

TEST(ControllerProfile, BadTokensReportButGoodOnesApply) {
  struct Case {
    const char* text;
    Status result;
  };
  // Pins which tokens count as errors: button 64, button 0, a bare B, an unknown name and an empty
  // token between two commas. A B followed by letters, or by a number too long for an integer,
  // still gives ok.
  for (Case c : {Case{"B64:Fire", Status::bad_param}, Case{"Xyz:1", Status::bad_param},
                 Case{"B0:Fire", Status::bad_param}, Case{"B:Fire", Status::bad_param},
                 Case{"Left:1,,Up:2", Status::bad_param}, Case{"Bx:Fire", Status::ok},
                 Case{"B99999999999999999999999:Fire", Status::ok}}) {
    ControllerProfile p;
    EXPECT_EQ(p.KeysFromText(true, c.text), c.result) << c.text;
  }
  // An error does not end the parse. The status reports Xyz, yet the token after it is applied, so
  // a caller must not take bad_param to mean an unchanged profile.
  ControllerProfile p;
  EXPECT_EQ(p.KeysFromText(true, "Xyz:1,Down:S"), Status::bad_param);
  EXPECT_EQ(p.down, "S");
}

TEST(ControllerProfile, ButtonCountIsCapped) {
  ControllerProfile p;
  // 100 is clamped to 64, and the added entries are filled with Fire up to the last one.
  p.SetButtonCount(100);
  EXPECT_EQ(p.buttons.size(), 64u);
  EXPECT_EQ(p.buttons.back(), "Fire");
}

TEST(ControllerProfile, CodesFollowTheModelFamily) {
  ControllerProfile p;
  ASSERT_EQ(p.KeysFromText(true, "Left:Caps Shift,Right:Nonsense,Up:Space,Down:Enter,B1:Fire"),
            Status::ok);
  // Names become key codes here, with the lookup that belongs to the model. The direction codes
  // are in the order left, right, up, down, so index 1 holds the code for Nonsense. An unknown
  // name gives 127 and Fire gives 128.
  p.SetModel(Model::spectrum_48k);
  EXPECT_TRUE(p.codesValid);
  EXPECT_EQ(p.directionCodes[1], 127);  // unknown name
  EXPECT_EQ(p.buttonCodes, (std::vector<uint16_t>{128}));
  EXPECT_EQ(p.directionCodes[0], 39);
  EXPECT_EQ(p.directionCodes[2], ZXKeyFromName("Space"));
  // Converting again for the same model changes nothing; the names are not
  // read again until something invalidates the codes.
  p.left = "Q";
  p.SetModel(Model::spectrum_48k);
  EXPECT_EQ(p.directionCodes[0], 39);
  // A different model forces a new conversion, which now picks up the Q that was ignored while the
  // model stayed the same.
  p.SetModel(Model::ace);
  EXPECT_EQ(p.codesModel, Model::ace);
  EXPECT_EQ(p.directionCodes[0], JupiterKeyFromName("Q"));
  EXPECT_EQ(p.directionCodes[2], JupiterKeyFromName("Space"));
  p.SetModel(Model::zx81);
  EXPECT_EQ(p.directionCodes[3], ZX81KeyFromName("Enter"));
  // A new button count makes the codes stale, since buttonCodes has to match buttons in length.
  // The next SetModel builds both entries.
  p.SetButtonCount(2);
  EXPECT_FALSE(p.codesValid);
  p.SetModel(Model::ace);
  EXPECT_EQ(p.buttonCodes, (std::vector<uint16_t>{128, 128}));
}

class ProfileManagerTest : public ::testing::Test {
 protected:
  ProfileManager pm;
};

TEST_F(ProfileManagerTest, ResetGivesTheKeyboardDefaultRecord) {
  // The log takes ownership through the unique_ptr, and the raw pointer serves only to reach the
  // capture. The lines are copied out before the emitter is removed.
  auto* capture = new VelvyLogEmitterNull(std::vector<std::string>{"PRFM"});
  capture->SetCapture(true);
  const uint64_t handle = VelvyLog::Get().AddEmitter(std::unique_ptr<VelvyLogEmitter>(capture));
  pm.DumpProfiles();
  const auto lines = capture->GetCapturedLines(false, false, true);
  VelvyLog::Get().RemoveEmitter(handle);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], ">>> Start profiles dump");
  EXPECT_EQ(lines[1], "Profile Name: Default");
  EXPECT_EQ(lines[3], "    Controller Name: Velvane Keyboard");
  EXPECT_EQ(lines[4], "         Definition: Left:O,Right:P,Up:Q,Down:A,B1:M");
  EXPECT_EQ(lines[5], "  Emulated Joystick: Native Cursor Keys");
  EXPECT_EQ(lines[6], "               Keys: Left:O,Right:P,Up:Q,Down:A,B1:M");
  EXPECT_EQ(lines[9], "Selected profiles:");
  EXPECT_EQ(lines[10], "  Keyboard using profile \"Default\" on \"Velvane Keyboard\"");
  EXPECT_EQ(lines.back(), "<<< End profiles dump");
  // Input 0, the keyboard, has a record from the start. Inputs 1 and 2 stay null until a
  // controller is named for them.
  EXPECT_NE(pm.GetActive(0), nullptr);
  EXPECT_EQ(pm.GetActive(1), nullptr);
  EXPECT_EQ(pm.GetActive(2), nullptr);
  const std::string created = pm.GetActive(0)->created;
  // The time itself depends on the clock, so only its shape is checked, the same as in
  // 2026-01-01T00:00:00Z.
  ASSERT_EQ(created.size(), 20u);
  EXPECT_EQ(created[10], 'T');
  EXPECT_EQ(created.back(), 'Z');
}

TEST_F(ProfileManagerTest, FindOrCreateMakesControllerDefaults) {
  ControllerProfile* pad = pm.FindOrCreateProfile(1, "Pad", 3);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->buttons, (std::vector<std::string>{"Fire", "Fire", "Fire"}));
  EXPECT_EQ(pad->profileName, "Default");
  EXPECT_EQ(pm.GetSelection(1).controllerName, "Pad");
  // Found again: the same record with the new button count.
  EXPECT_EQ(pm.FindOrCreateProfile(1, "Pad", 1), pad);
  // The count is changed in place, so a pointer a caller already holds sees its button list shrink
  // from three to one.
  EXPECT_EQ(pad->buttons.size(), 1u);
}

TEST_F(ProfileManagerTest, RenameAndDeleteRules) {
  pm.FindOrCreateProfile(1, "Pad", 2);
  // Default is protected from both operations with prohibited, whereas a profile name that does
  // not exist gives not_found.
  EXPECT_EQ(pm.RenameProfile("Default", "Pad", "Mine"), Status::prohibited);
  EXPECT_EQ(pm.DeleteProfile("Default", "Pad"), Status::prohibited);
  EXPECT_EQ(pm.RenameProfile("Nope", "Pad", "Mine"), Status::not_found);
  EXPECT_EQ(pm.DeleteProfile("Nope", "Pad"), Status::not_found);
  EXPECT_EQ(pm.DeleteProfile("Default", "Pad"), Status::prohibited);

  // Build a profile "Games" with a record for the pad through the selection.
  pm.FindOrCreateProfile(2, "Stick", 1);
  EXPECT_EQ(pm.SelectProfile(1, "Games"), Status::not_found);
  ControllerProfile* def = pm.Find("Default", "Pad");
  ASSERT_NE(def, nullptr);
  // A copy of the default profile under another name via a second manager.
  ProfileManager other;
  other.CopyFrom(pm);
  // The copy's active pointers must lead to its own records. If they still led to pm's, they would
  // dangle as soon as pm was destroyed.
  EXPECT_EQ(other.GetActive(1), other.Find("Default", "Pad"));
  EXPECT_NE(other.GetActive(1), def);
  EXPECT_TRUE(other.IsChanged());
}

TEST_F(ProfileManagerTest, DeletingTheOnlyRecordFallsBackToDefault) {
  StoredControllerProfiles store;
  // The map key repeats the record's first two fields, profile and controller. Then come the
  // emulated joystick's number, the creation time and the keys; 5 is read back below as kempston.
  store.records[{"Games", "Pad"}] = {"Games", "Pad", 5, "2026-01-01T00:00:00Z", "Left:Z,B1:Fire"};
  store.records[{"Default", "Pad"}] = {"Default", "Pad", 0, "2026-01-01T00:00:00Z", "B1:Fire"};
  // Apart from the profile name, the empty creation time is all that differs from the Default
  // record above.
  store.records[{"Bad", "Pad"}] = {"Bad", "Pad", 0, "", "B1:Fire"};  // skipped
  store.controller1_profile = "Games";
  pm.LoadFrom(store);
  EXPECT_FALSE(pm.IsChanged());
  EXPECT_EQ(pm.Find("Bad", "Pad"), nullptr);
  // The loaded selection is matched with the controller name here. Both Games and Default have a
  // record for Pad, and the selection decides for Games.
  ControllerProfile* games = pm.FindOrCreateProfile(1, "Pad", 1);
  ASSERT_NE(games, nullptr);
  EXPECT_EQ(games->profileName, "Games");
  EXPECT_EQ(games->left, "Z");
  EXPECT_EQ(games->emulatedJoystick, EmulatedJoystick::kempston);

  EXPECT_EQ(pm.RenameProfile("Games", "Pad", "Default"), Status::already_exists);
  EXPECT_EQ(pm.RenameProfile("Games", "Pad", ""), Status::bad_param);

  // Pad was the only record in Games, so the whole profile goes. Input 1 had it selected and must
  // move to Default, or its active pointer would refer to an erased record.
  EXPECT_EQ(pm.DeleteProfile("Games", "Pad"), Status::ok);
  EXPECT_EQ(pm.GetProfiles().count("Games"), 0u);
  EXPECT_EQ(pm.GetSelection(1).profileName, "Default");
  EXPECT_EQ(pm.GetActive(1), pm.Find("Default", "Pad"));
  EXPECT_TRUE(pm.IsChanged());
}

TEST_F(ProfileManagerTest, RenameMovesTheWholeProfileAndKeepsPointers) {
  StoredControllerProfiles store;
  store.records[{"Games", "Pad"}] = {"Games", "Pad", 5, "2026-01-01T00:00:00Z", "B1:Fire"};
  // A second controller in the same profile: a rename asked for through Pad has to carry Stick
  // along.
  store.records[{"Games", "Stick"}] = {"Games", "Stick", 3, "2026-01-01T00:00:00Z", "B1:Fire"};
  store.controller1_profile = "Games";
  pm.LoadFrom(store);
  ControllerProfile* pad = pm.FindOrCreateProfile(1, "Pad", 1);
  EXPECT_EQ(pm.RenameProfile("Games", "Pad", "Fun"), Status::ok);
  EXPECT_EQ(pm.GetProfiles().count("Games"), 0u);
  ASSERT_EQ(pm.GetProfiles().at("Fun").size(), 2u);
  // Callers keep what FindOrCreateProfile returned, so the record must stay at the same address
  // when its profile changes name.
  EXPECT_EQ(pm.GetActive(1), pad);
  EXPECT_EQ(pad->profileName, "Fun");
  EXPECT_EQ(pm.Find("Fun", "Stick")->profileName, "Fun");
  EXPECT_EQ(pm.GetSelection(1).profileName, "Fun");
  EXPECT_EQ(pm.SelectProfile(1, "Fun"), Status::ok);
  EXPECT_EQ(pm.GetActive(1), pad);
}

// A renamed profile stays selected through a settings round trip, and its
// records are stored under the new name only.
TEST_F(ProfileManagerTest, RenamedProfileKeepsItsSelectionThroughStorage) {
  StoredControllerProfiles store;
  store.records[{"Games", "Pad"}] = {"Games", "Pad", 5, "2026-01-01T00:00:00Z", "Left:Z,B1:Fire"};
  store.records[{"Games", "Stick"}] = {"Games", "Stick", 9, "2026-01-01T00:00:00Z", "B1:Fire"};
  store.records[{"Games", "Velvane Keyboard"}] = {"Games", "Velvane Keyboard", 5,
                                                  "2026-01-01T00:00:00Z", "B1:M"};
  store.keyboard_profile = "Games";
  store.controller1_profile = "Games";
  // Inputs 0 and 1 select the profile to be renamed and input 2 does not, so the checks show both
  // that selections follow and that others are left alone.
  store.controller2_profile = "Default";
  pm.LoadFrom(store);
  pm.FindOrCreateProfile(1, "Pad", 1);
  ASSERT_EQ(pm.GetActive(0), pm.Find("Games", "Velvane Keyboard"));

  // No input has Stick active, yet the selections still change, because they go by profile name
  // and not by the controller named in the call.
  ASSERT_EQ(pm.RenameProfile("Games", "Stick", "Fun"), Status::ok);
  EXPECT_EQ(pm.GetSelection(0).profileName, "Fun");
  EXPECT_EQ(pm.GetSelection(1).profileName, "Fun");
  EXPECT_EQ(pm.GetSelection(2).profileName, "Default");
  StoredControllerProfiles saved;
  ASSERT_TRUE(pm.SaveTo(saved));
  EXPECT_EQ(saved.keyboard_profile, "Fun");
  EXPECT_EQ(saved.controller1_profile, "Fun");
  for (const auto& [key, row] : saved.records) {
    EXPECT_NE(row.profile_name, "Games") << row.controller_name;
  }

  ProfileManager reloaded;
  reloaded.LoadFrom(saved);
  // The keyboard's record is active straight after LoadFrom, while input 1 needs the
  // FindOrCreateProfile call below.
  EXPECT_EQ(reloaded.GetActive(0), reloaded.Find("Fun", "Velvane Keyboard"));
  EXPECT_EQ(reloaded.GetActiveJoystick(ControllerType::keyboard), EmulatedJoystick::kempston);
  ControllerProfile* pad = reloaded.FindOrCreateProfile(1, "Pad", 1);
  EXPECT_EQ(pad, reloaded.Find("Fun", "Pad"));
  EXPECT_EQ(pad->left, "Z");
  EXPECT_EQ(reloaded.GetProfiles().count("Games"), 0u);
}

TEST_F(ProfileManagerTest, DefaultCannotBeRenamedByItsEmptyName) {
  pm.FindOrCreateProfile(1, "Pad", 1);
  // An empty old name is treated as Default, so the protection has to cover it too; otherwise the
  // default profile would end up as Mine.
  EXPECT_EQ(pm.RenameProfile("", "Pad", "Mine"), Status::prohibited);
  EXPECT_EQ(pm.GetProfiles().count("Default"), 1u);
  EXPECT_EQ(pm.GetProfiles().count("Mine"), 0u);
}

TEST_F(ProfileManagerTest, ListingAndStoring) {
  pm.FindOrCreateProfile(1, "Pad", 1);
  const Rows all = pm.ListProfiles();
  ASSERT_EQ(all.size(), 2u);
  // The columns are controller, profile, emulated joystick and keys. Without an emulated joystick
  // the keys show as n/a, although the record has a button.
  EXPECT_EQ(all[0], (std::array<std::string, 4>{"Pad", "Default", "None", "n/a"}));
  EXPECT_EQ(all[1][0], "Velvane Keyboard");
  EXPECT_EQ(all[1][2], "Native Cursor Keys");
  EXPECT_EQ(all[1][3], "Left:O,Right:P,Up:Q,Down:A,B1:M");
  const Rows forPad = pm.ListProfiles(1);
  ASSERT_EQ(forPad.size(), 1u);
  EXPECT_EQ(forPad[0][0], "Pad");

  StoredControllerProfiles store;
  ASSERT_TRUE(pm.IsChanged());
  EXPECT_TRUE(pm.SaveTo(store));
  // Saving clears the changed state, so a second call reports false.
  EXPECT_FALSE(pm.IsChanged());
  EXPECT_FALSE(pm.SaveTo(store));  // nothing changed since
  ASSERT_EQ(store.records.size(), 2u);
  const auto& row = store.records.at({"Default", "Velvane Keyboard"});
  EXPECT_EQ(row.emulated_joystick, 1);
  EXPECT_EQ(row.keys, "Left:O,Right:P,Up:Q,Down:A,B1:M");
  EXPECT_TRUE(store.modified);

  ProfileManager reloaded;
  reloaded.LoadFrom(store);
  EXPECT_EQ(reloaded.ListProfiles(), all);
}

}  // namespace

namespace {

TEST(ControllerProfileLink, MachineFrameworkSeesTheActiveJoysticks) {
  ProfileManager& pm = ProfileManager::Get();
  pm.Reset();
  EXPECT_EQ(pm.GetActiveJoystick(ControllerType::keyboard), EmulatedJoystick::native_cursor_keys);
  // An input with no active record gives no value at all.
  EXPECT_FALSE(pm.GetActiveJoystick(ControllerType::controller_1).has_value());
  // Writing through the returned pointer is enough, as the query looks at the active record
  // itself.
  pm.FindOrCreateProfile(1, "Pad", 1)->emulatedJoystick = EmulatedJoystick::kempston;
  EXPECT_EQ(pm.GetActiveJoystick(ControllerType::controller_1), EmulatedJoystick::kempston);
  pm.Reset();
}

}  // namespace
