/*
 * Declares three option pages whose constructors create the controls and store them in public
 * fields, so that other code can read and set them without searching by id. The fields are null
 * until the constructor body assigns them. The controls belong to their parent windows and are
 * destroyed with them, so these pointers must not be deleted or used after the page is gone.
 */
#pragma once

// The layouts of the "Tapes", "Snapshots" and "Recordings" pages of the
// options dialog: controls and sizers only.

#include "options/options_page.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxStaticText;

class OptionsTapesForm : public OptionsPage {
 public:
  explicit OptionsTapesForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxStaticText* m_labelLoadModel = nullptr;
  wxChoice* m_choiceLoadModel = nullptr;
  wxCheckBox* m_checkAutoLoad = nullptr;
  wxCheckBox* m_checkFlashLoad = nullptr;
  wxCheckBox* m_checkUnthrottledLoad = nullptr;
  wxCheckBox* m_checkAutoStopStart = nullptr;
  wxCheckBox* m_checkShowBrowser = nullptr;
};

class OptionsSnapshotsForm : public OptionsPage {
 public:
  explicit OptionsSnapshotsForm(wxWindow* parent, const wxSize& size = wxDefaultSize);
  static wxString ControllerOverridesText();

  wxCheckBox* m_checkControllerOverrides = nullptr;
  wxCheckBox* m_checkShowMachineState = nullptr;
  wxCheckBox* m_checkCompressSZX = nullptr;
  wxCheckBox* m_checkEmbedTapes = nullptr;
  wxCheckBox* m_checkCompressZ80 = nullptr;
};

class OptionsRecordingsForm : public OptionsPage {
 public:
  explicit OptionsRecordingsForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkGIFBorder = nullptr;
  wxCheckBox* m_checkGIFTransparency = nullptr;
  wxCheckBox* m_checkGIFSubWindow = nullptr;
  // These three form one line on the page: the text, a field limited to 1 to 50 that starts at 25,
  // and the unit.
  wxStaticText* m_labelGIFRate = nullptr;
  wxSpinCtrl* m_spinGIFRate = nullptr;
  wxStaticText* m_labelGIFRateUnit = nullptr;
  wxCheckBox* m_checkRZXCompress = nullptr;
  wxCheckBox* m_checkRZXLastFrame = nullptr;
  wxCheckBox* m_checkRZXRebuild = nullptr;
  // This tick box begins a sentence that the next two fields finish: its caption ends in "every",
  // then come the number, from 1 to 60, and "minutes".
  wxCheckBox* m_checkRZXRollbacks = nullptr;
  wxSpinCtrl* m_spinRollbackMinutes = nullptr;
  wxStaticText* m_labelRollbackUnit = nullptr;
  wxStaticText* m_labelAACRate = nullptr;
  wxChoice* m_choiceAACRate = nullptr;
  wxStaticText* m_labelAACRateUnit = nullptr;
  wxStaticText* m_labelVideoBitRate = nullptr;
  wxSpinCtrl* m_spinVideoBitRate = nullptr;
  wxStaticText* m_labelVideoBitRateUnit = nullptr;
  wxStaticText* m_labelVideoProfile = nullptr;
  wxChoice* m_choiceVideoProfile = nullptr;
  wxCheckBox* m_checkDestWidth = nullptr;
  wxSpinCtrl* m_spinDestWidth = nullptr;
  wxCheckBox* m_checkDestHeight = nullptr;
  wxSpinCtrl* m_spinDestHeight = nullptr;
  wxCheckBox* m_checkAVBorder = nullptr;
  wxButton* m_buttonDefaultBitRates = nullptr;
};
