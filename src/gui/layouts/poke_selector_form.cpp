/*
 * Builds the dialog once, in its constructor, as a vertical stack of heading, instruction, list
 * and button row. The heading stays empty and the list gets no columns or rows, so a derived class
 * must supply both before they show anything.
 */
#include "layouts/poke_selector_form.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

PokeSelectorForm::PokeSelectorForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxSize(400, -1), wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_headingText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
  m_headingText->Wrap(-1);
  outer->Add(m_headingText, 0, wxEXPAND | wxALL, 5);

  m_instructionText = new wxStaticText(
      this, wxID_ANY, wxGetTranslation("Check a trainer to select it, or uncheck to undo it and then click apply."),
      wxDefaultPosition, wxDefaultSize, 0);
  m_instructionText->Wrap(-1);
  outer->Add(m_instructionText, 0, wxALL, 5);

  m_trainerList = new wxDataViewListCtrl(this, kTrainerListId, wxDefaultPosition, wxDefaultSize,
                                         wxDV_HORIZ_RULES | wxDV_VERT_RULES | wxDV_ROW_LINES);
  m_trainerList->SetMinSize(wxSize(320, 240));
  // The only item with a proportion above 0, so all spare height goes to the list.
  outer->Add(m_trainerList, 1, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_applyButton = new wxButton(this, wxID_APPLY, wxGetTranslation("Apply"), wxDefaultPosition, wxDefaultSize, 0);
  // Makes Enter press Apply, which leaves the dialog open, rather than OK, which by default closes
  // it.
  m_applyButton->SetDefault();
  buttons->Add(m_applyButton, 0, wxALL, 5);
  m_okButton = new wxButton(this, wxID_OK, wxGetTranslation("OK"), wxDefaultPosition, wxDefaultSize, 0);
  buttons->Add(m_okButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  // There is no Fit here, so the dialog keeps the size passed to the constructor, 480 x 400 by
  // default.
  Layout();
  Centre(wxBOTH);
}

PokeSelectorForm::~PokeSelectorForm() = default;
