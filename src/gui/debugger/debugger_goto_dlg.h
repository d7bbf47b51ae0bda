#pragma once

// DebuggerGotoDlg: the modal "Go To Address" dialog. The address is a
// debugger expression (numbers, registers, symbols, the evaluator's
// variables), pinned to the page mapped there ("Current"), one ROM or one
// RAM page; the value it gives is previewed while typing, and the texts
// entered are kept, newest first, in the settings' history. After OK the
// caller's location holds the address with a page that really holds it.

#include <string>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "layouts/debugger_goto_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

class DebuggerGotoDlg : public DebuggerGotoForm {
 public:
  DebuggerGotoDlg(wxWindow* parent, HostHandle host, PageDescriptor& target);
  ~DebuggerGotoDlg() override;

  wxString GetPreviewText() const;
  // The page list's entries (only their pages count).
  const std::vector<PageDescriptor>& GetPages() const { return m_pages; }

 private:
  void BuildPageChoice();
  bool ParseInput(PageDescriptor& where);
  void Preview();

  void OnTextChanged(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);
  void OnToggleHex(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  HostHandle m_host;
  PageDescriptor* m_target;
  std::vector<PageDescriptor> m_pages;
};

// Runs the dialog on the caller's location; true after OK, with the
// location moved to the chosen address and page.
bool RunGotoAddressDialog(wxWindow* parent, HostHandle host, PageDescriptor& location);
