// The "Memory" window on the real main window's host: four tabs at SP,
// an increment from the dump's context menu (byte, notification, status
// line and the changed mark on the screen), Follow, "Hexadecimal Display"
// reaching every window, MainWin::OpenMemory, the menus' states, and a
// host without a machine.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/z80_registers.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "debugger/debugger_reg_win.h"
#include "machine_run_thread.h"
#include "memory/memory_dump_view.h"
#include "memory/memory_page.h"
#include "memory/memory_win.h"
#include "memory/theme_palette.h"
#include "../gui_fixture.h"

namespace {

using namespace guitest;

// Counts MemoryEdited notifications, whatever value they carry, for as long as it lives. It adds
// itself to the host when made and removes itself when destroyed, so it must go before the host
// does; as a local of a test it is gone before TearDown closes the window. The mutex lets Notify
// and Edits() run on different threads.
class EditRecorder : public IObserver {
 public:
  explicit EditRecorder(HostHandle host) : m_host(host) { m_host.AddObserver(this); }
  ~EditRecorder() { m_host.RemoveObserver(this); }
  void Notify(int code, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (code == ToCode(ObserverEvent::MemoryEdited)) ++m_edits;
  }
  int Edits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_edits;
  }

 private:
  HostHandle m_host;
  std::mutex m_mutex;
  int m_edits = 0;
};

// Delivers the command straight to the target and then runs what it queued, so callers can check
// the results at once. The checked state travels in the event's int, where a handler's IsChecked()
// reads it; the menu item itself is not touched.
void SendMenu(wxEvtHandler* target, int id, bool checked = false) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetInt(checked ? 1 : 0);
  target->ProcessEvent(event);
  RunPendingEvents();
}

// Opens the main window with a paused 48K for each test and puts the debugger settings back
// afterwards. The tests go through Host(), Byte() and SetByte(), and take the host's guard for
// short scopes when they need more.
class MemoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& c = Config::Get();
    m_saved.memory_tabs = c.memory_tabs;
    m_saved.track = c.DebuggerTrackChangedMemory;
    m_saved.expire = c.DebuggerAutoExpireTrackedMemory;
    m_saved.whileRunning = c.DebuggerUpdateMemoryWhileRunning;
    m_saved.full = c.DebuggerShowFullAddress;
    m_saved.native = c.DebuggerViewNativeCharset;
    // Saved although SetUp does not change it, because the test of "Hexadecimal Display" does.
    m_saved.hex = c.DebuggerResolveInHex;
    // With no stored tabs the window has no saved expressions or names to bring back, so it opens
    // with its defaults.
    c.memory_tabs.tabs.clear();
    c.DebuggerTrackChangedMemory = true;
    // Change marks must not run out by themselves: the increment test looks at them over several
    // waits and then clears them by command.
    c.DebuggerAutoExpireTrackedMemory = false;
    c.DebuggerUpdateMemoryWhileRunning = false;
    c.DebuggerShowFullAddress = false;
    c.DebuggerViewNativeCharset = false;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
    // From here on the program does not run, so the stack pointer and the memory stay as a test
    // reads or sets them.
    SetPaused(true);
  }
  // The window closes before the settings are restored, so whatever it stores on the way out is
  // overwritten.
  void TearDown() override {
    CloseMainWindow(w);
    Config& c = Config::Get();
    c.memory_tabs = m_saved.memory_tabs;
    c.DebuggerTrackChangedMemory = m_saved.track;
    c.DebuggerAutoExpireTrackedMemory = m_saved.expire;
    c.DebuggerUpdateMemoryWhileRunning = m_saved.whileRunning;
    c.DebuggerShowFullAddress = m_saved.full;
    c.DebuggerViewNativeCharset = m_saved.native;
    c.DebuggerResolveInHex = m_saved.hex;
  }
  HostHandle Host() { return w->Host(); }
  void SetPaused(bool paused) {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(paused);
  }
  uint8_t Byte(uint16_t address) {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->ReadByte(address);
  }
  void SetByte(uint16_t address, uint8_t value) {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->WriteByte(address, value);
  }
  // Returns null when the window did not open, so callers assert on the result. Otherwise it waits
  // until the first tab has painted once, which gives the tests that compare paint counts a
  // settled start.
  DebuggerMemory* Open() {
    PostCommand(w, 1033);
    auto* memory = dynamic_cast<DebuggerMemory*>(w->GetToolWindow(ToolWindowId::DebuggerMemory));
    if (memory != nullptr) {
      memory->Raise();
      WaitFor([memory] { return memory->GetTab(1)->GetDump()->GetPaintCount() > 0; }, 10);
    }
    return memory;
  }
  bool Enabled(wxMenu* menu, int id) { return menu->FindItem(id)->IsEnabled(); }
  // Sends the event of a menu being opened without showing the menu, since that is when the window
  // refreshes the items' states. The index counts from 0 along the menu bar: 1 is Edit, 2 is View.
  void OpenMenu(DebuggerMemory* memory, int index) {
    wxMenu* menu = memory->GetMenuBar()->GetMenu(static_cast<size_t>(index));
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, menu);
    memory->ProcessWindowEvent(event);
  }

  MainWin* w = nullptr;

 private:
  struct Saved {
    MemoryTabList memory_tabs;
    bool track, expire, whileRunning, full, native, hex;
  } m_saved{};
};

TEST_F(MemoryWindowTest, OpensWithFourTabsAtTheStackPointer) {
  uint16_t sp = 0;
  {
    // The guard has a scope of its own, so the host is free again before the window opens and
    // needs it.
    HostGuard guard(*w->Runner());
    sp = guard.Host().GetMachine()->GetZ80().SP;
  }
  DebuggerMemory* memory = Open();
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetTitle(), "Memory");
  ASSERT_EQ(memory->GetNotebook()->GetPageCount(), 4u);
  // Tabs are numbered from 1 and notebook pages from 0, hence the tab - 1.
  for (int tab = 1; tab <= 4; ++tab) {
    EXPECT_EQ(memory->GetNotebook()->GetPageText(static_cast<size_t>(tab - 1)), wxString::Format("Memory %d", tab));
    EXPECT_EQ(memory->GetTab(tab)->GetDump()->GetTopAddress(), sp) << tab;
    // Asks with count(), because operator[] would add the missing entry and hide that the window
    // had not made it.
    EXPECT_EQ(Config::Get().memory_tabs.tabs.count(tab), 1u);
  }
  EXPECT_EQ(memory->GetSelectedTab(), memory->GetTab(1));
  DebuggerMemoryPage* first = memory->GetTab(1);
  EXPECT_TRUE(WaitFor([first] { return first->GetStatusLine().StartsWith("Address: "); }, 5));
  // A 48K: one ROM, so no ROM choice; RAM pages 0, 2 and 5.
  auto* rom = dynamic_cast<wxChoice*>(first->FindWindow(DebuggerMemPageForm::kRomChoiceId));
  auto* ram = dynamic_cast<wxChoice*>(first->FindWindow(DebuggerMemPageForm::kRamChoiceId));
  EXPECT_FALSE(rom->IsEnabled());
  ASSERT_EQ(ram->GetCount(), 3u);
  EXPECT_EQ(ram->GetString(2), "RAM Page 5");
  // Nothing pages: the choice shows the page at 0xC000, as on a 128K.
  EXPECT_EQ(ram->GetStringSelection(), "RAM Page 0");

  // Paused: everything on; running: the finds and Go To Address off, Poke
  // and Edit Tab Name on.
  wxMenu* edit = memory->GetMenuBar()->GetMenu(1);
  wxMenu* view = memory->GetMenuBar()->GetMenu(2);
  OpenMenu(memory, 1);
  OpenMenu(memory, 2);
  EXPECT_TRUE(Enabled(edit, DebuggerMemForm::kFindId));
  EXPECT_TRUE(Enabled(view, DebuggerMemForm::kGoToAddressId));
  EXPECT_TRUE(view->IsChecked(DebuggerMemForm::kTrackChangesId));
  // The items keep the states of the last opening, so both menus are opened again after the
  // machine starts to run.
  SetPaused(false);
  OpenMenu(memory, 1);
  OpenMenu(memory, 2);
  for (const int id : {DebuggerMemForm::kFindId, DebuggerMemForm::kFindReplaceId, DebuggerMemForm::kWriteId}) {
    EXPECT_FALSE(Enabled(edit, id)) << id;
  }
  EXPECT_TRUE(Enabled(edit, DebuggerMemForm::kPokeId));
  EXPECT_TRUE(Enabled(edit, DebuggerMemForm::kEditTabNameId));
  EXPECT_FALSE(Enabled(view, DebuggerMemForm::kGoToAddressId));
  EXPECT_FALSE(Enabled(view, DebuggerMemForm::kGoToSymbolId));
  SetPaused(true);

  // Closing leaves nothing behind; the main window forgets it.
  PostCommand(memory, wxID_CLOSE);
  EXPECT_TRUE(WaitFor([this] { return w->GetToolWindow(ToolWindowId::DebuggerMemory) == nullptr; }, 5));
}

TEST_F(MemoryWindowTest, IncrementFromTheContextMenuMarksTheByteOnScreen) {
  SetByte(0x8000, 0x41);
  DebuggerMemory* memory = Open();
  ASSERT_NE(memory, nullptr);
  DebuggerMemoryPageDump* dump = memory->GetTab(1)->GetDump();
  dump->SetTopAddress(0x8000);
  // Waits for a paint at the new top address, so that the increment is the first change after it.
  // The check for stamps below makes sure no older mark can pass for the new one.
  const uint64_t before = dump->GetPaintCount();
  ASSERT_TRUE(WaitFor([dump, before] { return dump->GetPaintCount() > before; }, 5));
  ASSERT_FALSE(dump->HasChangeStamps());

  EditRecorder recorder(Host());
  // Taken before the command, so that a repaint which happens inside SendMenu counts as well.
  const uint64_t painted = dump->GetPaintCount();
  // Acts on the byte at the cursor, which stands on the new top address: 0x41 becomes 0x42, the 66
  // in the status line.
  SendMenu(dump, DebuggerMemoryPageDump::kIdIncrement);
  EXPECT_EQ(Byte(0x8000), 0x42);
  EXPECT_EQ(recorder.Edits(), 1);
  // The window repaints on the notification, and the paint marks the byte.
  ASSERT_TRUE(WaitFor([dump, painted] { return dump->GetPaintCount() > painted; }, 5));
  const PageDescriptor at = dump->GetCursorAddress();
  EXPECT_EQ(at.address, 0x8000);
  EXPECT_TRUE(dump->IsMarkedChanged(at));
  DebuggerMemoryPage* tab = memory->GetTab(1);
  EXPECT_TRUE(WaitFor([tab] { return tab->GetStatusLine().Contains("= $42 (66)"); }, 5))
      << tab->GetStatusLine();

  // The byte's digits are drawn in the changed colour: rendered off the
  // screen, which reads the same whatever the X server gives back.
  const wxColour changed = GetThemePalette()[5];
  // The first cell of the first row, the byte at 0x8000. The rectangle leaves out the cell's two
  // leftmost pixels and still ends at the right edge of the second digit: with characters 8 wide
  // it starts at x + 2 and is 14 wide.
  const wxPoint cell = dump->HexCellPosition(0, 0);
  const wxRect digits(cell.x + 2, cell.y, 2 * dump->GetCharWidth() - 2, dump->GetCharHeight());
  // Counts the pixels near a colour, each channel less than 40 away, because smoothed text has
  // blended shades. For pure red, a red value of 216 still counts and 215 does not.
  const auto count = [&](const wxImage& shot, const wxColour& colour) {
    int n = 0;
    for (int y = 0; y < shot.GetHeight(); ++y) {
      for (int x = 0; x < shot.GetWidth(); ++x) {
        n += std::abs(shot.GetRed(x, y) - colour.Red()) < 40 && std::abs(shot.GetGreen(x, y) - colour.Green()) < 40 &&
             std::abs(shot.GetBlue(x, y) - colour.Blue()) < 40;
      }
    }
    return n;
  };
  const wxSize client = dump->GetClientSize();
  const auto drawn = [&] {
    wxBitmap bitmap(client.x, client.y, 24);
    {
      // The inner scope ends the DC before the bitmap is converted; a bitmap still selected into a
      // DC must not be read.
      wxMemoryDC dc(bitmap);
      dump->Draw(dc, client.x, client.y);
    }
    return bitmap.ConvertToImage().GetSubImage(digits);
  };
  EXPECT_GT(count(drawn(), changed), 0) << "the changed byte is not drawn in the changed colour";
  // And the screen shows it too, where the X server reads the view back at
  // all (under load a virtual server may give black for everything).
  wxImage shot;
  // Each try raises the window, repaints it and takes a new picture. The last one stays in shot
  // for the check below.
  const bool shown = WaitFor(
      [&] {
        memory->Raise();
        Repaint(dump);
        shot = Screenshot(dump, digits);
        return count(shot, changed) > 0;
      },
      10);
  // Passes without the colour just when the whole picture is black, which means the screen could
  // not be read. A picture with other content but no changed colour fails.
  EXPECT_TRUE(shown || count(shot, *wxBLACK) == shot.GetWidth() * shot.GetHeight())
      << "the screen does not show the changed byte in the changed colour";
  // The byte beside it is not marked.
  EXPECT_FALSE(dump->IsMarkedChanged(PageDescriptor{0x8001, at.ramPage, at.rom}));

  // "Clear Changed Memory" drops the mark, from the drawing too.
  SendMenu(memory, DebuggerMemForm::kClearChangesId);
  // Clearing removes the marks but not the edit: the byte keeps its new value and is drawn in its
  // usual colour again.
  EXPECT_FALSE(dump->HasChangeStamps());
  EXPECT_EQ(count(drawn(), changed), 0);
}

TEST_F(MemoryWindowTest, FollowMovesTheSelectedTabWhenTheValueChanges) {
  DebuggerMemory* memory = Open();
  ASSERT_NE(memory, nullptr);
  const auto hl = static_cast<uint8_t>(Z80RegisterId::hl);
  {
    HostGuard guard(*w->Runner());
    guard.Host().Debugger().SetRegister(hl, 0x9000);
  }
  memory->ShowAddress(2, "hl", true, "");
  // Tab 1 follows the same register but stays behind tab 2, which lets the test show that a tick
  // moves the selected tab alone.
  memory->GetTab(1)->GoToAddress("hl", true);  // not in front
  DebuggerMemoryPage* tab = memory->GetSelectedTab();
  ASSERT_EQ(tab, memory->GetTab(2));
  EXPECT_EQ(tab->GetDump()->GetTopAddress(), 0x9000);
  EXPECT_TRUE(Config::Get().memory_tabs.tabs[2].follow != 0);

  {
    HostGuard guard(*w->Runner());
    guard.Host().Debugger().SetRegister(hl, 0xA010);
  }
  // Called directly, so the test need not wait for the window's timer.
  memory->Tick();
  EXPECT_EQ(tab->GetDump()->GetTopAddress(), 0xA010);
  EXPECT_EQ(memory->GetTab(1)->GetDump()->GetTopAddress(), 0x9000);
  // Follow off: the tab stays.
  memory->ShowAddress(2, "hl", false, "");
  {
    HostGuard guard(*w->Runner());
    guard.Host().Debugger().SetRegister(hl, 0xB000);
  }
  memory->Tick();
  EXPECT_EQ(tab->GetDump()->GetTopAddress(), 0xA010);
}

TEST_F(MemoryWindowTest, HexadecimalDisplayRedisplaysEveryWindow) {
  {
    HostGuard guard(*w->Runner());
    // Starts from decimal, so that the "$" seen later can come only from the menu command.
    guard.Host().Debugger().SetResolveInHex(false);
  }
  DebuggerMemory* memory = Open();
  ASSERT_NE(memory, nullptr);
  PostCommand(w, 1034);
  auto* regs = dynamic_cast<DebuggerRegWin*>(w->GetToolWindow(ToolWindowId::DebuggerRegWin));
  ASSERT_NE(regs, nullptr);
  DebuggerMemoryPage* tab = memory->GetTab(1);
  ASSERT_TRUE(WaitFor([tab] { return tab->GetStatusLine().StartsWith("Address: "); }, 5));
  EXPECT_FALSE(tab->GetStatusLine().StartsWith("Address: $"));
  const uint64_t painted = tab->GetDump()->GetPaintCount();

  SendMenu(memory, DebuggerMemForm::kHexadecimalId, true);
  EXPECT_TRUE(Config::Get().DebuggerResolveInHex);
  EXPECT_TRUE(WaitFor([tab] { return tab->GetStatusLine().StartsWith("Address: $"); }, 5)) << tab->GetStatusLine();
  // The registers are in a separate window, so a "$" here shows that the change went beyond the
  // window whose menu was used.
  wxTextCtrl* pc = regs->FieldOf(static_cast<uint8_t>(Z80RegisterId::pc));
  EXPECT_TRUE(WaitFor([pc] { return pc->GetValue().StartsWith("$"); }, 5)) << pc->GetValue();
  EXPECT_TRUE(WaitFor([tab, painted] { return tab->GetDump()->GetPaintCount() > painted; }, 5));
}

TEST_F(MemoryWindowTest, OpenMemorySelectsAndNamesATab) {
  // Opens the window by itself, as no test step has done so before. Tab 3 is page 2 of the
  // notebook.
  ASSERT_TRUE(w->OpenMemory(3, "16384", false, "Screen"));
  auto* memory = dynamic_cast<DebuggerMemory*>(w->GetToolWindow(ToolWindowId::DebuggerMemory));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetNotebook()->GetSelection(), 2);
  EXPECT_EQ(memory->GetNotebook()->GetPageText(2), "Screen");
  EXPECT_EQ(memory->GetTab(3)->GetDump()->GetTopAddress(), 16384);
  const MemoryTabSettings& saved = Config::Get().memory_tabs.tabs[3];
  EXPECT_EQ(saved.expression, "16384");
  EXPECT_EQ(saved.tab_name, "Screen");

  // Tab 0 keeps the selected tab, an empty name keeps its title; a bad
  // expression turns the field red and leaves the view.
  ASSERT_TRUE(w->OpenMemory(0, "no_such_symbol", true, ""));
  // An unknown symbol still counts as success for OpenMemory: the call returned true, and the
  // failure shows in the red field alone.
  EXPECT_EQ(memory->GetNotebook()->GetSelection(), 2);
  EXPECT_EQ(memory->GetNotebook()->GetPageText(2), "Screen");
  EXPECT_TRUE(memory->GetTab(3)->IsExpressionRed());
  EXPECT_EQ(memory->GetTab(3)->GetDump()->GetTopAddress(), 16384);
  // An empty name brings the default title back.
  memory->SetTabName(3, "");
  EXPECT_EQ(memory->GetNotebook()->GetPageText(2), "Memory 3");
}

TEST(MemoryWindowWithoutMachine, ShowsNothingAndDisablesWhatNeedsOne) {
  // Without the fixture the test keeps its own house: this host must outlive the window that holds
  // a handle to it, and the tabs are saved and restored by hand.
  MachineHost host;
  const MemoryTabList saved = Config::Get().memory_tabs;
  Config::Get().memory_tabs.tabs.clear();
  auto* memory = new DebuggerMemory(nullptr, HostHandle(host), {});
  memory->Show();
  DebuggerMemoryPage* tab = memory->GetTab(1);
  ASSERT_TRUE(WaitFor([tab] { return tab->GetDump()->GetPaintCount() > 0; }, 5));
  // With no stack pointer to start from, the tabs show address 0.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(memory->GetTab(n)->GetDump()->GetTopAddress(), 0);
  EXPECT_TRUE(tab->GetStatusLine().empty());
  EXPECT_FALSE(tab->FindWindow(DebuggerMemPageForm::kRamChoiceId)->IsEnabled());
  EXPECT_FALSE(tab->FindWindow(DebuggerMemPageForm::kRomChoiceId)->IsEnabled());
  // The dump's edits and the timer have nothing to act on.
  DebuggerMemoryPageDump* dump = tab->GetDump();
  SendMenu(dump, DebuggerMemoryPageDump::kIdIncrement);
  dump->SetBreakpointAtCursor(16);
  memory->Tick();
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, memory->GetMenuBar()->GetMenu(1));
  memory->ProcessWindowEvent(open);
  // Poke is on even while a machine runs, so finding it off here is due to the missing machine.
  EXPECT_FALSE(memory->GetMenuBar()->GetMenu(1)->FindItem(DebuggerMemForm::kPokeId)->IsEnabled());
  // The forced close cannot be vetoed. A top-level window is deleted later, from the event loop,
  // so the pending events run before the host goes out of scope; the test itself must not delete
  // the window.
  memory->Close(true);
  RunPendingEvents();
  Config::Get().memory_tabs = saved;
}

TEST(ThemePalette, FollowsTheAppearance) {
  // Two colours unlike the fixed ones below, so a match shows that the palette passed its argument
  // through.
  const wxColour text(10, 20, 30);
  const wxColour window(40, 50, 60);
  const ThemeColours light = MakeThemePalette(false, text, window);
  EXPECT_EQ(light[0], wxColour(0, 0, 0));
  EXPECT_EQ(light[1], wxColour(255, 255, 255));
  EXPECT_EQ(light[2], wxColour(0, 0, 255));
  EXPECT_EQ(light[4], wxColour(192, 192, 192));
  EXPECT_EQ(light[5], wxColour(255, 0, 0));
  EXPECT_EQ(light[6], text);
  // In the dark palette the first two entries come from the arguments, where the light one has
  // fixed black and white.
  const ThemeColours dark = MakeThemePalette(true, text, window);
  EXPECT_EQ(dark[0], text);
  EXPECT_EQ(dark[1], window);
  EXPECT_EQ(dark[2], wxTheColourDatabase->Find("SKY BLUE"));
  EXPECT_EQ(dark[3], wxTheColourDatabase->Find("STEEL BLUE"));
  EXPECT_EQ(dark[7], wxColour(0, 255, 255));
  // Filled once: later calls return what the first fill chose.
  const ThemeColours first = GetThemePalette();
  EXPECT_TRUE(first[0].IsOk());
  EXPECT_EQ(GetThemePalette()[2], first[2]);
}

}  // namespace
