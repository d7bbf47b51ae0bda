/*
 * Builds the controller mapping dialog: help text, three caption and value rows, the mapping list
 * and the buttons. The values and the list start empty, and the members set here are how other
 * code reaches them. No events are bound.
 */
#include "layouts/comcon_config_form.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

wxString COMCONConfigForm::MappingHelpText() {
  return _("Select how the controller's direction and buttons map to the emulated machine's keyboard. Press "
           "CTRL to select Caps Shift and SHIFT for Symbol Shift.");
}

COMCONConfigForm::COMCONConfigForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title.empty() ? _("COMCON Configuration") : title, pos, size, style) {
  SetSizeHints(wxSize(400, -1), wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  m_introText = new wxStaticText(this, wxID_ANY, MappingHelpText());
  // Breaks the help text into lines of at most 480 pixels; unwrapped, it would ask for its full
  // length on one line.
  m_introText->Wrap(480);
  outer->Add(m_introText, 0, wxALL, 5);
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  auto row = [&](wxStaticText*& label, const wxString& text, wxStaticText*& value) {
    label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(-1);
    grid->Add(label, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_RIGHT, 5);
    value = new wxStaticText(this, wxID_ANY, wxEmptyString);
    grid->Add(value, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  };
  row(m_controllerLabel, _("Controller:"), m_controllerValue);
  row(m_profileLabel, _("Profile:"), m_profileValue);
  row(m_joystickLabel, _("Emulated Joystick:"), m_joystickValue);
  outer->Add(grid, 0, wxEXPAND, 5);
  // The report list gets no columns here. They must be inserted before rows can show any text.
  m_mappingList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VRULES);
  outer->Add(m_mappingList, 0, wxEXPAND | wxALL, 5);
  m_staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  outer->Add(m_staticLine, 0, wxEXPAND | wxALL, 5);
  // wxDialog gives wxID_RESET no action of its own, so the button needs a handler, and a click
  // leaves the dialog open.
  m_resetButton = new wxButton(this, wxID_RESET, _("Reset To Defaults"));
  outer->Add(m_resetButton, 0, wxALL | wxALIGN_RIGHT, 5);
  auto* ok = new wxBoxSizer(wxHORIZONTAL);
  m_okButton = new wxButton(this, wxID_OK, _("OK"));
  ok->Add(m_okButton, 0, wxALL, 5);
  outer->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  // There is no Fit, so the size passed to the constructor stays.
  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}
