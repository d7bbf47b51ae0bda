#include "layouts/manage_profiles_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

ManageProfilesForm::ManageProfilesForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxSize(400, -1), wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* showing = new wxBoxSizer(wxHORIZONTAL);
  m_showingLabel = new wxStaticText(this, wxID_ANY, _("Showing profiles for:"));
  m_showingLabel->Wrap(-1);
  showing->Add(m_showingLabel, 0, wxALL, 5);
  m_controllerValue = new wxStaticText(this, wxID_ANY, wxEmptyString);
  showing->Add(m_controllerValue, 0, wxALL, 5);
  outer->Add(showing, 0, wxEXPAND, 5);
  m_profileList = new wxListCtrl(this, 1002, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  outer->Add(m_profileList, 0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_addButton = new wxButton(this, wxID_ADD, _("Add"));
  buttons->Add(m_addButton, 0, wxALL, 5);
  m_duplicateButton = new wxButton(this, wxID_DUPLICATE, _("Duplicate"));
  buttons->Add(m_duplicateButton, 0, wxALL, 5);
  m_renameButton = new wxButton(this, 1003, _("Rename"));
  buttons->Add(m_renameButton, 0, wxALL, 5);
  m_deleteButton = new wxButton(this, wxID_DELETE, _("Delete"));
  buttons->Add(m_deleteButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  m_staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  outer->Add(m_staticLine, 0, wxEXPAND | wxALL, 5);
  m_showAllControllers = new wxCheckBox(this, 1004, _("Show All Controllers"));
  outer->Add(m_showAllControllers, 0, wxALL | wxALIGN_RIGHT, 5);
  auto* ok = new wxBoxSizer(wxHORIZONTAL);
  m_okButton = new wxButton(this, wxID_OK, _("OK"));
  ok->Add(m_okButton, 0, wxALL, 5);
  outer->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}
