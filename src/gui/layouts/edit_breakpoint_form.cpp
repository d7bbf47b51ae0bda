/*
 * Builds the whole dialog in its constructor, from the inside out. Three small lambdas put
 * captions and controls into a two-column grid, which goes into the titled box, which goes above
 * the button row in the outer sizer. The grid fills from left to right, so each caption must be
 * followed by exactly one value cell, or the rows below shift sideways.
 */
#include "layouts/edit_breakpoint_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

EditBreakpointForm::EditBreakpointForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  auto* boxSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Breakpoint")), wxVERTICAL);
  wxStaticBox* box = boxSizer->GetStaticBox();
  // Zero rows lets the grid grow as cells are added. Columns count from 0, so the growable column
  // 1 is the one with the values.
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  // The fields are children of the static box, not of the dialog, because they lie inside it; the
  // sizers merely arrange them.
  const auto label = [box, grid](const wxString& text) {
    auto* caption = new wxStaticText(box, wxID_ANY, text);
    grid->Add(caption, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return caption;
  };
  const auto value = [grid](wxWindow* control) {
    grid->Add(control, 0, wxEXPAND | wxALL, 5);
  };
  // A value cell of two controls: the first takes the spare width.
  const auto pair = [grid](wxWindow* wide, wxWindow* beside) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(wide, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(beside, 0, wxALIGN_CENTER_VERTICAL, 0);
    grid->Add(row, 0, wxEXPAND | wxALL, 5);
  };

  m_typeLabel = label(_("Breakpoint Type"));
  m_typeChoice = new wxChoice(box, kTypeChoiceId);
  value(m_typeChoice);

  m_addressLabel = label(_("Address"));
  m_addressText = new wxTextCtrl(box, kAddressTextId, wxEmptyString);
  m_symbolButton = new wxButton(box, kSymbolButtonId, _("Symbol"));
  pair(m_addressText, m_symbolButton);

  m_maskLabel = label(_("Address Mask (0 to match all)"));
  m_maskText = new wxTextCtrl(box, kMaskTextId, wxEmptyString);
  value(m_maskText);

  m_pageLabel = label(_("ROM / RAM Page"));
  m_pageChoice = new wxChoice(box, kPageChoiceId);
  value(m_pageChoice);

  m_conditionLabel = label(_("Condition"));
  m_conditionText = new wxTextCtrl(box, kConditionTextId, wxEmptyString);
  value(m_conditionText);

  m_snippetLabel = label(_("Run Snippet"));
  m_snippetChoice = new wxChoice(box, kSnippetChoiceId);
  value(m_snippetChoice);

  m_breakWhenLabel = label(_("Break When"));
  m_breakWhenChoice = new wxChoice(box, kBreakWhenChoiceId);
  // The count starts at 2 and wraps: one step up from 999999 gives 1. It has no id constant of its
  // own, so reach it through the member.
  m_hitCountSpin = new wxSpinCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS | wxSP_WRAP, 1, 999999, 2);
  pair(m_breakWhenChoice, m_hitCountSpin);

  m_commentLabel = label(_("Comment"));
  m_commentText = new wxTextCtrl(box, kCommentTextId, wxEmptyString);
  value(m_commentText);

  // Even with no text, this caption must take the left cell, or the row of flags would land in the
  // caption column.
  m_hitCountLabel = label(wxEmptyString);
  auto* flags = new wxBoxSizer(wxHORIZONTAL);
  m_resetButton = new wxButton(box, kResetButtonId, _("Reset"));
  flags->Add(m_resetButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  m_oneShotCheck = new wxCheckBox(box, kOneShotCheckId, _("One-Shot"));
  flags->Add(m_oneShotCheck, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  m_enabledCheck = new wxCheckBox(box, kEnabledCheckId, _("Enabled"));
  flags->Add(m_enabledCheck, 0, wxALIGN_CENTER_VERTICAL, 0);
  grid->Add(flags, 0, wxEXPAND | wxALL, 5);

  boxSizer->Add(grid, 1, wxEXPAND, 0);
  outer->Add(boxSizer, 0, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // wxDialog itself closes on the OK and Cancel ids; Delete and Go To do nothing until a handler
  // is bound.
  m_okButton = new wxButton(this, wxID_OK, _("OK"));
  m_okButton->SetDefault();
  buttons->Add(m_okButton, 0, wxALL, 5);
  m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  m_deleteButton = new wxButton(this, wxID_DELETE, _("Delete"));
  buttons->Add(m_deleteButton, 0, wxALL, 5);
  m_goToButton = new wxButton(this, kGoToButtonId, _("Go To"));
  buttons->Add(m_goToButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  // No Fit follows, so the dialog keeps the size it was given, 461 by 432 by default.
  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}

EditBreakpointForm::~EditBreakpointForm() = default;
