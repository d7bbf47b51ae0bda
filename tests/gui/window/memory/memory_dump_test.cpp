// The memory dump in a tab of its own on a private paused 48K: breakpoints
// set, changed and cleared from the cursor and how a paint colours them,
// keys, clicks and the wheel as events, the edits at ROM and at the
// wrap of a byte, and what a running machine stops.

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "memory/memory_dump_view.h"
#include "memory/memory_page.h"
#include "memory/theme_palette.h"
#include "../gui_fixture.h"

namespace {

using guitest::RunPendingEvents;
using guitest::WaitFor;

class MemoryDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = Config::Get().memory_tabs;
    m_track = Config::Get().DebuggerTrackChangedMemory;
    Config::Get().memory_tabs.tabs.clear();
    Config::Get().DebuggerShowFullAddress = false;
    Config::Get().DebuggerTrackChangedMemory = true;
    machine = host.CreateMachine(Model::spectrum_48k);
    ASSERT_NE(machine, nullptr);
    host.SetPaused(true);
    for (uint16_t i = 0; i < 256; ++i) machine->WriteByte(static_cast<uint16_t>(0x8000 + i), 0);
    frame = new wxFrame(nullptr, wxID_ANY, "Dump");
    page = new DebuggerMemoryPage(frame, HostHandle(host), 1, 0x8000);
    dump = page->GetDump();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(600, 400);
    frame->Layout();
    frame->Show();
    ASSERT_TRUE(WaitFor([this] { return dump->GetPaintCount() > 0 && dump->GetBytesPerRow() > 8; }, 5));
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    RunPendingEvents();
    Config::Get().memory_tabs = m_saved;
    Config::Get().DebuggerTrackChangedMemory = m_track;
  }
  void Key(int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(dump);
    dump->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  }
  void Mouse(wxEventType type, int x, int y, int wheel = 0) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_wheelRotation = wheel;
    event.m_wheelDelta = 120;
    event.SetEventObject(dump);
    dump->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    dump->GetEventHandler()->ProcessEvent(event);
  }
  // A pixel of the dump as a paint draws it now.
  wxColour Pixel(int x, int y) {
    const wxSize size = dump->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxMemoryDC dc(bitmap);
      dump->Draw(dc, size.x, size.y);
    }
    const wxImage shot = bitmap.ConvertToImage();
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }
  // The first byte's highlight, just above its digits' baseline.
  wxColour CellBackground() {
    const wxPoint cell = dump->HexCellPosition(0, 0);
    return Pixel(cell.x + 2 * dump->GetCharWidth() - 1, cell.y + 1);
  }

  MachineHost host;
  Machine* machine = nullptr;
  wxFrame* frame = nullptr;
  DebuggerMemoryPage* page = nullptr;
  DebuggerMemoryPageDump* dump = nullptr;

 private:
  MemoryTabList m_saved;
  bool m_track = false;
};

TEST_F(MemoryDumpTest, BreakpointsFromTheCursorAndTheirHighlight) {
  ASSERT_EQ(dump->GetCursorAddress().address, 0x8000);
  const wxColour background = CellBackground();
  dump->SetBreakpointAtCursor(16);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints()[0].type, 16u);
  EXPECT_EQ(CellBackground(), wxColour(255, 0, 0));
  machine->Breakpoints().EnableBreakpoint(machine->Breakpoints().GetBreakpoints()[0].id, false);
  EXPECT_EQ(CellBackground(), wxColour(192, 192, 192));

  // "Breakpoint On Write" turns it into a write breakpoint, not a second one.
  Command(DebuggerMemoryPageDump::kIdBreakOnWrite);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints()[0].type, 2u);

  // A port breakpoint of the same number is not looked for, and a port
  // breakpoint first in the list hides a later highlight.
  machine->Breakpoints().DeleteAllBreakpoints();
  Breakpoint port;
  port.type = MachineBreakpoints::bp_port_read;
  port.address = 0x8000;
  machine->Breakpoints().AddBreakpoint(port);
  Command(DebuggerMemoryPageDump::kIdBreakOnRead);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 2u);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints()[1].type, 1u);
  EXPECT_EQ(CellBackground(), background);

  // "Clear Breakpoint" removes only the first memory breakpoint there.
  Command(DebuggerMemoryPageDump::kIdBreakOnReadWrite);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints()[1].type, 3u);
  Breakpoint second;
  second.type = MachineBreakpoints::bp_opcode_read;
  second.address = 0x8000;
  machine->Breakpoints().AddBreakpoint(second);
  Command(DebuggerMemoryPageDump::kIdClearBreakpoint);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 2u);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints()[1].type, 16u);
}

TEST_F(MemoryDumpTest, EditsWrapAndLeaveRomAlone) {
  machine->WriteByte(0x8000, 255);
  Command(DebuggerMemoryPageDump::kIdIncrement);
  EXPECT_EQ(machine->ReadByte(0x8000), 0);
  Command(DebuggerMemoryPageDump::kIdDecrement);
  EXPECT_EQ(machine->ReadByte(0x8000), 255);
  Command(DebuggerMemoryPageDump::kIdZero);
  EXPECT_EQ(machine->ReadByte(0x8000), 0);
  // The status line follows the edit.
  EXPECT_TRUE(page->GetStatusLine().Contains("= $00 (0)")) << page->GetStatusLine();

  dump->SetTopAddress(0x0000);
  const uint8_t rom = machine->ReadByte(0);
  Command(DebuggerMemoryPageDump::kIdIncrement);
  EXPECT_EQ(machine->ReadByte(0), rom);
  EXPECT_TRUE(WaitFor([this] { return page->GetStatusLine().Contains("ROM"); }, 2)) << page->GetStatusLine();
}

TEST_F(MemoryDumpTest, KeysClicksAndWheelMoveTheCursor) {
  const int b = dump->GetBytesPerRow();
  // Left at the first cell scrolls one row up and keeps row 0.
  Key(WXK_LEFT);
  EXPECT_EQ(dump->GetTopAddress(), 0x8000 - b);
  EXPECT_EQ(dump->GetCursor().column, b - 1);
  EXPECT_EQ(dump->GetCursor().row, 0);
  EXPECT_EQ(dump->GetScrollPos(wxVERTICAL), 0x8000 - b);
  Key(WXK_HOME);
  Key(WXK_DOWN);
  EXPECT_EQ(dump->GetCursorAddress().address, 0x8000);

  // A click on the character of byte 5 of row 2 puts the cursor there; the
  // address column and right of the characters change nothing.
  const int cw = dump->GetCharWidth();
  const int ch = dump->GetCharHeight();
  const int characters = (dump->GetAddressColumns() + 3 * b) * cw;
  Mouse(wxEVT_LEFT_DOWN, characters + 5 * cw + 1, 2 * ch + 1);
  EXPECT_EQ(dump->GetCursor().column, 5);
  EXPECT_EQ(dump->GetCursor().row, 2);
  Mouse(wxEVT_LEFT_DOWN, 1, 1);
  Mouse(wxEVT_LEFT_DOWN, characters + b * cw + 1, 1);
  EXPECT_EQ(dump->GetCursor().column, 5);
  EXPECT_EQ(dump->GetCursor().row, 2);
  EXPECT_TRUE(WaitFor([this, b] {
    return page->GetStatusLine().StartsWith(wxString::Format("Address: %d", 0x8000 - b + 2 * b + 5)) ||
           page->GetStatusLine().StartsWith(wxString::Format("Address: $%04X", 0x8000 - b + 2 * b + 5));
  }, 2)) << page->GetStatusLine();

  // The wheel scrolls by whole rows; the thumb follows.
  const uint16_t top = dump->GetTopAddress();
  Mouse(wxEVT_MOUSEWHEEL, 10, 10, 3 * ch);
  EXPECT_EQ(dump->GetTopAddress(), static_cast<uint16_t>(top - 3 * b));
  EXPECT_EQ(dump->GetScrollPos(wxVERTICAL), static_cast<uint16_t>(top - 3 * b));
  // The scroll bar's line up at 0 wraps to the last row.
  dump->SetTopAddress(0);
  wxScrollWinEvent up(wxEVT_SCROLLWIN_LINEUP, 0, wxVERTICAL);
  up.SetEventObject(dump);
  dump->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(dump->GetTopAddress(), 65536 - b);
  EXPECT_EQ(dump->GetScrollPos(wxVERTICAL), 65536 - b);
}

TEST_F(MemoryDumpTest, TrackingWaitsForPauseOrUpdateWhileRunning) {
  Config& c = Config::Get();
  const bool whileRunning = c.DebuggerUpdateMemoryWhileRunning;
  c.DebuggerUpdateMemoryWhileRunning = false;
  const wxSize size = dump->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  const auto paint = [&] {
    wxMemoryDC dc(bitmap);
    dump->Draw(dc, size.x, size.y);
  };
  paint();
  host.SetPaused(false);
  machine->WriteByte(0x8000, 7);
  paint();
  EXPECT_FALSE(dump->HasChangeStamps());  // running: nothing recorded
  host.SetPaused(true);
  paint();
  EXPECT_TRUE(dump->IsMarkedChanged(dump->GetCursorAddress()));
  // The same address in another RAM page is a position of its own.
  EXPECT_FALSE(dump->IsMarkedChanged(PageDescriptor{0x8000, RAMPage::page_5, ROMType::any}));
  c.DebuggerUpdateMemoryWhileRunning = whileRunning;
}

}  // namespace
