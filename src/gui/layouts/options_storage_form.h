/*
 * Declares two option pages that build their controls when constructed and leave them in public
 * fields, through which other code reads and sets the options. The fields are null until the
 * constructor body runs.
 */
#pragma once

// The layouts of the "ZX Interface 1" and "Floppy Disks" pages of the
// options dialog: controls and sizers only.

#include "options/options_page.h"

// The fields are pointers, so these names are enough here. Including the full wxWidgets headers is
// left to the code that uses the controls.
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxStaticText;

class OptionsIF1Form : public OptionsPage {
 public:
  explicit OptionsIF1Form(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxStaticText* m_labelCartridgeLoadModel = nullptr;
  wxChoice* m_choiceCartridgeLoadModel = nullptr;
  wxStaticText* m_labelAttach = nullptr;
  wxChoice* m_choiceMicrodriveCount = nullptr;
  wxStaticText* m_labelMicrodriveUnits = nullptr;
  wxStaticText* m_labelShowMicrodriveWindow = nullptr;
  wxCheckBox* m_checkShowMicrodriveWhenPresent = nullptr;
  wxCheckBox* m_checkShowMicrodriveWhenAccessed = nullptr;
  wxCheckBox* m_checkShowMicrodriveMap = nullptr;
};

class OptionsFloppyDiskForm : public OptionsPage {
 public:
  explicit OptionsFloppyDiskForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkFloppyAutoBoot = nullptr;
  wxStaticText* m_labelShowDiskWindow = nullptr;
  wxCheckBox* m_checkShowFloppyWhenPresent = nullptr;
  wxCheckBox* m_checkShowFloppyWhenAccessed = nullptr;
  wxCheckBox* m_checkHighlightSectorAccess = nullptr;
  wxStaticText* m_labelColdAfter = nullptr;
  wxSpinCtrl* m_spinColdTime = nullptr;
  wxStaticText* m_labelColdUnit = nullptr;
};
