/*
 * Declares three options pages that expose their controls as public pointers, null at first and
 * all set once the page's constructor returns. The controls are child windows inside the page and
 * are destroyed with it, so the pointers must not be used after the page is gone.
 */
#pragma once

// The layouts of the "Start-up and Shut Down", "General" and "Advanced"
// pages of the options dialog: controls and sizers only.

#include "options/options_page.h"

// Forward declarations are enough for pointer members; code that calls a control includes the
// matching wx header itself.
class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxSpinCtrl;
class wxStaticLine;
class wxStaticText;

class OptionsStartupForm : public OptionsPage {
 public:
  explicit OptionsStartupForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkLoadAutoSave = nullptr;
  wxStaticText* m_labelStartupMachine = nullptr;
  wxChoice* m_choiceStartupMachine = nullptr;
  wxCheckBox* m_checkShowMessagesWindow = nullptr;
  wxCheckBox* m_checkReopenTools = nullptr;
  wxStaticText* m_labelRunSnippet = nullptr;
  wxChoice* m_choiceRunSnippet = nullptr;
  wxCheckBox* m_checkSaveState = nullptr;
};

class OptionsGeneralForm : public OptionsPage {
 public:
  explicit OptionsGeneralForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkPreviewLoad = nullptr;
  wxCheckBox* m_checkPreviewSave = nullptr;
  wxCheckBox* m_checkPreviewBASIC = nullptr;
  wxCheckBox* m_checkPreviewUserVars = nullptr;
  wxCheckBox* m_checkPreviewAssembly = nullptr;
  wxStaticText* m_labelSpeed = nullptr;
  wxButton* m_buttonSpeedDown = nullptr;
  // A percentage from 1 to 1000, with 100 as its starting value.
  wxSlider* m_sliderSpeed = nullptr;
  wxButton* m_buttonSpeedUp = nullptr;
  wxButton* m_buttonSpeedNormal = nullptr;
  wxCheckBox* m_checkPauseWhenMinimised = nullptr;
  wxCheckBox* m_checkShowInfoMessages = nullptr;
  // Holds 0 to 999 seconds, where 0 means that messages stay until dismissed by hand.
  wxSpinCtrl* m_spinMessageSeconds = nullptr;
  wxStaticText* m_labelSeconds = nullptr;
  wxStaticLine* m_staticLine = nullptr;
  wxStaticText* m_labelBringBack = nullptr;
  wxButton* m_buttonBringBack = nullptr;
  wxCheckBox* m_checkSpoolMaxSpeed = nullptr;
};

// m_checkHiddenNumbersWhenDifferent refines m_checkHiddenNumbers and is shown indented beneath it;
// the other options stand alone.
class OptionsAdvancedForm : public OptionsPage {
 public:
  explicit OptionsAdvancedForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkVerboseInformation = nullptr;
  wxCheckBox* m_checkHiddenNumbers = nullptr;
  wxCheckBox* m_checkHiddenNumbersWhenDifferent = nullptr;
  wxCheckBox* m_checkHideMachineCodeLines = nullptr;
  wxCheckBox* m_checkShowVersion = nullptr;
  wxCheckBox* m_checkShowManifestVersion = nullptr;
};
