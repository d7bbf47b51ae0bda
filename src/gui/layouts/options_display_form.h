/*
 * Declares four options pages whose constructors create every control and store it in a public
 * pointer, so a finished page has no null members. Code that uses a page works on those pointers
 * directly but does not own them, because a page's child windows are destroyed with it. The
 * control classes are only forward-declared, so calling into a control needs its own wx header.
 */
#pragma once

// The layouts of the "Display", "Keyboard", "Library" and "Joysticks" pages
// of the options dialog: controls and sizers only.

#include "options/options_page.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxRadioButton;
class wxStaticText;

class OptionsDisplayForm : public OptionsPage {
 public:
  explicit OptionsDisplayForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxStaticText* m_labelTheme = nullptr;
  wxChoice* m_choiceTheme = nullptr;
  wxStaticText* m_textRestartNote = nullptr;
  wxStaticText* m_labelRenderer = nullptr;
  wxChoice* m_choiceRenderer = nullptr;
  wxStaticText* m_textRendererNote = nullptr;
};

// The two radio buttons exclude each other, so reading one is enough to know the mapping once a
// choice has been made.
class OptionsKeyboardForm : public OptionsPage {
 public:
  explicit OptionsKeyboardForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxRadioButton* m_radioShiftSymbolRight = nullptr;
  wxRadioButton* m_radioShiftSymbolCtrl = nullptr;
  wxStaticText* m_textKeyboardJoystick = nullptr;
  wxStaticText* m_labelKeyboardProfile = nullptr;
  wxChoice* m_choiceKeyboardProfile = nullptr;
  wxStaticText* m_labelKeyboardEmulates = nullptr;
  wxChoice* m_choiceKeyboardEmulates = nullptr;
  wxButton* m_buttonKeyboardProfiles = nullptr;
  wxButton* m_buttonConfigureCOMCON = nullptr;
};

// After construction the folder list is empty, and of the check boxes only m_checkRescan is
// ticked.
class OptionsArchivesForm : public OptionsPage {
 public:
  explicit OptionsArchivesForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxListCtrl* m_listFolders = nullptr;
  wxButton* m_buttonAddFolder = nullptr;
  wxButton* m_buttonRemoveFolder = nullptr;
  wxButton* m_buttonExploreFolder = nullptr;
  wxCheckBox* m_checkIncludeSupplied = nullptr;
  wxCheckBox* m_checkIncludeZip = nullptr;
  wxCheckBox* m_checkRescan = nullptr;
};

// Members ending in 1 and 2 are the same set of controls for each player, while m_textIntro stands
// once, above the first set. A control added to one set needs its twin, since a single loop builds
// both from a table.
class OptionsJoysticksForm : public OptionsPage {
 public:
  explicit OptionsJoysticksForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxStaticText* m_textIntro = nullptr;
  wxStaticText* m_labelController1 = nullptr;
  wxStaticText* m_textControllerName1 = nullptr;
  wxStaticText* m_labelProfile1 = nullptr;
  wxChoice* m_choiceProfile1 = nullptr;
  wxStaticText* m_labelEmulates1 = nullptr;
  wxChoice* m_choiceEmulates1 = nullptr;
  wxButton* m_buttonManageProfiles1 = nullptr;
  wxButton* m_buttonConfigure1 = nullptr;
  wxStaticText* m_labelController2 = nullptr;
  wxStaticText* m_textControllerName2 = nullptr;
  wxStaticText* m_labelProfile2 = nullptr;
  wxChoice* m_choiceProfile2 = nullptr;
  wxStaticText* m_labelEmulates2 = nullptr;
  wxChoice* m_choiceEmulates2 = nullptr;
  wxButton* m_buttonManageProfiles2 = nullptr;
  wxButton* m_buttonConfigure2 = nullptr;
};
