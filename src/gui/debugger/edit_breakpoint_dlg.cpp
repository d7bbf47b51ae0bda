/*
 * Edits a single breakpoint through a working copy, m_breakpoint, that reaches the machine when OK
 * or Go To stores it. The constructor fills the lists, takes a snapshot of the host with Read, and
 * fills the fields from it through LoadExisting or InitialiseNew. Three maps tie the list
 * positions to type bits, hit rules and pages, so reading a choice back means looking up its
 * selected index. StoreBreakpoint gathers the fields and applies them in one host job, while
 * Delete goes straight to the machine and ignores the fields.
 */
#include "debugger/edit_breakpoint_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/z80_registers.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/breakpoint_edit_logic.h"
#include "host_lock.h"
#include "debugger/select_symbol_dlg.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr int kAddBreakpointCommand = 1060;

// Reads the setting at each call, so the address, the mask and a picked symbol are written in
// whichever base is set at that moment.
wxString AddressText(uint16_t value) {
  return wxString::FromUTF8(
      breakpoint_edit::FormatAddressField(value, Config::Get().DebuggerResolveInHex));
}

}  // namespace

// A null location is accepted and starts from a default PageDescriptor. The pointer is kept and
// handed on when the fields are stored, so the caller's object must outlive the dialog.
EditBreakpointDlg::EditBreakpointDlg(wxWindow* parent, HostHandle host, uint32_t id,
                                     PageDescriptor* location, bool showGoTo)
    : EditBreakpointForm(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(461, 432)),
      m_host(host),
      m_location(location) {
  // Id and page go into the working copy before Read, which searches by this id and builds the
  // page list around this page when it finds no record.
  m_breakpoint.id = id;
  const PageDescriptor start = location != nullptr ? *location : PageDescriptor{};
  m_breakpoint.address = start.address;
  m_breakpoint.ramPage = start.ramPage;
  m_breakpoint.rom = start.rom;

  for (const auto& entry : breakpoint_edit::TypeEntries()) {
    AddTypeChoice(wxGetTranslation(entry.label), entry.bits);
  }
  const auto& rules = breakpoint_edit::HitRuleLabels();
  // The position of a label is the rule's number: the third label is stored as mode 2. Reordering
  // the labels would change the meaning of stored breakpoints.
  for (std::size_t mode = 0; mode < rules.size(); ++mode) {
    AddHitRuleChoice(wxGetTranslation(rules[mode]), static_cast<int32_t>(mode));
  }
  FillSnippetChoice(m_snippetChoice, static_cast<int64_t>(m_breakpoint.snippet));

  {
    // The fields are filled from a copy of the breakpoint and the machine's
    // pages, read in one job.
    const Reading reading = Read();
    if (id != 0) {
      SetTitle(wxString::Format(_("Edit Breakpoint #%u"), id));
      LoadExisting(reading);
    } else {
      SetTitle(_("Add Breakpoint"));
      FillPageChoice(reading.pages);
      InitialiseNew(start);
    }
    // Buttons are hidden before Fit below, since a sizer gives hidden windows no room.
    if (id == 0) m_deleteButton->Hide();
    m_goToButton->Show(showGoTo);
    m_symbolsAvailable = reading.symbols;
    // These two read the selected type and rule, and the first also m_symbolsAvailable, so they
    // run after the selections and that flag are set.
    UpdateFieldsForType();
    UpdateFieldsForHitRule();
    m_addressText->SetMaxLength(10);
    m_maskText->SetMaxLength(10);
    m_conditionText->SetMaxLength(128);
    m_commentText->SetMaxLength(128);
    GetSizer()->Fit(this);
    Centre(wxBOTH);
  }

  Bind(wxEVT_BUTTON, &EditBreakpointDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &EditBreakpointDlg::OnDelete, this, wxID_DELETE);
  Bind(wxEVT_BUTTON, &EditBreakpointDlg::OnGoTo, this, kGoToButtonId);
  Bind(wxEVT_BUTTON, &EditBreakpointDlg::OnSymbol, this, kSymbolButtonId);
  Bind(wxEVT_BUTTON, &EditBreakpointDlg::OnResetHitCount, this, kResetButtonId);
  Bind(wxEVT_CHOICE, &EditBreakpointDlg::OnTypeChanged, this, kTypeChoiceId);
  Bind(wxEVT_CHOICE, &EditBreakpointDlg::OnHitRuleChanged, this, kBreakWhenChoiceId);
}

EditBreakpointDlg::~EditBreakpointDlg() = default;

wxString EditBreakpointDlg::GetHitCountText() const { return m_hitCountLabel->GetLabel(); }

// Append returns the new entry's index, which becomes the map key. SelectedTypeBits and
// StoreBreakpoint turn the selection back into bits with it.
void EditBreakpointDlg::AddTypeChoice(const wxString& label, uint32_t bits) {
  const int index = m_typeChoice->Append(label);
  m_typeValues[index] = bits;
}

void EditBreakpointDlg::AddHitRuleChoice(const wxString& label, int32_t mode) {
  const int index = m_breakWhenChoice->Append(label);
  m_hitRuleValues[index] = mode;
}

// Everything comes back by value: the record is a copy, so no pointer into the machine's
// breakpoint list outlives the job. Without a machine or with id 0 the record stays empty.
EditBreakpointDlg::Reading EditBreakpointDlg::Read() const {
  // The working copy is captured by value, so the job reads none of the dialog's members.
  return OnHost(m_host, [breakpoint = m_breakpoint](MachineHost& host) {
    Reading reading;
    Machine* machine = host.GetMachine();
    if (machine != nullptr && breakpoint.id != 0) {
      for (const Breakpoint& b : machine->Breakpoints().GetBreakpoints()) {
        if (b.id == breakpoint.id) {
          reading.record = b;
          break;
        }
      }
    }
    // The record's page counts when there is one, otherwise the working copy's. The "Any" passed
    // here is left untranslated because FillPageChoice compares the label with that same word.
    reading.pages = breakpoint_edit::BuildPageEntries(machine, reading.record.value_or(breakpoint), "Any");
    reading.pc = static_cast<uint16_t>(host.Debugger().GetRegister(static_cast<uint32_t>(Z80RegisterId::pc)));
    reading.symbols = host.Debugger().GetSymbols().HasSymbols();
    return reading;
  });
}

// List and map are cleared together, since old indexes would otherwise point at pages of the
// previous list.
void EditBreakpointDlg::FillPageChoice(const std::vector<breakpoint_edit::PageEntry>& entries) {
  m_pageChoice->Clear();
  m_pageValues.clear();
  for (const auto& entry : entries) {
    // Only the fixed words are translated; the page names are the machine's.
    wxString label;
    if (entry.label == "Any") {
      label = _("Any");
    } else if (entry.label.rfind("ROM ", 0) == 0) {
      // Skips the four characters of "ROM " and puts the translated word in their place. The
      // branch below takes every other label to start with the five characters of "RAM #", so "RAM
      // #5" keeps "5".
      label = _("ROM ") + wxString::FromUTF8(entry.label.substr(4));
    } else {
      label = _("RAM #") + wxString::FromUTF8(entry.label.substr(5));
    }
    const int index = m_pageChoice->Append(label);
    m_pageValues[index] = entry.page;
  }
}

void EditBreakpointDlg::SelectPage() {
  // The breakpoint's own page stays selected, as an entry of its own when
  // the machine no longer references it: choosing "Any" for it would widen
  // the breakpoint on the next OK.
  std::vector<breakpoint_edit::PageEntry> entries;
  // The map is walked in index order and its keys run from 0 without gaps, so the position
  // FindPageEntry returns is also the index in the choice. The labels are left empty here.
  for (const auto& [index, page] : m_pageValues) entries.push_back({std::string(), page});
  const PageDescriptor own = m_breakpoint.GetPageDescriptor();
  std::optional<int> found = breakpoint_edit::FindPageEntry(entries, own);
  if (!found) {
    wxString label;
    if (own.IsRAMPageSet()) {
      label = wxString::Format(_("RAM #%u"), static_cast<unsigned>(own.ramPage));
    } else {
      label = wxString::Format(_("ROM #%u"), static_cast<unsigned>(own.rom));
    }
    const int index = m_pageChoice->Append(label);
    // The address is 0 because an entry stands for a page alone; the address comes from its own
    // text field.
    m_pageValues[index] = PageDescriptor{0, own.ramPage, own.rom};
    found = index;
  }
  m_pageChoice->SetSelection(*found);
}

// The bits must be equal as a whole: a value of 3 does not select an entry for 1, which would drop
// a bit on the next store.
void EditBreakpointDlg::SelectType(uint32_t bits) {
  std::optional<int> found;
  for (const auto& [index, value] : m_typeValues) {
    if (value == bits) {
      found = index;
      break;
    }
  }
  if (!found) {
    // Bits no entry offers (the R countdown, or a combination set by a
    // script): shown as an entry of their own so that they are kept.
    found = m_typeChoice->Append(wxString::FromUTF8(breakpoint_edit::OtherTypeLabel(bits)));
    m_typeValues[*found] = bits;
  }
  m_typeChoice->SetSelection(*found);
}

// Sets the fields only, not m_breakpoint; the working copy takes the values when they are stored.
// A mask of 0xFFFF has all sixteen address bits set.
void EditBreakpointDlg::InitialiseNew(const PageDescriptor& location) {
  m_enabledCheck->SetValue(true);
  m_oneShotCheck->SetValue(false);
  m_addressText->ChangeValue(AddressText(location.address));
  m_maskText->ChangeValue(AddressText(0xFFFF));
  m_conditionText->ChangeValue(wxEmptyString);
  m_commentText->ChangeValue(wxEmptyString);
  m_typeChoice->SetSelection(0);
  m_breakWhenChoice->SetSelection(0);
  m_snippetChoice->SetSelection(0);
  m_hitCountSpin->SetValue(1);
  // A new breakpoint's page is one of the list's, or "Any".
  std::vector<breakpoint_edit::PageEntry> entries;
  for (const auto& [index, page] : m_pageValues) entries.push_back({std::string(), page});
  const auto found = breakpoint_edit::FindPageEntry(entries, m_breakpoint.GetPageDescriptor());
  m_pageChoice->SetSelection(found ? *found : 0);
}

void EditBreakpointDlg::LoadExisting(const Reading& reading) {
  // The id stays non-zero on this path, so StoreBreakpoint amends by that id and does not add a
  // breakpoint. The page is the one the caller's location gave.
  if (!reading.record) {
    FillPageChoice(reading.pages);
    PageDescriptor at = m_breakpoint.GetPageDescriptor();
    at.address = reading.pc;
    InitialiseNew(at);
    return;
  }
  // Replaces the whole working copy, including hit count and id, before SelectPage reads the page
  // from it.
  m_breakpoint = *reading.record;
  const Breakpoint* record = &m_breakpoint;
  FillPageChoice(reading.pages);
  m_enabledCheck->SetValue(record->enabled);
  m_oneShotCheck->SetValue(record->oneShot);
  m_addressText->ChangeValue(AddressText(record->address));
  m_maskText->ChangeValue(AddressText(record->mask));
  // The condition is decoded with the C library's locale, whereas the comment text below is UTF-8;
  // StoreBreakpoint likewise converts the two in different ways.
  m_conditionText->ChangeValue(wxString(record->condition.c_str(), wxConvLibc));
  m_commentText->ChangeValue(Utf8ToWxString(record->text));
  SelectType(record->type);
  // The map is searched by value because its keys are list positions, not modes.
  for (const auto& [index, mode] : m_hitRuleValues) {
    if (mode == record->hitMode) {
      m_breakWhenChoice->SetSelection(index);
      break;
    }
  }
  m_hitCountSpin->SetValue(static_cast<int>(record->hitParameter));
  // A snippet number beyond the list is not selected, and the choice stays as FillSnippetChoice
  // left it.
  if (record->snippet < m_snippetChoice->GetCount()) {
    m_snippetChoice->SetSelection(static_cast<int>(record->snippet));
  }
  SelectPage();
}

// With nothing selected GetSelection gives -1, which is never a key, so the result is 0.
uint32_t EditBreakpointDlg::SelectedTypeBits() const {
  const auto it = m_typeValues.find(m_typeChoice->GetSelection());
  return it != m_typeValues.end() ? it->second : 0;
}

// Runs on opening and after each change of type. It disables fields without clearing them, so
// their text is still there when the user switches back.
void EditBreakpointDlg::UpdateFieldsForType() {
  const auto states = breakpoint_edit::FieldsForType(SelectedTypeBits(), m_symbolsAvailable);
  m_addressText->Enable(states.address);
  m_maskText->Enable(states.address);
  m_symbolButton->Enable(states.symbol);
  m_pageChoice->Enable(states.page);
  m_goToButton->Enable(states.goTo);
}

// A missing selection counts as rule 0, the same fallback StoreBreakpoint uses, so the enabled
// state agrees with what would be stored.
void EditBreakpointDlg::UpdateFieldsForHitRule() {
  const auto it = m_hitRuleValues.find(m_breakWhenChoice->GetSelection());
  const int32_t rule = it != m_hitRuleValues.end() ? it->second : 0;
  m_hitCountSpin->Enable(breakpoint_edit::CountUsedByRule(rule));
  UpdateHitCountText();
}

void EditBreakpointDlg::UpdateHitCountText() {
  m_hitCountLabel->SetLabel(_("Current Hit Count: ") +
                            wxString::Format("%u", m_breakpoint.hitCount));
  // At a count of 0 there is nothing to reset, so pressing Reset also disables the button.
  m_resetButton->Enable(m_breakpoint.hitCount != 0);
}

// Returns true when the fields were accepted, and OK and Go To close the dialog only then. On
// false the user has seen a message and the focus is on the field to correct.
bool EditBreakpointDlg::StoreBreakpoint() {
  breakpoint_edit::FieldValues values;
  values.enabled = m_enabledCheck->GetValue();
  values.oneShot = m_oneShotCheck->GetValue();
  const auto type = m_typeValues.find(m_typeChoice->GetSelection());
  values.typeBits = type != m_typeValues.end() ? type->second : 0u;
  values.address = WxStringToNarrow(m_addressText->GetValue());
  const int pageSelection = m_pageChoice->GetSelection();
  const auto page = m_pageValues.find(pageSelection);
  if (page != m_pageValues.end()) values.page = page->second;
  values.mask = WxStringToNarrow(m_maskText->GetValue());
  const auto rule = m_hitRuleValues.find(m_breakWhenChoice->GetSelection());
  values.hitRule = rule != m_hitRuleValues.end() ? rule->second : 0;
  values.hitParameter = m_hitCountSpin->GetValue();
  values.condition = WxStringToNarrow(m_conditionText->GetValue());
  values.comment = m_commentText->GetValue().utf8_string();
  // Without a selection the index is -1; max turns it into 0 before the cast, which would
  // otherwise give a huge unsigned number.
  values.snippet = static_cast<uint64_t>(std::max(0, m_snippetChoice->GetSelection()));

  // Applying and storing share one job because the evaluator belongs to the host's debugger. The
  // lambda refers to locals and to this dialog, which works because OnHost hands back its result
  // before the function goes on.
  const breakpoint_edit::StoreResult result = OnHost(*m_host, [this, &values](MachineHost& host) {
    const breakpoint_edit::StoreResult applied =
        breakpoint_edit::ApplyFieldValues(values, host.Debugger().GetDebuggerEvaluator(), m_breakpoint, m_location);
    if (applied.failure == breakpoint_edit::StoreFailure::none) {
      // A refusal by the machine (its limit of breakpoints) is not reported.
      if (Machine* machine = host.GetMachine()) {
        // The id alone decides: 0 adds, any other amends. With no machine nothing is stored, yet
        // the fields still count as accepted.
        if (m_breakpoint.id != 0) {
          machine->Breakpoints().AmendBreakpoint(m_breakpoint);
        } else {
          machine->Breakpoints().AddBreakpoint(m_breakpoint);
        }
      }
    }
    return applied;
  });
  if (result.failure == breakpoint_edit::StoreFailure::none) return true;
  // The box waits for the user without holding the machine.
  wxWindow* focus = nullptr;
  switch (result.failure) {
    case breakpoint_edit::StoreFailure::none:
      return true;
    case breakpoint_edit::StoreFailure::address:
      focus = m_addressText;
      break;
    case breakpoint_edit::StoreFailure::mask:
      focus = m_maskText;
      break;
    case breakpoint_edit::StoreFailure::emptyCondition:
    case breakpoint_edit::StoreFailure::condition:
      focus = m_conditionText;
      break;
  }
  // The message of a condition failure is shown as it came; the other messages are fixed texts and
  // go through the translation first.
  std::string text = result.message;
  if (result.failure != breakpoint_edit::StoreFailure::condition) {
    text = wxGetTranslation(wxString::FromUTF8(text)).utf8_string();
  }
  ShowMessageBox(text, _("Breakpoint").utf8_string(), wxOK | wxICON_EXCLAMATION, this);
  focus->SetFocus();
  return false;
}

void EditBreakpointDlg::OnOK(wxCommandEvent&) {
  if (StoreBreakpoint()) EndModal(wxID_OK);
}

// Stores exactly as OK does; only the result differs, telling the caller to show the address.
void EditBreakpointDlg::OnGoTo(wxCommandEvent&) {
  if (StoreBreakpoint()) EndModal(kBreakpointGoToResult);
}

// Looks the breakpoint up again by id, since it may have gone while the dialog was open. A hidden
// one is left alone, and the mask is updated only after a successful removal. The dialog closes
// with wxID_OK in each case, so the result does not tell whether something was removed.
void EditBreakpointDlg::OnDelete(wxCommandEvent&) {
  OnHost(*m_host, [id = m_breakpoint.id](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) {
      const Breakpoint* found = machine->Breakpoints().FindBreakpoint(id);
      if (found != nullptr && !found->hidden && machine->Breakpoints().RemoveBreakpoint(id)) machine->Breakpoints().UpdateBreakpointMask();
    }
  });
  EndModal(wxID_OK);
}

// Opens the symbol list at the address now typed. A text that does not evaluate leaves the default
// start, and a larger value keeps its low 16 bits: 0x12345 becomes 0x2345. Of the choice only the
// address is taken over; the page list keeps its selection.
void EditBreakpointDlg::OnSymbol(wxCommandEvent&) {
  PageDescriptor start;
  const std::string text = WxStringToNarrow(m_addressText->GetValue());
  OnHost(*m_host, [&text, &start](MachineHost& host) {
    int64_t value = 0;
    if (host.Debugger().GetDebuggerEvaluator().Evaluate(text, value)) {
      start.address = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
    }
  });
  std::string name;
  SelectSymbolDlg selector(*m_host, &start, &name, this);
  if (selector.ShowModal() == wxID_OK) m_addressText->ChangeValue(AddressText(start.address));
}

// Clears the count in the working copy alone; Cancel therefore leaves the machine's count as it
// was.
void EditBreakpointDlg::OnResetHitCount(wxCommandEvent&) {
  m_breakpoint.hitCount = 0;
  UpdateHitCountText();
}

void EditBreakpointDlg::OnTypeChanged(wxCommandEvent&) { UpdateFieldsForType(); }

void EditBreakpointDlg::OnHitRuleChanged(wxCommandEvent&) { UpdateFieldsForHitRule(); }

void RegisterEditBreakpointDialog() {
  // ShowModal returns only when the dialog closes, so the local location lives as long as the
  // dialog needs it. Its final value and the result are dropped.
  tool_windows::RegisterDialog(kAddBreakpointCommand, [](wxWindow* parent, HostHandle host) {
    PageDescriptor location;
    EditBreakpointDlg dialog(parent, host, 0, &location, false);
    dialog.ShowModal();
  });
}
