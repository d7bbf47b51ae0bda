/*
 * Lists a machine's system variables with their live values and sends the selected one to the
 * watches or to a memory tab. Machine notifications and a one-second timer only raise
 * m_refreshPending; the idle handler clears it and calls RefreshSystemVariables. That method
 * copies entries and values out of the machine in one job, then picks the smallest update that
 * suffices: a full rebuild, a change of number format, or only the changed values. Row numbers
 * double as indexes into m_entries, so the list and the vector must always be replaced together.
 */
#include "memory/sys_vars_win.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "host_lock.h"
#include "memory/watch_list_edit.h"
#include "tool_window_owner.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

// The numbers are list column positions and must stay in the order in which the constructor
// appends the headings.
enum Column : int { kName = 0, kAddress = 1, kLength = 2, kValue = 3, kDescription = 4 };

wxString FromView(std::string_view text) { return Utf8ToWxString(std::string(text)); }

// Compares before writing, so that unchanged cells are not redrawn at each refresh.
void SetCell(wxListCtrl* list, long row, int column, const wxString& text) {
  if (list->GetItemText(row, column) != text) list->SetItem(row, column, text);
}

}  // namespace

// Held in a replaceable function, so the key state can be supplied without a keyboard. It is asked
// when a command runs, not when the menu opens.
std::function<bool()> ViewSysVarsWin::s_shiftHeld = [] { return wxGetKeyState(WXK_SHIFT); };

ViewSysVarsWin::ViewSysVarsWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : ViewSysVarsForm(parent, wxGetTranslation("System Variables"), wxSize(500, 300)),
      m_host(host),
      m_onClose(std::move(onClose)),
      m_timer(this, kTimerId) {
  KeepRoomForContents(this, kListRoom);  // the headings and a few rows
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::ViewSysVarsWin);

  for (const char* heading : {"Name", "Address", "Length", "Value", "Description"}) {
    m_listCtrl->AppendColumn(heading);
  }
  FitListColumns(m_listCtrl);
  // The first fill comes before the handlers are bound, so the row selected by Rebuild does not
  // reach OnItemSelected and overwrite the remembered name.
  RefreshSystemVariables();

  using namespace sys_vars_form_id;
  Bind(wxEVT_IDLE, &ViewSysVarsWin::OnIdle, this);
  Bind(wxEVT_TIMER, &ViewSysVarsWin::OnTimer, this, kTimerId);
  Bind(wxEVT_LIST_ITEM_SELECTED, &ViewSysVarsWin::OnItemSelected, this, kList);
  Bind(wxEVT_MENU_OPEN, &ViewSysVarsWin::OnMenuOpen, this);
  Bind(wxEVT_MENU, &ViewSysVarsWin::OnCloseItem, this, wxID_CLOSE);
  Bind(wxEVT_MENU, &ViewSysVarsWin::OnRefresh, this, wxID_REFRESH);
  Bind(wxEVT_MENU, &ViewSysVarsWin::OnHexadecimal, this, kHexadecimal);
  Bind(wxEVT_MENU, &ViewSysVarsWin::OnAddToWatch, this, kAddToWatch);
  Bind(wxEVT_MENU, &ViewSysVarsWin::OnViewInMemory, this, kViewInMemoryTab1, kViewInMemoryTab4);
  Bind(wxEVT_CLOSE_WINDOW, &ViewSysVarsWin::OnClose, this);

  // Registered once the list is filled; from here on notifications may raise the refresh flag.
  m_host->AddObserver(this);
  m_observing = true;
  m_timer.Start(1000, wxTIMER_CONTINUOUS);
}

// The observer is removed here and not in OnClose, so it goes whichever way the window is
// destroyed.
ViewSysVarsWin::~ViewSysVarsWin() {
  m_timer.Stop();
  if (m_observing) m_host->RemoveObserver(this);
  m_capture.reset();
}

// Does no list work itself, so any number of notifications before the next idle pass cost one
// refresh.
void ViewSysVarsWin::Notify(int code, int value) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged:
    case ObserverEvent::DebuggerDisplayOptionChanged:
      m_refreshPending.store(true);
      break;
    case ObserverEvent::ExecutionStateChanged:
      // Of the execution changes only the one with value 1 asks for a refresh; the others leave
      // the update to the timer.
      if (value == 1) m_refreshPending.store(true);
      break;
    default:
      break;
  }
}

// ---- Rows -------------------------------------------------------------------------

void ViewSysVarsWin::WriteRow(long row, const SystemVariable& entry, const std::string& value, bool rebuild) {
  // Uses the format stored in m_shownHex, so callers must set that before writing rows.
  const bool hex = m_shownHex;
  SetCell(m_listCtrl, row, kAddress,
          hex ? wxString(utils::HexWord(entry.address)) : wxString::Format("%u", entry.address));
  const uint32_t size = entry.GetSize();
  if (rebuild) {
    // The rebuild writes the low byte; every table's sizes fit in it.
    const auto low = static_cast<uint8_t>(size & 0xFF);
    SetCell(m_listCtrl, row, kLength, hex ? wxString(utils::HexByte(low)) : wxString::Format("%u", low));
  } else {
    const auto word = static_cast<uint16_t>(size);
    SetCell(m_listCtrl, row, kLength, hex ? wxString(utils::HexWord(word)) : wxString::Format("%u", word));
  }
  SetCell(m_listCtrl, row, kValue, Utf8ToWxString(value));
}

// The values must run parallel to m_entries, because both are read with the same index. The list
// is frozen while it is refilled, so the user does not see it empty.
void ViewSysVarsWin::Rebuild(const std::vector<std::string>& values, bool hex) {
  m_shownHex = hex;
  m_listCtrl->Freeze();
  m_listCtrl->DeleteAllItems();
  // A copy, because selecting a row below can reach OnItemSelected, which writes this very setting
  // while the loop still compares with it.
  const std::string wanted = Config::Get().LastSysVarSelected;
  long selected = -1;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const SystemVariable& entry = m_entries[i];
    const long row = m_listCtrl->InsertItem(static_cast<long>(i), FromView(entry.name));
    WriteRow(row, entry, values[i], true);
    m_listCtrl->SetItem(row, kDescription, FromView(entry.description));
    // The first match wins. With no remembered name the first row is selected; with a name that
    // this model lacks, no row is.
    if (selected < 0 && (wanted.empty() || wanted == entry.name)) {
      selected = row;
      m_listCtrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
  }
  m_listCtrl->Thaw();
  // Scrolling waits until the list is complete and thawed.
  if (selected >= 0) m_listCtrl->EnsureVisible(selected);
}

// Called once by the constructor and afterwards from the idle handler. The three branches below go
// from the costliest update to the cheapest.
void ViewSysVarsWin::RefreshSystemVariables() {
  // The model's variables and their values are read from the machine in
  // one job.
  struct Reading {
    bool machine = false;
    int32_t model = kNoModel;
    uint32_t interface1 = 0;
    std::vector<SystemVariable> entries;
    std::vector<std::string> values;
  };
  Reading reading = OnHost(*m_host, [](MachineHost& host) {
    Reading read;
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return read;
    read.machine = true;
    read.model = machine->GetModel();
    // Only this one bit is kept, so attaching or detaching another peripheral does not by itself
    // cause a rebuild.
    read.interface1 = machine->GetAttachedPeripheralMask() & sysvars::kInterface1Bit;
    std::vector<const SystemVariable*> rows;
    machine->GetSystemVariables(rows);
    read.entries.reserve(rows.size());
    read.values.reserve(rows.size());
    for (const SystemVariable* row : rows) {
      // Entries are copied and values formatted inside the job, so the window never has to follow
      // machine pointers afterwards.
      read.entries.push_back(*row);
      read.values.push_back(machine->FormatSystemVariable(*row));
    }
    return read;
  });
  // Replaced before the test for a machine: without one the vector becomes empty, in step with the
  // emptied list.
  m_entries = std::move(reading.entries);
  if (!reading.machine) {
    // Nothing to read: no rows, and a rebuild as soon as there is a machine.
    if (m_listCtrl->GetItemCount() > 0) m_listCtrl->DeleteAllItems();
    // Forgetting the model makes the comparison below fail once a machine is back, which forces a
    // rebuild.
    m_shownModel = kNoModel;
    SetMachineCommandsEnabled(false);
    return;
  }
  SetMachineCommandsEnabled(true);
  const std::vector<std::string>& values = reading.values;
  const bool hex = Config::Get().DebuggerResolveInHex;
  bool sizeColumns = false;
  bool sizeValues = false;
  // The row count is compared too, so a list that no longer matches m_entries is never updated row
  // by row.
  if (reading.model != m_shownModel || reading.interface1 != m_shownInterface1 ||
      m_listCtrl->GetItemCount() != static_cast<int>(m_entries.size())) {
    m_shownModel = reading.model;
    m_shownInterface1 = reading.interface1;
    Rebuild(values, hex);
    // New rows can change the width of any column, so all of them are fitted again.
    sizeColumns = true;
  } else if (hex != m_shownHex) {
    // Must be set before the loop, since WriteRow reads it. Names and descriptions do not depend
    // on the number format and are left alone.
    m_shownHex = hex;
    for (std::size_t i = 0; i < m_entries.size(); ++i) WriteRow(static_cast<long>(i), m_entries[i], values[i], false);
    sizeValues = true;
  } else {
    // A value grown wider than its column widens it.
    ColumnFit changed;
    // With the same variables and format, only values can differ, so the other columns are not
    // touched.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      const wxString text = Utf8ToWxString(values[i]);
      if (m_listCtrl->GetItemText(static_cast<long>(i), kValue) == text) continue;
      m_listCtrl->SetItem(static_cast<long>(i), kValue, text);
      changed.Offer(text);
    }
    // The column only grows here: a changed text narrower than the present width leaves it as it
    // is, so it does not jitter as values change.
    sizeValues = !changed.Empty() && changed.Width(m_listCtrl) > m_listCtrl->GetColumnWidth(kValue);
  }
  // Each column as wide as the larger of its heading and its texts.
  if (sizeColumns) {
    FitListColumns(m_listCtrl);
  } else if (sizeValues) {
    m_listCtrl->SetColumnWidth(kValue, wxLIST_AUTOSIZE_USEHEADER);
  }
}

void ViewSysVarsWin::SetMachineCommandsEnabled(bool enabled) {
  using namespace sys_vars_form_id;
  // The state of kAddToWatch stands for the memory tab items as well, so they must be switched
  // together. The early return avoids touching the menu at each refresh.
  if (m_menuView->IsEnabled(kAddToWatch) == enabled) return;
  m_menuView->Enable(kAddToWatch, enabled);
  for (int id = kViewInMemoryTab1; id <= kViewInMemoryTab4; ++id) m_menuView->Enable(id, enabled);
}

// Returns null when nothing is selected. The pointer leads into m_entries and is valid only until
// the next refresh replaces that vector.
const SystemVariable* ViewSysVarsWin::SelectedEntry() const {
  const long row = m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size()) return nullptr;
  return &m_entries[static_cast<std::size_t>(row)];
}

// ---- Events -----------------------------------------------------------------------

void ViewSysVarsWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // The flag is cleared before the refresh, so a notification arriving meanwhile leads to another
  // one.
  if (m_refreshPending.exchange(false)) RefreshSystemVariables();
}

void ViewSysVarsWin::OnTimer(wxTimerEvent&) { m_refreshPending.store(true); }

void ViewSysVarsWin::OnItemSelected(wxListEvent& event) {
  // The first column's text, the variable name, is stored; Rebuild uses it to select the same
  // variable again, also in another model's list.
  Config::Get().LastSysVarSelected = WxStringToUtf8(event.GetText());
}

void ViewSysVarsWin::OnMenuOpen(wxMenuEvent& event) {
  if (event.GetMenu() == m_menuView) {
    m_menuView->Check(sys_vars_form_id::kHexadecimal, Config::Get().DebuggerResolveInHex);
  }
}

void ViewSysVarsWin::OnCloseItem(wxCommandEvent&) { Close(false); }

void ViewSysVarsWin::OnClose(wxCloseEvent&) {
  // Stopped first, because the window is deleted only some time after Destroy.
  m_timer.Stop();
  if (m_onClose) m_onClose();
  Destroy();
}

void ViewSysVarsWin::OnRefresh(wxCommandEvent&) {
  m_listCtrl->SetColumnWidth(kValue, wxLIST_AUTOSIZE_USEHEADER);
  Refresh(true);
}

void ViewSysVarsWin::OnHexadecimal(wxCommandEvent& event) {
  const bool hex = event.IsChecked();
  // The list is not rewritten here; the next refresh notices that the configured format differs
  // from m_shownHex and converts the cells.
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
}

void ViewSysVarsWin::OnAddToWatch(wxCommandEvent&) { AddToWatch(); }

void ViewSysVarsWin::OnViewInMemory(wxCommandEvent& event) {
  // The tab number is the distance from kAddToWatch, so the ids of the memory tab items must
  // follow it directly to give 1 to 4.
  ViewInMemory(event.GetId() - sys_vars_form_id::kAddToWatch);
}

// ---- Commands ---------------------------------------------------------------------

void ViewSysVarsWin::AddToWatch() {
  // Without a selected row the command does nothing.
  const SystemVariable* entry = SelectedEntry();
  if (entry == nullptr) return;
  // The expression starts as the plain name; the first helper may alter it, depending on Shift and
  // the configuration, and the second supplies the part appended for watching.
  std::string expression(entry->name);
  watch_list::PrepareSysVarExpression(*entry, s_shiftHeld(), Config::Get().DebuggerExposeSysVars, expression,
                                      nullptr);
  expression += watch_list::BuildSysVarWatchExpression(*entry);
  ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent());
  // The bell covers both failures: no owner window above this one, or an owner that did not take
  // the watch.
  if (owner == nullptr || !owner->AddWatch(expression)) wxBell();
}

// Unlike AddToWatch, this also lets the helper adjust the tab name, and passes on its result to
// say whether the memory tab should keep following the expression.
void ViewSysVarsWin::ViewInMemory(int tab) {
  const SystemVariable* entry = SelectedEntry();
  if (entry == nullptr) return;
  std::string tabName(entry->name);
  std::string expression = tabName;
  const bool follow = watch_list::PrepareSysVarExpression(*entry, s_shiftHeld(),
                                                          Config::Get().DebuggerExposeSysVars, expression,
                                                          &tabName);
  ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent());
  if (owner == nullptr || !owner->OpenMemory(tab, expression, follow, tabName)) wxBell();
}

// ---- Registration -----------------------------------------------------------------

void RegisterSysVarsWindow() {
  // The window takes over the close callback and later deletes itself through Destroy.
  tool_windows::RegisterMaker(ToolWindowId::ViewSysVarsWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new ViewSysVarsWin(parent, host, std::move(onClose));
                              });
}
