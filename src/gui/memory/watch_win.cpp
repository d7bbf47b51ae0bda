#include "memory/watch_win.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/page_descriptor.h"
#include "core/host/machine_host.h"
#include "debugger/select_symbol_dlg.h"
#include "host_lock.h"
#include "memory/watch_list_edit.h"
#include "message_boxes.h"
#include "tool_window_owner.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr int kExpressionColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kMaxExpressionLength = 200;
const wxColour kFailedColour(255, 0, 0);

}  // namespace

std::function<bool(wxWindow*, std::string&)> WatchWin::s_askExpression = [](wxWindow* parent,
                                                                            std::string& expression) {
  wxTextEntryDialog dialog(parent, wxGetTranslation("Enter a value to watch"), wxGetTranslation("Add Watch"),
                           wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
  dialog.SetMaxLength(kMaxExpressionLength);
  if (dialog.ShowModal() != wxID_OK) return false;
  expression = WxStringToUtf8(dialog.GetValue());
  return true;
};

WatchWin::WatchWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : WatchForm(parent, wxGetTranslation("Watch"), wxSize(500, 300)),
      m_host(host),
      m_onClose(std::move(onClose)),
      m_timer(this, kTimerId) {
  KeepRoomForContents(this, kListRoom);  // the headings and a few rows
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::WatchWin);

  m_listCtrl->InsertColumn(kExpressionColumn, "Watch");
  m_listCtrl->InsertColumn(kValueColumn, "Value");
  FitListColumns(m_listCtrl);
  m_listCtrl->SetColumnWidth(kValueColumn, m_listCtrl->GetColumnWidth(kValueColumn) * 3);
  PopulateWatchList(true);

  using namespace watch_form_id;
  Bind(wxEVT_IDLE, &WatchWin::OnIdle, this);
  Bind(wxEVT_TIMER, &WatchWin::OnTimer, this, kTimerId);
  Bind(wxEVT_LIST_END_LABEL_EDIT, &WatchWin::OnEndLabelEdit, this, kList);
  Bind(wxEVT_MENU_OPEN, &WatchWin::OnMenuOpen, this);
  Bind(wxEVT_MENU, &WatchWin::OnCloseItem, this, wxID_CLOSE);
  Bind(wxEVT_MENU, &WatchWin::OnCopyValue, this, kCopyValue);
  Bind(wxEVT_MENU, &WatchWin::OnAddWatch, this, kAddWatch);
  Bind(wxEVT_MENU, &WatchWin::OnAddWatchFromSymbol, this, kAddWatchFromSymbol);
  Bind(wxEVT_MENU, &WatchWin::OnEditWatch, this, kEditWatch);
  Bind(wxEVT_MENU, &WatchWin::OnDeleteWatch, this, kDeleteWatch);
  Bind(wxEVT_MENU, &WatchWin::OnDeleteAllWatches, this, kDeleteAllWatches);
  Bind(wxEVT_MENU, &WatchWin::OnViewInMemory, this, kViewInMemoryTab1, kViewInMemoryTab4);
  Bind(wxEVT_MENU, &WatchWin::OnRefresh, this, wxID_REFRESH);
  Bind(wxEVT_MENU, &WatchWin::OnHexadecimal, this, kHexadecimal);
  Bind(wxEVT_CLOSE_WINDOW, &WatchWin::OnClose, this);

  m_host->AddObserver(this);
  m_observing = true;
  m_timer.Start(1000, wxTIMER_CONTINUOUS);
}

WatchWin::~WatchWin() {
  m_timer.Stop();
  if (m_observing) m_host->RemoveObserver(this);
  m_capture.reset();
}

void WatchWin::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::ExecutionStateChanged:
    case ObserverEvent::MachineStateChanged:
    case ObserverEvent::DebuggerDisplayOptionChanged:
    case ObserverEvent::MemoryEdited:
      m_refreshPending.store(true);
      break;
    default:
      break;
  }
}

long WatchWin::SelectedRow() const {
  return m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// ---- Rows -------------------------------------------------------------------------

std::vector<WatchWin::WatchValue> WatchWin::FormatWatches(const std::vector<std::string>& expressions) const {
  return OnHost(*m_host, [&expressions](MachineHost& host) {
    std::vector<WatchValue> values;
    values.reserve(expressions.size());
    for (const std::string& expression : expressions) {
      int64_t value = 0;
      WatchValue shown;
      shown.ok = host.Debugger().FormatWatch(expression, value, shown.text);
      values.push_back(std::move(shown));
    }
    return values;
  });
}

void WatchWin::UpdateWatchValue(long row, const std::string& expression) {
  ShowWatchValue(row, FormatWatches({expression}).front());
}

void WatchWin::ShowWatchValue(long row, const WatchValue& value) {
  const bool ok = value.ok;
  const wxString shown = Utf8ToWxString(value.text);
  if (m_listCtrl->GetItemText(row, kValueColumn) != shown) {
    m_listCtrl->SetItem(row, kValueColumn, shown);
    ColumnFit fit;
    fit.Offer(shown);
    if (fit.Width(m_listCtrl) > m_listCtrl->GetColumnWidth(kValueColumn)) FitColumns();
  }
  const wxColour colour = ok ? wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT) : kFailedColour;
  if (m_listCtrl->GetItemTextColour(row) != colour) m_listCtrl->SetItemTextColour(row, colour);
}

void WatchWin::PopulateWatchList(bool rebuild) {
  const std::vector<std::string> entries = Config::Get().watches.expressions;
  // All the values of one moment, in one job.
  const std::vector<WatchValue> values = FormatWatches(entries);
  if (!rebuild) {
    const auto rows = std::min<std::size_t>(entries.size(), static_cast<std::size_t>(m_listCtrl->GetItemCount()));
    for (std::size_t i = 0; i < rows; ++i) ShowWatchValue(static_cast<long>(i), values[i]);
    return;
  }
  m_listCtrl->Freeze();
  m_listCtrl->DeleteAllItems();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const long row = m_listCtrl->InsertItem(static_cast<long>(i), Utf8ToWxString(entries[i]));
    ShowWatchValue(row, values[i]);
  }
  if (m_listCtrl->GetItemCount() > 0) {
    m_listCtrl->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_listCtrl->EnsureVisible(0);
  }
  FitColumns();
  m_listCtrl->Thaw();
}

void WatchWin::FitColumns() {
  // The values change as the machine runs: their column only grows, from
  // the width it had (three times its heading's at first).
  const int values = m_listCtrl->GetColumnWidth(kValueColumn);
  FitListColumns(m_listCtrl);
  if (m_listCtrl->GetColumnWidth(kValueColumn) < values) m_listCtrl->SetColumnWidth(kValueColumn, values);
}

void WatchWin::AddWatch(const std::string& expression) {
  const long row = SelectedRow() + 1;
  m_listCtrl->InsertItem(row, Utf8ToWxString(expression));
  m_listCtrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_listCtrl->EnsureVisible(row);
  watch_list::SetExpression(Config::Get().watches, expression, static_cast<std::size_t>(row));
  UpdateWatchValue(row, expression);
  FitColumns();
}

// ---- Refresh ----------------------------------------------------------------------

void WatchWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_refreshPending.exchange(false)) PopulateWatchList(false);
}

void WatchWin::OnTimer(wxTimerEvent&) { m_refreshPending.store(true); }

void WatchWin::OnRefresh(wxCommandEvent&) { m_refreshPending.store(true); }

void WatchWin::OnHexadecimal(wxCommandEvent& event) {
  const bool hex = event.IsChecked();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
}

void WatchWin::OnMenuOpen(wxMenuEvent& event) {
  using namespace watch_form_id;
  const wxMenu* menu = event.GetMenu();
  const bool selected = SelectedRow() >= 0;
  if (menu == m_menuEdit) {
    const bool symbols = OnHost(*m_host, [](MachineHost& host) { return host.Debugger().GetSymbols().HasSymbols(); });
    m_menuEdit->Enable(kCopyValue, selected);
    m_menuEdit->Enable(kAddWatch, true);
    m_menuEdit->Enable(kAddWatchFromSymbol, symbols);
    m_menuEdit->Enable(kEditWatch, selected);
    m_menuEdit->Enable(kDeleteWatch, selected);
    m_menuEdit->Enable(kDeleteAllWatches, m_listCtrl->GetItemCount() > 0);
  } else if (menu == m_menuView) {
    for (int id = kViewInMemoryTab1; id <= kViewInMemoryTab4; ++id) m_menuView->Enable(id, selected);
    m_menuView->Check(kHexadecimal, Config::Get().DebuggerResolveInHex);
  }
}

// ---- Commands ---------------------------------------------------------------------

void WatchWin::OnCloseItem(wxCommandEvent&) { Close(false); }

void WatchWin::OnClose(wxCloseEvent&) {
  m_timer.Stop();
  if (m_onClose) m_onClose();
  Destroy();
}

void WatchWin::OnCopyValue(wxCommandEvent&) {
  const long row = SelectedRow();
  if (row < 0) return;
  CopyTextToClipboard(WxStringToUtf8(m_listCtrl->GetItemText(row, kValueColumn)),
                      wxGetTranslation("Copy Watch Value").utf8_string(), this);
}

void WatchWin::OnAddWatch(wxCommandEvent&) {
  std::string typed;
  if (!s_askExpression(this, typed)) return;
  const std::string expression = watch_list::TrimBoth(typed);
  if (!expression.empty()) AddWatch(expression);
}

void WatchWin::OnAddWatchFromSymbol(wxCommandEvent&) {
  PageDescriptor location;
  location.address = 0;
  std::string name;
  SelectSymbolDlg dialog(*m_host, &location, &name, this);
  if (dialog.ShowModal() == wxID_OK && !name.empty()) AddWatch(name);
}

void WatchWin::OnEditWatch(wxCommandEvent&) {
  const long row = SelectedRow();
  if (row >= 0) m_listCtrl->EditLabel(row);
}

void WatchWin::OnEndLabelEdit(wxListEvent& event) {
  if (event.IsEditCancelled()) return;
  const long row = event.GetIndex() >= 0 ? event.GetIndex() : SelectedRow();
  if (row < 0) return;
  const std::string text = watch_list::TrimBoth(WxStringToUtf8(event.GetLabel()));
  watch_list::SetLabel(Config::Get().watches, text, static_cast<std::size_t>(row));
  UpdateWatchValue(row, text);
  // The list takes the edited text once the event is over.
  CallAfter([this] { FitColumns(); });
}

void WatchWin::OnDeleteWatch(wxCommandEvent&) {
  const long row = SelectedRow();
  if (row < 0) return;
  m_listCtrl->DeleteItem(row);
  watch_list::Remove(Config::Get().watches, static_cast<std::size_t>(row));
  const long count = m_listCtrl->GetItemCount();
  if (count > 0) {
    const long next = std::min(row, count - 1);
    m_listCtrl->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
}

void WatchWin::OnDeleteAllWatches(wxCommandEvent&) {
  if (!AskSuppressibleYesNo(this, kDeleteAllMessageId,
                            "Delete all watches?")) {
    return;
  }
  watch_list::Clear(Config::Get().watches);
  m_listCtrl->DeleteAllItems();
}

void WatchWin::OnViewInMemory(wxCommandEvent& event) { ViewInMemory(event.GetId() - 1006); }

void WatchWin::ViewInMemory(int tab) {
  const long row = SelectedRow();
  if (row < 0) {
    wxBell();
    return;
  }
  const std::string expression = watch_list::CutWatchFormat(WxStringToUtf8(m_listCtrl->GetItemText(row)));
  const bool ok = FormatWatches({expression}).front().ok;
  ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent());
  if (!ok || owner == nullptr) {
    wxBell();
    return;
  }
  const bool follow = !expression.empty() && expression.front() == '*';
  if (!owner->OpenMemory(tab, expression, follow, "Watch " + expression)) wxBell();
}

// ---- Registration -----------------------------------------------------------------

void RegisterWatchWindow() {
  tool_windows::RegisterMaker(ToolWindowId::WatchWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new WatchWin(parent, host, std::move(onClose));
                              });
  tool_windows::RegisterWatchAdder([](wxTopLevelWindow* window, const std::string& expression) {
    if (auto* watch = dynamic_cast<WatchWin*>(window)) watch->AddWatch(expression);
  });
}
