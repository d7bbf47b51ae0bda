/*
 * Runs the find, replace and write dialog over a memory view. ReadFields copies the field texts,
 * then Visit hands them to one job on the host, where Evaluate parses them into m_address, m_find,
 * m_replace and m_count and the search or write uses those results at once. The job touches no
 * controls: it returns an Outcome, from which ShowValidity, ShowFound and ShowWritten update the
 * dialog. SetMode takes the same path with act false, to check without acting. The data,
 * replacement and count texts come from the tab's settings on opening and go back in OnCancel.
 */
#include "memory/memory_find_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/find_replace_host.h"
#include "debugger/select_symbol_dlg.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "widgets.h"

namespace {

constexpr int kFieldLength = 128;
constexpr int kAddressLength = 10;

wxString WordText(uint16_t value) { return wxString::FromUTF8(FormatWord(value)); }

}  // namespace

DebuggerMemoryFind::DebuggerMemoryFind(IFindReplaceHost* view, HostHandle host, int mode,
                                       PageDescriptor* cursor)
    : DebuggerMemFindForm(view->GetWindow(), wxID_ANY, wxEmptyString), m_view(view), m_host(host) {
  m_addressText->SetMaxLength(kAddressLength);
  m_dataText->SetMaxLength(kFieldLength);
  m_replaceText->SetMaxLength(kFieldLength);
  m_repeatText->SetMaxLength(kFieldLength);

  // The caller's descriptor, if given, receives the view's cursor location; scratch takes its
  // place when the pointer is null, so the code below has one path.
  PageDescriptor scratch;
  PageDescriptor& where = cursor != nullptr ? *cursor : scratch;
  where = m_view->GetCursorAddress();
  m_findRadio->SetValue(mode == Find);
  m_findReplaceRadio->SetValue(mode == FindReplace);
  m_writeRadio->SetValue(mode == Write);
  m_addressText->ChangeValue(WordText(where.address));

  MemoryTabSettings& entry = Config::Get().memory_tabs.Entry(m_view->GetSettingsTab());
  m_dataText->ChangeValue(NarrowToWxString(entry.find_data));
  m_replaceText->ChangeValue(NarrowToWxString(entry.replace_data));
  if (entry.count.empty()) {
    entry.count.assign(1, '1');  // (not = "1": g++ 12 warns wrongly at -O2)
    entry.modified = 1;
  }
  m_repeatText->ChangeValue(NarrowToWxString(entry.count));

  // The range covers the radio buttons, and OnRadio subtracts kFindRadioId to get the mode, so the
  // ids must be consecutive and in mode order.
  Bind(wxEVT_RADIOBUTTON, &DebuggerMemoryFind::OnRadio, this, kFindRadioId, kWriteRadioId);
  Bind(wxEVT_BUTTON, &DebuggerMemoryFind::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &DebuggerMemoryFind::OnAction, this, kActionButtonId);
  Bind(wxEVT_BUTTON, &DebuggerMemoryFind::OnSymbol, this, kSymbolButtonId);

  SetMode(mode);
  // Comes after SetMode, which moves the focus to the address field or to an invalid one.
  m_dataText->SetFocus();

  // The flag is cleared first so that the request runs once. The button press is queued rather
  // than handled here, so the search starts from the event loop after construction has finished.
  if (entry.search_at_once) {
    entry.search_at_once = false;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, kActionButtonId));
  }
}

DebuggerMemoryFind::~DebuggerMemoryFind() = default;

wxString DebuggerMemoryFind::GetMessage() const { return m_messageText->GetLabel(); }

void DebuggerMemoryFind::SetMessage(const wxString& text) { m_messageText->SetLabel(text); }

void DebuggerMemoryFind::SetMode(int mode) {
  static const char* const kTitles[] = {"Find Memory", "Find and Replace Memory", "Write Memory"};
  static const char* const kActions[] = {"Find Next", "Replace Next", "Write"};
  // Any other value becomes Find, which keeps m_mode a valid index for both tables above.
  m_mode = mode == FindReplace ? FindReplace : mode == Write ? Write : Find;
  SetTitle(wxGetTranslation(kTitles[m_mode]));
  m_actionButton->SetLabel(wxGetTranslation(kActions[m_mode]));
  // The fields the mode uses are checked with the host's evaluator, and the
  // symbol button follows the host's symbols, in one job.
  const Outcome outcome = Visit(ReadFields(), false);
  m_symbolButton->Enable(outcome.symbols);
  m_replaceLabel->Show(m_mode == FindReplace);
  m_replaceText->Show(m_mode == FindReplace);
  m_repeatLabel->Show(m_mode == Write);
  m_repeatText->Show(m_mode == Write);
  m_caseSensitiveCheck->Enable(m_mode != Write);
  m_dataLabel->SetLabel(m_mode == Write ? _("Write") : _("Find"));
  m_addressText->SetFocus();

  Freeze();
  Fit();
  Layout();
  Refresh();
  // Comes last because it may take the focus away from the address field, and because it relies on
  // the fields of other modes being hidden by now.
  if (!ShowValidity(outcome)) FocusFirstInvalidField();
  Thaw();
}

// ---- Validation -------------------------------------------------------------------------

wxTextCtrl* DebuggerMemoryFind::FieldControl(Field field) const {
  switch (field) {
    case kAddress: return m_addressText;
    case kData: return m_dataText;
    case kReplace: return m_replaceText;
    case kCount: return m_repeatText;
    default: return nullptr;
  }
}

bool DebuggerMemoryFind::UsesField(Field field) const {
  switch (field) {
    case kReplace: return m_mode == FindReplace;
    case kCount: return m_mode == Write;
    default: return true;
  }
}

DebuggerMemoryFind::Fields DebuggerMemoryFind::ReadFields() const {
  Fields fields;
  for (int field = 0; field < kFieldCount; ++field) {
    fields.texts[static_cast<std::size_t>(field)] = WxStringToNarrow(FieldControl(static_cast<Field>(field))->GetValue());
  }
  fields.caseSensitive = m_caseSensitiveCheck->GetValue();
  return fields;
}

// Returns whether all fields the mode uses are valid. The replacement and the count are parsed
// only in their own modes, so a bad count cannot block a search. The data field is parsed into
// m_find in write mode too, where it is the pattern to write.
bool DebuggerMemoryFind::Evaluate(HostAccess& access, const Fields& fields, Outcome& outcome) {
  DebuggerEvalExpr& evaluator = access->Debugger().GetDebuggerEvaluator();
  if (!m_assembler) {
    m_assembler = std::make_unique<velvz80::Z80Instruction>(&evaluator, velvz80::Z80Instruction::OperandCallback());
  }
  outcome.valid[kAddress] = memory_find::ParseAddress(fields.texts[kAddress], evaluator, m_address);
  outcome.valid[kData] = memory_find::ParseData(fields.texts[kData], evaluator, *m_assembler, m_find);
  if (UsesField(kReplace)) {
    outcome.valid[kReplace] = memory_find::ParseData(fields.texts[kReplace], evaluator, *m_assembler, m_replace);
  }
  if (UsesField(kCount)) outcome.valid[kCount] = memory_find::ParseCount(fields.texts[kCount], evaluator, m_count);
  bool valid = true;
  for (int field = 0; field < kFieldCount; ++field) {
    if (UsesField(static_cast<Field>(field))) valid = valid && outcome.valid[static_cast<std::size_t>(field)];
  }
  return valid;
}

DebuggerMemoryFind::Outcome DebuggerMemoryFind::Visit(const Fields& fields, bool act) {
  return OnHost(m_host, [this, &fields, act](HostAccess& access) {
    Outcome outcome;
    outcome.symbols = access->Debugger().GetSymbols().HasSymbols();
    if (!Evaluate(access, fields, outcome) || !act) return outcome;
    Machine* machine = access->GetMachine();
    if (m_mode == Write) {
      // Checked before anything is written, so a refused pattern leaves memory as it was and sends
      // no notification.
      if (!memory_find::WriteFits(m_find.bytes.size(), m_count)) {
        outcome.tooLong = true;
        return outcome;
      }
      outcome.acted = true;
      outcome.next = machine != nullptr ? memory_find::WritePattern(*machine, m_address, m_find.bytes, m_count)
                                        : m_address;
      access->NotifyObservers(ObserverEvent::MemoryEdited, 0);
      return outcome;
    }
    outcome.acted = true;
    const std::optional<uint16_t> match =
        machine != nullptr ? m_search.FindNext(*machine, m_address, m_find, fields.caseSensitive) : std::nullopt;
    if (!match) return outcome;
    // Slots are 1 KB: a match at 0xC123 is in slot 48 (0xC123 >> 10). The pages are looked up in
    // the same job as the search, so they belong to the map that was searched.
    const uint32_t slot = static_cast<uint32_t>(*match) >> 10;
    outcome.match = PageDescriptor{*match, machine->Memory().GetSlotRAMPage(slot), machine->Memory().GetSlotROMPage(slot)};
    if (m_mode == FindReplace) {
      memory_find::WriteBytes(*machine, *match, m_replace.bytes);
      access->NotifyObservers(ObserverEvent::MemoryEdited, 0);
    }
    return outcome;
  });
}

// m_validity remembers the state last shown, so a field is recoloured only when its state changes.
// Fields outside the current mode are not updated and keep their old state.
void DebuggerMemoryFind::SetFieldValidity(Field field, bool valid) {
  const int8_t state = valid ? 1 : 0;
  if (m_validity[field] == state) return;
  m_validity[field] = state;
  wxTextCtrl* control = FieldControl(field);
  control->SetForegroundColour(valid ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                     : wxColour(255, 0, 0));
  control->Refresh();
}

bool DebuggerMemoryFind::ShowValidity(const Outcome& outcome) {
  bool valid = true;
  for (int field = 0; field < kFieldCount; ++field) {
    if (!UsesField(static_cast<Field>(field))) continue;
    SetFieldValidity(static_cast<Field>(field), outcome.valid[static_cast<std::size_t>(field)]);
    valid = valid && outcome.valid[static_cast<std::size_t>(field)];
  }
  return valid;
}

void DebuggerMemoryFind::FocusFirstInvalidField() {
  // Works from the states SetFieldValidity stored. The IsShown test is needed because a hidden
  // field may still be marked invalid from another mode.
  for (int field = 0; field < kFieldCount; ++field) {
    wxTextCtrl* control = FieldControl(static_cast<Field>(field));
    if (m_validity[static_cast<std::size_t>(field)] == 0 && control->IsShown()) {
      control->SetFocus();
      return;
    }
  }
}

// ---- Commands -------------------------------------------------------------------------------

void DebuggerMemoryFind::OnRadio(wxCommandEvent& event) { SetMode(event.GetId() - kFindRadioId); }

void DebuggerMemoryFind::OnAction(wxCommandEvent&) {
  // The search or the writing follows from the fields as they were checked,
  // in the same job.
  const Outcome outcome = Visit(ReadFields(), true);
  if (!ShowValidity(outcome)) {
    SetMessage(_("Invalid value in selected field"));
    FocusFirstInvalidField();
    wxBell();
    return;
  }
  const wxString box = m_mode == Write ? ShowWritten(outcome) : ShowFound(outcome);
  // An empty text means the action succeeded and its result is already in the message line, so no
  // box opens.
  if (box.empty()) return;
  // The box is shown with the machine running on; the message line waits
  // for it, as it follows the search's answer.
  const wxString message = GetMessage();
  SetMessage(wxEmptyString);
  // A refused write leaves the message line empty, while a failed search gets its "Not Found" text
  // back once the box is closed.
  if (m_mode == Write) {
    ShowMessageBox(box.utf8_string(), wxGetTranslation("Write").utf8_string(), wxOK | wxICON_ERROR, this);
  } else {
    ShowMessageBox(box.utf8_string(), wxGetTranslation("Find").utf8_string(), wxOK | wxICON_INFORMATION,
                   this);
    SetMessage(message);
  }
}

wxString DebuggerMemoryFind::ShowFound(const Outcome& outcome) {
  if (!outcome.match) {
    const wxString message = _("Not Found: ") + m_dataText->GetValue();
    SetMessage(message);
    return message;
  }
  const uint16_t p = outcome.match->address;
  m_view->SetCursorAddress(*outcome.match);
  // The next press reads its start address from this field, so repeated presses go on from the
  // match.
  m_addressText->ChangeValue(WordText(p));
  SetMessage((m_mode == FindReplace ? _("Replaced at ") : _("Found at ")) + WordText(p));
  return wxString();
}

wxString DebuggerMemoryFind::ShowWritten(const Outcome& outcome) {
  if (outcome.tooLong) {
    SetMessage(wxEmptyString);
    return wxString::Format(_("The number of bytes to write exceeds 16-bit (%u * %u)"),
                            static_cast<unsigned>(m_find.bytes.size()), static_cast<unsigned>(m_count));
  }
  // The size is widened before multiplying, and the address text is read before the next address
  // replaces it. Two bytes repeated 16 times give "Written 32 bytes to " and the address as it
  // stood in the field.
  const wxString message = wxString::Format(_("Written %llu bytes to "),
                                            static_cast<unsigned long long>(m_find.bytes.size()) * m_count) +
                           m_addressText->GetValue();
  m_addressText->ChangeValue(WordText(outcome.next));
  SetMessage(message);
  return wxString();
}

// Cancelling still keeps the texts for the tab, unchecked, so an invalid one comes back on the
// next opening. The entry is marked modified only when a text differs from the stored one, and the
// address is not stored.
void DebuggerMemoryFind::OnCancel(wxCommandEvent&) {
  MemoryTabSettings& entry = Config::Get().memory_tabs.Entry(m_view->GetSettingsTab());
  const auto store = [&entry](std::string& stored, const wxTextCtrl* field) {
    const std::string text = WxStringToNarrow(field->GetValue());
    if (text == stored) return;
    stored = text;
    entry.modified = 1;
  };
  store(entry.find_data, m_dataText);
  store(entry.replace_data, m_replaceText);
  store(entry.count, m_repeatText);
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    Hide();
  }
}

void DebuggerMemoryFind::OnSymbol(wxCommandEvent&) {
  PageDescriptor seed{0, RAMPage::any, ROMType::any};
  const std::string text = WxStringToNarrow(m_addressText->GetValue());
  // A text that does not evaluate leaves the seed at 0; larger values keep their low 16 bits, so
  // 0x18000 seeds 0x8000. The job ends before the selector opens, so it does not occupy the host
  // while the user chooses.
  OnHost(*m_host, [&text, &seed](MachineHost& host) {
    int64_t value = 0;
    if (host.Debugger().GetDebuggerEvaluator().Evaluate(text, value)) seed.address = static_cast<uint16_t>(value & 0xFFFF);
  });
  std::string name;
  SelectSymbolDlg selector(*m_host, &seed, &name, this);
  if (selector.ShowModal() == wxID_OK) m_addressText->ChangeValue(WordText(seed.address));
}

// Blocks until the dialog closes, so the dialog can live on the stack, and the view must outlast
// the call. Being modal, it closes through the EndModal branch of OnCancel.
void OpenMemoryFindDialog(IFindReplaceHost& view, HostHandle host, int mode) {
  PageDescriptor cursor{0, RAMPage::any, ROMType::any};
  DebuggerMemoryFind dialog(&view, host, mode, &cursor);
  dialog.ShowModal();
}
