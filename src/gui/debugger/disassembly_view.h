#pragma once

// The debugger's disassembly view: a custom-drawn child of the debugger
// window that shows emulated memory as Z80 assembly, one instruction per
// row from a top location down, with a caret on the cursor's row, the PC
// bar, breakpoint markers, symbols, listing lines and operand links. It
// scrolls over the whole 64 KB, takes the keys, the mouse and a context
// menu, and keeps the navigation history the window's Navigate commands
// walk. What it shows and how it moves is the display-free
// disasm_view::DisassemblyModel; this control draws it and feeds it events.
//
// The model reads the machine, so each of its operations runs as one job on
// the host's thread (OnHost: the emulation thread while one runs the host,
// else in place); what the model asks of the screen meanwhile is noted and
// done on the GUI thread once the job is over. A paint makes its rows in
// one job and draws them afterwards from those records. The caller needs
// to hold nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/window.h>

#include "core/foundations/page_descriptor.h"
#include "debugger/disassembly_model.h"
#include "debugger/find_replace_host.h"
#include "host_access.h"

class wxMenu;
class wxTipWindow;
class wxDC;

// One operand link drawn on a row.
struct DisassemblyLink {
  int x = 0;      // left edge, pixels
  int y = 0;      // top of the row, pixels
  std::string text;  // the operand as drawn
  PageDescriptor location;  // the row's location
  int width = 0;  // pixels
};

class wxDisassemblerWindow : public wxWindow, public IFindReplaceHost {
 public:
  // Menu commands of the view and its context menu.
  enum : int {
    kIdShowNextInstructionQueued = 16489,  // posted to the parent: show the PC
    kIdShowNextInstruction = 16492,
    kIdSetNextInstruction = 16493,
    kIdRunToHere = 16494,  // handled by the parent
    kIdToggleBreakpoint = 16495,
    kIdEditBreakpoint = 16496,
    kIdEditBreakpointGoTo = 16499,  // the breakpoint editor's Go To result
    kIdPoke = 16502,       // posted to the parent
    kIdFindMemory = 16503,
    kIdFindReplaceMemory = 16504,
    kIdWriteMemory = 16505,
  };

  // Runs the breakpoint editor modally for the breakpoint id (0: a new one)
  // at the location, which the editor may change; returns the dialog's end
  // code (kIdEditBreakpointGoTo for its Go To button). Called on the GUI
  // thread with nothing held: the editor reaches the host itself.
  using BreakpointEditor = std::function<int(wxWindow* parent, uint32_t id, PageDescriptor& where)>;
  // Opens the memory window on an address text with a tab name.
  using MemoryOpener = std::function<void(const std::string& addressText, const std::string& tabName)>;
  // Runs the memory find dialog on the view in a mode (0 find, 1 find and
  // replace, 2 write).
  using FindDialogRunner = std::function<void(IFindReplaceHost& host, int mode)>;

  // A child of the owner (the debugger window, which receives the posted
  // commands); starts at the packed location (PageDescriptor::Packed).
  wxDisassemblerWindow(wxWindow* owner, HostHandle host, uint32_t packedStart);
  ~wxDisassemblerWindow() override;

  // ---- IFindReplaceHost ------------------------------------------------------
  wxWindow* GetWindow() override { return this; }
  PageDescriptor GetCursorAddress() override;
  int GetSettingsTab() override { return disasm_view::kDisassemblySearchTab; }
  void SetCursorAddress(const PageDescriptor& where) override;

  // ---- Positioning -------------------------------------------------------------
  void GoToAddress(const PageDescriptor& target, bool record, bool keepSelection);
  // 255: as mapped.
  void SelectRom(uint8_t rom);
  void SelectRamPage(uint8_t page);
  bool GetCaretLocation(PageDescriptor& out) const;
  void SetCaretRow(int y);
  void MoveCaret(int y);
  void ScrollUpOneRow();
  void ScrollRows(int n);
  const PageDescriptor& GetCursor() const { return m_model->GetCursor(); }
  const PageDescriptor& GetTop() const { return m_model->GetTop(); }

  // The window that holds the view is closing: the emulation thread may go
  // before the toolkit destroys the view, so what the view queued for later
  // (and any late paint) no longer reaches the host.
  void Detach() { m_detached = true; }

  // ---- Navigation history ---------------------------------------------------------
  void NavigateBack();
  void NavigateForward();
  // Menu ids 16646 (newest) to 16661.
  void NavigateToEntry(int menuId);
  // Empties the history without a notification.
  void ClearNavigation();
  // Replaces the menu's items by the history, newest first, the current
  // entry checked.
  void FillNavigationMenu(wxMenu* menu);

  // ---- Read-outs ------------------------------------------------------------------
  // The rows' locations without blank rows (Save Disassembly).
  std::vector<PageDescriptor> GetVisibleLocations() const;
  // The rows as text, one line each (Copy On-Screen Disassembly).
  std::string GetVisibleText();

  // ---- Row commands -----------------------------------------------------------------
  void SetNextInstruction();
  void ToggleBreakpoint();
  void EditBreakpoint();
  void SetBranchBreakpoint(bool taken);
  void QueueShowNextInstruction();

  // ---- Hooks the debugger window sets -------------------------------------------------
  void SetBreakpointEditor(BreakpointEditor editor) { m_breakpointEditor = std::move(editor); }
  void SetMemoryOpener(MemoryOpener opener) { m_memoryOpener = std::move(opener); }
  // Without one the context menu's find items are disabled (and without an
  // editor its Add/Edit Breakpoint).
  void SetFindDialogRunner(FindDialogRunner runner) { m_findRunner = std::move(runner); }
  // The context menu's Poke posts the parent's Poke Memory command; off
  // (disabled) until the parent has that command.
  void SetPokeEnabled(bool enabled) { m_pokeEnabled = enabled; }

  // ---- For the window and tests ----------------------------------------------------
  disasm_view::DisassemblyModel& Model() { return *m_model; }
  const disasm_view::DisassemblyModel& Model() const { return *m_model; }
  int GetLineHeight() const { return m_lineHeight; }
  int GetCharWidth() const { return m_charWidth; }
  // Top of the PC bar's row in the last paint, pixels; -1 when none.
  int GetPcRowY() const;
  const std::vector<DisassemblyLink>& GetLinkAreas() const { return m_linkAreas; }
  bool IsPeekTipOpen() const { return m_peekTip != nullptr; }
  // Draws the view into a drawing context of the given client size (the
  // paint handler's work; also used by the benchmark).
  void Draw(wxDC& dc, int width, int height);
  // Marks the content as changed (the next paint closes the peek tip).
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

  // A row of a paint, kept from the job that made it to the drawing.
  struct PaintedRow;

 private:
  class Adapter;
  friend class Adapter;

  // Runs the model's work as one job on the host's thread, then does what
  // it asked of the screen (painting: the work is a paint's).
  void WithHost(const std::function<void(HostAccess&)>& work, bool painting = false);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);

  // The mouse cursor and the peek tip for the last mouse position.
  void UpdateHover();
  void SetMouseCursor(int id);
  void FollowLink(const DisassemblyLink& link);
  void ClosePeekTip();
  const DisassemblyLink* LinkAt(int x, int y) const;
  void ApplyScrollPosition(int position);
  int DrawTextWithLink(wxDC& dc, int x, int y, const std::string& text, int start, int length,
                       bool underline, bool paused, const PageDescriptor& location);

  HostHandle m_host;
  bool m_detached = false;
  std::unique_ptr<Adapter> m_adapter;
  std::unique_ptr<disasm_view::DisassemblyModel> m_model;
  wxFont m_font;
  wxFont m_underlinedFont;
  std::vector<DisassemblyLink> m_linkAreas;
  int m_mouseCursorId = 1;
  int m_lineHeight = 1;
  int m_charWidth = 1;
  int m_marginWidth = 1;
  int m_mouseX = 0;
  int m_mouseY = 0;
  wxTipWindow* m_peekTip = nullptr;
  int m_peekLink = -1;  // index in m_linkAreas of the open tip's link
  bool m_contentChanged = true;  // set by Refresh: the next paint closes the tip
  BreakpointEditor m_breakpointEditor;
  MemoryOpener m_memoryOpener;
  FindDialogRunner m_findRunner;
  bool m_pokeEnabled = false;
};
