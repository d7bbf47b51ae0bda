/*
 * Builds the dialog that picks a memory range and the options for disassembling it. A local helper
 * makes the start and end rows alike, each with its own ids, and the option boxes and buttons
 * follow below. The constructor only creates and arranges controls; it reads no address and binds
 * no events.
 */
#include "layouts/debugger_disasm_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

DebuggerDisasmForm::DebuggerDisasmForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_instruction = new wxStaticText(this, wxID_ANY, _("Select the area of memory to disassemble."));
  outer->Add(m_instruction, 0, wxALL, 5);

  // Both counts are fixed, so the grid holds eight cells, exactly the two rows of four added
  // below. Another row needs a higher row count.
  auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
  const auto addRow = [&](const wxString& label, int textId, int buttonId, wxStaticText*& labelOut,
                          wxTextCtrl*& text, wxStaticText*& value, wxButton*& button) {
    labelOut = new wxStaticText(this, wxID_ANY, label);
    grid->Add(labelOut, 0, labelFlags, 5);
    text = new wxTextCtrl(this, textId, wxEmptyString);
    text->SetMaxLength(kAddressFieldLength);
    grid->Add(text, 0, wxEXPAND | wxALL, 5);
    // Both values show five digits when the dialog is fitted, so the column is measured wide
    // enough for any 16-bit decimal address.
    value = new wxStaticText(this, wxID_ANY, _("65535"));
    grid->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    button = new wxButton(this, buttonId, _("Symbol"));
    grid->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  };
  addRow(_("Start Address"), kStartTextId, kStartSymbolId, m_startLabel, m_startText, m_startValue,
         m_startSymbolButton);
  addRow(_("End Address"), kEndTextId, kEndSymbolId, m_endLabel, m_endText, m_endValue,
         m_endSymbolButton);
  outer->Add(grid, 0, wxEXPAND, 5);

  auto* options = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Disassembly Options")), wxVERTICAL);
  // The check boxes take the static box as parent, not the dialog, so they are destroyed with it.
  wxStaticBox* box = options->GetStaticBox();
  m_hexCheck = new wxCheckBox(box, kHexCheckId, _("Hexadecimal Disassembly"));
  options->Add(m_hexCheck, 0, wxALL, 5);
  m_addressColumnCheck = new wxCheckBox(box, kAddressColumnCheckId, _("Include Address Column"));
  // The address column starts switched on; the other two options start off.
  m_addressColumnCheck->SetValue(true);
  options->Add(m_addressColumnCheck, 0, wxALL, 5);
  m_labelledCheck = new wxCheckBox(box, kLabelledCheckId, _("Generate A Labelled Disassembly"));
  options->Add(m_labelledCheck, 0, wxALL, 5);
  outer->Add(options, 0, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // wxDialog closes itself for wxID_CANCEL but not for wxID_SAVE, so saving needs a handler that
  // also ends the dialog.
  m_saveButton = new wxButton(this, wxID_SAVE, _("Save"));
  m_saveButton->SetDefault();
  buttons->Add(m_saveButton, 0, wxALL, 5);
  m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  // Fit replaces the constructor's size with what the contents need, and Centre then works from
  // that final size.
  SetSizer(outer);
  Layout();
  outer->Fit(this);
  Centre(wxBOTH);
}

DebuggerDisasmForm::~DebuggerDisasmForm() = default;
