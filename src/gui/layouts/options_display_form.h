#pragma once

// The layouts of the "Display", "Keyboard" and "Library" pages of the
// options dialog: controls and sizers only.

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
  wxStaticText* m_textGdiPlusNote = nullptr;
};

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
