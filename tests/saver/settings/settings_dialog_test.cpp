// The configuration mode's dialogs, built in the test process on the X
// server of xvfb-run: what they show for the settings and the selection,
// and what their OK writes (table `configuration` of the saver's edition,
// table `scripts`, the registry file).

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "core/build_info.h"
#include "platform/registry.h"
#include "saver_fixture.h"
#include "settings_dialogs.h"

namespace {

namespace sd = saver_dialog;
using savertest::SaverFixture;

// Builds the settings dialogs inside the test process and checks what they show, and what they
// leave in the settings object, the database tables and the registry file. A global environment
// starts wxWidgets before the first test, with no main loop. For each SaverSettings test, SetUp
// resets the shared Config and writes three packages, and Open() then makes the saver that the
// dialogs are built on. The tests play the user in code: they set controls directly, Click() sends
// button events, and a ModalAnswer on the stack answers the sub-dialogs that those clicks open.
class ToolkitApp : public wxApp {
 public:
  // Replaces wxApp's own OnInit, which would parse the command line; returning true is all
  // CallOnInit needs.
  bool OnInit() override { return true; }
};

// The toolkit for the whole program, started once the hermetic folders are
// set.
class Toolkit : public ::testing::Environment {
 public:
  // A fatal failure here, as when there is no X server, makes GoogleTest skip the tests instead of
  // letting them run without a toolkit.
  void SetUp() override {
    // Must come before wxEntryStart, which uses the application object already set. The toolkit
    // owns it from here on, and wxEntryCleanup deletes it.
    wxApp::SetInstance(new ToolkitApp());
    int argc = 1;
    // A writable array, as argv holds plain char pointers and a string literal does not convert to
    // one. The list ends with a null pointer that argc does not count.
    char name[] = "saver_settings_tests";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no X display";
    // wxEntryStart only prepares the toolkit, so OnInit has to be called by hand. OnRun is left
    // out: no main loop runs, and events reach the dialogs through direct calls.
    wxTheApp->CallOnInit();
    // A failed toolkit check fails the test instead of waiting in a box.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& msg) {
      // Reports the place of the failed check in the toolkit's source. The failure is not fatal,
      // so the test carries on after it.
      ADD_FAILURE_AT(file.utf8_string().c_str(), line)
          << "toolkit check: " << cond.utf8_string() << " " << msg.utf8_string();
    });
  }
  void TearDown() override { wxEntryCleanup(); }
};
// The variable exists for the call in its initialiser, which registers the environment before
// main() starts the tests. GoogleTest takes ownership of the object and deletes it.
const auto* const g_toolkit = ::testing::AddGlobalTestEnvironment(new Toolkit());

// Answers each modal dialog with the function given for it.
class ModalAnswer : public wxModalDialogHook {
 public:
  // The hook counts from construction to destruction, so the scope of the object decides which
  // clicks it answers. When two are alive, wxWidgets asks the one registered last first.
  explicit ModalAnswer(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) {
    Register();
  }
  ~ModalAnswer() override { Unregister(); }
  // How many modal dialogs were answered; a test compares it with 1 to see that its click really
  // opened one.
  int count = 0;

 protected:
  // Called at the start of ShowModal(). A result other than wxID_NONE becomes the result of
  // ShowModal() and the dialog is not shown. No OK handler runs either, so an answer that returns
  // wxID_OK has to call the dialog's Accept() itself.
  int Enter(wxDialog* dialog) override {
    ++count;
    return m_answer(dialog);
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<int(wxDialog*)> m_answer;
};

// An id that is not there and a control of another type both end as null, since dynamic_cast
// passes null through; the failure names the id.
template <class T>
T* Control(wxWindow* dialog, int id) {
  T* control = dynamic_cast<T*>(dialog->FindWindow(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// ProcessEvent runs the handler before it returns, sub-dialogs and their answers included, so the
// results can be checked on the next line. The dialog need not be visible or have the focus.
void Click(wxWindow* dialog, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(dialog->FindWindow(id));
  dialog->GetEventHandler()->ProcessEvent(event);
}

// Fixture for the dialog tests. The order is SetUp, Open(), then the dialog, which takes the saver
// held in `app` and so must be gone before that saver is replaced.
class SaverSettings : public SaverFixture {
 protected:
  void SetUp() override {
    SaverFixture::SetUp();
    // The settings object outlives the tests: back to its defaults.
    Config& config = Config::Get();
    config.PlaySelection = 0;
    config.PlayMode = 1;
    config.PlayTime = 120;
    // F1, the text that the dialog test expects for this value.
    config.HotKey = 0x70;
    config.ArchiveFolder.clear();
    config.IncludeDefaultArchive = config.EmulateBeeper = config.EmulateAY = true;
    config.VerticalSync = config.Log = true;
    // The "3 scripts" label and the list positions in the tests rest on these three names. The
    // details are alike except for the description, which carries the file name and so tells whose
    // details are shown.
    for (const char* name : {"a.lua", "b.lua", "c.lua"}) {
      WritePackage(name, std::string("Script_Details = { name = 'Bee', version = '1.0', author = 'Someone',"
                                     " description = 'About ") +
                             name + "', email = 'me@example.org', webpage = 'example.org' }\n"
                                    "function Script_Start() end\n");
    }
  }
  // Removes the folder of the registry file, so that values stored by one test do not reach the
  // next. With the error code, a failed removal does not throw.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(platform::RegistryFilePath(kVelvaneRegistryKey).parent_path(), ec);
    SaverFixture::TearDown();
  }
  // Makes a saver in configuration mode and loads the stored settings into Config, so a test that
  // wants other values sets them after this call. A new saver is constructed before the one in
  // `app` is released, which is why a test that opens twice calls Stop() in between.
  CVelvane& Open() {
    SaverOptions options;
    options.mode = SaverMode::Config;
    app = std::make_unique<CVelvane>(options);
    EXPECT_TRUE(app->ReadSettings());
    return *app;
  }
  // Reads a value from the database itself, not from Config, to show that it was really stored.
  // The key is pasted between quotes into the statement, so it must hold none.
  std::string StoredKey(const std::string& key) {
    std::string value;
    EXPECT_TRUE(app->GetLibrary().GetDatabase().QueryString(
        ("select cfg_value from configuration where cfg_key = '" + key + "';").c_str(), value))
        << key;
    return value;
  }
};

// The value is the key code plus 0x100 for Shift, 0x200 for Ctrl and 0x400 for Alt, with letters
// taken as capitals: 'q' with Shift and Ctrl is 0x51 + 0x100 + 0x200 = 0x351. Shift pressed alone
// gives 0, without its 0x100.
TEST(SaverHotKey, ValuesAndTexts) {
  struct Case {
    int key;
    bool shift, control, alt;
    int32_t value;
    const char* text;
  } cases[] = {
      {'A', false, false, false, 0x41, "A"},
      {'q', true, true, false, 0x351, "Ctrl + Shift + Q"},
      {'7', false, false, true, 0x437, "Alt + 7"},
      {WXK_F1, false, false, false, 0x70, "F1"},
      {WXK_F12, false, false, false, 0x7B, "F12"},
      {WXK_NUMPAD3, false, false, false, 0x63, "Num 3"},
      {WXK_SPACE, false, false, false, 0x20, "Space"},
      {WXK_PAGEDOWN, false, false, false, 0x22, "Page Down"},
      {WXK_SHIFT, true, false, false, 0, "None"},  // no key of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sd::HotKeyValue(c.key, c.shift, c.control, c.alt), c.value) << c.text;
    EXPECT_EQ(sd::HotKeyText(c.value), c.text);
  }
  // A code without a name of its own is shown in hexadecimal.
  EXPECT_EQ(sd::HotKeyText(0x91), "Key 0x91");
}

TEST_F(SaverSettings, ShowsTheSettingsAndPlaysAllWithoutASelection) {
  Open();
  Config::Get().PlaySelection = 1;  // ignored: nothing is selected
  Config::Get().PlayMode = 0;
  Config::Get().PlayTime = 45;
  Config::Get().EmulateAY = false;
  // An ampersand marks a shortcut letter in a label. GetLabelText() strips such marks, so the path
  // comes back whole only if the dialog doubled the ampersand; otherwise it would read
  // "/games/RD".
  Config::Get().ArchiveFolder = "/games/R&D";
  sd::SettingsDialog dialog(nullptr, *app);
  auto* all = Control<wxRadioButton>(&dialog, sd::kIdPlayAll);
  auto* selection = Control<wxRadioButton>(&dialog, sd::kIdPlaySelection);
  EXPECT_EQ(dialog.GetTitle(), "Velvane 2 Settings");
  // GetLabel() keeps the ampersand, so this checks the shortcut letter as well as the count.
  EXPECT_EQ(all->GetLabel(), "Play &all 3 scripts");
  EXPECT_TRUE(all->GetValue());
  EXPECT_EQ(selection->GetLabel(), "Play s&election");
  EXPECT_FALSE(selection->IsEnabled());
  EXPECT_TRUE(dialog.FindWindow(sd::kIdSelect)->IsEnabled());
  EXPECT_TRUE(Control<wxRadioButton>(&dialog, sd::kIdPlaySequential)->GetValue());
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, sd::kIdPlayTime)->GetValue(), "45");
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, sd::kIdHotKey)->GetValue(), "F1");
  EXPECT_FALSE(Control<wxCheckBox>(&dialog, sd::kIdEmulateAY)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(&dialog, sd::kIdEmulateBeeper)->GetValue());
  EXPECT_EQ(Control<wxStaticText>(&dialog, sd::kIdArchiveFolder)->GetLabelText(), "/games/R&D");
  const std::string about = Control<wxStaticText>(&dialog, sd::kIdAbout)->GetLabel().utf8_string();
  // rfind with position 0 can match at the start only, which makes this a test of the prefix.
  EXPECT_EQ(about.rfind("Velvane " + velv::VersionText() + " [" + velv::BuildId() + "] (64-bit)\n", 0), 0u)
      << about;
  EXPECT_NE(about.find("SQLite "), std::string::npos);

  // Cancel stores nothing.
  EXPECT_EQ(app->GetLibrary().GetDatabase().Execute("delete from configuration;"), 0);
  Click(&dialog, wxID_CANCEL);
  // Starts at -1, so that a count that was not filled in cannot pass for the expected 0.
  int32_t rows = -1;
  ASSERT_TRUE(app->GetLibrary().GetDatabase().QueryInt("select count(*) from configuration;", rows));
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(std::filesystem::exists(platform::RegistryFilePath(kVelvaneRegistryKey)));
}

// Every fixed label of the three dialogs shows its whole text in the
// desktop's font ("E-mail:" was cut), without running into a neighbour.
TEST_F(SaverSettings, EveryLabelShowsItsWholeText) {
  Open();
  sd::SettingsDialog settings(nullptr, *app);
  // Declared after its parent and so destroyed before it. The parent deletes the children it still
  // has, which must not happen to objects on the stack.
  sd::ScriptSelectionDialog selection(&settings, *app);
  ScreenSetting screen;
  sd::DisplaySettingsDialog display(&settings, screen);
  for (wxDialog* dialog : {static_cast<wxDialog*>(&settings), static_cast<wxDialog*>(&selection),
                           static_cast<wxDialog*>(&display)}) {
    int labels = 0;
    for (wxWindow* child : dialog->GetChildren()) {
      auto* label = dynamic_cast<wxStaticText*>(child);
      // The value fields (ellipsised or not resized by design) are not labels.
      if (label == nullptr || label->HasFlag(wxST_NO_AUTORESIZE)) continue;
      ++labels;
      const wxString text = label->GetLabelText();
      SCOPED_TRACE(text.utf8_string());
      // A cut label is smaller than its best size, which is worked out from the text and the font.
      const wxRect rect = label->GetRect();
      const wxSize best = label->GetBestSize();
      EXPECT_GE(rect.width, best.x);
      EXPECT_GE(rect.height, best.y);
      EXPECT_GE(rect.x, 0);
      EXPECT_LE(rect.GetRight(), dialog->GetClientSize().x);
      for (wxWindow* other : dialog->GetChildren()) {
        // The sub-dialogs are children of the settings dialog too, but windows of their own, and a
        // group box encloses its labels on purpose; neither counts as a neighbour.
        if (other == child || other->IsTopLevel() || dynamic_cast<wxStaticBox*>(other) != nullptr) continue;
        EXPECT_FALSE(rect.Intersects(other->GetRect())) << "runs into " << other->GetLabel().utf8_string();
      }
    }
    // Without this, a dialog in which no label was found would pass unchecked.
    EXPECT_GT(labels, 0);
  }
}

TEST_F(SaverSettings, ScriptSelectionSetsTheFlagsTheTableAndTheCount) {
  Open();
  sd::SettingsDialog dialog(nullptr, *app);
  auto* selection = Control<wxRadioButton>(&dialog, sd::kIdPlaySelection);

  // Two scripts chosen and added; OK.
  ModalAnswer pickTwo([&](wxDialog* shown) {
    auto* chooser = dynamic_cast<sd::ScriptSelectionDialog*>(shown);
    EXPECT_NE(chooser, nullptr);
    if (chooser == nullptr) return static_cast<int>(wxID_CANCEL);
    EXPECT_EQ(chooser->GetTitle(), "Script Selection");
    auto* available = Control<wxListBox>(chooser, sd::kIdAvailable);
    auto* chosen = Control<wxListBox>(chooser, sd::kIdSelected);
    EXPECT_EQ(available->GetCount(), 3u);
    // Both rows stay selected, as the list takes several. Moving rows 0 and 2 of the three leaves
    // the middle one, b.lua.
    available->SetSelection(0);
    available->SetSelection(2);
    chooser->MoveChosen(true);
    EXPECT_EQ(available->GetCount(), 1u);
    EXPECT_EQ(available->GetString(0), "b.lua");
    EXPECT_EQ(chosen->GetCount(), 2u);
    // The expected texts are taken from the row itself, so the check does not depend on the order
    // of the chosen list.
    chooser->ShowScriptDetails(chosen, 1);
    EXPECT_EQ(Control<wxStaticBox>(chooser, sd::kIdDetailsBox)->GetLabelText(),
              "Details of " + chosen->GetString(1));
    EXPECT_EQ(Control<wxStaticText>(chooser, sd::kIdSummary)->GetLabelText(), "Bee 1.0 by Someone");
    EXPECT_EQ(Control<wxStaticText>(chooser, sd::kIdDescription)->GetLabelText(),
              "About " + chosen->GetString(1));
    EXPECT_EQ(Control<wxStaticText>(chooser, sd::kIdEmail)->GetLabelText(), "me@example.org");
    chooser->Accept();
    return static_cast<int>(wxID_OK);
  });
  Click(&dialog, sd::kIdSelect);
  EXPECT_EQ(pickTwo.count, 1);
  // A reference to the manager's own list, so the count after the second dialog sees any change to
  // the flags.
  const auto& entries = app->GetScriptManager().Entries();
  ASSERT_EQ(entries.size(), 3u);
  int32_t rows = -1;
  ASSERT_TRUE(app->GetLibrary().GetDatabase().QueryInt("select count(*) from scripts;", rows));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(selection->GetLabel(), "Play s&election (2 scripts)");
  EXPECT_TRUE(selection->GetValue());
  EXPECT_TRUE(selection->IsEnabled());

  // Cancel leaves the flags as they were.
  ModalAnswer cancel([&](wxDialog* shown) {
    auto* chooser = static_cast<sd::ScriptSelectionDialog*>(shown);
    // One script is moved back but Accept() is not called: moving changes the lists alone, and the
    // two flags must survive.
    Control<wxListBox>(shown, sd::kIdSelected)->SetSelection(0);
    chooser->MoveChosen(false);
    return static_cast<int>(wxID_CANCEL);
  });
  Click(&dialog, sd::kIdSelect);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const ScriptEntry& e) { return e.selected; }), 2);
}

TEST_F(SaverSettings, OneSelectedScriptAndNoneAfterwards) {
  Open();
  sd::SettingsDialog dialog(nullptr, *app);
  auto* all = Control<wxRadioButton>(&dialog, sd::kIdPlayAll);
  auto* selection = Control<wxRadioButton>(&dialog, sd::kIdPlaySelection);
  // The first round goes from no script to one, the second takes that one away again. An empty
  // selection must bring back "play all" and disable the other button.
  for (int keep : {1, 0}) {
    ModalAnswer answer([&](wxDialog* shown) {
      auto* chooser = static_cast<sd::ScriptSelectionDialog*>(shown);
      auto* available = Control<wxListBox>(shown, sd::kIdAvailable);
      auto* chosen = Control<wxListBox>(shown, sd::kIdSelected);
      for (unsigned i = 0; i < chosen->GetCount(); ++i) chosen->SetSelection(static_cast<int>(i));
      chooser->MoveChosen(false);
      if (keep) {
        available->SetSelection(1);
        chooser->MoveChosen(true);
      }
      chooser->Accept();
      return static_cast<int>(wxID_OK);
    });
    Click(&dialog, sd::kIdSelect);
    if (keep) {
      EXPECT_EQ(selection->GetLabel(), "Play s&election (1 script)");
      EXPECT_TRUE(selection->GetValue());
    } else {
      EXPECT_EQ(selection->GetLabel(), "Play s&election");
      EXPECT_TRUE(all->GetValue());
      EXPECT_FALSE(selection->IsEnabled());
    }
  }
  Click(&dialog, wxID_OK);
  EXPECT_EQ(Config::Get().PlaySelection, 0);
}

TEST_F(SaverSettings, OkWritesTheConfigurationTableAndTheRegistry) {
  Open();
  {
    // The inner scope destroys the dialog before the saver it was built on is stopped and replaced
    // below.
    sd::SettingsDialog dialog(nullptr, *app);
    Control<wxRadioButton>(&dialog, sd::kIdPlaySequential)->SetValue(true);
    // ChangeValue() sends no text event, unlike SetValue(); the dialog has to read the field when
    // OK is pressed.
    Control<wxTextCtrl>(&dialog, sd::kIdPlayTime)->ChangeValue("45");
    Control<wxCheckBox>(&dialog, sd::kIdEmulateBeeper)->SetValue(false);
    Control<wxCheckBox>(&dialog, sd::kIdVerticalSync)->SetValue(false);
    dialog.SetArchiveFolderText("/home/me/Snaps & Tapes");
    // Backspace clears the hot key: no key toggles game mode.
    dialog.GetHotKeyCtrl()->HandleKey(WXK_BACK, false, false, false);
    EXPECT_EQ(dialog.GetHotKeyCtrl()->GetValue(), "None");
    // The display settings: the first screen's form, software drawing.
    ModalAnswer display([](wxDialog* shown) {
      auto* form = dynamic_cast<sd::DisplaySettingsDialog*>(shown);
      EXPECT_NE(form, nullptr);
      if (form == nullptr) return static_cast<int>(wxID_CANCEL);
      Control<wxCheckBox>(form, sd::kIdDisableHardware)->SetValue(true);
      form->Accept();
      return static_cast<int>(wxID_OK);
    });
    Click(&dialog, sd::kIdDisplaySettings);
    EXPECT_EQ(display.count, 1);
    Click(&dialog, wxID_OK);
  }
  const Config& config = Config::Get();
  EXPECT_EQ(config.PlayMode, 0);
  EXPECT_EQ(config.PlayTime, 45);
  EXPECT_EQ(config.HotKey, 0);
  EXPECT_FALSE(config.EmulateBeeper);
  EXPECT_FALSE(config.VerticalSync);
  EXPECT_EQ(config.ArchiveFolder, std::filesystem::path("/home/me/Snaps & Tapes"));
  // The saver's own table.
  EXPECT_EQ(StoredKey("PlayTime"), "45");
  EXPECT_EQ(StoredKey("HotKey"), "0");
  EXPECT_EQ(StoredKey("PlayMode"), "0");
  // The registry: the screens and the first one's values.
  EXPECT_EQ(platform::ReadRegistryNumber(kVelvaneRegistryKey, "AllScreensSame"), 0u);
  const std::string screen1 = std::string(kVelvaneRegistryKey) + "\\Screen 1";
  EXPECT_EQ(platform::ReadRegistryNumber(screen1, "Disable Hardware"), 1u);
  EXPECT_EQ(platform::ReadRegistryNumber(screen1, "Leave Black"), 0u);
  EXPECT_EQ(platform::ReadRegistryNumber(screen1, "Width"), 0u);
  auto id = platform::ReadRegistryBinary(screen1, "Adapter ID");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 16u);

  // The next start reads them back.
  Stop();
  // Puts other values in memory first, so that 45 and 0 after Open() can only have come from
  // storage.
  Config::Get().PlayTime = 120;
  Config::Get().HotKey = 0x70;
  Open();
  EXPECT_EQ(Config::Get().PlayTime, 45);
  EXPECT_EQ(Config::Get().HotKey, 0);
  EXPECT_TRUE(app->GetScreenSettings().First().disableHardware);

  // A play time that is no number is stored as 0.
  sd::SettingsDialog again(nullptr, *app);
  // The text as a whole must be a number: the leading 1 is not taken.
  Control<wxTextCtrl>(&again, sd::kIdPlayTime)->ChangeValue("1x");
  again.Accept();
  EXPECT_EQ(Config::Get().PlayTime, 0);
  EXPECT_EQ(StoredKey("PlayTime"), "0");
}

TEST_F(SaverSettings, ProgramWithoutADisplayEndsWithAnError) {
  std::string output;
  // Runs the real program, since this process already has its display. Both display variables are
  // removed for it, and its error output is joined to the captured text.
  const int status = velvtest::RunCommand(
      std::string("env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 ") + VELVANE2_PATH + " -c 2>&1",
      &output);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("The settings dialog needs a display"), std::string::npos) << output;
}

}  // namespace
