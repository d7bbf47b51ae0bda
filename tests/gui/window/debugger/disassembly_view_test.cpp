// The disassembly view alone in a frame on the virtual X server: what a
// paint puts on the screen (PC bar, margin, breakpoint marker, links), the
// keys, the scroll bar, the wheel, a click on a link, and a host without a
// machine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/disassembly_model.h"
#include "debugger/disassembly_view.h"
#include "../gui_fixture.h"

namespace {

using guitest::DeliverInput;
using guitest::Pump;
using guitest::Repaint;
using guitest::RunPendingEvents;
using guitest::WaitFor;
using guitest::WaitForShown;

class DisassemblyViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& c = Config::Get();
    c.DebuggerShowSymbols = false;
    c.DebuggerShowSource = false;
    c.DebuggerBlankLineAfterBranch = false;
    c.DebuggerResolveInHex = true;
    c.DebuggerPeekDisasm = false;
  }
  void TearDown() override {
    if (frame) {
      frame->Destroy();
      RunPendingEvents();
    }
  }

  // A frame 20 rows high with the view on a paused 48K at $8000 (or on a
  // host without a machine).
  void Open(bool withMachine = true) {
    if (withMachine) {
      machine = host.CreateMachine(Model::spectrum_48k);
      ASSERT_NE(machine, nullptr);
      host.SetPaused(true);
      // ld a,5 / jp $8000 / nop ...
      const uint8_t code[] = {0x3E, 0x05, 0xC3, 0x00, 0x80};
      for (uint16_t i = 0; i < 64; ++i) machine->WriteByte(static_cast<uint16_t>(0x8000 + i), 0);
      for (uint16_t i = 0; i < sizeof code; ++i) {
        machine->WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
      }
      machine->GetZ80().PC = 0x8000;
    }
    frame = new wxFrame(nullptr, wxID_ANY, "View");
    const uint16_t at = machine ? machine->GetZ80().PC : 0x8000;
    const PageDescriptor start =
        machine ? PageDescriptor{at, machine->Memory().GetSlotRAMPage(at >> 10), machine->Memory().GetSlotROMPage(at >> 10)}
                : PageDescriptor{at};
    view = new wxDisassemblerWindow(frame, HostHandle(host), start.Packed());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(500, 20 * view->GetLineHeight());
    frame->Layout();
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++showNext; },
                wxDisassemblerWindow::kIdShowNextInstructionQueued);
    frame->Show();
    view->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return !host.GetMachine() || !view->Model().GetRows().empty(); }, 5.0));
    WaitForShown(frame);
    Repaint(view);
  }

  void Key(int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
    view->Update();
    RunPendingEvents();
  }
  void Mouse(wxEventType type, int x, int y, int wheel = 0) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_wheelRotation = wheel;
    event.m_wheelDelta = 120;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
    view->Update();
    RunPendingEvents();
  }
  // A pixel of the view as its paint handler draws it now.
  wxColour Pixel(int x, int y) {
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxMemoryDC dc(bitmap);
      view->Draw(dc, size.x, size.y);
    }
    const wxImage shot = bitmap.ConvertToImage();
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }

  MachineHost host;
  Machine* machine = nullptr;
  wxFrame* frame = nullptr;
  wxDisassemblerWindow* view = nullptr;
  int showNext = 0;
};

TEST_F(DisassemblyViewTest, PaintShowsThePcBarMarginAndMarker) {
  Open();
  const int lh = view->GetLineHeight();
  ASSERT_EQ(view->GetPcRowY(), 0);
  EXPECT_EQ(view->Model().GetRows().size(), 20u);
  // The PC bar right of the margin, the margin light grey.
  EXPECT_EQ(Pixel(lh, 2), wxColour(0, 0, 0));  // the caret
  EXPECT_EQ(Pixel(view->GetClientSize().x - 3, lh / 2), wxColour(0, 255, 255));
  EXPECT_EQ(Pixel(2, lh + 2), wxColour(192, 192, 192));
  // The operands are links.
  ASSERT_EQ(view->GetLinkAreas().size(), 2u);
  EXPECT_EQ(view->GetLinkAreas()[0].text, "$05");
  EXPECT_EQ(view->GetLinkAreas()[1].text, "$8000");
  EXPECT_EQ(view->GetLinkAreas()[1].y, lh);

  // A breakpoint toggled on the second row: a marker in the margin.
  view->SetCaretRow(lh);
  view->ToggleBreakpoint();
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_NE(Pixel(lh / 2, lh + lh / 2), wxColour(192, 192, 192));
  EXPECT_EQ(Pixel(lh / 2, 2 * lh + lh / 2), wxColour(192, 192, 192));

  // Running: no PC bar.
  host.SetPaused(false);
  Repaint(view);
  EXPECT_EQ(view->GetPcRowY(), -1);
  EXPECT_NE(Pixel(view->GetClientSize().x - 3, lh / 2), wxColour(0, 255, 255));
  host.SetPaused(true);
}

TEST_F(DisassemblyViewTest, KeysScrollBarAndWheel) {
  Open();
  const int lh = view->GetLineHeight();
  Key(WXK_DOWN);
  EXPECT_EQ(view->GetCursor().address, 0x8002);
  Key(WXK_END);
  EXPECT_EQ(view->Model().GetCaretY(), 19 * lh);
  Key(WXK_HOME);
  EXPECT_EQ(view->GetCursor().address, 0x8000);
  Key(WXK_SPACE);
  EXPECT_TRUE(WaitFor([this] { return showNext == 1; }, 2.0));
  Key(WXK_PAGEDOWN);
  EXPECT_EQ(view->GetTop().address, view->GetCursor().address);

  // The scroll bar's thumb moves the top; the bar follows the top.
  wxScrollWinEvent thumb(wxEVT_SCROLLWIN_THUMBTRACK, 0xC000, wxVERTICAL);
  thumb.SetEventObject(view);
  view->GetEventHandler()->ProcessEvent(thumb);
  view->Update();
  RunPendingEvents();
  EXPECT_EQ(view->GetTop().address, 0xC000);
  EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0xC000);

  // The wheel: one notch toward the user scrolls 120 / row height rows.
  view->Model().SetTop(PageDescriptor{0x8010, machine->Memory().GetSlotRAMPage(0x20), machine->Memory().GetSlotROMPage(0x20)});
  Mouse(wxEVT_MOUSEWHEEL, 50, 50, -120);
  EXPECT_EQ(view->GetTop().address, 0x8010 + 120 / lh);  // nop rows
  Mouse(wxEVT_MOUSEWHEEL, 50, 50, 120);
  EXPECT_EQ(view->GetTop().address, 0x8010);
}

TEST_F(DisassemblyViewTest, ClickingALinkGoesThereAndRecordsIt) {
  Open();
  Key(WXK_DOWN);
  Key(WXK_DOWN);  // the caret away from $8000, so the jump is far enough
  view->GoToAddress(PageDescriptor{0x8030, machine->Memory().GetSlotRAMPage(0x20), machine->Memory().GetSlotROMPage(0x20)},
                    false, false);
  view->Update();
  RunPendingEvents();
  view->Model().SetTop(PageDescriptor{0x8000, machine->Memory().GetSlotRAMPage(0x20), machine->Memory().GetSlotROMPage(0x20)});
  Repaint(view);
  ASSERT_EQ(view->GetLinkAreas().size(), 2u);
  const DisassemblyLink link = view->GetLinkAreas()[1];
  Mouse(wxEVT_LEFT_DOWN, link.x + 1, link.y + 1);
  EXPECT_EQ(view->GetCursor().address, 0x8000);
  EXPECT_EQ(view->Model().GetHistory().size(), 2u);
  // A double click toggles a breakpoint on the row.
  Mouse(wxEVT_LEFT_DCLICK, 200, view->GetLineHeight() + 1);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  Mouse(wxEVT_LEFT_DCLICK, 200, view->GetLineHeight() + 1);
  EXPECT_TRUE(machine->Breakpoints().GetBreakpoints().empty());
}

TEST_F(DisassemblyViewTest, EditBreakpointThroughTheHookAndItsGoTo) {
  Open();
  const int lh = view->GetLineHeight();
  view->SetCaretRow(lh);  // $8002
  view->ToggleBreakpoint();
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  const uint32_t id = machine->Breakpoints().GetBreakpoints()[0].id;
  uint32_t seenId = 0;
  PageDescriptor seen;
  view->SetBreakpointEditor([&](wxWindow* parent, uint32_t which, PageDescriptor& where) {
    EXPECT_EQ(parent, frame);
    seenId = which;
    seen = where;
    where.address = 0x9000;
    return static_cast<int>(wxDisassemblerWindow::kIdEditBreakpointGoTo);
  });
  view->EditBreakpoint();
  EXPECT_EQ(seenId, id);
  EXPECT_EQ(seen.address, 0x8002);
  // Go To: the view moves to where the editor left the location.
  EXPECT_EQ(view->Model().GetTarget().address, 0x9000);
  EXPECT_EQ(view->GetTop().address, 0x9000 - 20 / 2);
  EXPECT_EQ(view->Model().GetHistory().size(), 2u);
}

TEST_F(DisassemblyViewTest, SetNextInstructionToAnotherPageIsRefusedWithAMessage) {
  machine = host.CreateMachine(Model::spectrum_128k);
  ASSERT_NE(machine, nullptr);
  host.SetPaused(true);
  machine->GetZ80().PC = 0xC000;
  Open(false);  // the frame on the 128K just made
  const uint8_t other = machine->Memory().GetSlotRAMPage(0x30) == RAMPage::page_7 ? 6 : 7;
  view->SelectRamPage(other);
  view->Update();
  WaitFor([&] { return static_cast<uint8_t>(view->GetTop().ramPage) == other; }, 10, "the view on the page chosen");
  ASSERT_EQ(static_cast<uint8_t>(view->GetTop().ramPage), other);
  view->SetCaretRow(0);
  guitest::DialogScript script;
  script.Expect("Cannot change the PC address to one in another ROM or RAM page.", wxID_OK);
  view->SetNextInstruction();
  EXPECT_TRUE(script.AllAnswered());
  EXPECT_EQ(machine->GetZ80().PC, 0xC000);
}

TEST_F(DisassemblyViewTest, PeekTipOnALink) {
  Config::Get().DebuggerPeekDisasm = true;
  Open();
  // The real pointer, wherever an earlier test left it, goes off the view:
  // only the events below reach it.
  {
    const wxRect onScreen(view->GetScreenPosition(), view->GetSize());
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen.Contains(wxPoint(0, 0)) ? wxPoint(1279, 1023) : wxPoint(0, 0));
    DeliverInput();
  }
  ASSERT_EQ(view->GetLinkAreas().size(), 2u);
  const DisassemblyLink link = view->GetLinkAreas()[1];  // $8000
  int paints = 0;
  view->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  Mouse(wxEVT_MOTION, link.x + 1, link.y + 1);
  ASSERT_TRUE(view->IsPeekTipOpen());
  // The tip and the view do not take turns repainting. The tip's showing
  // brings a burst of exposures of the view (some 150 ms under Xvfb) that no
  // event marks the end of: a time for it. Then nothing may happen, watched
  // over 500 ms.
  Pump(300);
  paints = 0;
  Pump(500);
  EXPECT_LE(paints, 1);
  // A paint for new content closes it and, the mouse still on the link,
  // the end of the paint opens a new one; exposures alone keep it.
  view->Model().SetTop(view->Model().GetTop());
  Repaint(view);
  WaitFor([&] { return view->IsPeekTipOpen(); }, 10, "a new tip after the paint");
  EXPECT_TRUE(view->IsPeekTipOpen());
  Config::Get().DebuggerPeekDisasm = false;
  Repaint(view);
  WaitFor([&] { return !view->IsPeekTipOpen(); }, 10, "the tip to close");
  EXPECT_FALSE(view->IsPeekTipOpen());
  Config::Get().DebuggerPeekDisasm = true;
  Mouse(wxEVT_MOTION, link.x + 2, link.y + 1);
  EXPECT_TRUE(view->IsPeekTipOpen());
  Mouse(wxEVT_LEAVE_WINDOW, -1, -1);
  EXPECT_FALSE(view->IsPeekTipOpen());
  // Off a link, or while running: no tip.
  Mouse(wxEVT_MOTION, 2, link.y + 1);
  EXPECT_FALSE(view->IsPeekTipOpen());
  host.SetPaused(false);
  Mouse(wxEVT_MOTION, link.x + 1, link.y + 1);
  EXPECT_FALSE(view->IsPeekTipOpen());
  host.SetPaused(true);
}

TEST_F(DisassemblyViewTest, WithoutAMachineTheViewIsEmpty) {
  Open(false);  // shown and painted
  EXPECT_TRUE(view->Model().GetRows().empty());
  Key(WXK_UP);
  Key(WXK_DOWN);
  Key(WXK_PAGEUP);
  view->ToggleBreakpoint();
  view->SetNextInstruction();
  EXPECT_TRUE(view->GetVisibleText().empty());
  EXPECT_NE(Pixel(view->GetLineHeight() + 4, 2), wxColour(0, 255, 255));
  EXPECT_EQ(Pixel(2, 2), wxColour(192, 192, 192));
}

}  // namespace
