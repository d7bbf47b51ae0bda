/*
 * Creates the dialog's controls and nests them in sizers, with all public members set by the time
 * the constructor returns, so a derived class can fill the tree and the panel from its own
 * constructor. Sizing and centring come last, because they depend on the finished sizers.
 */
#include "layouts/options_form.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

OptionsForm::OptionsForm(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* content = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);

  auto* label = new wxStaticText(this, wxID_ANY, _("Select Options Page"));
  label->Wrap(-1);
  left->Add(label, 0, wxALL, 5);
  // With wxTR_HIDE_ROOT a root item still has to be added, but just its descendants show. On
  // Windows wxTR_LINES_AT_ROOT keeps the expand buttons of the top items, even with the lines
  // themselves turned off.
  pageTree = new wxTreeCtrl(this, 1001, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT |
                                wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT);
  left->Add(pageTree, 1, wxEXPAND | wxALL, 5);
  content->Add(left, 1, wxEXPAND | wxALL, 5);

  auto* right = new wxBoxSizer(wxVERTICAL);
  parentPanel = new wxPanel(this, 1002, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  right->Add(parentPanel, 1, wxEXPAND | wxALL, 5);
  staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  right->Add(staticLine, 0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  okButton = new wxButton(this, wxID_OK, _("OK"));
  buttons->Add(okButton, 0, wxALL, 5);
  cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(cancelButton, 0, wxALL, 5);
  right->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  content->Add(right, 0, wxEXPAND | wxALL, 5);

  outer->Add(content, 0, wxEXPAND | wxALL, 5);
  SetSizer(outer);
  Layout();
  // The panel is still empty here, so this size takes no page into account; pages laid on it later
  // call for another fit.
  outer->Fit(this);
  Centre(wxBOTH);
}
