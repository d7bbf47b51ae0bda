/*
 * Gives other code direct access to the controls of two pages: each page class keeps them as
 * public pointers that start null and carry no ownership, since wxWidgets destroys a child window
 * with its parent. The control classes are only forward-declared here, so a source file that calls
 * a control's methods must include its wx header.
 */
#pragma once

// The layouts of the "Audio" and "ZX Printer" pages of the options dialog:
// controls and sizers only.

#include "options/options_page.h"

class wxButton;
class wxCheckBox;
class wxSlider;
class wxSpinCtrl;
class wxStaticLine;
class wxStaticText;

class OptionsAudioForm : public OptionsPage {
 public:
  explicit OptionsAudioForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  // The first ten members form five pairs, each a check box followed by the slider of the same
  // name.
  wxCheckBox* m_checkBeeper = nullptr;
  wxSlider* m_sliderBeeper = nullptr;
  wxCheckBox* m_checkAY = nullptr;
  wxSlider* m_sliderAY = nullptr;
  wxCheckBox* m_checkTapeNoise = nullptr;
  wxSlider* m_sliderTapeNoise = nullptr;
  wxCheckBox* m_checkSpeech = nullptr;
  wxSlider* m_sliderSpeech = nullptr;
  wxCheckBox* m_checkSamples = nullptr;
  wxSlider* m_sliderSamples = nullptr;
  wxStaticLine* m_lineVolumeButtons = nullptr;
  wxButton* m_buttonAll = nullptr;
  wxButton* m_buttonNone = nullptr;
  wxButton* m_buttonDefaultVolumes = nullptr;
  wxCheckBox* m_checkBeeperFiltering = nullptr;
  wxCheckBox* m_checkSpeechSubtitles = nullptr;
};

class OptionsZXPrinterForm : public OptionsPage {
 public:
  explicit OptionsZXPrinterForm(wxWindow* parent, const wxSize& size = wxDefaultSize);
  // Static, so it can be called without a page having been built.
  static wxString PaperHeightText();

  wxStaticText* m_labelShowWindow = nullptr;
  wxCheckBox* m_checkShowWhenPresent = nullptr;
  wxCheckBox* m_checkShowWhenInUse = nullptr;
  wxStaticText* m_labelPaperHeight = nullptr;
  wxSpinCtrl* m_spinExportLines = nullptr;
  wxStaticText* m_labelLines = nullptr;
  wxCheckBox* m_checkSaveRollInSZX = nullptr;
};
