/*
 * Declares two option pages that create their controls on construction and publish them as public
 * fields for other code to use. The pointers do not own anything: controls go with their parent
 * windows, and a sizer goes with the sizer or window that holds it.
 */
#pragma once

// The layouts of the "Peripherals" and "Debugger" pages of the options
// dialog: controls and sizers only.

#include "options/options_page.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxStaticText;

class OptionsPeripheralsForm : public OptionsPage {
 public:
  // The default size is a fixed 413 by 421 pixels, whereas OptionsDebuggerForm leaves its size to
  // wxDefaultSize.
  explicit OptionsPeripheralsForm(wxWindow* parent, const wxSize& size = wxSize(413, 421));

  wxStaticText* m_labelPeripheralsIntro = nullptr;
  wxStaticText* m_labelBrowseHint = nullptr;
  wxStaticText* m_labelMachineOrSnapshot = nullptr;
  wxChoice* m_choiceMachineOrSnapshot = nullptr;
  wxStaticText* m_textSnapshotDigest = nullptr;
  wxButton* m_buttonForget = nullptr;
  wxStaticText* m_textSnapshotModel = nullptr;
  wxButton* m_buttonBrowse = nullptr;
  wxStaticText* m_labelControllerProfile = nullptr;
  wxChoice* m_choiceControllerProfile = nullptr;
  // The one sizer kept as a field: the row that holds the list below. It belongs to the group's
  // sizer, so deleting it separately would leave that sizer with a dangling pointer.
  wxBoxSizer* m_sizerPeripheralList = nullptr;
  wxCheckListBox* m_checkListPeripherals = nullptr;
};

class OptionsDebuggerForm : public OptionsPage {
 public:
  explicit OptionsDebuggerForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkExposeSysVars = nullptr;
  wxStaticText* m_labelWhenLoaded = nullptr;
  wxCheckBox* m_checkAutoLoadSource = nullptr;
  wxCheckBox* m_checkAutoLoadSymbols = nullptr;
  wxStaticText* m_labelSymbolProducer = nullptr;
  wxChoice* m_choiceSymbolProducer = nullptr;
  wxCheckBox* m_checkResolveInHex = nullptr;
  wxCheckBox* m_checkUnderlineHyperlink = nullptr;
  wxCheckBox* m_checkUppercaseDisassembly = nullptr;
  wxCheckBox* m_checkBlankLineAfterBranch = nullptr;
  wxCheckBox* m_checkShowStepTimes = nullptr;
  wxCheckBox* m_checkStepTimesAtLineEnd = nullptr;
  wxCheckBox* m_checkSaveBreakpoints = nullptr;
  wxCheckBox* m_checkBreakpointHitMessage = nullptr;
  wxCheckBox* m_checkShowAllDisplayWrites = nullptr;
};
