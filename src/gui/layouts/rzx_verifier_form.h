#pragma once

// RZXVerifierForm: the layout of the RZX verifier dialog. An instruction
// line, the recording's screen beside a box of details, the "File:",
// "Snapshot:", "Total Frames:" and "Playback:" lines and the "Browse",
// "Verify" and "Cancel" buttons. The value texts start empty; the deriving
// dialog fills them and binds the buttons.

#include <wx/dialog.h>
#include <wx/intl.h>

class wxBoxSizer;
class wxButton;
class wxStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

class RZXVerifierForm : public wxDialog {
 public:
  RZXVerifierForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxString& title = _("RZX Verifier"), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
  ~RZXVerifierForm() override = default;

 protected:
  wxStaticText* m_staticTextPrompt = nullptr;
  wxStaticBoxSizer* m_sbSizerImage = nullptr;
  wxStaticBitmap* m_bitmapImage = nullptr;
  wxTextCtrl* m_textCtrlDetails = nullptr;
  wxBoxSizer* m_bSizerMiddle = nullptr;
  wxStaticText* m_staticTextFileLabel = nullptr;
  wxStaticText* m_staticTextFile = nullptr;
  wxStaticText* m_staticTextSnapshotLabel = nullptr;
  wxStaticText* m_staticTextSnapshot = nullptr;
  wxStaticText* m_staticTextFramesLabel = nullptr;
  wxStaticText* m_staticTextFrames = nullptr;
  wxStaticText* m_staticTextPlaybackLabel = nullptr;
  wxStaticText* m_staticTextPlayback = nullptr;
  wxButton* m_buttonBrowse = nullptr;
  wxButton* m_buttonVerify = nullptr;
  wxButton* m_buttonCancel = nullptr;
};
