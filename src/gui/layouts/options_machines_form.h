/*
 * Declares two option pages as classes derived from OptionsPage, each of which exposes its
 * controls as public fields that other code can use directly. The fields start as null and hold
 * plain pointers. wxWidgets destroys a control together with its parent window, so code that
 * borrows one of these pointers must not delete it.
 */
#pragma once

// The layouts of the "ZX Spectrum" and "ZX80, ZX81, Jupiter ACE" pages of
// the options dialog: controls and sizers only.

#include "options/options_page.h"

// Forward declarations are enough for pointer fields. Code that calls a method on one of the
// controls has to include the matching wxWidgets header itself.
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;

class OptionsSpectrumForm : public OptionsPage {
 public:
  explicit OptionsSpectrumForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkLateTimings = nullptr;
  wxStaticText* m_textIssue = nullptr;
  wxRadioButton* m_radioIssue2 = nullptr;
  wxRadioButton* m_radioIssue3 = nullptr;
  wxStaticText* m_textMultiface = nullptr;
  wxRadioButton* m_radioMultiface1 = nullptr;
  wxRadioButton* m_radioMultiface128 = nullptr;
  wxCheckBox* m_checkMultiface1Visible = nullptr;
  wxCheckBox* m_checkPentagon = nullptr;
  wxCheckBox* m_checkPlus3DriveB = nullptr;
  wxCheckBox* m_checkGenuineKempston = nullptr;
};

class OptionsZX80Form : public OptionsPage {
 public:
  explicit OptionsZX80Form(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxStaticText* m_labelZX80RAM = nullptr;
  wxChoice* m_choiceZX80RAM = nullptr;
  wxCheckBox* m_checkZX80BASICErrors = nullptr;
  wxCheckBox* m_checkZX80UseZX81ROM = nullptr;
  wxStaticText* m_labelZX81RAM = nullptr;
  wxChoice* m_choiceZX81RAM = nullptr;
  wxCheckBox* m_checkZX81BASICErrors = nullptr;
  wxStaticText* m_labelJupiterRAM = nullptr;
  wxChoice* m_choiceJupiterRAM = nullptr;
  wxCheckBox* m_checkJupiterSystemErrors = nullptr;
};
