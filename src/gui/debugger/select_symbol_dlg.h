#pragma once

// SelectSymbolDlg: the modal "Select Symbol" dialog. Lists every symbol of
// the host's symbol collection as "name (page:address)", filtered by the
// search text (a case-insensitive substring, or a case-insensitive
// regular expression when that box is ticked), and pre-selects the symbol
// at the caller's location. The chosen symbol's location and name go to
// the caller's two out-values, which mean something only after wxID_OK.
// A pattern the expression engine refuses empties the list and shows the
// engine's message in the status line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "layouts/select_symbol_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

class SelectSymbolDlg : public DebuggerSelectSymbolForm {
 public:
  SelectSymbolDlg(HostHandle host, PageDescriptor* location, std::string* symbolName,
                  wxWindow* parent);
  ~SelectSymbolDlg() override;

  // The status line: "Showing n of m symbols", or the expression engine's
  // message.
  wxString GetStatusLine() const;
  // The rows' locations, in row order.
  const std::vector<PageDescriptor>& GetItemLocations() const { return m_itemLocations; }

 private:
  void PopulateSymbolList();
  void TakeSelection();

  void OnSelect(wxCommandEvent& event);
  void OnHexadecimal(wxCommandEvent& event);
  void OnUseRegex(wxCommandEvent& event);
  void OnFilterChanged(wxCommandEvent& event);

  HostHandle m_host;
  PageDescriptor* m_location;
  std::string* m_symbolName;
  std::string m_filter;
  std::vector<PageDescriptor> m_itemLocations;
};

// The selector's filter: matches a name against the trimmed text, as a
// case-insensitive substring or as a case-insensitive ECMAScript regular
// expression. Errors of the expression engine are returned, never thrown.
class SymbolNameFilter {
 public:
  SymbolNameFilter();
  ~SymbolNameFilter();
  SymbolNameFilter(const SymbolNameFilter&) = delete;
  SymbolNameFilter& operator=(const SymbolNameFilter&) = delete;

  // False with the engine's message when the pattern does not compile.
  bool Set(const std::string& filter, bool regex, std::string& error);
  enum class Match { no, yes, error };
  // error: the engine gave up on this name (its message in `error`).
  Match Matches(const std::string& name, std::string& error) const;

 private:
  struct Compiled;
  std::string m_upperFilter;
  bool m_empty = true;
  std::unique_ptr<Compiled> m_regex;
};
