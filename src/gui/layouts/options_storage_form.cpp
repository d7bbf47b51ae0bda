/*
 * Builds two option pages, each with one framed group of controls inside a vertical outer sizer
 * that is passed to Finish at the end. Dependent options are set in from the left to show what
 * they belong to, by a spacer on one page and by a left border on the other. Controls are children
 * of the group's static box and are kept in public fields.
 */
#include "layouts/options_storage_form.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsIF1Form::OptionsIF1Form(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "ZX Microdrives");
  wxWindow* box = group->GetStaticBox();

  auto* modelRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelCartridgeLoadModel = Label(box, _("Load Microdrive Cartridges Using"));
  modelRow->Add(m_labelCartridgeLoadModel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceCartridgeLoadModel = new wxChoice(box, 1002);
  m_choiceCartridgeLoadModel->SetSelection(0);
  modelRow->Add(m_choiceCartridgeLoadModel, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  group->Add(modelRow, 0, wxEXPAND, 0);

  // "Attach [n] ZX Microdrive units": the count stands between the labels.
  auto* unitsRow = new wxBoxSizer(wxHORIZONTAL);
  // The sentence is split into two strings that are translated separately, so each translated half
  // has to read correctly with the number between them.
  m_labelAttach = Label(box, _("Attach"));
  unitsRow->Add(m_labelAttach, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceMicrodriveCount = new wxChoice(box, wxID_ANY);
  m_choiceMicrodriveCount->SetSelection(0);
  unitsRow->Add(m_choiceMicrodriveCount, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_labelMicrodriveUnits = Label(box, _("ZX Microdrive units"));
  // The trailing label takes the spare width. The choice has proportion 0 and so stays narrow and
  // close to both halves of the sentence.
  unitsRow->Add(m_labelMicrodriveUnits, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  group->Add(unitsRow, 1, wxEXPAND, 0);

  m_labelShowMicrodriveWindow = Label(box, _("Show the Microdrive Control window..."));
  group->Add(m_labelShowMicrodriveWindow, 0, wxALL, 5);
  auto* showColumn = new wxBoxSizer(wxVERTICAL);
  m_checkShowMicrodriveWhenPresent = new wxCheckBox(box, 1003, _("When the Interface 1 is present"));
  showColumn->Add(m_checkShowMicrodriveWhenPresent, 0, wxALL, 5);
  m_checkShowMicrodriveWhenAccessed = new wxCheckBox(box, 1004, _("When a Microdrive is accessed"));
  showColumn->Add(m_checkShowMicrodriveWhenAccessed, 0, wxALL, 5);
  group->Add(showColumn, 1, wxEXPAND, 0);

  auto* mapRow = new wxBoxSizer(wxHORIZONTAL);
  // A spacer 20 pixels wide. With the tick box's own border of 5, the box starts 25 pixels in,
  // against 5 for the two above it. The spacer has proportion 1 but does not grow, because mapRow
  // is added below without wxEXPAND and so keeps its minimum width. The last argument has no
  // effect, as no border side is named.
  mapRow->Add(20, 0, 1, 0, 5);
  m_checkShowMicrodriveMap = new wxCheckBox(box, 1005, _("Show the Microdrive Map too"));
  m_checkShowMicrodriveMap->SetValue(true);
  mapRow->Add(m_checkShowMicrodriveMap, 0, wxALL, 5);
  group->Add(mapRow, 0, 0, 0);

  outer->Add(group, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}

OptionsFloppyDiskForm::OptionsFloppyDiskForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Floppy Disks");
  wxWindow* box = group->GetStaticBox();
  m_checkFloppyAutoBoot =
      new wxCheckBox(box, 1002, _("Automatically boot disks after loading a disk image"));
  m_checkFloppyAutoBoot->SetValue(true);
  group->Add(m_checkFloppyAutoBoot, 0, wxALL, 5);
  m_labelShowDiskWindow = Label(box, _("Show the Disk Control window..."));
  group->Add(m_labelShowDiskWindow, 0, wxALL, 5);

  auto* showColumn = new wxBoxSizer(wxVERTICAL);
  m_checkShowFloppyWhenPresent = new wxCheckBox(box, 1004, _("When a disk controller is present"));
  showColumn->Add(m_checkShowFloppyWhenPresent, 0, wxALL, 5);
  m_checkShowFloppyWhenAccessed = new wxCheckBox(box, 1005, _("When a disk is accessed"));
  showColumn->Add(m_checkShowFloppyWhenAccessed, 0, wxALL, 5);
  m_checkHighlightSectorAccess = new wxCheckBox(
      box, 1006, _("Highlight recently accessed sectors in green (reads) and red (writes)"));
  showColumn->Add(m_checkHighlightSectorAccess, 0, wxALL, 5);

  // "Show sectors as cold (cyan) after [n] seconds of inactivity".
  auto* coldRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelColdAfter = Label(box, _("Show sectors as cold (cyan) after"));
  coldRow->Add(m_labelColdAfter, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  // With wxSP_WRAP, stepping up from 999 goes on to 5, and stepping down from 5 goes to 999.
  m_spinColdTime = new wxSpinCtrl(box, 1007, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS | wxSP_WRAP, 5, 999, 0);
  coldRow->Add(m_spinColdTime, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_labelColdUnit = Label(box, _("seconds of inactivity"));
  coldRow->Add(m_labelColdUnit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  showColumn->Add(coldRow, 1, wxEXPAND, 0);
  // The left border of 20 indents the whole column under its heading. Together with each item's
  // own border of 5, the controls start 25 pixels in, while the heading starts at 5.
  group->Add(showColumn, 1, wxEXPAND | wxLEFT, 20);

  outer->Add(group, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}
