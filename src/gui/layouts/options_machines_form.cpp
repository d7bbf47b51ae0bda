/*
 * Builds two options pages of machine settings, one for the Spectrum models and one for the ZX80,
 * ZX81 and Jupiter ACE. Each constructor makes a titled group per machine or subject, fills it
 * with controls parented to the group's static box, stacks the groups in a vertical sizer and
 * passes that to Finish, which lays the page out without resizing it. The states set here are
 * starting values, and the RAM choices are left without items.
 */
#include "layouts/options_machines_form.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsSpectrumForm::OptionsSpectrumForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* timings = Group(this, "Timings");
  m_checkLateTimings = new wxCheckBox(timings->GetStaticBox(), wxID_ANY,
                                      _("Use late timings for the contention emulation"));
  m_checkLateTimings->SetValue(true);
  timings->Add(m_checkLateTimings, 0, wxALL, 5);
  outer->Add(timings, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* small = Group(this, "Spectrum 16K, 48K");
  wxWindow* box = small->GetStaticBox();
  m_textIssue = Label(box, _("Select which hardware issue to emulate"));
  small->Add(m_textIssue, 0, wxALL, 5);
  // The issue buttons are the first radio buttons in this box and so form a group of their own,
  // ending where the next wxRB_GROUP button begins.
  m_radioIssue2 = new wxRadioButton(box, wxID_ANY, _("Issue 2"));
  small->Add(m_radioIssue2, 0, wxALL, 5);
  m_radioIssue3 = new wxRadioButton(box, wxID_ANY, _("Issue 3"));
  small->Add(m_radioIssue3, 0, wxALL, 5);
  // Neither issue is chosen until the page loads (GTK selects the first
  // button of a group by itself).
  m_radioIssue2->SetValue(false);
  m_textMultiface = Label(box, _("Select which Multiface model to use (automatic for other Spectrums)"));
  small->Add(m_textMultiface, 0, wxALL, 5);
  // Without wxRB_GROUP this button would join the issue buttons, and picking a Multiface model
  // would clear the chosen issue.
  m_radioMultiface1 = new wxRadioButton(box, wxID_ANY, _("Multiface 1"), wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
  small->Add(m_radioMultiface1, 0, wxALL, 5);
  m_radioMultiface128 = new wxRadioButton(box, wxID_ANY, _("Multiface 128"));
  small->Add(m_radioMultiface128, 0, wxALL, 5);
  // Setting one button of a group clears the other, so m_radioMultiface128 needs no call.
  m_radioMultiface1->SetValue(true);
  auto* visibleRow = new wxBoxSizer(wxHORIZONTAL);
  // The arguments are width, height, proportion, flag and border. The row is added without
  // wxEXPAND and keeps its minimum width, so the spacer stays at 20 pixels in spite of its
  // proportion of 1. The check box starts at 20 + 5 = 25 pixels, 20 further in than the radio
  // buttons.
  visibleRow->Add(20, 0, 1, 0, 0);
  m_checkMultiface1Visible =
      new wxCheckBox(box, wxID_ANY, _("Multiface 1 is visible (uncheck for stealth mode)"));
  visibleRow->Add(m_checkMultiface1Visible, 0, wxALL, 5);
  small->Add(visibleRow, 0, 0, 0);
  outer->Add(small, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* s128 = Group(this, "Spectrum 128");
  m_checkPentagon = new wxCheckBox(
      s128->GetStaticBox(), 1002,
      _("Substitute Spectrum 128 for a Pentagon 128K to allow more snapshots to load"));
  s128->Add(m_checkPentagon, 0, wxALL, 5);
  outer->Add(s128, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* plus3 = Group(this, "Spectrum +3");
  m_checkPlus3DriveB = new wxCheckBox(plus3->GetStaticBox(), 1002, _("Enable drive B:"));
  plus3->Add(m_checkPlus3DriveB, 0, wxALL, 5);
  outer->Add(plus3, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* kempston = Group(this, "Kempston Joystick");
  // The two sentences are translated separately and joined with a line break, so each is its own
  // catalogue entry and the label takes two lines.
  m_checkGenuineKempston =
      new wxCheckBox(kempston->GetStaticBox(), 1003,
                     _("Emulate a genuine issue 4 Kempston joystick interface.") + "\n" +
                         _("Uncheck to emulate a clone or early issue Kempston."));
  kempston->Add(m_checkGenuineKempston, 0, wxALL, 5);
  outer->Add(kempston, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

OptionsZX80Form::OptionsZX80Form(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  // Builds the RAM row that the three machines share. The lambda captures nothing, so the label
  // and choice members arrive as references and are set through them; the returned row belongs to
  // the sizer it is added to.
  auto ramRow = [](wxWindow* box, wxStaticText*& label, wxChoice*& choice, int id) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    label = Label(box, _("RAM size"));
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    choice = new wxChoice(box, id);
    choice->SetSelection(0);
    // Proportion 0 keeps the choice at its own best width instead of filling the row, so items
    // appended later need a new layout to widen it.
    row->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return row;
  };

  wxStaticBoxSizer* zx80 = Group(this, "Sinclair ZX80");
  wxWindow* box = zx80->GetStaticBox();
  // In each group the RAM choice takes an even id and the errors check box the next one: 1002 and
  // 1003, then 1004 and 1005, then 1006 and 1007.
  zx80->Add(ramRow(box, m_labelZX80RAM, m_choiceZX80RAM, 1002), 0, wxEXPAND, 0);
  m_checkZX80BASICErrors = new wxCheckBox(box, 1003, _("Show BASIC error messages"));
  m_checkZX80BASICErrors->SetValue(true);
  zx80->Add(m_checkZX80BASICErrors, 0, wxALL, 5);
  m_checkZX80UseZX81ROM = new wxCheckBox(box, wxID_ANY, _("Use the ZX81 ROM"));
  zx80->Add(m_checkZX80UseZX81ROM, 0, wxALL, 5);
  outer->Add(zx80, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* zx81 = Group(this, "Sinclair ZX81");
  // Must come before the row is built, as ramRow makes box the parent of both its controls.
  box = zx81->GetStaticBox();
  zx81->Add(ramRow(box, m_labelZX81RAM, m_choiceZX81RAM, 1004), 1, wxEXPAND, 0);
  m_checkZX81BASICErrors = new wxCheckBox(box, 1005, _("Show BASIC error messages"));
  m_checkZX81BASICErrors->SetValue(true);
  zx81->Add(m_checkZX81BASICErrors, 0, wxALL, 5);
  outer->Add(zx81, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* ace = Group(this, "Jupiter ACE");
  box = ace->GetStaticBox();
  ace->Add(ramRow(box, m_labelJupiterRAM, m_choiceJupiterRAM, 1006), 1, wxEXPAND, 0);
  // Starts clear, unlike the matching boxes of the ZX80 and ZX81, which are ticked above.
  m_checkJupiterSystemErrors = new wxCheckBox(box, 1007, _("Show system error messages"));
  ace->Add(m_checkJupiterSystemErrors, 0, wxALL, 5);
  outer->Add(ace, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}
