/*
 * Builds one dialog that carries the controls for both saving and loading, stacked as prompt,
 * memory facts, area fields, checkbox and buttons. The constructor creates everything visible and
 * fits the window around it, so a derived class that hides controls or sets texts does so after
 * the size was worked out. No input is checked and no event is bound here; the ids in the header
 * are the link to the handlers.
 */
#include "layouts/save_memory_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Makes a text that does not wrap: a negative width given to Wrap turns wrapping off, so a long
// text widens the layout instead of breaking into lines.
wxStaticText* MakeLabel(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
  label->Wrap(-1);
  return label;
}

}  // namespace

SaveMemoryForm::SaveMemoryForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_promptText = MakeLabel(this, wxEmptyString);
  outer->Add(m_promptText, 0, wxALL, 5);

  // Two columns, with rows counted from the children: 4 cells give 2 rows, each a right-aligned
  // caption and its value.
  auto* rangeGrid = new wxFlexGridSizer(0, 2, 0, 0);
  rangeGrid->SetFlexibleDirection(wxBOTH);
  rangeGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  m_rangeLabel = MakeLabel(this, wxGetTranslation("Memory Range:"));
  rangeGrid->Add(m_rangeLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_rangeValue = MakeLabel(this, wxEmptyString);
  rangeGrid->Add(m_rangeValue, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_pagedLabel = MakeLabel(this, wxGetTranslation("Paged RAM At:"));
  rangeGrid->Add(m_pagedLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_pagedValue = MakeLabel(this, wxEmptyString);
  rangeGrid->Add(m_pagedValue, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  outer->Add(rangeGrid, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  // Three columns, filled from left to right, so each row must add exactly 3 cells: caption,
  // field, and a button or a spacer. The three rows make 9 cells.
  auto* areaGrid = new wxFlexGridSizer(0, 3, 0, 0);
  areaGrid->SetFlexibleDirection(wxBOTH);
  areaGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  m_areaLabel = MakeLabel(this, wxGetTranslation("Memory Area"));
  areaGrid->Add(m_areaLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_areaChoice = new wxChoice(this, kAreaChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxTAB_TRAVERSAL);
  m_areaChoice->SetSelection(0);
  areaGrid->Add(m_areaChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, 5);
  // Fills the third cell, as this row has no button. Without it the "Start Address" caption would
  // land here, at the end of the first row, and every later cell would move back by one.
  areaGrid->Add(0, 0, 1, wxEXPAND, 5);

  m_startLabel = MakeLabel(this, wxGetTranslation("Start Address"));
  areaGrid->Add(m_startLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_startField = new wxTextCtrl(this, kStartFieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
  areaGrid->Add(m_startField, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, 5);
  m_symbolButton = new wxButton(this, kSymbolButtonId, wxGetTranslation("Symbol"), wxDefaultPosition,
                                wxDefaultSize, 0);
  areaGrid->Add(m_symbolButton, 0, wxALL, 5);

  m_lengthLabel = MakeLabel(this, wxGetTranslation("Length"));
  areaGrid->Add(m_lengthLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_lengthField = new wxTextCtrl(this, kLengthFieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
  areaGrid->Add(m_lengthField, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, 5);
  // Keeps the length row at three cells, as above.
  areaGrid->Add(0, 0, 1, wxEXPAND, 5);
  outer->Add(areaGrid, 0, wxEXPAND, 5);

  m_hexStartBox = new wxCheckBox(this, kHexStartBoxId, wxGetTranslation("Take the start address from .hex files"),
                                 wxDefaultPosition, wxDefaultSize, 0);
  // Ticked from the start, so the file's own address is chosen unless the user or a derived class
  // clears the box.
  m_hexStartBox->SetValue(true);
  outer->Add(m_hexStartBox, 0, wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_saveButton = new wxButton(this, wxID_SAVE, wxGetTranslation("Save"), wxDefaultPosition, wxDefaultSize, 0);
  m_saveButton->SetDefault();
  buttons->Add(m_saveButton, 0, wxALL, 5);
  m_loadButton = new wxButton(this, kLoadButtonId, wxGetTranslation("Load"), wxDefaultPosition, wxDefaultSize, 0);
  // A window has one default button, so this later call takes that role from Save: when the
  // constructor ends, Enter presses Load.
  m_loadButton->SetDefault();
  buttons->Add(m_loadButton, 0, wxALL, 5);
  m_okButton = new wxButton(this, wxID_OK, wxGetTranslation("OK"), wxDefaultPosition, wxDefaultSize, 0);
  buttons->Add(m_okButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  Layout();
  // Measures the content as it is now, with the prompt and both values still empty. Texts set or
  // controls hidden later do not resize the dialog until it is laid out and fitted again.
  outer->Fit(this);
  Centre(wxBOTH);
}

// The child windows and the sizers are destroyed by wxWindow, so there is nothing to delete here.
SaveMemoryForm::~SaveMemoryForm() = default;
