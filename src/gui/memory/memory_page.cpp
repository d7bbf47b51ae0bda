// One tab of the memory window: its expression, page choices and status
// line around the dump view.

#include "memory/memory_page.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/rom_cache.h"
#include "debugger/select_symbol_dlg.h"
#include "host_lock.h"
#include "memory/memory_dump_view.h"
#include "memory/theme_palette.h"
#include "widgets.h"

namespace {

const wxColour kBadExpressionRed(255, 0, 0);

// An empty result from non-empty text means that the locale's conversion failed; only then is the
// text read as UTF-8.
wxString FromNarrow(const std::string& text) {
  wxString wide(text.c_str(), wxConvLibc);
  if (wide.empty() && !text.empty()) wide = wxString::FromUTF8(text);
  return wide;
}

// Marks the record as modified only on a real change, so setting the same value again does not
// cause it to be written.
template <class T>
void Store(MemoryTabSettings& settings, T& field, const T& value) {
  if (field == value) return;
  field = value;
  settings.modified = 1;
}

// A ROM type without a table row gives an empty name, so callers can use the result without a
// check.
std::string RomName(ROMType rom) {
  const ROMTableRow* row = GetROMTableRow(rom);
  return row != nullptr ? row->displayName : std::string();
}

}  // namespace

MemoryTabSettings& GetMemoryTabSettings(int tab) {
  auto& tabs = Config::Get().memory_tabs.tabs;
  const auto found = tabs.find(tab);
  if (found != tabs.end()) return found->second;
  MemoryTabSettings fresh;
  // Marked at once, because a record that has just been added differs from what was saved even if
  // no field is ever changed.
  fresh.modified = 1;
  return tabs.emplace(tab, std::move(fresh)).first->second;
}

DebuggerMemoryPage::DebuggerMemoryPage(wxWindow* notebook, HostHandle host, int tab, uint16_t start)
    : DebuggerMemPageForm(notebook, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL,
                          wxEmptyString),
      m_parent(notebook),
      m_host(host),
      m_tab(tab) {
  m_addressText->SetMaxLength(128);
  m_dump = new DebuggerMemoryPageDump(this, host, tab, start);
  m_dumpSizer->Add(m_dump, 1, wxEXPAND | wxALL, 0);
  const MemoryTabSettings& settings = GetMemoryTabSettings(tab);
  // ChangeValue, unlike SetValue, sends no text event, so filling the field from code does not
  // look like typing.
  m_addressText->ChangeValue(FromNarrow(settings.expression));
  m_dump->ClearChangedBytes();
  // The expression's value, the pages and the symbols, read in one job.
  const Reading reading = Read(settings.expression, true);
  // An empty expression counts as neither good nor bad: the field keeps its colour and the dump is
  // not moved.
  if (!settings.expression.empty()) {
    SetFieldColour(reading.address.has_value());
    if (reading.address) {
      m_followExpression = settings.expression;
      m_dump->SetTopAddress(*reading.address);
    }
  }
  m_follow = settings.follow != 0;
  m_followCheck->SetValue(m_follow);
  // Needs m_dump to exist already, since the RAM choice may be preselected from the page the dump
  // views.
  ShowPageChoices(reading);
  m_symbolButton->Enable(reading.symbols);
  // From here on Notify can be called. The events it queues wait for the event loop, so binding
  // their handlers further down loses none.
  host.AddObserver(this);
  m_observing = true;
  Layout();

  Bind(wxEVT_IDLE, &DebuggerMemoryPage::OnIdle, this);
  Bind(wxEVT_TEXT_ENTER, &DebuggerMemoryPage::OnAddressEnter, this, kAddressId);
  Bind(wxEVT_CHECKBOX, &DebuggerMemoryPage::OnFollow, this, kFollowId);
  Bind(wxEVT_MENU, &DebuggerMemoryPage::OnPagingChanged, this, kIdPagingChanged);
  Bind(wxEVT_MENU, &DebuggerMemoryPage::OnCursorMoved, this, DebuggerMemoryPageDump::kIdCursorMoved);
  Bind(wxEVT_MENU, &DebuggerMemoryPage::OnBreakpointsChanged, this, DebuggerMemoryPageDump::kIdBreakpointsChanged);
  Bind(wxEVT_BUTTON, &DebuggerMemoryPage::OnSymbol, this, kSymbolId);
  Bind(wxEVT_CHOICE, &DebuggerMemoryPage::OnRamChoice, this, kRamChoiceId);
  Bind(wxEVT_CHOICE, &DebuggerMemoryPage::OnRomChoice, this, kRomChoiceId);
}

DebuggerMemoryPage::~DebuggerMemoryPage() {
  // Notify uses this object's flags and event queue, so the page has to leave the host's observers
  // before its members are destroyed.
  if (m_observing) m_host->RemoveObserver(this);
}

// Touches no control. It either sets an atomic flag for OnIdle or queues an event, and both can be
// done from a thread other than the window's.
void DebuggerMemoryPage::Notify(int code, int value) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    // A flag and not an event, so a burst of notifications ends in a single Rebuild.
    case ObserverEvent::MachineStateChanged: m_rebuildRequest.store(true); break;
    case ObserverEvent::ExecutionStateChanged: {
      auto* event = new wxCommandEvent(wxEVT_MENU, kIdPagingChanged);
      event->SetClientData(reinterpret_cast<void*>(static_cast<intptr_t>(value)));
      // wxQueueEvent takes ownership of the event, so it must not be deleted or used afterwards.
      wxQueueEvent(this, event);
      break;
    }
    case ObserverEvent::DebuggerDisplayOptionChanged: m_statusRequest.store(true); break;
    case ObserverEvent::BreakpointsChanged:
      // Uses the same id as the dump's own message, so a change made elsewhere and one made in the
      // dump end in the same handler.
      wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, DebuggerMemoryPageDump::kIdBreakpointsChanged));
      break;
    default: break;
  }
}

// ---- Expression --------------------------------------------------------------------------

DebuggerMemoryPage::Reading DebuggerMemoryPage::Read(const std::string& expression, bool pages) const {
  // Capturing the expression by reference works because OnHost hands back the job's result, so the
  // job is over before the caller's string can go away.
  return OnHost(m_host, [&expression, pages](HostAccess& access) {
    Reading reading;
    reading.symbols = access->Debugger().GetSymbols().HasSymbols();
    reading.paused = access->GetExecutionState() == ExecutionState::Paused;
    int64_t value = 0;
    // Evaluated before the machine is looked at, so an address can be had without one. An empty
    // text and a failed one both leave the address unset; callers that must tell them apart test
    // the text themselves.
    if (!expression.empty() && access->Debugger().GetDebuggerEvaluator().Evaluate(expression, value)) {
      // Reduced to 16 bits: 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
      reading.address = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
    }
    Machine* machine = access->GetMachine();
    reading.machine = machine != nullptr;
    if (!pages || machine == nullptr) return reading;
    reading.pages = true;
    // Has to stay ahead of the two getters, so that the lists are read after the update.
    machine->Memory().UpdateReferencedPages();
    reading.roms = machine->Memory().GetReferencedROMPages();
    reading.rams = machine->Memory().GetReferencedRAMPages();
    reading.pagedRom = static_cast<uint8_t>(machine->Memory().GetLastROMPageMapped());
    uint8_t paged = 255;
    // Copied only on success. An unset pagedRam therefore means that no page was reported, which
    // the 255 alone could not say.
    if (machine->GetPagedRAMPage(paged)) reading.pagedRam = paged;
    // The slot index counts units of 1 KB: 0xC000 >> 10 is 48.
    reading.topRam = machine->Memory().GetSlotRAMPage(0xC000 >> 10);
    return reading;
  });
}

// The short job for callers that need no pages. On failure `address` is left as it was, so only
// the return value tells whether it may be used.
bool DebuggerMemoryPage::Evaluate(const std::string& text, uint16_t& address) {
  const std::optional<int64_t> result = OnHost(*m_host, [&text](MachineHost& host) -> std::optional<int64_t> {
    int64_t value = 0;
    if (!host.Debugger().GetDebuggerEvaluator().Evaluate(text, value)) return std::nullopt;
    return value;
  });
  if (!result) return false;
  address = static_cast<uint16_t>(static_cast<uint64_t>(*result) & 0xFFFF);
  return true;
}

void DebuggerMemoryPage::SetFieldColour(bool ok) {
  // Black in the light appearance; the system's text colour in the dark.
  m_addressText->SetForegroundColour(ok ? GetThemePalette()[0] : kBadExpressionRed);
  m_addressText->Refresh();
}

// The field's colour is itself the record of the last result; no separate flag has to be kept in
// step with it.
bool DebuggerMemoryPage::IsExpressionRed() const {
  return m_addressText->GetForegroundColour() == kBadExpressionRed;
}

// Expression and flag are stored before anything is evaluated, so a bad expression is kept too and
// is tried again when the tab is next opened. An empty one clears the field but leaves the dump
// where it is.
void DebuggerMemoryPage::GoToAddress(const std::string& expression, bool follow) {
  MemoryTabSettings& settings = GetMemoryTabSettings(m_tab);
  Store(settings, settings.expression, expression);
  Store(settings, settings.follow, static_cast<uint8_t>(follow ? 1 : 0));
  m_addressText->ChangeValue(FromNarrow(expression));
  ApplyExpression(expression, false);
  m_followCheck->SetValue(follow);
  m_follow = follow;
}

void DebuggerMemoryPage::ApplyExpression(const std::string& text, bool clearChanges) {
  // Done before the early returns, so the change marks go even when the text is empty or does not
  // evaluate.
  if (clearChanges) m_dump->ClearChangedBytes();
  if (text.empty()) return;
  uint16_t address = 0;
  const bool ok = Evaluate(text, address);
  SetFieldColour(ok);
  if (!ok) return;
  // Reached only after a successful evaluation, so a mistyped text leaves the previous follow
  // expression in force.
  m_followExpression = text;
  m_dump->SetTopAddress(address);
}

void DebuggerMemoryPage::RefreshFromMachine(bool reevaluate, bool clearChanges) {
  if (GetMemoryTabSettings(m_tab).follow != 0 || reevaluate) {
    // Takes the text now in the field, which may have been edited without Enter and so differ from
    // the saved expression.
    ApplyExpression(WxStringToNarrow(m_addressText->GetValue()), clearChanges);
  } else if (clearChanges) {
    m_dump->ClearChangedBytes();
  }
  // Comes last, so that the line is read after any move of the dump.
  UpdateStatus();
}

// Does nothing visible unless the value has moved, as it is called over and over.
void DebuggerMemoryPage::FollowStep() {
  if (!m_follow) return;
  const std::string text = WxStringToNarrow(m_addressText->GetValue());
  if (text.empty()) return;
  uint16_t address = 0;
  // A failed evaluation returns without colouring the field, so an expression that is still being
  // typed does not flash red. An unchanged address returns too, which leaves the dump's position
  // undisturbed.
  if (!Evaluate(text, address) || address == m_dump->GetTopAddress()) return;
  SetFieldColour(true);
  m_followExpression = text;
  m_dump->SetTopAddress(address);
}

void DebuggerMemoryPage::OnAddressEnter(wxCommandEvent&) {
  std::string text = WxStringToNarrow(m_addressText->GetValue());
  // Only leading blanks are cut: "  HL " becomes "HL ". For a text of blanks alone the search
  // gives npos and erase removes everything.
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
  MemoryTabSettings& settings = GetMemoryTabSettings(m_tab);
  // Saved whether or not it evaluates; ApplyExpression then shows a bad one in red.
  Store(settings, settings.expression, text);
  ApplyExpression(text, false);
}

// Switching off only saves the flag. Switching on jumps at once, but to m_followExpression and not
// to what is typed in the field.
void DebuggerMemoryPage::OnFollow(wxCommandEvent& event) {
  m_follow = event.IsChecked();
  MemoryTabSettings& settings = GetMemoryTabSettings(m_tab);
  Store(settings, settings.follow, static_cast<uint8_t>(m_follow ? 1 : 0));
  if (!m_follow) return;
  // As when the page opens.
  const Reading reading = Read(m_followExpression, true);
  // While the machine is not paused the view and the choices stay as they are; the flag has been
  // saved all the same.
  if (!reading.paused) return;
  ShowPageChoices(reading);
  // Unset when there is no follow expression or it no longer evaluates; the dump then stays put.
  if (reading.address) m_dump->SetTopAddress(*reading.address);
}

void DebuggerMemoryPage::GoToSymbol() {
  PageDescriptor location = m_dump->GetCursorLocation();
  // Filled in by the dialog through the pointer. The inner block destroys the dialog before the
  // name is used, and a cancel leaves settings and field untouched.
  std::string name;
  {
    SelectSymbolDlg dialog(*m_host, &location, &name, this);
    if (dialog.ShowModal() != wxID_OK) return;
  }
  MemoryTabSettings& settings = GetMemoryTabSettings(m_tab);
  Store(settings, settings.expression, name);
  m_addressText->ChangeValue(FromNarrow(name));
  // Set before the evaluation, unlike in ApplyExpression, so the chosen symbol becomes the follow
  // expression even if the field turns red.
  m_followExpression = name;
  uint16_t address = 0;
  const bool ok = Evaluate(name, address);
  SetFieldColour(ok);
  if (ok) m_dump->SetTopAddress(address);
}

void DebuggerMemoryPage::OnSymbol(wxCommandEvent&) { GoToSymbol(); }

// ---- Pages ---------------------------------------------------------------------------------

void DebuggerMemoryPage::ShowPageChoices(const Reading& reading) {
  // The id lists are emptied along with disabling the choices, so an index left in a control
  // cannot pick a page from an earlier reading.
  if (!reading.pages) {
    m_romIds.clear();
    m_ramIds.clear();
    m_romPageChoice->Disable();
    m_ramPageChoice->Disable();
    return;
  }
  // Entry i of each choice stands for element i of its id list. The handlers depend on this, so
  // list and control must be filled in the same order.
  m_romIds = reading.roms;
  m_ramIds = reading.rams;

  // With fewer than two pages there is nothing to choose. The control is only disabled and keeps
  // its old entries.
  if (m_romIds.size() < 2) {
    m_romPageChoice->Disable();
  } else {
    wxWindowUpdateLocker freeze(m_romPageChoice);
    // Read before Clear, which drops the selection. It is carried over by position, not by page:
    // index 2 survives a refill with three entries, but falls back to 0 with two.
    const int selected = m_romPageChoice->GetSelection();
    m_romPageChoice->Enable();
    m_romPageChoice->Clear();
    const uint8_t paged = reading.pagedRom;
    for (const uint8_t id : m_romIds) {
      wxString text = "ROM " + wxString::FromUTF8(RomName(static_cast<ROMType>(id)));
      if (id == paged) text += "*";
      m_romPageChoice->Append(text);
    }
    m_romPageChoice->SetSelection(
        selected >= 0 && static_cast<unsigned>(selected) < m_romPageChoice->GetCount() ? selected : 0);
  }

  if (m_ramIds.size() < 2) {
    m_ramPageChoice->Disable();
  } else {
    wxWindowUpdateLocker freeze(m_ramPageChoice);
    // Keeps the placeholder 255 from being taken for a real page when no paged RAM page is known.
    const bool known = reading.pagedRam.has_value();
    const uint8_t paged = reading.pagedRam.value_or(255);
    int selected = m_ramPageChoice->GetSelection();
    m_ramPageChoice->Clear();
    for (const uint8_t id : m_ramIds) {
      wxString text = wxString::Format(wxGetTranslation("RAM Page %d"), static_cast<int>(id));
      if (known && id == paged) text += " *";
      m_ramPageChoice->Append(text);
    }
    const int count = static_cast<int>(m_ramPageChoice->GetCount());
    if (selected < 0 || selected >= count) {
      // The page the view shows; else the paged page, or on a machine that
      // pages nothing the page at 0xC000; else the first.
      const auto indexOf = [this](int id) {
        const auto at = std::find(m_ramIds.begin(), m_ramIds.end(), id);
        return at == m_ramIds.end() ? wxNOT_FOUND : static_cast<int>(at - m_ramIds.begin());
      };
      const RAMPage viewed = m_dump->GetViewedRamPage();
      const RAMPage top = reading.topRam;
      // With ids 0, 2, 5, no page viewed and page 5 paged in, the first lookup is skipped and the
      // second gives index 2. A viewed page that is not in the list falls through to the next
      // choice in the same way.
      selected = viewed != RAMPage::any ? indexOf(static_cast<int>(viewed)) : wxNOT_FOUND;
      if (selected == wxNOT_FOUND && known) selected = indexOf(paged);
      if (selected == wxNOT_FOUND && top != RAMPage::any) selected = indexOf(static_cast<int>(top));
      if (selected == wxNOT_FOUND) selected = 0;
    }
    // SetSelection sends no choice event, so a refill does not run OnRamChoice and does not change
    // the page the dump shows.
    m_ramPageChoice->SetSelection(selected);
    m_ramPageChoice->Enable();
  }
}

void DebuggerMemoryPage::OnRomChoice(wxCommandEvent&) {
  const int selected = m_romPageChoice->GetSelection();
  // The selection is -1 when nothing is chosen, and the id list may be empty after a reading
  // without pages.
  if (selected < 0 || static_cast<std::size_t>(selected) >= m_romIds.size()) return;
  const auto rom = static_cast<ROMType>(m_romIds[static_cast<std::size_t>(selected)]);
  // The dump is redrawn only for a different ROM, while the status line is refreshed in either
  // case.
  if (rom != m_dump->GetViewedRom()) {
    m_dump->SetViewedRom(rom);
    m_dump->Refresh(true);
  }
  UpdateStatus();
}

void DebuggerMemoryPage::OnRamChoice(wxCommandEvent&) {
  const int selected = m_ramPageChoice->GetSelection();
  // The same guard as for the ROM choice, against the RAM list.
  if (selected < 0 || static_cast<std::size_t>(selected) >= m_ramIds.size()) return;
  const auto page = static_cast<RAMPage>(m_ramIds[static_cast<std::size_t>(selected)]);
  if (page != m_dump->GetViewedRamPage()) {
    m_dump->SetViewedRamPage(page);
    m_dump->Refresh(true);
  }
  UpdateStatus();
}

void DebuggerMemoryPage::OnPagingChanged(wxCommandEvent&) {
  // As when the page opens.
  const Reading reading = Read(std::string(), true);
  // Without a machine the choices are left alone here; Rebuild is what disables them.
  if (!reading.machine) return;
  const uint8_t rom = reading.pagedRom;
  const uint8_t ram = reading.pagedRam.value_or(255);
  // Paging can be reported with nothing changed, so the lists are refilled only when the pair
  // differs. Both members start unset and an unset optional equals no value, so the first event
  // with a machine always refills.
  if (m_lastPagedRom == rom && m_lastPagedRam == ram) return;
  m_lastPagedRom = rom;
  m_lastPagedRam = ram;
  ShowPageChoices(reading);
}

// ---- Status line -------------------------------------------------------------------------------

wxString DebuggerMemoryPage::GetStatusLine() const { return m_statusText->GetLabel(); }

// Blanks the line when there is no machine, and skips SetLabel if it is blank already.
void DebuggerMemoryPage::UpdateStatus() {
  const PageDescriptor cursor = m_dump->GetCursorLocation();
  const std::optional<std::string> text = CursorStatusLine(cursor);
  if (!text) {
    if (!m_statusText->GetLabel().empty()) m_statusText->SetLabel(wxEmptyString);
    return;
  }
  SetStatusLine(*text);
}

std::optional<std::string> DebuggerMemoryPage::CursorStatusLine(const PageDescriptor& cursor) const {
  return OnHost(m_host, [cursor](MachineHost& host) -> std::optional<std::string> {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return std::nullopt;
    PageDescriptor where = cursor;
    const uint8_t value = machine->Memory().PeekMemory(where);
    // Composed in the same job as the peek, so byte, symbol and breakpoint describe one state of
    // the machine.
    return StatusLine(host, where, value);
  });
}

// Runs inside a host job and uses the machine without a test, so the caller must have made sure
// that there is one.
std::string DebuggerMemoryPage::StatusLine(MachineHost& host, const PageDescriptor& where, uint8_t value) {
  const Machine* machine = host.GetMachine();
  std::string symbol;
  // The name is reset on failure, so nothing a failed lookup may have left there reaches the line.
  if (!host.Debugger().GetSymbols().FindSymbol(where, symbol)) symbol.clear();
  std::string breakpoint;
  constexpr uint32_t kMemoryTypes = MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write | MachineBreakpoints::bp_opcode_read;
  for (const Breakpoint& candidate : machine->Breakpoints().GetBreakpoints()) {
    if ((candidate.type & kMemoryTypes) == 0 || candidate.address != where.address) continue;
    // A breakpoint applies if its RAM page and ROM both equal the location's, or if both are
    // `any`. One tied to RAM page 3 is thus not shown for the same address in page 4. The first
    // match in the list wins.
    if ((candidate.ramPage == where.ramPage && candidate.rom == where.rom) ||
        (candidate.ramPage == RAMPage::any && candidate.rom == ROMType::any)) {
      breakpoint = machine->Breakpoints().FormatBreakpoint(candidate, true);
      break;
    }
  }
  return memory_dump::StatusText(where, value, Config::Get().DebuggerResolveInHex, RomName(where.rom), symbol,
                                 breakpoint);
}

void DebuggerMemoryPage::SetStatusLine(const std::string& line) {
  const wxString text = wxString::FromUTF8(line);
  // Setting an equal label would still repaint it, so an unchanged line is left alone.
  if (m_statusText->GetLabel() != text) m_statusText->SetLabel(text);
}

// The location travels packed in the pointer value itself; it points to nothing, so there is
// nothing to free.
void DebuggerMemoryPage::OnCursorMoved(wxCommandEvent& event) {
  const PageDescriptor cursor =
      PageDescriptor::FromPacked(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.GetClientData())));
  const std::optional<std::string> text = CursorStatusLine(cursor);
  if (!text) {
    // Reached when there is no machine; UpdateStatus then blanks the line.
    UpdateStatus();
    return;
  }
  SetStatusLine(*text);
}

void DebuggerMemoryPage::OnBreakpointsChanged(wxCommandEvent&) {
  // A tab in the background skips the job on the host's thread, since its status line cannot be
  // seen.
  if (!IsFrontTab()) return;
  UpdateStatus();
}

// ---- Idle ----------------------------------------------------------------------------------------

bool DebuggerMemoryPage::IsFrontTab() const {
  // A parent that is not a notebook gives a null pointer and counts as not in front, so the idle
  // work never runs there.
  const auto* notebook = dynamic_cast<const wxNotebook*>(m_parent);
  return notebook != nullptr && notebook->GetCurrentPage() == this;
}

// The expression is evaluated only with Follow on; otherwise an empty text is passed and the dump
// keeps its position. Even then it moves only while the machine is paused.
void DebuggerMemoryPage::Rebuild() {
  {
    wxWindowUpdateLocker freeze(this);
    // As when the page opens.
    const Reading reading = Read(m_follow ? m_followExpression : std::string(), true);
    ShowPageChoices(reading);
    m_symbolButton->Enable(reading.symbols);
    if (reading.paused && reading.address) m_dump->SetTopAddress(*reading.address);
  }
  // Comes after the block, because the locker holds back repainting of the page until it goes out
  // of scope.
  Layout();
  Refresh(true);
}

void DebuggerMemoryPage::OnIdle(wxIdleEvent& event) {
  // Lets other idle handlers run as well; without it the event would stop here.
  event.Skip();
  // Returns before the flags are taken, so requests made while the tab is hidden stay pending
  // until it comes to the front.
  if (!IsFrontTab()) return;
  // Reads and clears in one step, before the work: a notification that arrives during Rebuild sets
  // the flag again and is served on the next pass.
  if (m_rebuildRequest.exchange(false)) Rebuild();
  // After the rebuild, so that the line describes the cursor at the dump's new position.
  if (m_statusRequest.exchange(false)) {
      UpdateStatus();
  }
}
