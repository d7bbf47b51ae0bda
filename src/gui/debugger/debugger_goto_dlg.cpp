#include "debugger/debugger_goto_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/evaluator.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "debugger/breakpoint_edit_logic.h"
#include "debugger/goto_logic.h"
#include "host_lock.h"
#include "debugger/select_symbol_dlg.h"
#include "message_boxes.h"
#include "widgets.h"

namespace {

}  // namespace

DebuggerGotoDlg::DebuggerGotoDlg(wxWindow* parent, MachineHost& host, PageDescriptor& target)
    : DebuggerGotoForm(parent, wxID_ANY, _("Go To Address"), wxDefaultPosition, wxSize(452, 165)),
      m_host(&host),
      m_target(&target) {
  m_addressCombo->SetMaxLength(128);
  Config& config = Config::Get();
  m_hexCheck->SetValue(config.DebuggerResolveInHex);
  for (const std::string& entry : goto_address::HistoryNewestFirst(config.history_goto_address)) {
    m_addressCombo->Append(wxString(entry.c_str(), wxConvLibc));
  }
  {
    HostLock lock(host);
    m_symbolButton->Enable(host.GetSymbols().HasSymbols());
    BuildPageChoice();
  }
  int selection = 0;
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].ramPage == target.ramPage && m_pages[i].rom == target.rom) {
      selection = static_cast<int>(i);
      break;
    }
  }
  m_pageChoice->SetSelection(selection);

  Bind(wxEVT_TEXT, &DebuggerGotoDlg::OnTextChanged, this, kAddressComboId);
  Bind(wxEVT_COMBOBOX, &DebuggerGotoDlg::OnTextChanged, this, kAddressComboId);
  Bind(wxEVT_BUTTON, &DebuggerGotoDlg::OnSymbol, this, kSymbolButtonId);
  Bind(wxEVT_CHECKBOX, &DebuggerGotoDlg::OnToggleHex, this, kHexCheckId);
  Bind(wxEVT_BUTTON, &DebuggerGotoDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &DebuggerGotoDlg::OnCancel, this, wxID_CANCEL);

  m_addressCombo->SetValue(wxString::FromUTF8(
      breakpoint_edit::FormatAddressField(target.address, config.DebuggerResolveInHex)));
  Preview();
  Centre(wxBOTH);
}

DebuggerGotoDlg::~DebuggerGotoDlg() = default;

wxString DebuggerGotoDlg::GetPreviewText() const { return m_resultValue->GetLabel(); }

void DebuggerGotoDlg::BuildPageChoice() {
  wxWindowUpdateLocker freeze(m_pageChoice);
  m_pageChoice->Clear();
  m_pages.clear();
  const auto entries = breakpoint_edit::BuildPageEntries(m_host->GetMachine(), Breakpoint{}, "Current");
  for (const auto& entry : entries) {
    wxString label;
    if (entry.page.IsRAMPageSet()) {
      label = wxString::Format(_("RAM Page #%d"), static_cast<int>(entry.page.ramPage));
    } else if (entry.page.IsROMSet()) {
      label = _("ROM ") + wxString::FromUTF8(entry.label.substr(4));
    } else {
      label = _("Current");
    }
    m_pageChoice->Append(label);
    m_pages.push_back(PageDescriptor{0, entry.page.ramPage, entry.page.rom});
  }
}

bool DebuggerGotoDlg::ParseInput(PageDescriptor& where) {
  const int selection = m_pageChoice->GetSelection();
  if (selection < 0 || selection >= static_cast<int>(m_pages.size())) return false;
  return goto_address::ParseInput(m_host->GetMachine(), m_host->GetDebuggerEvaluator(),
                                  &m_host->GetSymbols(), m_pages[selection],
                                  WxStringToNarrow(m_addressCombo->GetValue()), where);
}

void DebuggerGotoDlg::PreviewLocked() {
  PageDescriptor where{0, RAMPage::any, ROMType::any};
  if (!ParseInput(where)) {
    m_resultValue->SetLabel(wxT("?"));
    return;
  }
  m_resultValue->SetLabel(wxString::FromUTF8(
      goto_address::PreviewText(where.address, Config::Get().DebuggerResolveInHex)));
  int selection = 0;
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].ramPage == where.ramPage && m_pages[i].rom == where.rom) {
      selection = static_cast<int>(i);
      break;
    }
  }
  m_pageChoice->SetSelection(selection);
}

void DebuggerGotoDlg::Preview() {
  HostLock lock(*m_host);
  PreviewLocked();
}

void DebuggerGotoDlg::OnTextChanged(wxCommandEvent&) { Preview(); }

void DebuggerGotoDlg::OnSymbol(wxCommandEvent&) {
  PageDescriptor start = *m_target;
  {
    HostLock lock(*m_host);
    ParseInput(start);
  }
  std::string name;
  SelectSymbolDlg selector(*m_host, &start, &name, this);
  if (selector.ShowModal() != wxID_OK) return;
  m_addressCombo->SetValue(wxString(name.c_str(), wxConvLibc));
  Preview();
}

void DebuggerGotoDlg::OnToggleHex(wxCommandEvent&) {
  HostLock lock(*m_host);
  m_host->SetResolveInHex(m_hexCheck->GetValue());
  PreviewLocked();
}

void DebuggerGotoDlg::OnOK(wxCommandEvent&) {
  std::string error;
  {
    HostLock lock(*m_host);
    PageDescriptor where = *m_target;
    if (ParseInput(where)) {
      // Keep the chosen page only where it really holds the address.
      if (const Machine* machine = m_host->GetMachine()) machine->Memory().PeekMemory(where);
      *m_target = where;
    } else {
      error = m_host->GetEvaluatorStatusText();
    }
  }
  if (!error.empty()) {
    // Shown without holding the machine.
    ShowMessageBox(error, _("Address Error").utf8_string(), wxOK | wxICON_WARNING, this);
    return;
  }
  Config::Get().history_goto_address.Add(WxStringToNarrow(m_addressCombo->GetValue()));
  EndModal(wxID_OK);
}

void DebuggerGotoDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

bool RunGotoAddressDialog(wxWindow* parent, MachineHost& host, PageDescriptor& location) {
  DebuggerGotoDlg dialog(parent, host, location);
  return dialog.ShowModal() == wxID_OK;
}
