/*
 * Lays out two option pages, one for sound volumes and one for the ZX Printer. Each constructor
 * stacks titled groups in a vertical sizer and passes that to Finish as its last step. Controls
 * are children of their group's static box and are kept in members, from which deriving code can
 * load and store the settings. No setting is read here, so the initial values are mere
 * placeholders.
 */
#include "layouts/options_audio_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsAudioForm::OptionsAudioForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* volume = Group(this, "Volume");
  wxWindow* box = volume->GetStaticBox();
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  // Column 1 holds the sliders, which therefore stretch with the page while the check boxes keep
  // their width.
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  // Adds one sound source: a check box with the given id and a slider with the next one, running
  // from 0 to 100 and starting at 50. The ids passed must therefore be two apart; 1002 yields
  // slider 1003, and the last row, 1010, takes 1011, just below the All button's 1012.
  auto row = [&](wxCheckBox*& check, wxSlider*& slider, int id, const wxString& label) {
    check = new wxCheckBox(box, id, label);
    grid->Add(check, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    slider = new wxSlider(box, id + 1, 50, 0, 100, wxDefaultPosition, wxDefaultSize,
                          wxSL_HORIZONTAL | wxSL_LABELS);
    grid->Add(slider, 0, wxEXPAND | wxALL, 5);
  };
  row(m_checkBeeper, m_sliderBeeper, 1002, _("Hear beeper"));
  row(m_checkAY, m_sliderAY, 1004, _("Hear AY-8912 chips (128k Spectrum, Fullerbox, etc.)"));
  row(m_checkTapeNoise, m_sliderTapeNoise, 1006, _("Hear tape playback and recording noise"));
  row(m_checkSpeech, m_sliderSpeech, 1008, _("Hear speech synthesis"));
  row(m_checkSamples, m_sliderSamples, 1010, _("Hear samples (e.g. SpecDrum)"));
  volume->Add(grid, 1, wxEXPAND, 0);
  m_lineVolumeButtons = new wxStaticLine(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  volume->Add(m_lineVolumeButtons, 0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* leftButtons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonAll = new wxButton(box, 1012, _("All"));
  leftButtons->Add(m_buttonAll, 0, wxALL, 5);
  m_buttonNone = new wxButton(box, 1013, _("None"));
  leftButtons->Add(m_buttonNone, 0, wxALL, 5);
  // Proportion 1 gives the left part all the spare width, which pushes the default button to the
  // right edge.
  buttons->Add(leftButtons, 1, wxEXPAND, 0);
  auto* rightButtons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonDefaultVolumes = new wxButton(box, 1014, _("Default Volumes"));
  rightButtons->Add(m_buttonDefaultVolumes, 0, wxALL, 5);
  buttons->Add(rightButtons, 0, 0, 0);
  volume->Add(buttons, 0, wxEXPAND, 0);
  outer->Add(volume, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* group = Group(this, "Options");
  // The variable now names the second group's box. The row lambda captured it by reference, so a
  // call after this point would create its controls in the wrong parent.
  box = group->GetStaticBox();
  m_checkBeeperFiltering = new wxCheckBox(box, 1015, _("Use beeper filtering"));
  group->Add(m_checkBeeperFiltering, 0, wxALL, 5);
  m_checkSpeechSubtitles =
      new wxCheckBox(box, 1016, _("Show speech synthesis subtitles in the message window"));
  group->Add(m_checkSpeechSubtitles, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

// The 0 mentioned in the text is the lower bound and starting value of the spin control below.
wxString OptionsZXPrinterForm::PaperHeightText() {
  return _("Height of paper roll when saving and copying to clipboard (this determines how many "
           "columns are produced). Specify 0 for a single column.");
}

OptionsZXPrinterForm::OptionsZXPrinterForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "ZX Printer");
  wxWindow* box = group->GetStaticBox();
  m_labelShowWindow = Label(box, _("Show the ZX Printer window..."));
  group->Add(m_labelShowWindow, 0, wxALL, 5);
  auto* indented = new wxBoxSizer(wxVERTICAL);
  m_checkShowWhenPresent = new wxCheckBox(box, 1002, _("When printer is present"));
  indented->Add(m_checkShowWhenPresent, 0, wxALL, 5);
  m_checkShowWhenInUse = new wxCheckBox(box, 1003, _("When the printer is in use"));
  indented->Add(m_checkShowWhenInUse, 0, wxALL, 5);
  // The 20 pixel left border sets the two choices in beneath the heading they complete.
  group->Add(indented, 1, wxEXPAND | wxLEFT, 20);
  m_labelPaperHeight = new wxStaticText(box, wxID_ANY, PaperHeightText());
  // Breaks the explanation at 400 pixels so that it does not force the page wider.
  m_labelPaperHeight->Wrap(400);
  group->Add(m_labelPaperHeight, 0, wxALL, 5);
  auto* linesRow = new wxBoxSizer(wxHORIZONTAL);
  linesRow->Add(20, 0, 1, wxEXPAND | wxALL, 5);
  // Takes 0 to 65535 and wraps, so one step up from 65535 gives 0. It has no fixed id and is
  // reached through its member.
  m_spinExportLines = new wxSpinCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS | wxSP_WRAP, 0, 65535, 0);
  linesRow->Add(m_spinExportLines, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_labelLines = Label(box, _("lines"));
  linesRow->Add(m_labelLines, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  group->Add(linesRow, 0, 0, 0);
  m_checkSaveRollInSZX = new wxCheckBox(box, 1004, _("Save the paper roll within SZX snapshots"));
  group->Add(m_checkSaveRollInSZX, 0, wxALL, 5);
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}
