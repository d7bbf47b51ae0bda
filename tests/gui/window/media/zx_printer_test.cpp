// The ZX Printer window in the real main window: its layout, the roll as the
// ROM prints it, feeds and clearing, roll files saved and loaded, refused
// files, and the image commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/zx_printer.h"
#include "core/z80/z80.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "media/zx_printer_win.h"
#include "test_support.h"
#include "tool_windows.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

constexpr uint32_t kPrinterBit = 1u << static_cast<uint32_t>(PeripheralId::zx_printer);

// Rows whose dot r % 256 is printed, so that every row differs.
std::vector<uint8_t> DiagonalRoll(std::size_t rows) {
  std::vector<uint8_t> bytes(rows * 32, 0);
  for (std::size_t r = 0; r < rows; ++r) bytes[r * 32 + (r % 256) / 8] = static_cast<uint8_t>(1u << (r % 8));
  return bytes;
}

class ZXPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("zxprinter");
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
  }
  void TearDown() override { CloseMainWindow(w); }

  template <class F>
  auto WithHost(F f) {
    HostGuard guard(*w->Runner());
    return f(guard.Host());
  }
  void SetPrinter(bool attached) {
    WithHost([&](MachineHost& host) { return host.SetPeripherals(attached ? kPrinterBit : 0, attached, false); });
  }
  template <class F>
  auto WithPrinter(F f) {
    return WithHost([&](MachineHost& host) {
      ZXPrinter* printer = GetZXPrinter(*host.GetMachine());
      EXPECT_NE(printer, nullptr);
      return f(*printer);
    });
  }
  ZXPrinterWin* Open() {
    PostCommand(w, tool_windows::CommandOfWindow(ToolWindowId::ZXPrinterWin));
    auto* win = dynamic_cast<ZXPrinterWin*>(w->GetToolWindow(ToolWindowId::ZXPrinterWin));
    EXPECT_NE(win, nullptr);
    return win;
  }
  static wxString Status(ZXPrinterWin* win) { return win->GetStatusBar()->GetStatusText(0); }
  static ::testing::AssertionResult StatusIs(ZXPrinterWin* win, const wxString& text) {
    if (WaitFor([&] { return Status(win) == text; }, 5)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status \"" << Status(win).utf8_string() << "\"";
  }
  static void Command(ZXPrinterWin* win, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(win);
    win->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  }
  static void OpenMenu(ZXPrinterWin* win, std::size_t index) {
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, win->GetMenuBar()->GetMenu(index));
    win->GetEventHandler()->ProcessEvent(open);
  }
  static wxImage View(ZXPrinterWin* win) { return win->RollBitmap().ConvertToImage(); }
  static bool Black(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
  }
  static bool Grey(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 200 && image.GetBlue(x, y) == 200;
  }
  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    velvtest::WriteFileBytes(dir / name, bytes);
    return dir / name;
  }

  fs::path dir;
  MainWin* w = nullptr;
};

TEST_F(ZXPrinterTest, LayoutIsAFixedPaperAreaWithItsCommands) {
  ZXPrinterWin* win = Open();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->GetTitle(), "ZX Printer");
  EXPECT_EQ(win->GetClientSize(), wxSize(256, 200));
  const long style = win->GetWindowStyleFlag();
  EXPECT_FALSE(style & wxRESIZE_BORDER);
  EXPECT_FALSE(style & (wxMAXIMIZE_BOX | wxMINIMIZE_BOX));
  EXPECT_FALSE(win->GetStatusBar()->GetWindowStyleFlag() & wxSTB_SIZEGRIP);
  EXPECT_TRUE(win->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);

  wxMenuBar* bar = win->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "File");
  EXPECT_EQ(bar->GetMenuLabel(1), "Edit");
  EXPECT_EQ(bar->FindItem(1005)->GetItemLabelText(), "Close");
  EXPECT_EQ(bar->FindItem(wxID_CLOSE), nullptr);
  EXPECT_EQ(bar->FindItem(wxID_COPY)->GetItemLabelText(), "Copy");
  EXPECT_NE(bar->GetMenu(0)->FindItem("Recent Paper Rolls"), wxNOT_FOUND);
  wxToolBar* tools = win->GetToolBar();
  for (int id : {1003, 1001, 1002, 1006, 1007}) EXPECT_NE(tools->FindById(id), nullptr) << id;
  EXPECT_EQ(tools->FindById(1004), nullptr);
  EXPECT_EQ(tools->FindById(1007)->GetLongHelp(), "Scrolls the paper up one character (8 lines)");
}

TEST_F(ZXPrinterTest, FollowsThePrinterAsItComesFeedsAndIsCleared) {
  SetPrinter(false);
  ZXPrinterWin* win = Open();
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(StatusIs(win, "ZX Printer Not Present"));
  EXPECT_TRUE(Grey(View(win), 0, 199));
  OpenMenu(win, 0);
  OpenMenu(win, 1);
  wxMenuBar* bar = win->GetMenuBar();
  EXPECT_FALSE(bar->IsEnabled(1001) || bar->IsEnabled(1002) || bar->IsEnabled(1006) || bar->IsEnabled(wxID_COPY));
  Command(win, 1006);  // nothing without a printer

  SetPrinter(true);
  ASSERT_TRUE(StatusIs(win, "Roll empty"));
  Command(win, 1006);
  ASSERT_TRUE(StatusIs(win, "Roll Length 1*"));
  Command(win, 1007);
  ASSERT_TRUE(StatusIs(win, "Roll Length 9*"));
  OpenMenu(win, 0);
  OpenMenu(win, 1);
  EXPECT_TRUE(bar->IsEnabled(1001) && bar->IsEnabled(1002) && bar->IsEnabled(1004) && bar->IsEnabled(wxID_COPY));

  // 10 rows fill the bottom ten lines; 300 rows show their newest 200.
  WithPrinter([](ZXPrinter& p) { return p.SetRoll(DiagonalRoll(10)); });
  ASSERT_TRUE(StatusIs(win, "Roll Length 10"));
  wxImage view = View(win);
  EXPECT_TRUE(Black(view, 0, 190));
  EXPECT_TRUE(Black(view, 9, 199));
  EXPECT_TRUE(Grey(view, 10, 199));
  EXPECT_TRUE(Grey(view, 0, 189));
  WithPrinter([](ZXPrinter& p) { return p.SetRoll(DiagonalRoll(300)); });
  ASSERT_TRUE(StatusIs(win, "Roll Length 300"));
  view = View(win);
  EXPECT_TRUE(Black(view, 100, 0));
  EXPECT_TRUE(Black(view, 299 % 256, 199));

  // A same roll refreshed again is not redrawn; an unrelated code is ignored.
  const uint32_t renders = win->RenderCount();
  win->Notify(7, 0);
  EXPECT_FALSE(win->IsRefreshPending());
  win->Notify(15, 0);
  WaitFor([&] { return !win->IsRefreshPending(); }, 10, "the refresh at idle time");
  RunPendingEvents();
  EXPECT_EQ(win->RenderCount(), renders);

  // Clearing a modified roll asks first; No keeps it, Yes empties it.
  Command(win, 1006);
  ASSERT_TRUE(StatusIs(win, "Roll Length 301*"));
  {
    DialogScript script;
    script.Expect("discard the changes made to the paper roll", wxID_NO);
    Command(win, 1003);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(WithPrinter([](ZXPrinter& p) { return p.GetRoll().size(); }), 301u);
  {
    DialogScript script;
    script.Expect("discard the changes made to the paper roll", wxID_YES);
    Command(win, 1003);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(StatusIs(win, "Roll empty*"));
  // An unmodified roll is cleared without a question.
  WithPrinter([](ZXPrinter& p) { return p.SetRoll(DiagonalRoll(3)); });
  Command(win, 1003);
  ASSERT_TRUE(StatusIs(win, "Roll empty*"));
}

TEST_F(ZXPrinterTest, RomPrintingShowsOnThePaper) {
  SetPrinter(true);
  ZXPrinterWin* win = Open();
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(StatusIs(win, "Roll empty"));
  // The ROM must have set its system variables up: FRAMES counts.
  ASSERT_TRUE(WaitFor([&] {
    return WithHost([](MachineHost& host) { return host.GetMachine()->ReadWord(23672) > 50; });
  }, 20));
  // What COPY does: the ROM sends the 176 pixel rows of the screen's top
  // 22 lines to the printer; the screen holds four dots of every eight.
  WithHost([](MachineHost& host) {
    Machine& m = *host.GetMachine();
    for (uint16_t a = 0x4000; a < 0x5800; ++a) m.WriteByte(a, 0xF0);
    const uint8_t code[] = {0xCD, 0xAC, 0x0E, 0x18, 0xFE};  // CALL COPY; JR $
    for (uint16_t i = 0; i < sizeof code; ++i) m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    m.GetZ80().PC = 0x8000;
    m.GetZ80().Halted = false;
    return 0;
  });
  // The paper moves at the printer's own pace: a few seconds for 176 rows.
  ASSERT_TRUE(WaitFor([&] { return Status(win) == "Roll Length 176*"; }, 30)) << Status(win).utf8_string();
  // Away from the main window, whose display shows the same pattern.
  win->Move(960, 640);
  DeliverInput();
  // The newest rows hold the screen's dots.
  const wxImage view = View(win);
  int dots = 0;
  for (int y = 192; y < 200; ++y) {
    for (int x = 0; x < 8; ++x) dots += Black(view, x, y);
  }
  EXPECT_EQ(dots, 32);
  EXPECT_TRUE(Black(view, 3, 199) && !Black(view, 4, 199) && Grey(view, 0, 23));
  // The window draws the view: rendered off the screen, which reads the
  // same whatever the X server gives back, the newest rows where the view
  // has them.
  const auto matches = [&](const wxImage& shot, int y0) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (shot.GetRed(x, y0 + y) != view.GetRed(x, 192 + y)) return false;
      }
    }
    return true;
  };
  wxBitmap drawn(win->GetClientSize().x, win->GetClientSize().y, 24);
  {
    wxMemoryDC dc(drawn);
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    win->Draw(dc);
  }
  EXPECT_TRUE(matches(drawn.ConvertToImage(), 192));
  // And the screen shows it too, where the X server reads the window back
  // at all (under load a virtual server may give black for everything).
  const auto allBlack = [&](const wxImage& shot) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (!Black(shot, x, y)) return false;
      }
    }
    return true;
  };
  wxImage shot;
  const bool shown = WaitFor(
      [&] {
        win->Raise();
        win->PaintNow();
        DeliverInput();  // drawn by the X server
        shot = Screenshot(win, wxRect(0, 192, 8, 8));
        return shot.IsOk() && matches(shot, 0);
      },
      10);
  EXPECT_TRUE(shown || (shot.IsOk() && allBlack(shot))) << "the screen does not show the paper as drawn";
}

TEST_F(ZXPrinterTest, SavedRollLoadsBackAndBadFilesAreRefused) {
  SetPrinter(true);
  ZXPrinterWin* win = Open();
  ASSERT_NE(win, nullptr);
  const std::vector<uint8_t> roll = DiagonalRoll(500);
  WithPrinter([&](ZXPrinter& p) {
    EXPECT_TRUE(p.SetRoll(roll));
    p.FeedPaper(1);
    return 0;
  });
  ASSERT_TRUE(StatusIs(win, "Roll Length 501*"));
  const fs::path saved = dir / "roll.zxprl";
  {
    DialogScript script;
    script.ExpectFile("Save ZX Printer Roll", saved.string());
    Command(win, 1002);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(StatusIs(win, "Roll Length 501"));
  EXPECT_EQ(Config::Get().recent_printer_rolls.Items().front(), saved);
  const std::vector<uint8_t> expected = WithPrinter([](ZXPrinter& p) { return p.GetRollBytes(); });
  WithPrinter([](ZXPrinter& p) {
    p.FeedPaper(2);
    return 0;
  });
  ASSERT_TRUE(StatusIs(win, "Roll Length 503*"));
  {
    DialogScript script;
    script.ExpectFile("Load ZX Printer Roll", saved.string());
    Command(win, 1001);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(StatusIs(win, "Roll Length 501"));
  EXPECT_EQ(WithPrinter([](ZXPrinter& p) { return p.GetRollBytes(); }), expected);

  // The recent list's entry loads the file again.
  OpenMenu(win, 0);
  wxMenuItem* recent = win->GetMenuBar()->FindItem(ZXPrinterWin::kFirstRecentId);
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE(recent->GetItemLabel().Contains(wxString::FromUTF8(saved.string())));
  WithPrinter([](ZXPrinter& p) { return p.SetRoll(DiagonalRoll(4)); });
  ASSERT_TRUE(StatusIs(win, "Roll Length 4"));
  Command(win, ZXPrinterWin::kFirstRecentId);
  ASSERT_TRUE(StatusIs(win, "Roll Length 501"));

  // A file that cannot be written is named in the save error.
  {
    DialogScript script;
    const fs::path bad = saved / "x.zxprl";
    script.ExpectFile("Save ZX Printer Roll", bad.string());
    script.Expect("Unable to save paper roll file:\n" + bad.string(), wxID_OK);
    Command(win, 1002);
    EXPECT_TRUE(script.AllAnswered());
  }

  // Refused files leave the roll and say why.
  std::vector<uint8_t> truncated = velvtest::ReadFileBytes(saved);
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> bomb = zx_printer::EncodeRollBlock(std::vector<uint8_t>(64, 0), true);
  bomb[12] = 0;
  bomb[13] = 0;
  bomb[14] = 0;
  bomb[15] = 0x40;  // declares 1 GiB of rows
  // A small deflate stream of far more rows than a roll holds.
  std::vector<uint8_t> huge = zx_printer::EncodeRollBlock(std::vector<uint8_t>(4u << 20, 0), true);
  const std::string text = "This is not a paper roll at all.\n";
  struct Case {
    fs::path file;
    const char* message;
  } cases[] = {
      {Write("text.zxprl", std::vector<uint8_t>(text.begin(), text.end())), "Object is malformed"},
      {Write("cut.zxprl", truncated), "Object is malformed"},
      {Write("huge.zxprl", huge), "Object is malformed"},
      {Write("declared.zxprl", bomb), "Too big"},
  };
  for (const Case& c : cases) {
    DialogScript script;
    script.ExpectFile("Load ZX Printer Roll", c.file.string());
    script.Expect(std::string("Unable to load paper roll file:\n") + c.file.string(), wxID_OK);
    Command(win, 1001);
    EXPECT_TRUE(script.AllAnswered()) << c.file;
    if (!script.Shown().empty()) {
      EXPECT_NE(script.Shown().back().find(c.message), std::string::npos) << script.Shown().back();
    }
    EXPECT_EQ(WithPrinter([](ZXPrinter& p) { return p.GetRollBytes(); }), expected) << c.file;
  }
  EXPECT_EQ(Config::Get().recent_printer_rolls.Items().front(), saved);
}

TEST_F(ZXPrinterTest, ImagesFollowTheEndingOfTheChosenPath) {
  SetPrinter(true);
  ZXPrinterWin* win = Open();
  ASSERT_NE(win, nullptr);
  WithPrinter([](ZXPrinter& p) { return p.SetRoll(DiagonalRoll(500)); });
  ASSERT_TRUE(StatusIs(win, "Roll Length 500"));
  Config::Get().ZXPrinterExportLines = 1;
  const fs::path pbm = dir / "ROLL.PBM";
  const fs::path jpg = dir / "roll.jpg";
  const fs::path bmp = dir / "roll.Bmp";
  for (const fs::path& path : {pbm, jpg, bmp}) {
    DialogScript script;
    script.ExpectFile("Save ZX Printer Roll Image", path.string());
    Command(win, 1004);
    EXPECT_TRUE(script.AllAnswered()) << path;
  }
  const std::vector<uint8_t> text = velvtest::ReadFileBytes(pbm);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 2), "P1");
  EXPECT_NE(std::string(text.begin(), text.begin() + 40).find("256 500"), std::string::npos);
  const std::vector<uint8_t> png = velvtest::ReadFileBytes(jpg);
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  wxImage image;
  ASSERT_TRUE(image.LoadFile(jpg.string(), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(image.GetSize(), wxSize(768, 192));
  EXPECT_EQ(image.GetRed(0, 0), 0);
  ASSERT_TRUE(image.LoadFile(bmp.string(), wxBITMAP_TYPE_BMP));
  EXPECT_EQ(image.GetSize(), wxSize(768, 192));

  // Copy puts the roll on the clipboard as a picture.
  Command(win, wxID_COPY);
  {
    wxClipboardLocker locker;
    ASSERT_FALSE(!locker);
    wxBitmapDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    EXPECT_EQ(data.GetBitmap().GetSize(), wxSize(768, 192));
  }

  // A path under a regular file cannot be written.
  DialogScript script;
  const fs::path bad = jpg / "x.png";
  script.ExpectFile("Save ZX Printer Roll Image", bad.string());
  script.Expect("Unable to save printer image:", wxID_OK);
  Command(win, 1004);
  EXPECT_TRUE(script.AllAnswered());
  Config::Get().ZXPrinterExportLines = 0;
}

}  // namespace
