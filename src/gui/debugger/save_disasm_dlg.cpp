/*
 * Asks for an address range and writes its disassembly to a file, keeping the machine paused while
 * the dialog exists. Each change of an address text goes through UpdateAddress, which evaluates it
 * on the host, notes whether it is valid and refreshes the preview. OnSave relies on those noted
 * results and does not evaluate again. It then asks for a path and runs the disassembler in a host
 * job.
 */
#include "debugger/save_disasm_dlg.h"

#include <filesystem>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "debugger/breakpoint_edit_logic.h"
#include "debugger/goto_logic.h"
#include "debugger/select_symbol_dlg.h"
#include "file_dialogs.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "message_boxes.h"

namespace {

// Kept untranslated; each use passes it through _(), which looks up the translation at run time,
// when the language is known.
const char* const kCaption = "Save Disassembly";

// GTK matches patterns literally: "*" lists the names without a dot too.
const char* const kWildcard =
    "ASM Files (*.asm)|*.asm|Source Files (*.s)|*.s|TXT Files (*.txt)|*.txt|All Files (*.*)|*";

}  // namespace

// Both locations are dereferenced and copied, so neither may be null and the caller's objects are
// not changed.
SaveDisasmDlg::SaveDisasmDlg(wxWindow* parent, HostHandle host, const PageDescriptor* start,
                             const PageDescriptor* end)
    : DebuggerDisasmForm(parent, wxID_ANY, _("Save Disassembly")),
      m_host(host),
      m_start(*start),
      m_end(*end) {
  // Taken before the fields are evaluated, so the first previews already come from a paused
  // machine.
  m_pause = std::make_unique<ScopedMachinePause>(*m_host);
  m_startText->SetMaxLength(kExpressionLength);
  m_endText->SetMaxLength(kExpressionLength);

  Bind(wxEVT_TEXT, &SaveDisasmDlg::OnStartAddressText, this, kStartTextId);
  Bind(wxEVT_TEXT, &SaveDisasmDlg::OnEndAddressText, this, kEndTextId);
  Bind(wxEVT_BUTTON, &SaveDisasmDlg::OnSave, this, wxID_SAVE);
  Bind(wxEVT_BUTTON, &SaveDisasmDlg::OnStartSymbol, this, kStartSymbolId);
  Bind(wxEVT_BUTTON, &SaveDisasmDlg::OnEndSymbol, this, kEndSymbolId);
  Bind(wxEVT_CHECKBOX, &SaveDisasmDlg::OnHexadecimal, this, kHexCheckId);
  Bind(wxEVT_CHECKBOX, &SaveDisasmDlg::OnLabelled, this, kLabelledCheckId);

  // Follows the Bind calls, because the SetValue calls inside raise text events that the handlers
  // must receive.
  InitialiseControls();
  SetSize(GetBestSize());
}

SaveDisasmDlg::~SaveDisasmDlg() {
  // Resumes the machine when this dialog paused it.
  m_pause.reset();
}

wxString SaveDisasmDlg::GetStartPreview() const { return m_startValue->GetLabel(); }

wxString SaveDisasmDlg::GetEndPreview() const { return m_endValue->GetLabel(); }

wxString SaveDisasmDlg::FormatAddress(uint16_t address) const {
  return wxString::FromUTF8(breakpoint_edit::FormatAddressField(address, Config::Get().DebuggerResolveInHex));
}

void SaveDisasmDlg::InitialiseControls() {
  // SetValue on a check box raises no event, so OnHexadecimal does not run here.
  m_hexCheck->SetValue(Config::Get().DebuggerResolveInHex);
  // Each raises its text event, which evaluates it.
  m_startText->SetValue(FormatAddress(m_start.address));
  m_endText->SetValue(FormatAddress(m_end.address));
  const bool symbols = OnHost(*m_host, [](MachineHost& host) { return host.Debugger().GetSymbols().HasSymbols(); });
  m_startSymbolButton->Enable(symbols);
  m_endSymbolButton->Enable(symbols);
  UpdateStartAddress();
  UpdateEndAddress();
}

// Evaluates the text in a host job, where the evaluator lives. On failure it returns false and
// leaves value alone; on success it keeps the low 16 bits, so 0x18000 gives 0x8000.
bool SaveDisasmDlg::EvaluateField(const wxTextCtrl* field, uint16_t& value) {
  const std::string text = field->GetValue().utf8_string();
  const std::optional<int64_t> result = OnHost(*m_host, [&text](MachineHost& host) -> std::optional<int64_t> {
    int64_t evaluated = 0;
    if (!host.Debugger().GetDebuggerEvaluator().Evaluate(text, evaluated)) return std::nullopt;
    return evaluated;
  });
  if (!result) return false;
  value = static_cast<uint16_t>(static_cast<uint64_t>(*result) & 0xFFFF);
  return true;
}

// A text that does not evaluate shows "?" and clears the flag, while the address keeps its last
// good value. With 0x8000 and hexadecimal on, the preview reads "= $8000".
void SaveDisasmDlg::UpdateAddress(wxTextCtrl* field, PageDescriptor& where, bool& valid, wxStaticText* preview) {
  uint16_t value = 0;
  valid = EvaluateField(field, value);
  if (valid) where.address = value;
  preview->SetLabel(valid ? wxString::FromUTF8(goto_address::PreviewText(where.address,
                                                                         Config::Get().DebuggerResolveInHex))
                          : wxString(wxT("?")));
}

void SaveDisasmDlg::UpdateStartAddress() { UpdateAddress(m_startText, m_start, m_startValid, m_startValue); }

void SaveDisasmDlg::UpdateEndAddress() { UpdateAddress(m_endText, m_end, m_endValid, m_endValue); }

void SaveDisasmDlg::OnStartAddressText(wxCommandEvent&) { UpdateStartAddress(); }

void SaveDisasmDlg::OnEndAddressText(wxCommandEvent&) { UpdateEndAddress(); }

// The list opens at the typed address, or at 0 when the text does not evaluate. Cancelling leaves
// the field as it was.
void SaveDisasmDlg::PickSymbol(wxTextCtrl* field, bool start) {
  uint16_t value = 0;
  if (!EvaluateField(field, value)) value = 0;
  PageDescriptor location{value, RAMPage::any, ROMType::any};
  std::string name;
  SelectSymbolDlg selector(*m_host, &location, &name, this);
  if (selector.ShowModal() != wxID_OK) return;
  // Only the address is taken: the start's pages stay the opener's.
  field->ChangeValue(FormatAddress(location.address));
  // ChangeValue raises no text event, so the matching update is called by hand; otherwise address,
  // flag and preview would stay at the old text.
  if (start) {
    UpdateStartAddress();
  } else {
    UpdateEndAddress();
  }
}

void SaveDisasmDlg::OnStartSymbol(wxCommandEvent&) { PickSymbol(m_startText, true); }

void SaveDisasmDlg::OnEndSymbol(wxCommandEvent&) { PickSymbol(m_endText, false); }

// The typed texts stay as they are. Both are evaluated again after the setting is passed on, so
// that previews and flags follow it.
void SaveDisasmDlg::OnHexadecimal(wxCommandEvent&) {
  const bool hex = m_hexCheck->GetValue();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
  UpdateStartAddress();
  UpdateEndAddress();
}

// A labelled listing greys out the address column option but does not untick it.
void SaveDisasmDlg::OnLabelled(wxCommandEvent&) { m_addressColumnCheck->Enable(!m_labelledCheck->GetValue()); }

void SaveDisasmDlg::OnSave(wxCommandEvent&) {
  // The flags date from the last change of each text. The start is checked first, so with two bad
  // fields the user is sent to the start and meets the end on the next try.
  if (!m_startValid) {
    ShowMessageBox(_("Please enter a valid start address").utf8_string(), _(kCaption).utf8_string(),
                   wxOK | wxICON_ERROR, this);
    m_startText->SetFocus();
    return;
  }
  if (!m_endValid) {
    ShowMessageBox(_("Please enter a valid end address").utf8_string(), _(kCaption).utf8_string(),
                   wxOK | wxICON_ERROR, this);
    m_endText->SetFocus();
    return;
  }
  wxFileDialog files(this, _(kCaption), wxEmptyString, wxEmptyString, kWildcard,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(files);
  // An empty path means that no file was chosen; the dialog stays open without a message.
  if (path.empty()) return;
  // Options and check boxes are read before the job, so the job itself touches no controls.
  const DisassemblyOptions options = DisassemblyOptions::Of(Config::Get());
  const bool addressColumn = m_addressColumnCheck->GetValue();
  const bool labelled = m_labelledCheck->GetValue();
  const Status status = OnHost(*m_host, [&](MachineHost& host) {
    DisassemblerWrapper wrapper(host, options);
    // The start goes in with its pages, the end as a bare address, so the pages of m_end have no
    // effect on the file.
    return wrapper.DisassembleToFile(path, m_start, m_end.address, addressColumn, labelled);
  });
  const std::string shown = path.string();
  if (status == Status::ok) {
    ShowMessageBox(_("Disassembled successfully to\n").utf8_string() + shown, _(kCaption).utf8_string(),
                   wxOK | wxICON_INFORMATION, this);
    EndModal(wxID_OK);
    return;
  }
  // After a failure the dialog stays open with its fields kept, so the user can try another path.
  ShowMessageBox(_("Unable to disassemble to\n").utf8_string() + shown, _(kCaption).utf8_string(),
                 wxOK | wxICON_INFORMATION, this);
}
