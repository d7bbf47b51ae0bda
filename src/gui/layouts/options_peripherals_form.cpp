/*
 * Builds two option pages by creating controls inside framed groups and nesting the groups in a
 * vertical outer sizer, which goes to Finish once it is complete. The first page is a single group
 * whose list takes the spare height, and the second is a stack of four groups that keep their
 * natural height. Numeric ids are unique within each page, but both pages start at 1002.
 */
#include "layouts/options_peripherals_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/intl.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsPeripheralsForm::OptionsPeripheralsForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Peripherals");
  wxWindow* box = group->GetStaticBox();
  m_labelPeripheralsIntro = Label(box, _("Select which peripherals to attach to each machine"));
  group->Add(m_labelPeripheralsIntro, 0, wxALL, 5);
  m_labelBrowseHint =
      Label(box, _("To add hardware customisations for a snapshot, press the Browse button"));
  group->Add(m_labelBrowseHint, 0, wxALL, 5);

  // Two columns, filled from left to right in the order of the Add calls. This gives three rows:
  // the caption and the choice, the digest text and Forget, then the model text and Browse. Adding
  // or removing a single item would shift everything after it into the other column.
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  m_labelMachineOrSnapshot = Label(box, _("Machine or snapshot"));
  grid->Add(m_labelMachineOrSnapshot, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceMachineOrSnapshot = new wxChoice(box, 1002);
  m_choiceMachineOrSnapshot->SetSelection(0);
  grid->Add(m_choiceMachineOrSnapshot, 1, wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, 5);
  // Created without text and kept in a field, so that it can be filled in later. It still occupies
  // its cell, which keeps Forget in the right-hand column.
  m_textSnapshotDigest = Label(box, wxEmptyString);
  grid->Add(m_textSnapshotDigest, 0, wxALL | wxEXPAND, 5);
  m_buttonForget = new wxButton(box, 1003, _("Forget"));
  grid->Add(m_buttonForget, 1, wxALL | wxALIGN_RIGHT, 5);
  m_textSnapshotModel = Label(box, wxEmptyString);
  grid->Add(m_textSnapshotModel, 0, wxALL | wxEXPAND, 5);
  m_buttonBrowse = new wxButton(box, 1004, _("Browse"));
  grid->Add(m_buttonBrowse, 1, wxALL | wxALIGN_RIGHT, 5);
  group->Add(grid, 0, wxEXPAND, 0);

  auto* profileRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelControllerProfile = Label(box, _("Controller Profile"));
  profileRow->Add(m_labelControllerProfile, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceControllerProfile = new wxChoice(box, 1005);
  m_choiceControllerProfile->SetSelection(0);
  // Proportion 1 gives the choice the width that the label leaves over.
  profileRow->Add(m_choiceControllerProfile, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  group->Add(profileRow, 0, wxEXPAND, 0);

  m_sizerPeripheralList = new wxBoxSizer(wxHORIZONTAL);
  m_checkListPeripherals = new wxCheckListBox(box, 1006);
  m_sizerPeripheralList->Add(m_checkListPeripherals, 1, wxALL | wxEXPAND, 5);
  // The list row has proportion 1 while the other items in this group have 0, so extra height goes
  // to the list. This also depends on the group itself being added to outer with proportion 1 on
  // the next line.
  group->Add(m_sizerPeripheralList, 1, wxEXPAND, 0);
  outer->Add(group, 1, wxEXPAND, 0);
  Finish(this, outer, false);
}

OptionsDebuggerForm::OptionsDebuggerForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* symbols = Group(this, "Symbols and Source Code");
  wxWindow* box = symbols->GetStaticBox();
  m_checkExposeSysVars = new wxCheckBox(box, 1002, _("Expose the machine's system variables as symbols"));
  m_checkExposeSysVars->SetValue(true);
  symbols->Add(m_checkExposeSysVars, 0, wxALL, 5);
  m_labelWhenLoaded = Label(box, _("When a snapshot or tape image is loaded:"));
  symbols->Add(m_labelWhenLoaded, 0, wxALL, 5);
  m_checkAutoLoadSource = new wxCheckBox(
      box, 1003, _("Attempt to extract source code from a .lst listing file (except Pasmo)"));
  symbols->Add(m_checkAutoLoadSource, 0, wxALL, 5);
  m_checkAutoLoadSymbols = new wxCheckBox(box, 1004, _("Attempt to load symbols from a .sym symbol file"));
  symbols->Add(m_checkAutoLoadSymbols, 0, wxALL, 5);
  auto* producerRow = new wxBoxSizer(wxHORIZONTAL);
  // The leading space belongs to the string that is looked up for translation. Removing it would
  // make the lookup miss existing catalogue entries.
  m_labelSymbolProducer = Label(box, _(" Symbol files produced by:"));
  producerRow->Add(m_labelSymbolProducer, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceSymbolProducer = new wxChoice(box, 1005);
  m_choiceSymbolProducer->SetSelection(0);
  producerRow->Add(m_choiceSymbolProducer, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  symbols->Add(producerRow, 1, wxEXPAND, 0);
  outer->Add(symbols, 0, wxEXPAND, 0);

  wxStaticBoxSizer* disassembly = Group(this, "Disassembly");
  // Each group needs box pointed at its own static box before its controls are created, since the
  // parent is fixed by the constructor call.
  box = disassembly->GetStaticBox();
  m_checkResolveInHex = new wxCheckBox(box, 1006, _("Display values in hexadecimal (affects all windows)"));
  m_checkUnderlineHyperlink = new wxCheckBox(box, 1007, _("Underline hyperlinks"));
  m_checkUppercaseDisassembly = new wxCheckBox(box, 1008, _("Show the disassembly in uppercase"));
  m_checkBlankLineAfterBranch = new wxCheckBox(box, 1009, _("Show blank lines after a branch"));
  // The pointers are copied into the list, so the four boxes have to be created first. Their order
  // here is their order on the page.
  for (wxCheckBox* check : {m_checkResolveInHex, m_checkUnderlineHyperlink,
                            m_checkUppercaseDisassembly, m_checkBlankLineAfterBranch}) {
    disassembly->Add(check, 0, wxALL, 5);
  }
  // The two step time options share one row, so the position option stands to the right of the
  // option that it refines.
  auto* stepRow = new wxBoxSizer(wxHORIZONTAL);
  m_checkShowStepTimes = new wxCheckBox(box, 1010, _("Show single step times against instructions"));
  stepRow->Add(m_checkShowStepTimes, 0, wxALL, 5);
  m_checkStepTimesAtLineEnd = new wxCheckBox(box, wxID_ANY, _("Show at end of line"));
  stepRow->Add(m_checkStepTimesAtLineEnd, 0, wxALL, 5);
  disassembly->Add(stepRow, 1, wxEXPAND, 0);
  outer->Add(disassembly, 0, wxEXPAND, 0);

  wxStaticBoxSizer* breakpoints = Group(this, "Breakpoints");
  box = breakpoints->GetStaticBox();
  m_checkSaveBreakpoints =
      new wxCheckBox(box, 1011, _("Automatically save and restore breakpoints between sessions"));
  breakpoints->Add(m_checkSaveBreakpoints, 0, wxALL, 5);
  m_checkBreakpointHitMessage =
      new wxCheckBox(box, 1012, _("Show a message on the emulator window when breakpoints are hit"));
  breakpoints->Add(m_checkBreakpointHitMessage, 0, wxALL, 5);
  outer->Add(breakpoints, 0, wxEXPAND, 0);

  wxStaticBoxSizer* display = Group(this, "Display");
  // This group has a single control, so its parent is fetched directly. At this point box still
  // refers to the "Breakpoints" group.
  m_checkShowAllDisplayWrites =
      new wxCheckBox(display->GetStaticBox(), 1013, _("Show all writes to the display immediately"));
  display->Add(m_checkShowAllDisplayWrites, 0, wxALL, 5);
  outer->Add(display, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}
