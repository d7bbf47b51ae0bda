/*
 * Fills a modal symbol list from the host's symbol tables and copies the chosen row back through
 * the two pointers the caller gave. A change of the search text or of a check box ends in a full
 * rebuild: the pattern is set on a fresh filter, names are matched while the host's symbols are
 * visited, and rows and locations are stored side by side. A rebuild also selects a row and writes
 * it to the caller, so the next rebuild looks for that symbol again.
 */
#include "debugger/select_symbol_dlg.h"

#include <locale>
#include <regex>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "debugger/breakpoint_edit_logic.h"
#include "host_lock.h"
#include "widgets.h"

namespace {

// Converts byte by byte under the current global locale. Filter and names both pass through here,
// so the substring search compares like with like.
std::string UpperCase(const std::string& text) {
  const std::locale locale;
  std::string out = text;
  for (char& c : out) c = std::toupper(c, locale);
  return out;
}

}  // namespace

// ---- SymbolNameFilter ------------------------------------------------------------

struct SymbolNameFilter::Compiled {
  std::regex expression;
};

SymbolNameFilter::SymbolNameFilter() = default;
// Defined here because destroying m_regex needs the complete Compiled, which the header merely
// declares.
SymbolNameFilter::~SymbolNameFilter() = default;

// Replaces the previous pattern. A text that is blank after trimming succeeds in either mode and
// then matches every name.
bool SymbolNameFilter::Set(const std::string& filter, bool regex, std::string& error) {
  m_regex.reset();
  const std::string trimmed = breakpoint_edit::TrimLocale(filter);
  m_empty = trimmed.empty();
  m_upperFilter = UpperCase(trimmed);
  if (!regex || m_empty) return true;
  try {
    auto compiled = std::make_unique<Compiled>();
    compiled->expression =
        std::regex(trimmed, std::regex_constants::ECMAScript | std::regex_constants::icase);
    // Stored only once the pattern has compiled: a non-null m_regex is what makes Matches use the
    // expression.
    m_regex = std::move(compiled);
  } catch (const std::regex_error& e) {
    error = e.what();
    m_empty = false;
    m_upperFilter.clear();
    return false;
  }
  return true;
}

SymbolNameFilter::Match SymbolNameFilter::Matches(const std::string& name,
                                                  std::string& error) const {
  if (m_empty) return Match::yes;
  // The search looks anywhere in the name, so the pattern OP finds LOOP while ^OP does not.
  if (m_regex) {
    try {
      return std::regex_search(name, m_regex->expression) ? Match::yes : Match::no;
    } catch (const std::regex_error& e) {
      error = e.what();
      return Match::error;
    }
  }
  return UpperCase(name).find(m_upperFilter) != std::string::npos ? Match::yes : Match::no;
}

// ---- SelectSymbolDlg -------------------------------------------------------------

SelectSymbolDlg::SelectSymbolDlg(HostHandle host, PageDescriptor* location,
                                 std::string* symbolName, wxWindow* parent)
    : DebuggerSelectSymbolForm(parent, wxID_ANY, _("Select Symbol")),
      m_host(host),
      m_location(location),
      m_symbolName(symbolName) {
  m_searchCtrl->SetMaxLength(128);
  m_regexCheck->SetValue(Config::Get().DebuggerUseRegex);
  m_hexCheck->SetValue(Config::Get().DebuggerResolveInHex);
  // Reads the regex box, so the boxes are set first. m_filter is still empty, so the first list is
  // unfiltered.
  PopulateSymbolList();
  GetSizer()->Fit(this);
  Centre(wxBOTH);
  m_searchCtrl->SetFocus();

  Bind(wxEVT_LISTBOX_DCLICK, &SelectSymbolDlg::OnSelect, this, kSymbolListId);
  Bind(wxEVT_BUTTON, &SelectSymbolDlg::OnSelect, this, kSelectButtonId);
  Bind(wxEVT_CHECKBOX, &SelectSymbolDlg::OnHexadecimal, this, kHexCheckId);
  Bind(wxEVT_CHECKBOX, &SelectSymbolDlg::OnUseRegex, this, kRegexCheckId);
  Bind(wxEVT_SEARCH_CANCEL, &SelectSymbolDlg::OnFilterChanged, this, kSearchId);
  Bind(wxEVT_SEARCH, &SelectSymbolDlg::OnFilterChanged, this, kSearchId);
  Bind(wxEVT_TEXT_ENTER, &SelectSymbolDlg::OnFilterChanged, this, kSearchId);
  Bind(wxEVT_TEXT, &SelectSymbolDlg::OnFilterChanged, this, kSearchId);
}

SelectSymbolDlg::~SelectSymbolDlg() = default;

wxString SelectSymbolDlg::GetStatusLine() const { return m_statusText->GetLabel(); }

void SelectSymbolDlg::PopulateSymbolList() {
  const bool regex = m_regexCheck->GetValue();
  SymbolNameFilter filter;
  std::string error;
  bool failed = !filter.Set(m_filter, regex, error);

  int shown = 0;
  int visited = 0;
  int exactRow = -1;
  int fallbackRow = -1;
  wxArrayString rows;
  std::vector<PageDescriptor> locations;
  // Copied now because TakeSelection below overwrites *m_location.
  const PageDescriptor wanted = m_location != nullptr ? *m_location : PageDescriptor{};
  const bool wantedUnpaged = !wanted.IsRAMPageSet() && !wanted.IsROMSet();

  m_symbolList->Freeze();
  m_symbolList->Clear();
  m_itemLocations.clear();
  wxString status;
  {
    // The rows are made in one job as the host's symbol tables are visited
    // (there may be tens of thousands), and the list is filled from them.
    if (!failed) {
      OnHost(*m_host, [&](MachineHost& host) {
        host.Debugger().GetSymbols().ForEachSymbol([&](const PageDescriptor& where, const std::string& name) {
          // The callback has no way to end the visit, so after an error the remaining names are
          // skipped here.
          if (failed) return;
          ++visited;
          const auto match = filter.Matches(name, error);
          if (match == SymbolNameFilter::Match::error) {
            failed = true;
            return;
          }
          if (match == SymbolNameFilter::Match::no) return;
          rows.Add(Utf8ToWxString(name + " (" + PageDescriptorToString(where) + ")"));
          locations.push_back(where);
          // With several symbols at one location the last one visited wins. The fallback serves a
          // caller whose location has neither a RAM page nor ROM set: it accepts the address in
          // whichever page it is found.
          if (where == wanted) exactRow = shown;
          if (where.address == wanted.address && wantedUnpaged) fallbackRow = shown;
          ++shown;
        });
      });
    }
    if (!failed) {
      if (!rows.IsEmpty()) m_symbolList->Append(rows);
      // Row n of the list and element n here must describe the same symbol; TakeSelection depends
      // on it.
      m_itemLocations = std::move(locations);
      if (shown > 0) {
        // An exact match goes before an address match, and the first row serves when there is
        // neither: exactRow -1 with fallbackRow 4 selects row 4, and -1 with -1 selects row 0.
        m_symbolList->SetSelection(exactRow >= 0 ? exactRow : (fallbackRow >= 0 ? fallbackRow : 0));
        TakeSelection();
      }
      status = wxString::Format(_("Showing %d of %d symbols"), shown, visited);
      m_selectButton->Enable(visited != 0);
    }
  }
  if (failed) {
    // The expression engine refused the pattern or gave up on a name: an
    // empty list and the engine's own words.
    m_symbolList->Clear();
    m_itemLocations.clear();
    status = wxString::FromUTF8(error);
  }
  m_symbolList->Thaw();
  m_statusText->SetLabel(status);
  Layout();
}

void SelectSymbolDlg::TakeSelection() {
  const int row = m_symbolList->GetSelection();
  // Without a selected row the caller's values stay as they were.
  if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_itemLocations.size()) return;
  const std::string text = WxStringToNarrow(m_symbolList->GetString(static_cast<unsigned>(row)));
  const std::size_t bracket = text.find('(');
  std::string name = text;
  // The blank before the bracket goes too: in "LOOP (" the bracket is at 5 and the first 4
  // characters are kept. A bracket at 0 gives an empty name instead of wrapping the unsigned
  // length.
  if (bracket != std::string::npos) name = text.substr(0, bracket == 0 ? 0 : bracket - 1);
  if (m_symbolName != nullptr) *m_symbolName = name;
  if (m_location != nullptr) *m_location = m_itemLocations[static_cast<std::size_t>(row)];
}

// Serves the button and the double click. The row is taken again because a plain click has no
// handler here and leaves the caller's values unchanged.
void SelectSymbolDlg::OnSelect(wxCommandEvent&) {
  TakeSelection();
  EndModal(wxID_OK);
}

void SelectSymbolDlg::OnHexadecimal(wxCommandEvent&) {
  const bool hex = m_hexCheck->GetValue();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
  PopulateSymbolList();
}

void SelectSymbolDlg::OnUseRegex(wxCommandEvent&) {
  Config::Get().DebuggerUseRegex = m_regexCheck->GetValue();
  PopulateSymbolList();
}

// ChangeValue sends no text event; SetValue would call this handler a second time.
void SelectSymbolDlg::OnFilterChanged(wxCommandEvent& event) {
  // The field's cancel button empties it, so that every symbol shows again.
  if (event.GetEventType() == wxEVT_SEARCH_CANCEL) m_searchCtrl->ChangeValue(wxEmptyString);
  m_filter = breakpoint_edit::TrimLocale(WxStringToNarrow(m_searchCtrl->GetValue()));
  PopulateSymbolList();
}
