/*
 * Builds three pages of the options dialog by creating the controls in code and nesting them in
 * sizers. Each constructor makes a vertical outer sizer, fills framed groups with controls, adds
 * the groups to it and hands it to Finish as the last step. A control is created as a child of the
 * static box that frames it and is stored in a public field. The numeric ids are unique within a
 * page but start again at 1002 on the next, so an id alone does not say which page a control is
 * on.
 */
#include "layouts/options_media_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

namespace {

// The text argument is left empty, so the number shown comes from the value parameter. The integer
// parameters are easy to swap without a compiler error: Spin(box, 1005, wxSP_ARROW_KEYS, 1, 50,
// 25) gives the control id 1005, a range of 1 to 50 and a starting value of 25.
wxSpinCtrl* Spin(wxWindow* parent, int id, long style, int low, int high, int value) {
  return new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style, low,
                        high, value);
}

}  // namespace

OptionsTapesForm::OptionsTapesForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = Group(this, "Tapes");
  wxWindow* box = group->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_labelLoadModel = Label(box, _("Load ZX Spectrum Tapes Using"));
  row->Add(m_labelLoadModel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // The choice is created without entries, so nothing can be selected in it until strings are
  // appended.
  m_choiceLoadModel = new wxChoice(box, 1002);
  row->Add(m_choiceLoadModel, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  group->Add(row, 1, wxEXPAND, 0);
  m_checkAutoLoad = new wxCheckBox(box, wxID_ANY, _("Automatically load tape files (no need to type LOAD \"\")"));
  m_checkFlashLoad = new wxCheckBox(box, wxID_ANY, _("Enable flash loading (standard ROM loaders only at present)"));
  m_checkUnthrottledLoad = new wxCheckBox(box, wxID_ANY, _("Load tapes unthrottled (most compatible fast load)"));
  m_checkAutoStopStart = new wxCheckBox(box, wxID_ANY, _("Automatically stop and start tape playback"));
  m_checkShowBrowser = new wxCheckBox(box, wxID_ANY, _("Show the tape browser when loading from tape"));
  // The braced list copies the pointers, so all five boxes must have been created before this
  // point. The order here is the order from top to bottom on the page.
  for (wxCheckBox* check : {m_checkAutoLoad, m_checkFlashLoad, m_checkUnthrottledLoad,
                            m_checkAutoStopStart, m_checkShowBrowser}) {
    group->Add(check, 0, wxALL, 5);
  }
  outer->Add(group, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

// Being static, this gives the caption without a page having to exist. The constructor below takes
// its caption from here too, so the two cannot drift apart. The translation is looked up on each
// call, so it follows the language in force at that moment.
wxString OptionsSnapshotsForm::ControllerOverridesText() {
  return _("Allow snapshots to change controller configuration for the \"Default\" profile");
}

OptionsSnapshotsForm::OptionsSnapshotsForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* general = Group(this, "General");
  wxWindow* box = general->GetStaticBox();
  m_checkControllerOverrides = new wxCheckBox(box, wxID_ANY, ControllerOverridesText());
  general->Add(m_checkControllerOverrides, 0, wxALL, 5);
  m_checkShowMachineState =
      new wxCheckBox(box, 1002, _("Show the machine's state after a successful snapshot load"));
  general->Add(m_checkShowMachineState, 0, wxALL, 5);
  outer->Add(general, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* szx = Group(this, "SZX Snapshots");
  // Move box to the new group before creating its controls. Otherwise they would be children of
  // the "General" box while the SZX sizer lays them out.
  box = szx->GetStaticBox();
  m_checkCompressSZX = new wxCheckBox(box, wxID_ANY, _("Use compression when saving. Velvane produces version 1.5 files."));
  m_checkCompressSZX->SetValue(true);
  szx->Add(m_checkCompressSZX, 0, wxALL, 5);
  m_checkEmbedTapes = new wxCheckBox(box, wxID_ANY, _("Embed tape images in snapshot (uncheck to link to them)"));
  m_checkEmbedTapes->SetValue(true);
  szx->Add(m_checkEmbedTapes, 0, wxALL, 5);
  outer->Add(szx, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* z80 = Group(this, "Z80 Snapshots");
  // The variable box still refers to the SZX group here, so the parent is taken straight from the
  // z80 sizer.
  m_checkCompressZ80 = new wxCheckBox(z80->GetStaticBox(), wxID_ANY,
                                      _("Use compression when saving. Velvane produces version 3 files."));
  z80->Add(m_checkCompressZ80, 0, wxALL, 5);
  outer->Add(z80, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}

OptionsRecordingsForm::OptionsRecordingsForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  const int kCentred = wxALIGN_CENTER_VERTICAL | wxALL;
  // Omits wxLEFT, so a unit label stands 5 pixels after its field, which is the field's own right
  // border. With kCentred the gap would be 5 + 5 = 10 pixels.
  const int kUnit = wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM;
  auto* outer = new wxBoxSizer(wxVERTICAL);

  wxStaticBoxSizer* gif = Group(this, "Animated GIFs");
  wxWindow* box = gif->GetStaticBox();
  m_checkGIFBorder = new wxCheckBox(box, 1002, _("Include the Spectrum's border in the output"));
  gif->Add(m_checkGIFBorder, 0, wxALL, 5);
  m_checkGIFTransparency = new wxCheckBox(box, 1003, _("Use transparency optimisation"));
  gif->Add(m_checkGIFTransparency, 0, wxALL, 5);
  m_checkGIFSubWindow = new wxCheckBox(box, 1004, _("Use sub-window optimisation"));
  gif->Add(m_checkGIFSubWindow, 0, wxALL, 5);
  auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelGIFRate = Label(box, _("Produce GIFs with a frame rate of"));
  rateRow->Add(m_labelGIFRate, 0, kCentred, 5);
  m_spinGIFRate = Spin(box, 1005, wxSP_ARROW_KEYS, 1, 50, 25);
  rateRow->Add(m_spinGIFRate, 0, kCentred, 5);
  m_labelGIFRateUnit = Label(box, _("frames per second."));
  rateRow->Add(m_labelGIFRateUnit, 0, kUnit, 5);
  gif->Add(rateRow, 1, wxEXPAND, 0);
  outer->Add(gif, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* rzx = Group(this, "RZX Recordings");
  box = rzx->GetStaticBox();
  m_checkRZXCompress = new wxCheckBox(box, wxID_ANY, _("Use compression when producing RZX files"));
  rzx->Add(m_checkRZXCompress, 0, wxALL, 5);
  m_checkRZXLastFrame = new wxCheckBox(box, wxID_ANY, _("Use last-frame optimisation when producing RZX files"));
  m_checkRZXLastFrame->SetValue(true);
  rzx->Add(m_checkRZXLastFrame, 0, wxALL, 5);
  m_checkRZXRebuild = new wxCheckBox(box, wxID_ANY, _("Rebuild snapshots when importing RZX files"));
  rzx->Add(m_checkRZXRebuild, 0, wxALL, 5);
  auto* rollbackRow = new wxBoxSizer(wxHORIZONTAL);
  m_checkRZXRollbacks = new wxCheckBox(box, 1006, _("Automatically create rollback points, every"));
  rollbackRow->Add(m_checkRZXRollbacks, 0, kCentred, 5);
  // With wxSP_WRAP the arrows run on from 60 to 1 and from 1 back to 60, whereas the frame rate
  // field above stops at its limits.
  m_spinRollbackMinutes = Spin(box, 1007, wxSP_ARROW_KEYS | wxSP_WRAP, 1, 60, 1);
  rollbackRow->Add(m_spinRollbackMinutes, 0, kCentred, 5);
  m_labelRollbackUnit = Label(box, _("minutes"));
  rollbackRow->Add(m_labelRollbackUnit, 0, kCentred, 5);
  rzx->Add(rollbackRow, 1, wxEXPAND, 0);
  outer->Add(rzx, 0, wxEXPAND | wxALL, 5);

  wxStaticBoxSizer* av = Group(this, "AV Recordings");
  box = av->GetStaticBox();
  auto* grid = new wxGridSizer(0, 2, 0, 0);
  // Each call puts an empty row sizer into the next grid cell and returns it to be filled. The
  // grid has two columns and fills from left to right, so the order of the calls decides where
  // each setting appears.
  auto cell = [&grid]() {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(sizer, 0, 0, 0);
    return sizer;
  };
  wxBoxSizer* c = cell();
  m_labelAACRate = Label(box, _("AAC Average Bytes / Sec"));
  c->Add(m_labelAACRate, 0, kCentred, 5);
  m_choiceAACRate = new wxChoice(box, wxID_ANY);
  c->Add(m_choiceAACRate, 0, wxALL, 5);
  m_labelAACRateUnit = Label(box, _("bytes /sec"));
  c->Add(m_labelAACRateUnit, 0, kUnit, 5);
  // An empty spacer takes the right-hand cell of the first row. The rows below then pair bit rate
  // with profile, width with height, and border with default rates. Without the spacer each later
  // cell would move up one place, and the bit rate would land beside the AAC rate.
  grid->Add(0, 0, 0, 0, 0);
  c = cell();
  m_labelVideoBitRate = Label(box, _("Video Bit Rate"));
  c->Add(m_labelVideoBitRate, 0, kCentred, 5);
  m_spinVideoBitRate = Spin(box, 1008, wxSP_ARROW_KEYS, 1, 50, 25);
  c->Add(m_spinVideoBitRate, 0, kCentred, 5);
  m_labelVideoBitRateUnit = Label(box, _("bits per second"));
  c->Add(m_labelVideoBitRateUnit, 0, kUnit, 5);
  c = cell();
  m_labelVideoProfile = Label(box, _("Video Profile"));
  c->Add(m_labelVideoProfile, 0, kCentred, 5);
  m_choiceVideoProfile = new wxChoice(box, 1009);
  c->Add(m_choiceVideoProfile, 0, kCentred, 5);
  c = cell();
  m_checkDestWidth = new wxCheckBox(box, 1010, _("Destination Width"));
  m_checkDestWidth->SetValue(true);
  c->Add(m_checkDestWidth, 0, kCentred, 5);
  m_spinDestWidth = Spin(box, 1011, wxSP_ARROW_KEYS, 0, 10, 0);
  c->Add(m_spinDestWidth, 0, kCentred, 5);
  c = cell();
  m_checkDestHeight = new wxCheckBox(box, 1012, _("Destination Height"));
  m_checkDestHeight->SetValue(true);
  c->Add(m_checkDestHeight, 0, kCentred, 5);
  m_spinDestHeight = Spin(box, 1013, wxSP_ARROW_KEYS, 0, 10, 0);
  c->Add(m_spinDestHeight, 0, kCentred, 5);
  c = cell();
  m_checkAVBorder = new wxCheckBox(box, 1014, _("Include the Spectrum's border in the output"));
  c->Add(m_checkAVBorder, 0, kCentred, 5);
  c = cell();
  m_buttonDefaultBitRates = new wxButton(box, 1015, _("Default Bit Rates"));
  c->Add(m_buttonDefaultBitRates, 0, kCentred, 5);
  av->Add(grid, 0, wxEXPAND, 0);
  outer->Add(av, 0, wxEXPAND | wxALL, 5);
  Finish(this, outer, false);
}
