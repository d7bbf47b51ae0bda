// The Display and Machine menus by command id: the client size of each scale
// and border, full screen, the custom scale, copying and saving the picture,
// pause and mute, the models, resets and the NMI, hot-plugged peripherals,
// and the ticks and enabled states the menus show when they open.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/rzx/rzx_generator.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/desktop/audio_stream.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Carries out a command with the check state a menu item or tool brings.
void PostChecked(MainWin* w, int id, bool checked) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetInt(checked ? 1 : 0);
  event.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(event);
  RunPendingEvents();
}

wxMenu* MenuNamed(MainWin* w, const char* title) {
  wxMenuBar* bar = w->GetMenuBar();
  const int index = bar->FindMenu(title);
  return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<std::size_t>(index));
}

wxMenuItem* Item(MainWin* w, int id) { return w->GetMenuBar()->FindItem(id); }

// The expected size of the picture in emulated pixels for a border share.
wxSize PictureSize(const MachineDisplay& d, int border) {
  const uint32_t b = static_cast<uint32_t>(border);
  return wxSize(static_cast<int>((d.widthWithBorder - d.widthWithoutBorder) * b / 100 + d.widthWithoutBorder),
                static_cast<int>((d.heightWithBorder - d.heightWithoutBorder) * b / 100 + d.heightWithoutBorder));
}

// The texts of the window's static labels, joined.
std::string Labels(wxWindow* window) {
  std::string text;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel().utf8_string() + "\n";
    text += Labels(child);
  }
  return text;
}

// The picture of the machine's display record with that share of its
// border, the same share kept on each side.
wxImage MachinePicture(const MachineDisplay& d, int border) {
  const wxSize size = PictureSize(d, border);
  const uint32_t b = static_cast<uint32_t>(border);
  const int left = static_cast<int>(d.leftBorderWidth * b / 100);
  const int top = static_cast<int>(d.topBorderLines * b / 100);
  wxImage image(size.x, size.y);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) PutColour(image, x, y, d.uniformBorderColour & 7, false);
  }
  for (int line = 0; line < 192; ++line) {
    for (int x = 0; x < 256; ++x) {
      const uint8_t pixels = d.screenCopy[line * 64 + x / 8];
      const uint8_t attr = d.screenCopy[line * 64 + 32 + x / 8];
      bool ink = (pixels >> (7 - x % 8)) & 1;
      if ((attr & 0x80) && d.flashPhase) ink = !ink;
      PutColour(image, left + x, top + line, ink ? (attr & 7) : ((attr >> 3) & 7), (attr & 0x40) != 0);
    }
  }
  return image;
}

int MaxDifference(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return 256;
  int worst = 0;
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  const std::size_t n = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
  for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
  return worst;
}

class WindowCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config& config = Config::Get();
    config.DisplayScale = 1.0;
    config.CustomDisplayScale = 2.0;
    config.UsingCustomDisplayScale = false;
    config.DisplayBorder = 100;
    config.ShiftKeys = 1;
    s_placement = config.windows[0];
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    s_window = OpenMainWindow(options);
    // Where the screenshots find it, whatever placement earlier tests left.
    s_window->Move(20, 20);
    DeliverInput();
    {
      HostGuard guard(*s_window->Runner());
      guard.Host().SetThrottle(false);
    }
    WaitFor([] { return s_window->Host().GetStatus().frameCount > 120; }, 60);
    HostGuard guard(*s_window->Runner());
    guard.Host().SetThrottle(true);
  }
  static void TearDownTestSuite() {
    MainWin::s_showFileDialog = [](wxFileDialog& d) {
      return d.ShowModal() == wxID_OK ? d.GetPath().utf8_string() : std::string();
    };
    if (s_window) CloseMainWindow(s_window);
    s_window = nullptr;
    // The next windows start where they would have without these tests.
    Config::Get().windows[0] = s_placement;
  }
  void TearDown() override {
    MainWin::s_ctrlHeld = [] { return false; };
    SetPaused(false);
  }
  MachineDisplay Display() {
    HostGuard guard(*s_window->Runner());
    return guard.Host().GetMachine()->GetDisplay();
  }
  void SetPaused(bool paused) {
    HostGuard guard(*s_window->Runner());
    guard.Host().SetPaused(paused);
  }
  // Waits until a frame drawn after now has been painted.
  void WaitForNewFrame() {
    const uint64_t painted = s_window->Picture().PaintedFrames();
    WaitFor([&] { return s_window->Picture().PaintedFrames() > painted + 1; }, 5);
  }
  fs::path Temp(const std::string& name) { return m_temp / name; }

  static MainWin* s_window;
  static WindowPlacement s_placement;
  fs::path m_temp = velvtest::MakeTempDir("display");
};
MainWin* WindowCommandsTest::s_window = nullptr;
WindowPlacement WindowCommandsTest::s_placement;

TEST_F(WindowCommandsTest, EachScaleAndBorderGivesItsClientSize) {
  MainWin* w = s_window;
  const MachineDisplay d = Display();
  ASSERT_TRUE(d.hasBorder);
  struct Case {
    int scaleCommand;
    int borderCommand;
    double scale;
    int border;
  };
  const Case cases[] = {{1014, 1020, 1.0, 0},   {1014, 1021, 1.0, 25}, {1014, 1022, 1.0, 50},
                        {1014, 1023, 1.0, 75},  {1014, 1024, 1.0, 100}, {1015, 1024, 2.0, 100},
                        {1016, 1020, 3.0, 0},   {1015, 1022, 2.0, 50}};
  for (const Case& c : cases) {
    // The border first: no step makes the window taller than the screen.
    PostCommand(w, c.borderCommand);
    PostCommand(w, c.scaleCommand);
    const wxSize picture = PictureSize(d, c.border);
    const wxSize expected(static_cast<int>(std::lround(picture.x * c.scale)),
                          static_cast<int>(std::lround(picture.y * c.scale)));
    EXPECT_EQ(Config::Get().DisplayBorder, c.border);
    EXPECT_DOUBLE_EQ(Config::Get().DisplayScale, c.scale);
    // The tool bar keeps the window from getting narrower than itself: the
    // picture is then centred in a wider display.
    // The X server may still send a size of the window before the change
    // after it has sent the new one: laid out once every part agrees.
    const auto centred = [&] {
      const wxSize client = w->Display()->GetClientSize();
      return wxRect(wxPoint((client.x - expected.x) / 2, 0), expected);
    };
    EXPECT_TRUE(WaitFor(
        [&] {
          const wxSize client = w->Display()->GetClientSize();
          return client.y == expected.y && client.x >= expected.x && w->Picture().Rect() == centred();
        },
        10))
        << c.scale << " " << c.border << ": " << w->Display()->GetClientSize().x << " x "
        << w->Display()->GetClientSize().y;
    EXPECT_DOUBLE_EQ(w->Picture().Scale(), c.scale);
    // The picture drawn is the screen with that much border, once a frame
    // made after the change is shown (one made before it may show first).
    EXPECT_TRUE(WaitFor([&] { return w->Picture().CopyImage().GetSize() == picture; }, 5,
                        "a frame with the new border"))
        << c.border;
    EXPECT_EQ(w->Picture().Rect(), centred());
  }
  // "No Border" is exactly the screen area.
  EXPECT_EQ(PictureSize(d, 0), wxSize(256, 192));
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

TEST_F(WindowCommandsTest, CustomScaleDialogTakesAPercentage) {
  MainWin* w = s_window;
  const auto original = MainWin::s_showTextEntry;
  std::vector<std::string> answers;
  std::vector<wxString> defaults;
  int asked = 0;
  MainWin::s_showTextEntry = [&](wxTextEntryDialog& dialog, wxString& value) {
    EXPECT_EQ(dialog.GetTitle(), "Scale Display");
    EXPECT_NE(Labels(&dialog).find("Enter a custom display scale (100% - 400%)"), std::string::npos);
    defaults.push_back(dialog.GetValue());
    if (static_cast<std::size_t>(asked) >= answers.size()) return false;
    value = wxString::FromUTF8(answers[static_cast<std::size_t>(asked++)]);
    return true;
  };
  Config::Get().CustomDisplayScale = 2.0;
  // A leading space, no digits or too large a number: asked again.
  answers = {" 150", "abc", "99999999999", "150%"};
  PostCommand(w, 1019);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(defaults.front(), "200");
  EXPECT_DOUBLE_EQ(Config::Get().CustomDisplayScale, 1.5);
  EXPECT_TRUE(Config::Get().UsingCustomDisplayScale);
  // The picture takes the scale; a size event of the window's size before
  // may still come first and fit the picture to it for a moment.
  const auto scaled = [w](double scale) {
    return WaitFor([w, scale] { return w->Picture().Scale() == scale; }, 10, "the picture at the new scale");
  };
  EXPECT_TRUE(scaled(1.5)) << w->Picture().Scale();
  // Below the range: clamped to 1.0.
  answers = {"50"};
  asked = 0;
  defaults.clear();
  PostCommand(w, 1019);
  EXPECT_EQ(defaults.front(), "150");
  EXPECT_DOUBLE_EQ(Config::Get().CustomDisplayScale, 1.0);
  // Cancel changes nothing.
  answers.clear();
  asked = 0;
  PostCommand(w, 1019);
  EXPECT_DOUBLE_EQ(Config::Get().CustomDisplayScale, 1.0);
  // 200%, then back to the stored custom scale.
  Config::Get().CustomDisplayScale = 1.5;
  PostCommand(w, 1015);
  EXPECT_TRUE(scaled(2.0)) << w->Picture().Scale();
  EXPECT_FALSE(Config::Get().UsingCustomDisplayScale);
  PostCommand(w, 1018);
  EXPECT_TRUE(scaled(1.5)) << w->Picture().Scale();
  EXPECT_TRUE(Config::Get().UsingCustomDisplayScale);
  MainWin::s_showTextEntry = original;
  PostCommand(w, 1014);
}

TEST_F(WindowCommandsTest, FullScreenFitsThePicture) {
  MainWin* w = s_window;
  PostCommand(w, 1015);
  const wxSize windowed = w->Display()->GetClientSize();
  PostCommand(w, 1025);
  ASSERT_TRUE(WaitFor([w] { return w->IsFullScreen(); }, 5));
  const wxSize picture = PictureSize(Display(), Config::Get().DisplayBorder);
  const auto fits = [w, picture] {
    const wxSize client = w->GetClientSize();
    return std::min(double(client.x) / picture.x, double(client.y) / picture.y);
  };
  EXPECT_TRUE(WaitFor([&] { return w->GetClientSize().x >= windowed.x && w->Picture().Scale() == fits(); }, 10,
                      "the picture to fit the screen"));
  const wxSize client = w->GetClientSize();
  const double fitted = fits();
  EXPECT_DOUBLE_EQ(w->Picture().Scale(), fitted);
  EXPECT_GE(client.x, windowed.x);
  EXPECT_TRUE(w->GetToolBar()->GetToolState(1025));
  // The picture lies inside the display.
  const wxRect rect = w->Picture().Rect();
  EXPECT_GE(rect.x, 0);
  EXPECT_GE(rect.y, 0);
  EXPECT_LE(rect.GetRight(), w->Display()->GetClientSize().x);
  // Scale items are disabled and Full Screen is ticked.
  w->UpdateMenu(MenuNamed(w, "Display"));
  EXPECT_FALSE(Item(w, 1015)->IsEnabled());
  EXPECT_TRUE(Item(w, 1025)->IsChecked());
  // A scale command only stores the setting; leaving applies it.
  PostCommand(w, 1016);
  EXPECT_DOUBLE_EQ(Config::Get().DisplayScale, 3.0);
  EXPECT_DOUBLE_EQ(w->Picture().Scale(), fitted);
  PostCommand(w, 1014);
  PostCommand(w, 1025);
  ASSERT_TRUE(WaitFor([w] { return !w->IsFullScreen(); }, 5));
  WaitFor([&] { return w->Picture().Scale() == 1.0 && w->Display()->GetClientSize().y == picture.y; }, 10,
          "the window to fit the picture again");
  EXPECT_DOUBLE_EQ(w->Picture().Scale(), 1.0);
  EXPECT_EQ(w->Display()->GetClientSize().y, picture.y);
  EXPECT_TRUE(WaitFor([&] { return w->Picture().Rect().GetSize() == picture; }, 5, "the picture at 1x"))
      << w->Picture().Rect().GetSize().x << "x" << w->Picture().Rect().GetSize().y;
  EXPECT_FALSE(w->GetToolBar()->GetToolState(1025));
  w->UpdateMenu(MenuNamed(w, "Display"));
  EXPECT_TRUE(Item(w, 1015)->IsEnabled());
}

TEST_F(WindowCommandsTest, SavedImagesMatchTheScreen) {
  MainWin* w = s_window;
  PostCommand(w, 1015);  // scale 2: the window's bitmap is twice the size
  PostCommand(w, 1022);  // half the border
  SetPaused(true);
  WaitForNewFrame();
  wxImage seen;
  std::string message;
  std::string wildcard;
  fs::path target;
  MainWin::s_showFileDialog = [&](wxFileDialog& dialog) {
    message = dialog.GetMessage().utf8_string();
    wildcard = dialog.GetWildcard().utf8_string();
    EXPECT_TRUE(dialog.HasFlag(wxFD_SAVE) && dialog.HasFlag(wxFD_OVERWRITE_PROMPT));
    // The picture while the dialog is up (compared with the screen below).
    seen = w->Picture().CopyImage();
    return target.string();
  };
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler());
  // The copy is what the screen shows, one pixel per emulated pixel (tried
  // again when the FLASH phase moved on in between).
  // The copy is the picture the machine shows, with half its border (tried
  // again when the FLASH phase moved on in between).
  EXPECT_TRUE(WaitFor([&] {
    w->Picture().PresentLatest();
    return MaxDifference(w->Picture().CopyImage(), MachinePicture(Display(), 50)) == 0;
  }, 5));
  struct Case {
    const char* name;
    wxBitmapType type;
    int tolerance;  // GIF colours come through the quantiser
  };
  const Case cases[] = {{"shot.png", wxBITMAP_TYPE_PNG, 0},
                        {"SHOT.GIF", wxBITMAP_TYPE_GIF, 8},
                        {"shot.Bmp", wxBITMAP_TYPE_BMP, 0},
                        {"shot.jpeg", wxBITMAP_TYPE_PNG, 0}};
  for (const Case& c : cases) {
    target = Temp(c.name);
    PostCommand(w, 1008);
    EXPECT_EQ(message, "Save Screen Image");
    EXPECT_EQ(wildcard,
              "PNG Image Files (*.png)|*.png|GIF Image Files (*.gif)|*.gif|BMP Image Files "
              "(*.bmp)|*.bmp");
    ASSERT_TRUE(fs::exists(target)) << c.name;
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(target.string(), c.type)) << c.name;
    EXPECT_EQ(saved.GetSize(), PictureSize(Display(), 50));
    EXPECT_LE(MaxDifference(saved, seen), c.tolerance) << c.name;
  }
  // A path that cannot be written: the command's own box.
  {
    target = Temp("shot.png") / "inside.png";
    DialogScript script;
    script.Expect("Unable to save screenshot image file:\n" + target.string(), wxID_OK);
    PostCommand(w, 1008);
    EXPECT_TRUE(script.AllAnswered());
  }
  // With flashing: a GIF from the machine.
  target = Temp("flash.gif");
  PostCommand(w, 1009);
  EXPECT_EQ(message, "Save Screen Image With Flashing");
  EXPECT_EQ(wildcard, "GIF Image Files (*.gif)|*.gif");
  std::ifstream gif(target, std::ios::binary);
  std::string head(6, '\0');
  gif.read(head.data(), 6);
  EXPECT_EQ(head.substr(0, 4), "GIF8");
  // As text: the screen's lines.
  target = Temp("screen.txt");
  PostCommand(w, 1010);
  EXPECT_EQ(message, "Save Screen As Text");
  EXPECT_EQ(wildcard, "Text Files (*.txt)|*.txt|All Files (*.*)|*");
  std::ifstream text(target, std::ios::binary);
  std::stringstream content;
  content << text.rdbuf();
  EXPECT_NE(content.str().find("Sinclair Research Ltd"), std::string::npos) << content.str();
  // Cancelled: nothing written, nothing shown.
  target.clear();
  PostCommand(w, 1010);
  PostCommand(w, 1014);
  PostCommand(w, 1024);
}

TEST_F(WindowCommandsTest, CopiesReachTheClipboard) {
  MainWin* w = s_window;
  SetPaused(true);
  WaitForNewFrame();
  // As text, numbered while Ctrl is held.
  MainWin::s_ctrlHeld = [] { return true; };
  PostCommand(w, 1013);
  std::vector<std::string> lines;
  {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->ScreenToText(lines);
  }
  ASSERT_EQ(lines.size(), 24u);
  std::string text;
  ASSERT_TRUE(GetClipboardText("Test", text, w));
  EXPECT_EQ(text, JoinClipboardLines(lines, true));
  EXPECT_EQ(text.substr(0, 3), " 1:");
  // The picture: offered as a bitmap, no longer as text.
  PostCommand(w, 1012);
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
  wxBitmapDataObject picture;
  EXPECT_TRUE(wxTheClipboard->GetData(picture));
  wxTheClipboard->Close();
  EXPECT_EQ(picture.GetBitmap().GetSize(), w->Picture().CopyImage().GetSize());
  {
    DialogScript script;
    script.Expect("The clipboard's contents are not text.", wxID_OK);
    text = "kept";
    EXPECT_FALSE(GetClipboardText("Spool Clipboard", text, w));
    EXPECT_EQ(text, "kept");
  }
  // Characters above 127 come back as '_'.
  CopyTextToClipboard("caf\xC3\xA9 ok", "Test", w);
  ASSERT_TRUE(GetClipboardText("Test", text, w));
  EXPECT_EQ(text, "caf_ ok");
  // HTML is offered as text/html beside its text.
  CopyHtmlToClipboard("<b>bold</b>", "bold", "Test", w);
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_HTML));
  wxTheClipboard->Close();
  ASSERT_TRUE(GetClipboardText("Test", text, w));
  EXPECT_EQ(text, "bold");
}

TEST_F(WindowCommandsTest, PauseAndMuteToggleTheToolsAndTheSound) {
  MainWin* w = s_window;
  const auto playing = [w] {
    const auto stream = w->GetAudioStream();
    return stream != nullptr && stream->IsPlaying();
  };
  const bool hasSound = w->GetAudioStream() != nullptr;
  PostCommand(w, 1042);
  EXPECT_TRUE(WaitFor([w] { return w->GetToolBar()->GetToolState(1042); }, 5));
  EXPECT_TRUE(Held(w).Host().IsPaused());
  EXPECT_FALSE(playing());
  PostCommand(w, 1042);
  EXPECT_TRUE(WaitFor([w] { return !w->GetToolBar()->GetToolState(1042); }, 5));
  EXPECT_FALSE(Held(w).Host().IsPaused());
  if (hasSound) {
    EXPECT_TRUE(WaitFor(playing, 5));
  }
  PostChecked(w, 1041, true);
  EXPECT_TRUE(Config::Get().Muted);
  EXPECT_TRUE(Held(w).Host().IsMuted());
  EXPECT_TRUE(WaitFor([w] { return w->GetToolBar()->GetToolState(1041); }, 5));
  EXPECT_FALSE(playing());
  // Stored even when the host already has that state.
  Config::Get().Muted = false;
  PostChecked(w, 1041, true);
  EXPECT_TRUE(Config::Get().Muted);
  PostChecked(w, 1041, false);
  EXPECT_FALSE(Held(w).Host().IsMuted());
  EXPECT_TRUE(WaitFor([w] { return !w->GetToolBar()->GetToolState(1041); }, 5));
  if (hasSound) {
    EXPECT_TRUE(WaitFor(playing, 5));
  }
  // Throttle flips the host's flag.
  const bool throttle = Held(w).Host().GetThrottle();
  PostCommand(w, 1044);
  EXPECT_NE(Held(w).Host().GetThrottle(), throttle);
  PostCommand(w, 1044);
  EXPECT_EQ(Held(w).Host().GetThrottle(), throttle);
}

TEST_F(WindowCommandsTest, ModelsChangeThroughTheSubmenu) {
  MainWin* w = s_window;
  wxMenu* machineMenu = MenuNamed(w, "Machine");
  wxMenu* displayMenu = MenuNamed(w, "Display");
  ASSERT_NE(machineMenu, nullptr);
  w->UpdateMenu(machineMenu);
  const std::vector<int32_t> spectrumPeripherals = w->HotPeripheralIds();
  SetPaused(true);
  PostCommand(w, 1046);  // ZX81, and running
  EXPECT_EQ(Held(w).Host().GetMachine()->GetModel(), 7);
  EXPECT_FALSE(Held(w).Host().IsPaused());
  w->UpdateMenu(machineMenu);
  EXPECT_TRUE(Item(w, 1046)->IsChecked());
  ASSERT_FALSE(w->HotPeripheralIds().empty());
  EXPECT_NE(w->HotPeripheralIds(), spectrumPeripherals);
  EXPECT_TRUE(Item(w, 16524)->GetItemLabel().StartsWith("&1  "));
  w->UpdateMenu(displayMenu);
  EXPECT_FALSE(Item(w, 1020)->IsEnabled());
  // Back to a 48K, and the same model again gives a fresh machine.
  PostCommand(w, 1048);
  const int32_t stamp = Held(w).Host().GetMachine()->GetConfigurationStamp();
  w->UpdateMenu(machineMenu);
  EXPECT_EQ(w->HotPeripheralIds(), spectrumPeripherals);
  PostCommand(w, 1048);
  EXPECT_NE(Held(w).Host().GetMachine()->GetConfigurationStamp(), stamp);
  EXPECT_TRUE(Item(w, 1048)->IsChecked());
  w->UpdateMenu(displayMenu);
  EXPECT_TRUE(Item(w, 1020)->IsEnabled());
}

TEST_F(WindowCommandsTest, ResetsAndTheNmiAskFirst) {
  MainWin* w = s_window;
  Config& config = Config::Get();
  for (uint32_t id : {0u, 1u, 8u}) config.messages_shown.erase(id);
  const auto stamp = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->GetConfigurationStamp();
  };
  const auto pending = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->GetZ80().NMIPending;
  };
  SetPaused(true);
  // No keeps the machine; Yes to the hard reset makes a new one.
  int32_t before = stamp();
  {
    DialogScript script;
    script.Expect("Hard reset the 48k ?", wxID_NO);
    script.Expect("Hard reset the 48k ?", wxID_YES);
    PostCommand(w, 1056);
    EXPECT_EQ(stamp(), before);
    PostCommand(w, 1056);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_NE(stamp(), before);
  // Soft reset with Ctrl held asks the hard-reset question.
  MainWin::s_ctrlHeld = [] { return true; };
  {
    DialogScript script;
    script.Expect("Hard reset the 48k ?", wxID_NO);
    PostCommand(w, 1055);
    EXPECT_TRUE(script.AllAnswered());
  }
  MainWin::s_ctrlHeld = [] { return false; };
  {
    DialogScript script;
    script.Expect("Reset the 48k ?", wxID_YES);
    PostCommand(w, 1055);
    EXPECT_TRUE(script.AllAnswered());
  }
  // The NMI: latched on Yes, not on No, nor while the line is held low.
  SetPaused(true);
  {
    DialogScript script;
    script.Expect("Generate an NMI?", wxID_NO);
    script.Expect("Generate an NMI?", wxID_YES);
    PostCommand(w, 1057);
    EXPECT_FALSE(pending());
    PostCommand(w, 1057);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(pending());
  {
    HostGuard guard(*w->Runner());
    velvz80::Z80& z80 = guard.Host().GetMachine()->GetZ80();
    z80.NMIPending = false;
    z80.NMILine = LineState::low;
  }
  // Suppressed earlier: runs at once without asking.
  config.MarkMessageShown(8);
  PostCommand(w, 1057);
  EXPECT_FALSE(pending());
  {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->GetZ80().NMILine = LineState::high;
  }
  PostCommand(w, 1057);
  EXPECT_TRUE(pending());
  {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->GetZ80().NMIPending = false;
  }
  config.messages_shown.erase(8);
}

TEST_F(WindowCommandsTest, HotPeripheralsAndTheirFeatures) {
  MainWin* w = s_window;
  wxMenu* machineMenu = MenuNamed(w, "Machine");
  w->UpdateMenu(machineMenu);
  const std::vector<int32_t>& ids = w->HotPeripheralIds();
  const auto multiface = std::find(ids.begin(), ids.end(), static_cast<int32_t>(PeripheralId::multiface));
  ASSERT_NE(multiface, ids.end());
  const int command = 16524 + static_cast<int>(multiface - ids.begin());
  const auto attached = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->IsPeripheralAttached(static_cast<int32_t>(PeripheralId::multiface));
  };
  const std::size_t fixedItems = machineMenu->GetMenuItemCount();
  // Refused while an input recording is made; the menu is disabled.
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartRecording(), Status::ok);
  }
  w->UpdateMenu(machineMenu);
  for (int id : {1055, 1056, 1057, command}) EXPECT_FALSE(Item(w, id)->IsEnabled()) << id;
  {
    DialogScript script;
    script.Expect("Cannot attach or remove peripherals while recording is in progress", wxID_OK);
    script.Expect("Cannot change the machine while an RZX recording is in progress", wxID_OK);
    PostChecked(w, command, true);
    PostCommand(w, 1047);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_FALSE(attached());
  EXPECT_EQ(Held(w).Host().GetMachine()->GetModel(), 1);
  {
    HostGuard guard(*w->Runner());
    guard.Host().Recording().GetRZXGenerator().DeleteRecording();
    ASSERT_TRUE(guard.Host().Recording().GetRZXGenerator().IsIdle());
  }
  // Attached: ticked, and its button appears after the fixed items.
  PostChecked(w, command, true);
  EXPECT_TRUE(attached());
  w->UpdateMenu(machineMenu);
  EXPECT_TRUE(Item(w, command)->IsChecked());
  EXPECT_TRUE(Item(w, command)->IsEnabled());
  ASSERT_FALSE(w->FeatureEntries().empty());
  const auto& [featureId, entry] = *w->FeatureEntries().begin();
  EXPECT_EQ(featureId, 16625);
  EXPECT_EQ(entry.peripheral, static_cast<int32_t>(PeripheralId::multiface));
  EXPECT_TRUE(machineMenu->FindItemByPosition(fixedItems)->IsSeparator());
  EXPECT_EQ(Item(w, 16625)->GetItemLabelText(),
            wxString::FromUTF8(PeripheralName(PeripheralId::multiface) + " : " +
                               PeripheralFeatureName(static_cast<PeripheralFeature>(entry.feature))));
  PostCommand(w, 16625);  // the button: nothing to see but no harm
  PostCommand(w, 16644);  // not in the map: nothing
  // Detached: the items and the separator go at the next opening.
  PostChecked(w, command, false);
  EXPECT_FALSE(attached());
  w->UpdateMenu(machineMenu);
  EXPECT_FALSE(Item(w, command)->IsChecked());
  EXPECT_TRUE(w->FeatureEntries().empty());
  EXPECT_EQ(machineMenu->GetMenuItemCount(), fixedItems);
}

TEST_F(WindowCommandsTest, MenusShowTheStateOfA48K) {
  MainWin* w = s_window;
  Config& config = Config::Get();
  config.DisplayBorder = 75;
  config.CustomDisplayScale = 2.5;
  config.ViewExecutionTimes = true;
  w->ApplyDisplaySize();
  for (const bool paused : {false, true}) {
    SetPaused(paused);
    // Opening a menu of the menu bar is noted until it closes.
    wxMenu* help = MenuNamed(w, "Help");
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, help);
    w->GetEventHandler()->ProcessEvent(open);
    EXPECT_TRUE(w->IsMenuOpen());
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, help);
    w->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(w->IsMenuOpen());
    for (const char* title : {"File", "Edit", "Display", "View", "Machine", "Tools", "Help"}) {
      wxMenu* menu = MenuNamed(w, title);
      ASSERT_NE(menu, nullptr) << title;
      w->UpdateMenu(menu);
    }
    EXPECT_EQ(Item(w, 1042)->IsChecked(), paused);
    EXPECT_EQ(Item(w, 1041)->IsEnabled(), !paused);
    EXPECT_EQ(Item(w, 1041)->IsChecked(), Held(w).Host().IsMuted());
    EXPECT_TRUE(Item(w, 1048)->IsChecked());
    EXPECT_FALSE(Item(w, 1047)->IsChecked());
    EXPECT_EQ(Item(w, 1044)->IsChecked(), Held(w).Host().GetThrottle());
    for (int id : {1055, 1056, 1057}) EXPECT_TRUE(Item(w, id)->IsEnabled()) << id;
    EXPECT_FALSE(Item(w, 1054)->IsEnabled());
    EXPECT_TRUE(Item(w, 1014)->IsChecked());
    EXPECT_TRUE(Item(w, 1023)->IsChecked());
    EXPECT_TRUE(Item(w, 1020)->IsEnabled());
    EXPECT_FALSE(Item(w, 1025)->IsChecked());
    EXPECT_EQ(Item(w, 1018)->GetItemLabelText(), "Scale Display Custom (250%)");
    EXPECT_TRUE(Item(w, 1018)->GetItemLabel().Lower().EndsWith("alt+shift+5"))
        << Item(w, 1018)->GetItemLabel();
    EXPECT_TRUE(Item(w, 1039)->IsChecked());
    EXPECT_EQ(Item(w, 1040)->IsEnabled(), w->IsInfoBarShown());
    for (int id : {1069, 1072, 1074, 1076}) EXPECT_FALSE(Item(w, id)->IsEnabled()) << id;
  }
  SetPaused(false);
  // View Execution Time follows its item.
  PostChecked(w, 1039, false);
  EXPECT_FALSE(config.ViewExecutionTimes);
  // The copy accelerator follows ShiftKeys.
  const auto accel = [w] {
    std::unique_ptr<wxAcceleratorEntry> entry(Item(w, 1012)->GetAccel());
    return entry ? entry->ToString().Lower().utf8_string() : std::string();
  };
  EXPECT_EQ(accel(), "alt+ctrl+c");
  config.ShiftKeys = 0;
  WaitFor([&] { return accel() == "ctrl+c"; }, 10, "the copy shortcut to follow ShiftKeys");
  EXPECT_EQ(accel(), "ctrl+c");
  config.ShiftKeys = 1;
  WaitFor([&] { return accel() == "alt+ctrl+c"; }, 10, "the copy shortcut to follow ShiftKeys back");
  // The title carries the version when asked.
  EXPECT_EQ(w->GetTitle(), "Velvane");
  config.gen_show_version_num = true;
  WaitFor([w] { return w->GetTitle().StartsWith("Velvane 2."); }, 10, "the title to carry the version");
  EXPECT_TRUE(w->GetTitle().StartsWith("Velvane 2."));
  config.gen_show_version_num = false;
  WaitFor([w] { return w->GetTitle() == "Velvane"; }, 10, "the title without the version");
  EXPECT_EQ(w->GetTitle(), "Velvane");
  config.DisplayBorder = 100;
  w->ApplyDisplaySize();
}

}  // namespace
