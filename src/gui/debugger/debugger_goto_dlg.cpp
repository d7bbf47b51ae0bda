/*
 * Turns a typed expression and a chosen page into a memory location for the caller. Each change of
 * the text, and each toggle of the hexadecimal box, runs Preview, which evaluates the input
 * through ParseInput as a job on the host and shows the value or "?". OnOK evaluates once more and
 * is the one place that writes the caller's location, so cancelling leaves it alone. The page list
 * and m_pages are filled together and share their indices, which is how a selection becomes a
 * page.
 */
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

// The page list is built before the address is set, because setting the text may already raise the
// bound text event and Preview needs m_pages. `target` is kept by pointer and must outlive the
// dialog.
DebuggerGotoDlg::DebuggerGotoDlg(wxWindow* parent, HostHandle host, PageDescriptor& target)
    : DebuggerGotoForm(parent, wxID_ANY, _("Go To Address"), wxDefaultPosition, wxSize(452, 165)),
      m_host(host),
      m_target(&target) {
  m_addressCombo->SetMaxLength(128);
  Config& config = Config::Get();
  m_hexCheck->SetValue(config.DebuggerResolveInHex);
  for (const std::string& entry : goto_address::HistoryNewestFirst(config.history_goto_address)) {
    m_addressCombo->Append(wxString(entry.c_str(), wxConvLibc));
  }
  m_symbolButton->Enable(OnHost(host, [](MachineHost& owned) { return owned.Debugger().GetSymbols().HasSymbols(); }));
  BuildPageChoice();
  // Falls back to the first entry, "Current", when no entry has both the RAM page and the ROM of
  // the target.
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
  const auto entries = OnHost(*m_host, [](MachineHost& host) {
    // "Current" takes the place of the first entry's usual text; the loop below writes the
    // translated labels itself.
    return breakpoint_edit::BuildPageEntries(host.GetMachine(), Breakpoint{}, "Current");
  });
  for (const auto& entry : entries) {
    wxString label;
    if (entry.page.IsRAMPageSet()) {
      label = wxString::Format(_("RAM Page #%d"), static_cast<int>(entry.page.ramPage));
    } else if (entry.page.IsROMSet()) {
      // Cuts the four characters of the untranslated "ROM " prefix: "ROM 48K" leaves "48K", which
      // follows the translated prefix.
      label = _("ROM ") + wxString::FromUTF8(entry.label.substr(4));
    } else {
      label = _("Current");
    }
    m_pageChoice->Append(label);
    // Added in step with the label above, so both lists keep the same order; the address is 0
    // because only the page is used.
    m_pages.push_back(PageDescriptor{0, entry.page.ramPage, entry.page.rom});
  }
}

// Returns false without asking the host when no page is selected. The controls are read before the
// job starts, so the job itself uses only copied values and `where`.
bool DebuggerGotoDlg::ParseInput(PageDescriptor& where) {
  const int selection = m_pageChoice->GetSelection();
  if (selection < 0 || selection >= static_cast<int>(m_pages.size())) return false;
  const PageDescriptor page = m_pages[static_cast<std::size_t>(selection)];
  const std::string text = WxStringToNarrow(m_addressCombo->GetValue());
  // The captured references to locals stay valid because the job's result is needed before this
  // function can return.
  return OnHost(*m_host, [&page, &text, &where](MachineHost& host) {
    return goto_address::ParseInput(host.GetMachine(), host.Debugger().GetDebuggerEvaluator(), &host.Debugger().GetSymbols(), page, text,
                                    where);
  });
}

void DebuggerGotoDlg::Preview() {
  PageDescriptor where{0, RAMPage::any, ROMType::any};
  // On failure only the result changes; the page list keeps its selection, so a half-typed
  // expression does not lose the chosen page.
  if (!ParseInput(where)) {
    m_resultValue->SetLabel(wxT("?"));
    return;
  }
  m_resultValue->SetLabel(wxString::FromUTF8(
      goto_address::PreviewText(where.address, Config::Get().DebuggerResolveInHex)));
  // The list follows the page that came back from the parse, and goes to "Current" when no entry
  // matches it.
  int selection = 0;
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].ramPage == where.ramPage && m_pages[i].rom == where.rom) {
      selection = static_cast<int>(i);
      break;
    }
  }
  m_pageChoice->SetSelection(selection);
}

void DebuggerGotoDlg::OnTextChanged(wxCommandEvent&) { Preview(); }

void DebuggerGotoDlg::OnSymbol(wxCommandEvent&) {
  PageDescriptor start = *m_target;
  // The result is not needed: the caller's location is the starting point when the text gives
  // none.
  ParseInput(start);
  std::string name;
  SelectSymbolDlg selector(*m_host, &start, &name, this);
  if (selector.ShowModal() != wxID_OK) return;
  m_addressCombo->SetValue(wxString(name.c_str(), wxConvLibc));
  Preview();
}

// The typed text is left as it is; only the preview is made again.
void DebuggerGotoDlg::OnToggleHex(wxCommandEvent&) {
  const bool hex = m_hexCheck->GetValue();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
  Preview();
}

void DebuggerGotoDlg::OnOK(wxCommandEvent&) {
  std::string error;
  // A copy is parsed into, so a failed attempt cannot leave the caller's location half changed.
  PageDescriptor where = *m_target;
  if (ParseInput(where)) {
    // Keep the chosen page only where it really holds the address.
    OnHost(*m_host, [&where](MachineHost& host) {
      // The byte read is dropped; the call is made for its effect on the descriptor, which is why
      // `where` is captured by reference.
      if (const Machine* machine = host.GetMachine()) machine->Memory().PeekMemory(where);
    });
    *m_target = where;
  } else {
    error = OnHost(*m_host, [](MachineHost& host) { return host.Debugger().GetEvaluatorStatusText(); });
  }
  if (!error.empty()) {
    // Shown without holding the machine.
    ShowMessageBox(error, _("Address Error").utf8_string(), wxOK | wxICON_WARNING, this);
    return;
  }
  // The text is stored as typed, not its value, so a symbol or register expression can be
  // evaluated afresh later. Refused input returns above and never enters the history.
  Config::Get().history_goto_address.Add(WxStringToNarrow(m_addressCombo->GetValue()));
  EndModal(wxID_OK);
}

void DebuggerGotoDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

bool RunGotoAddressDialog(wxWindow* parent, HostHandle host, PageDescriptor& location) {
  DebuggerGotoDlg dialog(parent, host, location);
  return dialog.ShowModal() == wxID_OK;
}
