/*
 * Builds the controls of four options pages and arranges them with nested sizers. Each constructor
 * follows the same path: it opens a titled group, creates controls as children of that group's
 * static box, stores them in the page's public members, adds the group to a vertical outer sizer
 * and finally hands that sizer to Finish. The groups get proportion 0 in the outer sizer, so
 * height left over stays empty below them. Binding handlers and filling the choices and the folder
 * list are left to the code that uses the pages.
 */
#include "layouts/options_display_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

namespace {

// A label and its choice side by side, the label centred on the choice.
wxBoxSizer* LabelledChoice(wxWindow* box, wxStaticText*& label, const wxString& text, wxChoice*& choice,
                           int id) {
  // Both controls come back through reference parameters, which lets the caller pass its member
  // pointers directly. The row belongs to nobody until the caller adds it to a sizer, which then
  // owns it.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  label = Label(box, text);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  choice = new wxChoice(box, id);
  choice->SetSelection(0);
  // Proportion 1 gives the choice all the width the label leaves over.
  row->Add(choice, 1, wxEXPAND | wxALL, 5);
  return row;
}

}  // namespace

OptionsDisplayForm::OptionsDisplayForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  // Group translates its title itself, so titles are passed as plain literals, while Label shows
  // the text as it gets it and needs it already wrapped in _().
  wxStaticBoxSizer* group = Group(this, "User Interface");
  wxWindow* box = group->GetStaticBox();
  group->Add(LabelledChoice(box, m_labelTheme, _("Theme (experimental)"), m_choiceTheme, 1002), 0, wxEXPAND, 0);
  m_textRestartNote =
      Label(box, _("Changing this option will require Velvane be restarted to take effect"));
  group->Add(m_textRestartNote, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);

  group = Group(this, "Machine Display");
  // box has to follow group: controls made with the old value would be children of the first
  // static box while the second group's sizer positioned them.
  box = group->GetStaticBox();
  group->Add(LabelledChoice(box, m_labelRenderer, _("Render the machine's display using"), m_choiceRenderer,
                            1003),
             0, wxEXPAND, 0);
  m_textRendererNote =
      Label(box, _("Smoothing takes several times the processor time of sharp pixels."));
  group->Add(m_textRendererNote, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  // With false the page is laid out but not resized to the sizer's minimum, so it keeps the size
  // it was created with until its parent changes it.
  Finish(this, outer, false);
}

OptionsKeyboardForm::OptionsKeyboardForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Caps and Symbol Shift Key Mapping");
  wxWindow* box = group->GetStaticBox();
  // wxRB_GROUP starts a group and the next radio button, made without the style, joins it, so
  // selecting one clears the other. A further radio button in this box would join too unless it
  // had the style itself.
  m_radioShiftSymbolRight = new wxRadioButton(box, 1002, _("Left Shift = CAPS SHIFT, Right Shift = SYMBOL SHIFT"),
                                              wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  group->Add(m_radioShiftSymbolRight, 0, wxALL, 5);
  m_radioShiftSymbolCtrl =
      new wxRadioButton(box, 1003, _("Left/Right Shift = CAPS SHIFT, Left/Right Ctrl = SYMBOL SHIFT"));
  group->Add(m_radioShiftSymbolCtrl, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);

  group = Group(this, "Keyboard As Joystick");
  box = group->GetStaticBox();
  m_textKeyboardJoystick = Label(box, _("Select the joystick to emulate with the PC's cursor and tab keys:"));
  group->Add(m_textKeyboardJoystick, 0, wxALL, 5);
  // Zero rows lets the grid work out its row count from what is added: four controls in two
  // columns make two rows. Cells fill from left to right, so each label must be added just before
  // its choice.
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  // Column indexes start at 0, so it is the column of choices that takes the spare width.
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  m_labelKeyboardProfile = Label(box, _("Profile:"));
  grid->Add(m_labelKeyboardProfile, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceKeyboardProfile = new wxChoice(box, 1004);
  m_choiceKeyboardProfile->SetSelection(0);
  grid->Add(m_choiceKeyboardProfile, 0, wxALL | wxEXPAND, 5);
  m_labelKeyboardEmulates = Label(box, _("Emulates:"));
  grid->Add(m_labelKeyboardEmulates, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceKeyboardEmulates = new wxChoice(box, 1005);
  m_choiceKeyboardEmulates->SetSelection(0);
  grid->Add(m_choiceKeyboardEmulates, 0, wxALL | wxEXPAND, 5);
  group->Add(grid, 1, wxEXPAND, 0);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonKeyboardProfiles = new wxButton(box, 1006, _("Manage Profiles"));
  buttons->Add(m_buttonKeyboardProfiles, 0, wxALL, 5);
  m_buttonConfigureCOMCON = new wxButton(box, 1007, _("Configure COMCON"));
  buttons->Add(m_buttonConfigureCOMCON, 0, wxALL, 5);
  group->Add(buttons, 0, wxALIGN_RIGHT, 0);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

OptionsArchivesForm::OptionsArchivesForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Library Folders");
  wxWindow* box = group->GetStaticBox();
  auto* listBox = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Report mode shows items only under columns, and none is inserted here, so the code that fills
  // the list has to add one before its first item. With the header hidden, a column title would
  // not be seen.
  m_listFolders = new wxListCtrl(box, 1002, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_HRULES);
  row->Add(m_listFolders, 1, wxALL | wxEXPAND, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_buttonAddFolder = new wxButton(box, 1003, _("Add"));
  column->Add(m_buttonAddFolder, 0, wxALL, 5);
  m_buttonRemoveFolder = new wxButton(box, 1004, _("Remove"));
  column->Add(m_buttonRemoveFolder, 0, wxALL, 5);
  m_buttonExploreFolder = new wxButton(box, 1005, _("Explore"));
  column->Add(m_buttonExploreFolder, 0, wxALL, 5);
  row->Add(column, 0, wxALIGN_CENTER_VERTICAL, 0);
  listBox->Add(row, 0, wxEXPAND, 0);
  group->Add(listBox, 1, wxEXPAND, 0);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  // A control made with wxID_ANY gets its id at run time, so reach it through the member. The
  // fixed ids repeat from page to page: 1002 is the folder list here and the theme choice on the
  // display page.
  m_checkIncludeSupplied = new wxCheckBox(box, wxID_ANY, _("Include the snapshot files supplied with Velvane"));
  checks->Add(m_checkIncludeSupplied, 0, wxALL, 5);
  m_checkIncludeZip = new wxCheckBox(box, 1006, _("Include .zip files"));
  checks->Add(m_checkIncludeZip, 0, wxALL, 5);
  m_checkRescan = new wxCheckBox(box, wxID_ANY, _("Rescan the library folders each session"));
  m_checkRescan->SetValue(true);
  checks->Add(m_checkRescan, 1, wxALL, 5);
  group->Add(checks, 0, 0, 0);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

OptionsJoysticksForm::OptionsJoysticksForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  // One row of the table below describes one player's group. The control fields point at the
  // page's own pointer members, so the loop can store each new control where users of the page
  // look for it.
  struct Player {
    const char* title;
    // Null when the group has no introductory text.
    wxStaticText** intro;
    wxStaticText** labelController;
    wxStaticText** controllerName;
    wxStaticText** labelProfile;
    wxChoice** profile;
    wxStaticText** labelEmulates;
    wxChoice** emulates;
    wxButton** manage;
    wxButton** configure;
    // First of four consecutive ids: the profile choice, the emulates choice, then the two buttons
    // at +2 and +3.
    int firstId;
    // Stretch factor of the grid within its group box.
    int gridProportion;
  };
  // The id ranges must not overlap: player 1 uses 1002 to 1005 and player 2 uses 1006 to 1009, so
  // a further player would start at 1010. The entries are positional, so their order must match
  // the struct.
  const Player players[] = {
      {"Player 1", &m_textIntro, &m_labelController1, &m_textControllerName1, &m_labelProfile1, &m_choiceProfile1,
       &m_labelEmulates1, &m_choiceEmulates1, &m_buttonManageProfiles1, &m_buttonConfigure1, 1002, 0},
      {"Player 2", nullptr, &m_labelController2, &m_textControllerName2, &m_labelProfile2, &m_choiceProfile2,
       &m_labelEmulates2, &m_choiceEmulates2, &m_buttonManageProfiles2, &m_buttonConfigure2, 1006, 1},
  };
  for (const Player& player : players) {
    wxStaticBoxSizer* group = Group(this, player.title);
    wxWindow* box = group->GetStaticBox();
    // The introduction appears once, so just player 1's row points at m_textIntro; the check keeps
    // the null in player 2's row from being dereferenced.
    if (player.intro != nullptr) {
      *player.intro = Label(box, _("Select the joysticks to emulate using physical controllers"));
      group->Add(*player.intro, 0, wxALL, 5);
    }
    // Six controls in two columns make three rows here: controller, profile and emulates.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    *player.labelController = Label(box, _("Controller:"));
    grid->Add(*player.labelController, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    *player.controllerName = Label(box, wxEmptyString);
    grid->Add(*player.controllerName, 0, wxALL, 5);
    *player.labelProfile = Label(box, _("Profile:"));
    grid->Add(*player.labelProfile, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    *player.profile = new wxChoice(box, player.firstId);
    (*player.profile)->SetSelection(0);
    grid->Add(*player.profile, 0, wxALL | wxEXPAND, 5);
    *player.labelEmulates = Label(box, _("Emulates:"));
    grid->Add(*player.labelEmulates, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    *player.emulates = new wxChoice(box, player.firstId + 1);
    (*player.emulates)->SetSelection(0);
    grid->Add(*player.emulates, 0, wxALL | wxEXPAND, 5);
    group->Add(grid, player.gridProportion, wxEXPAND, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    *player.manage = new wxButton(box, player.firstId + 2, _("Manage Profiles"));
    buttons->Add(*player.manage, 0, wxALL, 5);
    *player.configure = new wxButton(box, player.firstId + 3, _("Configure Controller"));
    buttons->Add(*player.configure, 0, wxALL, 5);
    group->Add(buttons, 0, wxALIGN_RIGHT, 0);
    outer->Add(group, 0, wxEXPAND, 5);
  }
  Finish(this, outer, false);
}
