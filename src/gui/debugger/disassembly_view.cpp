// The debugger's disassembly view: drawing, scrolling, mouse, keys and the
// context menu around the display-free model.

#include "debugger/disassembly_view.h"

#include <algorithm>
#include <optional>

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/tipwin.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "widgets.h"

using disasm_view::DisassemblyModel;
using disasm_view::DisassemblyRow;

namespace {

// Light grey does several jobs: it fills the margin, colours the opcode bytes and, while the
// machine is not paused, colours the row text and links too. A change here shows in all of these.
const wxColour kLightGrey(192, 192, 192);
const wxColour kBlue(0, 0, 255);
const wxColour kAnnotationRed(255, 0, 0);
const wxColour kCyan(0, 255, 255);

}  // namespace

// One row of a paint as the host's thread produced it, with a copy of its
// breakpoint marker: drawn afterwards on the GUI thread.
struct wxDisassemblerWindow::PaintedRow {
  // The row's own breakpoint pointer belongs to the host and is valid only during the job, so it
  // is null between the job and the drawing. The copy in marker, empty for a row without a
  // breakpoint, carries the data across.
  DisassemblyRow row;
  std::optional<Breakpoint> marker;
};

namespace {

// Keeps the rows of a paint for drawing once the job is over.
class DisassemblyRowCollector final : public disasm_view::RowSink {
 public:
  explicit DisassemblyRowCollector(std::vector<wxDisassemblerWindow::PaintedRow>& rows) : m_rows(rows) {}
  void DrawRow(const DisassemblyRow& row) override {
    // The reference from emplace_back is good only until the next row is added, as the vector may
    // then move its elements. That is why the pointer to the marker copy is not set here but in
    // Draw, once the vector has stopped growing.
    wxDisassemblerWindow::PaintedRow& painted = m_rows.emplace_back(wxDisassemblerWindow::PaintedRow{row, {}});
    if (row.breakpoint != nullptr) painted.marker = *row.breakpoint;
    painted.row.breakpoint = nullptr;
  }

 private:
  std::vector<wxDisassemblerWindow::PaintedRow>& m_rows;
};

}  // namespace

// The model's display and the paint's row sink. While the model works in a
// job on the host's thread (see WithHost), what it asks of the screen is
// only noted, and Flush does it on the GUI thread when the job is over.
class wxDisassemblerWindow::Adapter final : public disasm_view::Display,
                                              public disasm_view::RowSink {
 public:
  explicit Adapter(wxDisassemblerWindow& view) : m_view(view) {}

  // The position and the visibility are stored at once, even in a job, and only the refresh waits
  // for Flush. The caller of the job is blocked meanwhile, so the GUI thread reads these fields
  // after they are written.
  void MoveCaret(int y) override {
    m_caretY = y;
    m_caretShown = true;
    CaretChanged();
  }
  void HideCaret() override {
    m_caretShown = false;
    CaretChanged();
  }
  void Repaint() override {
    if (m_inJob) {
      m_pendingRepaint = true;
    } else {
      m_view.Refresh(true);
    }
  }
  void SetScrollPosition(int position) override {
    if (m_inJob) {
      m_pendingScroll = position;
    } else {
      m_view.ApplyScrollPosition(position);
    }
  }
  void UpdateHover() override {
    // Not from inside the paint: a tip window opened there would be closed
    // again by the paint its own exposure causes.
    if (m_inJob) {
      m_pendingHover = true;
    } else {
      QueueHover();
    }
  }

  // A job of the model starts (painting: one of a paint).
  void BeginJob(bool painting) {
    m_inJob = true;
    m_painting = painting;
  }
  // The job is over: what it asked for is done, on the GUI thread.
  void Flush() {
    // The flag is dropped first, so that later display calls act directly again. A full repaint
    // includes the caret, so a pending caret change needs its own refresh only when no repaint was
    // asked for. Several requests of one kind in a job collapse into one, and the last scroll
    // position wins.
    m_inJob = false;
    if (m_pendingRepaint) {
      m_view.Refresh(true);
    } else if (m_pendingCaret) {
      m_view.Refresh(false);
    }
    if (m_pendingScroll) {
      const int position = *m_pendingScroll;
      // Changing the bar inside the paint would invalidate the window again.
      if (m_painting) {
        // The call runs later from the event loop, so the position is captured by value and a view
        // that was detached in the meantime is left alone.
        m_view.CallAfter([view = &m_view, position] {
          if (!view->m_detached) view->ApplyScrollPosition(position);
        });
      } else {
        m_view.ApplyScrollPosition(position);
      }
    }
    if (m_pendingHover) QueueHover();
    m_painting = m_pendingRepaint = m_pendingCaret = m_pendingHover = false;
    m_pendingScroll.reset();
  }

  void DrawRow(const DisassemblyRow& row) override;

  // Draw sets the fields from here to the base colour for one paint before it calls DrawRow. The
  // device context pointer is null outside that loop, so DrawRow must not be called from
  // elsewhere.
  wxDC* m_dc = nullptr;
  int m_width = 0;
  bool m_paused = false;
  bool m_underline = false;
  disasm_view::RowGeometry m_geometry;
  wxColour m_baseColour;
  int m_caretY = 0;
  bool m_caretShown = true;

 private:
  void CaretChanged() {
    // A paint draws the caret itself.
    if (m_painting) return;
    if (m_inJob) {
      m_pendingCaret = true;
    } else {
      m_view.Refresh(false);
    }
  }
  void QueueHover() {
    m_view.CallAfter([view = &m_view] {
      if (!view->m_detached) view->UpdateHover();
    });
  }

  wxDisassemblerWindow& m_view;
  bool m_inJob = false;
  bool m_painting = false;
  bool m_pendingRepaint = false;
  bool m_pendingCaret = false;
  bool m_pendingHover = false;
  // Optional rather than a number with a special value, because 0 is a real scroll position: the
  // first address.
  std::optional<int> m_pendingScroll;
};

// Draws one row from left to right: marker in the margin, address, opcode bytes, time, text with
// its link, comment. It expects a transparent pen and the base text colour on entry and leaves
// both that way for the next row.
void wxDisassemblerWindow::Adapter::DrawRow(const DisassemblyRow& row) {
  wxDC& dc = *m_dc;
  const int lh = m_view.m_lineHeight;
  const int cw = m_view.m_charWidth;
  switch (row.kind) {
    case DisassemblyRow::Kind::blank: return;
    case DisassemblyRow::Kind::label:
      dc.SetTextForeground(kBlue);
      dc.DrawText(Utf8ToWxString(row.text), 20, row.y);
      dc.SetTextForeground(m_baseColour);
      return;
    case DisassemblyRow::Kind::instruction: break;
  }
  if (row.pcRow) {
    // The bar starts one line height in, so the margin with the breakpoint marker stays visible.
    // It has to come before the texts, which it would otherwise cover.
    dc.SetBrush(wxBrush(kCyan));
    dc.DrawRectangle(lh, row.y, m_width - lh, lh);
  }
  BreakpointHighlight highlight;
  if (row.breakpoint && GetBreakpointHighlight(*row.breakpoint, highlight)) {
    // An enabled breakpoint is a filled disc with a black edge, a disabled one only a coloured
    // ring. With a line height of 16 the circle has its centre 8 pixels in and a radius of 5,
    // which fits the margin of 16.
    if (row.breakpoint->enabled) {
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*highlight.brush);
    } else {
      dc.SetPen(*highlight.pen);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
    }
    dc.DrawCircle(lh / 2, row.y + lh / 2, lh / 3);
    // Back to no outline, or the PC bar of a later row would be drawn with a border.
    dc.SetPen(*wxTRANSPARENT_PEN);
  }
  if (!row.opcodeText.empty()) {
    dc.SetTextForeground(kLightGrey);
    dc.DrawText(wxString::FromAscii(row.opcodeText.c_str()), m_geometry.opcodeColumn, row.y);
  }
  dc.SetTextForeground(m_baseColour);
  dc.DrawText(wxString::FromAscii(row.addressText.c_str()), 20, row.y);
  int x = m_geometry.nextColumn;
  if (m_geometry.reserveTimeColumn) {
    if (!row.timeText.empty()) {
      dc.SetTextForeground(kAnnotationRed);
      dc.DrawText(wxString::FromAscii(row.timeText.c_str()), x, row.y);
      dc.SetTextForeground(m_baseColour);
    }
    // The column advances even when the row has no time, so the texts of all rows line up. It is
    // at least 6 characters wide: with 8-pixel characters "(11)" still takes 48 pixels, and only a
    // time longer than 6 characters pushes the text further right.
    x += std::max<int>(6, static_cast<int>(row.timeText.size())) * cw;
  }
  // DrawTextWithLink returns a length in characters, which times the character width gives the
  // place where the comment starts, directly after the text.
  x += m_view.DrawTextWithLink(dc, x, row.y, row.text, row.linkStart, row.linkLength, m_underline,
                               m_paused, row.location) *
       cw;
  if (!row.comment.empty()) {
    dc.SetTextForeground(kAnnotationRed);
    dc.DrawText(Utf8ToWxString(row.comment), x, row.y);
    dc.SetTextForeground(m_baseColour);
  }
}

// ---- Construction ------------------------------------------------------------------------

wxDisassemblerWindow::wxDisassemblerWindow(wxWindow* owner, HostHandle host, uint32_t packedStart)
    : m_host(host), m_adapter(std::make_unique<Adapter>(*this)) {
  // The buffered paint DC used in OnPaint requires this style, which says that the paint handler
  // draws the whole background itself. It is set before Create, so the window has it from the
  // start.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxVSCROLL,
         "panel");
  // Made in a job, as its decoder reads the machine; the view's jobs alone
  // call it afterwards, each handing it the host's token.
  m_model = OnHost(m_host, [this, packedStart](HostAccess& access) {
    return std::make_unique<DisassemblyModel>(access, m_adapter.get(), packedStart);
  });

  GetFixedWidthFont(m_font);
  SetFont(m_font);
  m_underlinedFont = m_font;
  m_underlinedFont.SetUnderlined(true);
  {
    wxClientDC dc(this);
    dc.SetFont(m_font);
    // Both sizes are kept at 1 or more because the line height is later used as a divisor for the
    // mouse wheel. Everything that places text by counting characters relies on the font being
    // fixed-width.
    m_lineHeight = std::max(1, dc.GetCharHeight());
    m_charWidth = std::max(1, dc.GetCharWidth());
  }
  m_marginWidth = m_lineHeight;
  m_model->SetLineHeight(m_lineHeight);
  m_adapter->m_caretY = 0;
  m_adapter->m_caretShown = true;

  // The bar's range is the 16-bit address space, so a position is an address and needs no
  // conversion in either direction.
  SetScrollbar(wxVERTICAL, 0, 0, 65536);
  ApplyScrollPosition(m_model->GetTop().address);

  // Before its frame is shown the window has no place on the screen yet.
  if (wxWindow* top = wxGetTopLevelParent(this); top && top->IsShown()) {
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    m_mouseX = mouse.x;
    m_mouseY = mouse.y;
  }

  Bind(wxEVT_PAINT, &wxDisassemblerWindow::OnPaint, this);
  Bind(wxEVT_SIZE, &wxDisassemblerWindow::OnSize, this);
  for (const auto& type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
        wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
        wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &wxDisassemblerWindow::OnScroll, this);
  }
  for (const auto& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK,
        wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP,
        wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
        wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY}) {
    Bind(type, &wxDisassemblerWindow::OnMouse, this);
  }
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxDisassemblerWindow::OnMouseCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &wxDisassemblerWindow::OnKeyDown, this);
  Bind(wxEVT_CONTEXT_MENU, &wxDisassemblerWindow::OnContextMenu, this);
  for (const int id : {kIdToggleBreakpoint, kIdEditBreakpoint, kIdShowNextInstruction,
                       kIdSetNextInstruction, kIdPoke, kIdFindMemory, kIdFindReplaceMemory,
                       kIdWriteMemory}) {
    Bind(wxEVT_MENU, &wxDisassemblerWindow::OnMenu, this, id);
  }
}

wxDisassemblerWindow::~wxDisassemblerWindow() {
  // The tip was given the address of m_peekTip and may write to it when it closes, so it has to be
  // disconnected before that member goes away.
  ClosePeekTip();
  // The model's display goes first: nothing may reach the window any more.
  m_model.reset();
}

// Runs work on the host's thread and returns when it is done, which is why callers may capture
// locals by reference and read the results on the next line. The model's requests to the screen
// are carried out just before the return. The work must not call this function again, nor touch
// the window directly.
void wxDisassemblerWindow::WithHost(const std::function<void(HostAccess&)>& work, bool painting) {
  // Flushing in a destructor means that the adapter leaves job mode even when the work throws.
  // Otherwise later display calls would only be noted and the screen would stop following the
  // model.
  struct Flusher {
    Adapter& adapter;
    ~Flusher() { adapter.Flush(); }
  };
  m_adapter->BeginJob(painting);
  Flusher flusher{*m_adapter};
  OnHost(m_host, [&work](HostAccess& access) { work(access); });
}

// ---- IFindReplaceHost and positioning ---------------------------------------------------

PageDescriptor wxDisassemblerWindow::GetCursorAddress() { return m_model->GetCursor(); }

void wxDisassemblerWindow::SetCursorAddress(const PageDescriptor& where) {
  WithHost([&](HostAccess&) { m_model->ShowLocation(where); });
}

void wxDisassemblerWindow::GoToAddress(const PageDescriptor& target, bool record,
                                       bool keepSelection) {
  WithHost([&](HostAccess& access) { m_model->GoToAddress(access, target, record, keepSelection); });
}

void wxDisassemblerWindow::SelectRom(uint8_t rom) {
  WithHost([&](HostAccess& access) { m_model->SelectRom(access, rom); });
}

void wxDisassemblerWindow::SelectRamPage(uint8_t page) {
  WithHost([&](HostAccess& access) { m_model->SelectRamPage(access, page); });
}

bool wxDisassemblerWindow::GetCaretLocation(PageDescriptor& out) const {
  // No job is needed: this reads only what the model recorded itself and touches nothing of the
  // host, as the missing token shows.
  return m_model->GetCaretLocation(out);
}

void wxDisassemblerWindow::SetCaretRow(int y) {
  WithHost([&](HostAccess& access) { m_model->SetCaretRow(access, y); });
}

// Called outside a job, so the adapter does not defer the caret change but refreshes the window
// directly.
void wxDisassemblerWindow::MoveCaret(int y) { m_model->MoveCaret(y); }

void wxDisassemblerWindow::ScrollUpOneRow() {
  WithHost([&](HostAccess& access) { m_model->ScrollUpOneRow(access); });
}

void wxDisassemblerWindow::ScrollRows(int n) {
  WithHost([&](HostAccess& access) { m_model->ScrollRows(access, n); });
}

void wxDisassemblerWindow::NavigateBack() {
  WithHost([&](HostAccess& access) { m_model->NavigateBack(access); });
}

void wxDisassemblerWindow::NavigateForward() {
  WithHost([&](HostAccess& access) { m_model->NavigateForward(access); });
}

void wxDisassemblerWindow::NavigateToEntry(int menuId) {
  WithHost([&](HostAccess& access) { m_model->NavigateToEntry(access, menuId); });
}

void wxDisassemblerWindow::ClearNavigation() { m_model->ClearNavigation(); }

// Rebuilds the whole menu from the model's history. The items are collected first and the menu is
// changed only after the job, as menus belong to the GUI thread. A null menu is ignored.
void wxDisassemblerWindow::FillNavigationMenu(wxMenu* menu) {
  if (!menu) return;
  // The labels name the symbols and listing lines of the entries.
  std::vector<DisassemblyModel::HistoryItem> items;
  WithHost([&](HostAccess& access) { items = m_model->GetHistoryMenuItems(access); });
  while (menu->GetMenuItemCount() > 0) {
    // Destroy also frees the item, whereas Remove would hand it back to the caller. Position 0 is
    // right each time because the remaining items move up.
    menu->Destroy(menu->FindItemByPosition(0));
  }
  for (const DisassemblyModel::HistoryItem& item : items) {
    menu->AppendCheckItem(item.menuId, Utf8ToWxString(item.label), wxEmptyString);
    if (item.checked) menu->Check(item.menuId, true);
  }
}

std::vector<PageDescriptor> wxDisassemblerWindow::GetVisibleLocations() const {
  return m_model->GetVisibleLocations();
}

std::string wxDisassemblerWindow::GetVisibleText() {
  std::string text;
  WithHost([&](HostAccess& access) { text = m_model->GetVisibleText(access); });
  return text;
}

int wxDisassemblerWindow::GetPcRowY() const {
  const int row = m_model->GetPcRow();
  // Rows are stacked without gaps from the top, so the index gives the pixel position: row 3 with
  // a line height of 16 is at 48. The value -1 stands for no PC row in the last paint.
  return row < 0 ? -1 : row * m_lineHeight;
}

// ---- Drawing -----------------------------------------------------------------------------

void wxDisassemblerWindow::OnPaint(wxPaintEvent&) {
  // The paint DC is created before the check for a detached view, because a paint handler must
  // create one even if it draws nothing. Without it the system may regard the area as still
  // unpainted.
  wxAutoBufferedPaintDC dc(this);
  if (m_detached) return;
  const wxSize size = GetClientSize();
  Draw(dc, size.x, size.y);
}

void wxDisassemblerWindow::Refresh(bool eraseBackground, const wxRect* rect) {
  // This flag tells a paint for new content from one that only repairs an uncovered area. An
  // exposure by the system does not come through here, so it leaves the flag and the tip alone.
  // Calling wxWindow::Refresh directly would skip that distinction.
  m_contentChanged = true;
  wxWindow::Refresh(eraseBackground, rect);
}

void wxDisassemblerWindow::OnSize(wxSizeEvent& event) {
  Refresh(true);
  event.Skip();
}

// Works in a fixed order: background and margin, then the job that produces the rows, then the
// rows, then the caret. The background must come before the rows, and the client height must reach
// the model before Paint, so that the rows are made for the size being drawn.
void wxDisassemblerWindow::Draw(wxDC& dc, int width, int height) {
  // A paint for new content closes the tip; one that only repairs what the
  // tip (or another window) uncovered keeps it, or the tip's own closing
  // would close the next tip without end.
  if (m_contentChanged) ClosePeekTip();
  m_contentChanged = false;
  m_model->SetClientHeight(height);
  dc.SetBackground(wxBrush(kLightGrey));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, width, height);
  dc.SetBrush(wxBrush(kLightGrey));
  dc.DrawRectangle(0, 0, m_marginWidth, height);
  // The areas are refilled by DrawTextWithLink as the rows are drawn. Pointers and indices into
  // this list are therefore good only until the next paint.
  m_linkAreas.clear();

  // The rows are made in one job on the host's thread and drawn here.
  std::vector<PaintedRow> rows;
  bool paused = false;
  WithHost(
      [&](HostAccess& access) {
        // The state is read in the same job as the rows, so the colours chosen from it match the
        // rows that are drawn.
        paused = access->GetExecutionState() == ExecutionState::Paused;
        DisassemblyRowCollector collector(rows);
        m_model->Paint(access, &collector);
      },
      true);
  const Config& config = Config::Get();
  Adapter& a = *m_adapter;
  a.m_paused = paused;
  a.m_baseColour = a.m_paused ? *wxBLACK : kLightGrey;
  a.m_underline = config.DebuggerUnderlineHyperlinks;
  a.m_geometry = disasm_view::ComputeRowGeometry(m_charWidth);
  a.m_width = width;
  dc.SetFont(m_font);
  dc.SetTextForeground(a.m_baseColour);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  a.m_dc = &dc;
  for (PaintedRow& painted : rows) {
    // Reconnects the row with its own marker copy. This is valid only because the loop goes by
    // reference and the vector no longer grows.
    if (painted.marker) painted.row.breakpoint = &*painted.marker;
    a.DrawRow(painted.row);
  }
  a.m_dc = nullptr;
  // The caret is drawn last, so no row can cover it, and it uses the position that the paint's job
  // may just have changed. It is a bar 2 pixels wide at the right edge of the margin.
  if (a.m_caretShown) {
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(m_lineHeight, a.m_caretY, 2, m_lineHeight);
  }
}

// Draws the text in up to three pieces, records the middle one as a clickable area and returns the
// length of the whole in characters. For "LD A,($5C3A)" the pieces have 6, 5 and 1 characters:
// with 8-pixel characters the link starts 48 pixels in, is 40 wide, and the result is 12.
int wxDisassemblerWindow::DrawTextWithLink(wxDC& dc, int x, int y, const std::string& text,
                                           int start, int length, bool underline, bool paused,
                                           const PageDescriptor& location) {
  const wxString whole = Utf8ToWxString(text);
  std::size_t linkStart = 0;
  std::size_t linkLength = 0;
  // A given link is used only if it lies within the text. A start of 0 or more with an unusable
  // length gives plain text without a search, and only a negative start makes FindNumberToken look
  // for a number. Start and length count UTF-8 bytes, while the widths below count characters.
  if (start >= 0 && length > 0 && static_cast<std::size_t>(start + length) <= text.size()) {
    linkStart = static_cast<std::size_t>(start);
    linkLength = static_cast<std::size_t>(length);
  } else if (start >= 0 || text.empty() ||
             !disasm_view::FindNumberToken(text, linkStart, linkLength)) {
    dc.DrawText(whole, x, y);
    return static_cast<int>(whole.length());
  }
  const wxString before = Utf8ToWxString(text.substr(0, linkStart));
  const std::string linkText = text.substr(linkStart, linkLength);
  const wxString link = Utf8ToWxString(linkText);
  const wxString rest = Utf8ToWxString(text.substr(linkStart + linkLength));
  // The font is fixed-width: a text's width is its length in characters.
  if (!before.empty()) {
    dc.DrawText(before, x, y);
    x += static_cast<int>(before.length()) * m_charWidth;
  }
  if (underline) dc.SetFont(m_underlinedFont);
  dc.SetTextForeground(paused ? kBlue : kLightGrey);
  dc.DrawText(link, x, y);
  const int w = static_cast<int>(link.length()) * m_charWidth;
  if (underline) dc.SetFont(m_font);
  // At this point x is already past the text before the link, so the area covers just the link.
  // The row's location is kept with it to name the origin when the link is opened in the memory
  // view.
  m_linkAreas.push_back(DisassemblyLink{x, y, linkText, location, w});
  // These are the same two colours as the adapter's base colour, so DrawRow can go on without
  // setting it again.
  dc.SetTextForeground(paused ? *wxBLACK : kLightGrey);
  if (!rest.empty()) dc.DrawText(rest, x + w, y);
  return static_cast<int>(whole.length());
}

// ---- Scrolling ----------------------------------------------------------------------------

void wxDisassemblerWindow::ApplyScrollPosition(int position) {
  SetScrollPos(wxVERTICAL, position, true);
}

void wxDisassemblerWindow::OnScroll(wxScrollWinEvent& event) {
  // GTK's own scroll bar never gives the window the mouse capture: every
  // event of the vertical bar is the user's.
  if (event.GetOrientation() != wxVERTICAL) {
    event.Skip();
    return;
  }
  const wxEventType type = event.GetEventType();
  // Both thumb events, dragging and releasing, keep this default, so the view follows the thumb
  // while it is dragged.
  DisassemblyModel::Scroll kind = DisassemblyModel::Scroll::thumb;
  if (type == wxEVT_SCROLLWIN_LINEUP) {
    kind = DisassemblyModel::Scroll::lineUp;
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    kind = DisassemblyModel::Scroll::lineDown;
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    kind = DisassemblyModel::Scroll::pageUp;
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    kind = DisassemblyModel::Scroll::pageDown;
  } else if (type == wxEVT_SCROLLWIN_TOP) {
    kind = DisassemblyModel::Scroll::top;
  } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
    kind = DisassemblyModel::Scroll::bottom;
  }
  const int position = event.GetPosition();
  WithHost([&](HostAccess& access) { m_model->OnScroll(access, kind, position); });
  event.Skip();
}

// ---- Mouse ----------------------------------------------------------------------------------

const DisassemblyLink* wxDisassemblerWindow::LinkAt(int x, int y) const {
  for (const DisassemblyLink& link : m_linkAreas) {
    if (x >= link.x && x < link.x + link.width && y >= link.y && y < link.y + m_lineHeight) {
      return &link;
    }
  }
  return nullptr;
}

// wxWidgets expects a window that loses the mouse capture to handle this event and asserts
// otherwise. There is no drag state here to undo.
void wxDisassemblerWindow::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}

void wxDisassemblerWindow::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW) {
    m_mouseX = event.GetX();
    m_mouseY = event.GetY();
    UpdateHover();
  } else if (type == wxEVT_LEAVE_WINDOW) {
    ClosePeekTip();
  } else if (type == wxEVT_LEFT_DOWN) {
    if (const DisassemblyLink* link = LinkAt(event.GetX(), event.GetY())) {
      // The link is copied because following it changes what is shown, and the next paint empties
      // the list that the pointer refers to.
      const DisassemblyLink copy = *link;
      FollowLink(copy);
    } else {
      const int y = event.GetY();
      WithHost([&](HostAccess& access) { m_model->ClickRow(access, y); });
    }
  } else if (type == wxEVT_LEFT_DCLICK) {
    const int y = event.GetY();
    // Both steps share one job, so no other job can come between them and the breakpoint is
    // toggled on the row that the click has just chosen.
    WithHost([&](HostAccess& access) {
      m_model->ClickRow(access, y);
      m_model->ToggleBreakpoint(access);
    });
  } else if (type == wxEVT_MOUSEWHEEL) {
    // Turning the wheel away from the user gives a positive rotation and must scroll up, hence the
    // minus sign. A rotation of 120 with a line height of 16 gives 7, so the view moves up 7 rows.
    const int n = event.GetWheelRotation() / m_lineHeight;
    WithHost([&](HostAccess& access) { m_model->ScrollRows(access, -n); });
  }
  // Skipping lets the default processing run as well, which for a left press gives the window the
  // keyboard focus.
  event.Skip();
}

void wxDisassemblerWindow::SetMouseCursor(int id) {
  // Mouse motion calls this constantly, so the cursor is set only when the kind changes. The id 6
  // selects the hand and other ids the arrow.
  if (id == m_mouseCursorId) return;
  SetCursor(wxCursor(id == 6 ? wxCURSOR_HAND : wxCURSOR_ARROW));
  m_mouseCursorId = id;
}

void wxDisassemblerWindow::ClosePeekTip() {
  if (!m_peekTip) return;
  wxTipWindow* tip = m_peekTip;
  // The members are cleared and the tip's pointer to m_peekTip is cut before Close. A tip that
  // goes away later could otherwise reset m_peekTip when it already refers to a newer tip.
  m_peekTip = nullptr;
  m_peekLink = -1;
  tip->SetTipWindowPtr(nullptr);
  tip->Close();
}

void wxDisassemblerWindow::UpdateHover() {
  const DisassemblyLink* link = LinkAt(m_mouseX, m_mouseY);
  if (!link) {
    SetMouseCursor(1);
    return;
  }
  SetMouseCursor(6);
  // A link is identified by its position in m_linkAreas. Moving within the same link therefore
  // keeps the tip open, while moving to another one replaces it.
  const int index = static_cast<int>(link - m_linkAreas.data());
  if (m_peekTip && m_peekLink != index) ClosePeekTip();
  // The tip can also close by itself, which resets m_peekTip but not the index, so the stale index
  // is cleared here.
  if (!m_peekTip) m_peekLink = -1;
  if (m_peekTip || !Config::Get().DebuggerPeekDisasm) return;
  const std::string linkText = link->text;
  std::string text;
  bool built = false;
  // The state check and the text share one job, so the tip describes the machine in the paused
  // state that was checked.
  WithHost([&](HostAccess& access) {
    built = access->GetExecutionState() == ExecutionState::Paused && m_model->BuildPeekText(access, linkText, text);
  });
  if (!built) return;
  // The tip resets m_peekTip through the address it is given when it closes by itself, so the view
  // does not hold a dangling pointer. Its text is wrapped at the width of the view.
  m_peekTip = new wxTipWindow(this, Utf8ToWxString(text), GetClientSize().x, &m_peekTip);
  m_peekLink = index;
}

void wxDisassemblerWindow::FollowLink(const DisassemblyLink& link) {
  // Only the address comes from the link. The page and ROM parts are those of the top row, so the
  // jump starts from the mapping that the view shows now.
  PageDescriptor t = m_model->GetTop();
  uint16_t address = 0;
  bool resolved = false;
  WithHost([&](HostAccess& access) {
    resolved = disasm_view::ResolveLinkText(&access->Debugger().GetSymbols(), link.text, address);
  });
  if (!resolved) return;
  t.address = address;
  // With Ctrl held the link goes to the memory opener instead and the view stays where it is, even
  // if no opener is set. Its title names the link and its origin, joined by " @ ".
  if (wxGetKeyState(WXK_CONTROL)) {
    if (m_memoryOpener) {
      m_memoryOpener(link.text, link.text + " @ " + PageDescriptorToString(link.location));
    }
    return;
  }
  GoToAddress(t, true, false);
}

// ---- Keys ----------------------------------------------------------------------------------

void wxDisassemblerWindow::OnKeyDown(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_SPACE: QueueShowNextInstruction(); return;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      WithHost([&](HostAccess& access) { m_model->KeyHome(access); });
      return;
    case WXK_END:
    case WXK_NUMPAD_END:
      WithHost([&](HostAccess& access) { m_model->KeyEnd(access); });
      return;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      WithHost([&](HostAccess& access) { m_model->KeyUp(access); });
      return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      WithHost([&](HostAccess& access) { m_model->KeyDown(access); });
      return;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      // The page keys need no token, yet they run in a job so that the caret, scroll and repaint
      // requests they cause are gathered and carried out together.
      WithHost([&](HostAccess&) { m_model->KeyPageUp(); });
      return;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      WithHost([&](HostAccess&) { m_model->KeyPageDown(); });
      return;
    default:
      // Other keys go on to default processing, so the debugger window's
      // accelerators still work while the view has the focus. The view's
      // own keys stop here: passed on, GTK would move the focus to the next
      // control with the arrow keys and the page keys would scroll the
      // scroll bar.
      event.Skip();
      return;
  }
}

// ---- Context menu and row commands --------------------------------------------------------

void wxDisassemblerWindow::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  menu.Append(kIdSetNextInstruction, "Set Next Instruction", wxEmptyString);
  menu.Append(kIdShowNextInstruction, "Show Next Instruction", wxEmptyString);
  menu.Append(kIdRunToHere, "Run To Here", wxEmptyString);
  menu.AppendSeparator();
  menu.Append(kIdPoke, "Poke", wxEmptyString);
  menu.AppendSeparator();
  menu.Append(kIdToggleBreakpoint, "Toggle Breakpoint", wxEmptyString);
  menu.Append(kIdEditBreakpoint, "Add/Edit Breakpoint", wxEmptyString);
  menu.AppendSeparator();
  menu.Append(kIdFindMemory, "Find Memory", wxEmptyString);
  menu.Append(kIdFindReplaceMemory, "Find and Replace Memory", wxEmptyString);
  menu.Append(kIdWriteMemory, "Write Memory", wxEmptyString);
  // The dialogs that are not part of the program yet stay disabled.
  menu.Enable(kIdPoke, m_pokeEnabled);
  menu.Enable(kIdEditBreakpoint, static_cast<bool>(m_breakpointEditor));
  for (const int id : {kIdFindMemory, kIdFindReplaceMemory, kIdWriteMemory}) {
    menu.Enable(id, static_cast<bool>(m_findRunner));
  }
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard has no position, so it appears at the last known mouse
  // position. Otherwise the event gives screen coordinates, which PopupMenu needs relative to the
  // window.
  at = at == wxDefaultPosition ? wxPoint(m_mouseX, m_mouseY) : ScreenToClient(at);
  PopupMenu(&menu, at);
}

void wxDisassemblerWindow::OnMenu(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kIdToggleBreakpoint: ToggleBreakpoint(); break;
    case kIdEditBreakpoint: EditBreakpoint(); break;
    case kIdShowNextInstruction: QueueShowNextInstruction(); break;
    case kIdSetNextInstruction: SetNextInstruction(); break;
    case kIdPoke:
      if (GetParent()) {
        wxQueueEvent(GetParent(), new wxCommandEvent(wxEVT_MENU, kIdPoke));
      }
      break;
    case kIdFindMemory:
    case kIdFindReplaceMemory:
    case kIdWriteMemory:
      // The runner receives the command as its distance from kIdFindMemory, 0 for Find Memory
      // itself. The order and spacing of the three ids therefore matter to it.
      if (m_findRunner) m_findRunner(*this, event.GetId() - kIdFindMemory);
      break;
    default: event.Skip(); break;
  }
}

void wxDisassemblerWindow::SetNextInstruction() {
  DisassemblyModel::NextInstruction result = DisassemblyModel::NextInstruction::none;
  WithHost([&](HostAccess& access) { result = m_model->SetNextInstruction(access); });
  // The message is shown after the job has ended, so the host is not held up while the dialog
  // waits for the user. The other two results need no message.
  if (result == DisassemblyModel::NextInstruction::otherPage) {
    ShowMessageBox("Cannot change the PC address to one in another ROM or RAM page.",
                   "Set Next Instruction", wxOK | wxICON_EXCLAMATION, this);
  }
}

void wxDisassemblerWindow::ToggleBreakpoint() {
  WithHost([&](HostAccess& access) { m_model->ToggleBreakpoint(access); });
}

void wxDisassemblerWindow::EditBreakpoint() {
  PageDescriptor l;
  if (!m_model->GetCaretLocation(l) || !m_breakpointEditor) return;
  uint32_t id = 0;
  WithHost([&](HostAccess& access) {
    const Breakpoint* match = m_model->FindMatchingBreakpoint(access, l);
    // Only the id leaves the job, because the breakpoint itself belongs to the host and the
    // pointer is not valid afterwards. The id 0 tells the editor that no breakpoint matches the
    // location.
    id = match ? match->id : 0;
  });
  // The editor reads and stores the breakpoint itself.
  if (m_breakpointEditor(GetParent(), id, l) == kIdEditBreakpointGoTo) {
    GoToAddress(l, true, false);
    SetFocus();
  }
}

void wxDisassemblerWindow::SetBranchBreakpoint(bool taken) {
  WithHost([&](HostAccess& access) { m_model->SetBranchBreakpoint(access, taken); });
}

// Does not move the view itself but posts a command to the parent, which handles it after the
// current key or menu handler has returned. wxQueueEvent takes ownership of the event, and without
// a parent nothing happens.
void wxDisassemblerWindow::QueueShowNextInstruction() {
  if (wxWindow* parent = GetParent()) {
    wxQueueEvent(parent, new wxCommandEvent(wxEVT_MENU, kIdShowNextInstructionQueued));
  }
}
