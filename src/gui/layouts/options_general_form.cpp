/*
 * Builds three options pages, nesting controls and rows of controls inside titled group boxes and
 * the boxes inside one vertical sizer per page. The controls are children of the static box that
 * surrounds them and are kept in public members for other code to fill and read. Each constructor
 * ends by fitting the page to its sizer, so the page comes out at the size its contents need
 * rather than the one passed in. Values set here are only starting states.
 */
#include "layouts/options_general_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsStartupForm::OptionsStartupForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* startup = Group(this, "Start-up");
  wxWindow* box = startup->GetStaticBox();
  // Controls with a fixed number can be matched by id as well as by member; those made with
  // wxID_ANY can only be reached through the member or GetId().
  m_checkLoadAutoSave = new wxCheckBox(
      box, 1002, _("Load any automatically saved machine state from the previous shut down"));
  startup->Add(m_checkLoadAutoSave, 0, wxALL, 5);
  auto* rowA = new wxBoxSizer(wxHORIZONTAL);
  m_labelStartupMachine = Label(box, _("Start-up Machine"));
  rowA->Add(m_labelStartupMachine, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // The choice is created without items, which have to be appended before the user can pick one.
  m_choiceStartupMachine = new wxChoice(box, 1003);
  m_choiceStartupMachine->SetSelection(0);
  rowA->Add(m_choiceStartupMachine, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  startup->Add(rowA, 1, wxEXPAND | wxALL, 5);
  m_checkShowMessagesWindow = new wxCheckBox(box, wxID_ANY, _("Show the messages window"));
  startup->Add(m_checkShowMessagesWindow, 0, wxALL, 5);
  m_checkReopenTools = new wxCheckBox(box, 1004, _("Automatically reopen active tool windows"));
  startup->Add(m_checkReopenTools, 0, wxALL, 5);
  auto* rowB = new wxBoxSizer(wxHORIZONTAL);
  m_labelRunSnippet = Label(box, _("Run snippet"));
  rowB->Add(m_labelRunSnippet, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_choiceRunSnippet = new wxChoice(box, 1005);
  m_choiceRunSnippet->SetSelection(0);
  rowB->Add(m_choiceRunSnippet, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  startup->Add(rowB, 0, wxEXPAND | wxALL, 5);
  outer->Add(startup, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* shutdown = Group(this, "Shut Down");
  m_checkSaveState = new wxCheckBox(
      shutdown->GetStaticBox(), wxID_ANY,
      _("Save the current machine state so it can be restored at the next start-up"));
  shutdown->Add(m_checkSaveState, 0, wxALL, 5);
  outer->Add(shutdown, 0, wxEXPAND | wxALL, 5);
  // The last argument makes Finish fit the page, so this call must follow both group additions; a
  // group added afterwards would not be counted in the page's size.
  Finish(this, outer, true);
}

OptionsGeneralForm::OptionsGeneralForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* previews = Group(this, "Snapshot File Dialogs");
  wxWindow* box = previews->GetStaticBox();
  // Creation order is also the tab order, so the boxes are made in the order in which they are
  // shown.
  m_checkPreviewLoad = new wxCheckBox(box, wxID_ANY, _("Enable snapshot preview on the load file dialog"));
  m_checkPreviewSave = new wxCheckBox(box, wxID_ANY, _("Enable snapshot preview on the save file dialog"));
  m_checkPreviewBASIC = new wxCheckBox(box, wxID_ANY, _("Show BASIC listing within preview"));
  m_checkPreviewUserVars = new wxCheckBox(box, wxID_ANY, _("Show BASIC user variables within preview"));
  m_checkPreviewAssembly = new wxCheckBox(box, wxID_ANY, _("Preview assembly files"));
  // The list copies the pointers as they are when the loop starts, so each check box must exist by
  // then; one created later would be added as null. The order in the list is the order on the
  // page.
  for (wxCheckBox* check : {m_checkPreviewLoad, m_checkPreviewSave, m_checkPreviewBASIC,
                            m_checkPreviewUserVars, m_checkPreviewAssembly}) {
    previews->Add(check, 0, wxALL, 5);
  }
  outer->Add(previews, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* control = Group(this, "Emulation Control");
  // Reusing box needs this reassignment before a group's controls are made, or they would become
  // children of the previous group's static box.
  box = control->GetStaticBox();
  auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelSpeed = Label(box, _("Speed %"));
  speedRow->Add(m_labelSpeed, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // wxBU_EXACTFIT shrinks the three buttons to their labels, which leaves the width of the row to
  // the slider, the one item with proportion 1.
  m_buttonSpeedDown = new wxButton(box, 1002, _("- 10%"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  speedRow->Add(m_buttonSpeedDown, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // Starts at 100 in a range of 1 to 1000, so the user cannot drag it to 0 percent. The buttons
  // around it apply no step by themselves: that is up to whoever handles ids 1002, 1004 and 1005.
  m_sliderSpeed = new wxSlider(box, 1003, 100, 1, 1000, wxDefaultPosition, wxDefaultSize,
                               wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_SELRANGE | wxSL_LABELS);
  speedRow->Add(m_sliderSpeed, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_buttonSpeedUp = new wxButton(box, 1004, _("+ 10%"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  speedRow->Add(m_buttonSpeedUp, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_buttonSpeedNormal = new wxButton(box, 1005, _("100%"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  speedRow->Add(m_buttonSpeedNormal, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  control->Add(speedRow, 1, wxEXPAND | wxALL, 5);
  m_checkPauseWhenMinimised = new wxCheckBox(box, wxID_ANY, _("Pause emulation when minimised"));
  m_checkPauseWhenMinimised->SetValue(true);
  control->Add(m_checkPauseWhenMinimised, 0, wxALL, 5);
  outer->Add(control, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* messages = Group(this, "Messages");
  box = messages->GetStaticBox();
  auto* secondsRow = new wxBoxSizer(wxHORIZONTAL);
  // Check box, spin control and label read as one sentence, such as "Show emulator messages for 5
  // seconds", so they must stay in this order.
  m_checkShowInfoMessages = new wxCheckBox(box, wxID_ANY, _("Show emulator messages for"));
  secondsRow->Add(m_checkShowInfoMessages, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // wxSP_WRAP joins the ends of the 0 to 999 range: stepping down from 0 gives 999 and stepping up
  // from 999 gives 0. As 0 stands for messages dismissed by hand, one step down from it selects
  // the longest delay.
  m_spinMessageSeconds = new wxSpinCtrl(box, 1006, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS | wxSP_WRAP | wxALIGN_CENTRE_HORIZONTAL,
                                        0, 999, 0);
  secondsRow->Add(m_spinMessageSeconds, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_labelSeconds = Label(box, _("seconds (0 = manually dismiss)"));
  secondsRow->Add(m_labelSeconds, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  messages->Add(secondsRow, 0, wxEXPAND | wxALL, 5);
  // Divides the message time from the confirmation messages within one group, so its parent is the
  // static box like that of the controls around it.
  m_staticLine = new wxStaticLine(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  messages->Add(m_staticLine, 0, wxEXPAND | wxALL, 5);
  auto* bringRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelBringBack = Label(box, _("Press this button to bring back all confirmation messages:"));
  bringRow->Add(m_labelBringBack, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_buttonBringBack = new wxButton(box, 1007, _("Bring Back Messages"));
  bringRow->Add(m_buttonBringBack, 0, wxALL, 5);
  messages->Add(bringRow, 1, wxEXPAND | wxALL, 5);
  outer->Add(messages, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* spooling = Group(this, "Spooling");
  // With one control in the group the static box is fetched inline, and box still refers to the
  // Messages group.
  m_checkSpoolMaxSpeed = new wxCheckBox(spooling->GetStaticBox(), 1008,
                                        _("Temporarily set the machine to maximum speed while spooling"));
  spooling->Add(m_checkSpoolMaxSpeed, 0, wxALL, 5);
  outer->Add(spooling, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, true);
}

OptionsAdvancedForm::OptionsAdvancedForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Advanced");
  wxWindow* box = group->GetStaticBox();
  m_checkVerboseInformation = new wxCheckBox(
      box, 1002, _("Show additional messages that may be useful for diagnosis purposes"));
  group->Add(m_checkVerboseInformation, 0, wxALL, 5);
  m_checkHiddenNumbers =
      new wxCheckBox(box, 1003, _("Show hidden number representations in BASIC listings"));
  group->Add(m_checkHiddenNumbers, 0, wxALL, 5);
  auto* indent = new wxBoxSizer(wxHORIZONTAL);
  // The spacer sets the dependent option in under the one it refines. Row border 5, spacer 5 + 40
  // + 5 and check box border 5 put it at 60 pixels, against 5 for the option above, an indent of
  // 55.
  indent->Add(40, 0, 0, wxALL, 5);
  // The link between the two options is only visual here: clearing m_checkHiddenNumbers does not
  // disable this box unless a handler does it.
  m_checkHiddenNumbersWhenDifferent =
      new wxCheckBox(box, 1004, _("Show only when different to the text representation"));
  indent->Add(m_checkHiddenNumbersWhenDifferent, 0, wxALL, 5);
  group->Add(indent, 1, wxEXPAND | wxALL, 5);
  m_checkHideMachineCodeLines =
      new wxCheckBox(box, 1005, _("Hide content of BASIC lines containing machine code"));
  group->Add(m_checkHideMachineCodeLines, 0, wxALL, 5);
  m_checkShowVersion = new wxCheckBox(box, 1006, _("Show the version number on the main window"));
  group->Add(m_checkShowVersion, 0, wxALL, 5);
  m_checkShowManifestVersion =
      new wxCheckBox(box, 1007, _("Show the manifest version on the main window"));
  group->Add(m_checkShowManifestVersion, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, true);
}
