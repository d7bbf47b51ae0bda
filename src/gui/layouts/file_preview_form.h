#pragma once

// FilePreviewForm: the layout of the file dialogs' extra control. An empty
// column on the left (the deriving preview puts its picture there) and a
// read-only text on the right, at least 420 by 256 pixels.

#include <wx/panel.h>

class wxBoxSizer;
class wxTextCtrl;

class FilePreviewForm : public wxPanel {
 public:
  FilePreviewForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
                  long style = wxTAB_TRAVERSAL, const wxString& name = wxEmptyString);
  ~FilePreviewForm() override = default;

 protected:
  wxBoxSizer* m_bSizerMain = nullptr;
  wxBoxSizer* m_bSizerPreview = nullptr;
  wxTextCtrl* m_textCtrlInfo = nullptr;
};
