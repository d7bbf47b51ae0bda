// The debugger window's views around the disassembly: the stack list, the
// breakpoint list, the ROM and RAM page selectors and the status bar. Each
// reads what it shows in one job on the host's thread (a DebuggerView) and
// fills its controls from that record on the GUI thread.

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>

#include "core/host/machine_host.h"
#include "debugger/debugger_log.h"
#include "debugger/debugger_win.h"

namespace {

// Freezes a control for the life of the scope.
class Frozen {
 public:
  explicit Frozen(wxWindow* window) : m_window(window) { m_window->Freeze(); }
  ~Frozen() { m_window->Thaw(); }
  // A copy would call Thaw a second time for a single Freeze, so copying is ruled out.
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  wxWindow* m_window;
};

}  // namespace

// The lambda holds the request by reference, which works because Job hands back the finished view:
// the request outlives its use on the host's thread.
DebuggerView DebuggerWin::ReadView(const DebuggerViewRequest& request) {
  return Job([&request](MachineHost& host) { return ReadDebuggerView(host, request); });
}

// ---- Stack --------------------------------------------------------------------------------

void DebuggerWin::UpdateStackView() {
  DebuggerViewRequest request;
  request.stack = true;
  ShowStack(ReadView(request));
}

// Takes a view that has already been read, so one read can serve several controls. A machine that
// is not paused leaves early, before the list is frozen or cleared.
void DebuggerWin::ShowStack(const DebuggerView& view) {
  DebuggerLogLine("DebuggerWin::UpdateStackView()");
  if (!view.paused) {
    // The rows shown before stay, greyed.
    m_stackList->Enable(false);
    return;
  }
  Frozen frozen(m_stackList);
  m_stackList->Enable(true);
  m_stackList->DeleteAllItems();
  for (std::size_t row = 0; row < view.stack.size(); ++row) {
    const DebuggerStackRow& entry = view.stack[row];
    wxListItem item;
    item.SetId(static_cast<long>(row));
    item.SetText(wxString::FromUTF8(entry.text));
    const long index = m_stackList->InsertItem(item);
    // The packed location is what OnStackActivated reads back to jump there, so both must use the
    // same packing.
    m_stackList->SetItemPtrData(index, static_cast<wxUIntPtr>(entry.where.Packed()));
    if (entry.atSp) m_stackList->SetItemTextColour(index, wxColour(0, 0, 255));
  }
}

// ---- Breakpoints --------------------------------------------------------------------------

void DebuggerWin::UpdateBreakpointsView() {
  DebuggerLogLine("DebuggerWin::UpdateBreakpointsView()");
  DebuggerViewRequest request;
  request.breakpoints = true;
  const DebuggerView view = ReadView(request);
  Frozen frozen(m_breakpointList);
  // The scroll position has to be taken before Clear, which loses it; -1 stands for a list that
  // had no rows.
  const int first = m_breakpointList->GetCount() > 0 ? m_breakpointList->GetTopItem() : -1;
  m_breakpointList->Clear();
  m_breakpointIds.clear();
  if (!view.breakpoints.empty()) {
    wxArrayString texts;
    for (const DebuggerBreakpointRow& row : view.breakpoints) {
      texts.Add(wxString::FromUTF8(row.text));
      // m_breakpointIds runs parallel to the list: entry i is the id of row i. Both are cleared
      // and filled together to keep that true.
      m_breakpointIds.push_back(row.id);
    }
    m_breakpointList->Append(texts);
    for (unsigned int i = 0; i < m_breakpointIds.size(); ++i) {
      if (view.breakpoints[i].enabled) m_breakpointList->Check(i, true);
      // The id itself is stored in the pointer-sized client data. It points to nothing and must
      // not be dereferenced or freed.
      m_breakpointList->SetClientData(i, reinterpret_cast<void*>(static_cast<uintptr_t>(m_breakpointIds[i])));
    }
  }
  if (!m_breakpointIds.empty()) {
    // The old top row is restored only if it still exists: with row 8 on top before and 5
    // breakpoints now, the list stays at its start.
    if (first >= 0 && first < static_cast<int>(m_breakpointIds.size())) m_breakpointList->SetFirstItem(first);
  } else {
    // The hint is a list row without an id: the list then counts one row while m_breakpointIds is
    // empty, so a row index must be checked against the ids before use.
    m_breakpointList->Append(wxGetTranslation("Double-click to add a breakpoint"));
  }
}

// ---- Page selectors -----------------------------------------------------------------------

void DebuggerWin::SyncPageSelectors(const DebuggerView& view, const PageDescriptor& where) {
  // Without a machine the last known pages are left alone, and the selectors are refilled only if
  // a rebuild is pending.
  if (!view.hasMachine) {
    if (m_rebuildPageSelectors) RebuildROMRAMSelectors(view.pages);
    return;
  }
  const uint8_t rom = view.pages.currentRom;
  bool romChanged = false;
  // An empty optional counts as a change, so the first view with a machine triggers a rebuild. A
  // changed ROM or RAM page needs one too, because the item texts carry a star on the current
  // page.
  if (!m_lastCurrentRom || *m_lastCurrentRom != rom) {
    m_lastCurrentRom = rom;
    romChanged = true;
  }
  const uint8_t ram = view.pages.pagedRam;
  if (!m_lastPagedRam || *m_lastPagedRam != ram) {
    m_lastPagedRam = ram;
    m_rebuildPageSelectors = true;
  } else if (romChanged) {
    m_rebuildPageSelectors = true;
  }
  // A rebuild selects the machine's current pages and returns, so the pages of the given location
  // are not applied in the same call.
  if (m_rebuildPageSelectors) {
    RebuildROMRAMSelectors(view.pages);
    return;
  }
  // Selects the item whose id matches, and calls SetSelection only if another item is selected. An
  // id that is not in the list leaves the choice as it was.
  const auto select = [](wxChoice* choice, const std::vector<uint8_t>& ids, uint8_t id) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != id) continue;
      const int selected = choice->GetSelection();
      if (selected == wxNOT_FOUND || selected >= static_cast<int>(ids.size()) ||
          ids[static_cast<std::size_t>(selected)] != id) {
        choice->SetSelection(static_cast<int>(i));
      }
      return;
    }
  };
  select(m_romPageChoice, m_romIds, static_cast<uint8_t>(where.rom));
  select(m_ramPageChoice, m_ramPages, static_cast<uint8_t>(where.ramPage));
}

void DebuggerWin::RebuildROMRAMSelectors(const DebuggerPages& pages) {
  DebuggerLogLine("DebuggerWin::RebuildROMRAMSelectors()");
  m_romIds = pages.roms;
  m_ramPages = pages.rams;
  // Fills one choice in the order of its ids, so that an item's index is also its index in the id
  // vector. With RAM pages 0, 1 and 3 and page 1 current, the items read "RAM Page 0", "RAM Page
  // 1*" and "RAM Page 3", and index 1 is selected. An empty vector gives the single item "n/a",
  // and a choice with fewer than two ids is disabled.
  const auto fill = [](wxChoice* choice, const std::vector<uint8_t>& ids, uint8_t current,
                       const std::function<std::string(uint8_t)>& name) {
    Frozen frozen(choice);
    choice->Clear();
    choice->Enable(ids.size() > 1);
    int selection = 0;
    if (ids.empty()) {
      choice->Append(wxGetTranslation("n/a"));
    } else {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string text = name(ids[i]);
        if (ids[i] == current) {
          text += "*";
          selection = static_cast<int>(i);
        }
        choice->Append(wxString::FromUTF8(text));
      }
    }
    choice->SetSelection(selection);
  };
  fill(m_romPageChoice, m_romIds, pages.currentRom, [](uint8_t id) { return "ROM " + DebuggerRomLabel(id); });
  fill(m_ramPageChoice, m_ramPages, pages.pagedRam, [](uint8_t id) { return "RAM Page " + std::to_string(id); });
  // Cleared only after both choices are filled; until someone sets it again, SyncPageSelectors
  // just moves the selections.
  m_rebuildPageSelectors = false;
}

// ---- Status bar -----------------------------------------------------------------------------

void DebuggerWin::UpdateStatusBar() {
  DebuggerViewRequest request;
  request.status = true;
  ShowStatus(ReadView(request));
}

void DebuggerWin::ShowStatus(const DebuggerView& view) {
  // The first two fields keep their last texts when there is no machine, unlike the cursor field,
  // which ShowCursor blanks.
  if (!view.hasMachine) return;
  m_statusBar->SetStatusText(wxString::FromUTF8(view.stateText), 0);
  m_statusBar->SetStatusText(wxString::FromUTF8(view.timeText), 1);
}

void DebuggerWin::ShowCursorLocation(const PageDescriptor& where) {
  DebuggerViewRequest request;
  request.cursor = where;
  // One read serves both the cursor text and the page selectors, so the two describe the same
  // moment.
  ShowCursor(ReadView(request), where);
}

void DebuggerWin::ShowCursor(const DebuggerView& view, const PageDescriptor& where) {
  // Nothing is shown of a machine that is not there.
  m_statusBar->SetStatusText(view.hasMachine ? wxString::FromUTF8(view.cursorText) : wxString(), 2);
  SyncPageSelectors(view, where);
}
