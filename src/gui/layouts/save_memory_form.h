#pragma once

// SaveMemoryForm: the layout of the dialog that saves an area of memory to
// a file or loads a file into one. A prompt, the machine's memory range and
// paged-RAM address, the area choice with the start address (and its
// "Symbol" button) and the length, the ".hex" start-address box, and the
// "Save", "Load" and "OK" buttons. The deriving dialog fills the texts,
// hides what its mode does not use and binds the ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class SaveMemoryForm : public wxDialog {
 public:
  enum : int {
    kAreaChoiceId = 1001,
    kStartFieldId = 1002,
    kSymbolButtonId = 1003,
    kLengthFieldId = 1004,
    kHexStartBoxId = 1005,
    kLoadButtonId = 1006,
  };

  SaveMemoryForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxDEFAULT_DIALOG_STYLE);
  ~SaveMemoryForm() override;

 protected:
  wxStaticText* m_promptText = nullptr;
  wxStaticText* m_rangeLabel = nullptr;
  wxStaticText* m_rangeValue = nullptr;
  wxStaticText* m_pagedLabel = nullptr;
  wxStaticText* m_pagedValue = nullptr;
  wxStaticText* m_areaLabel = nullptr;
  wxChoice* m_areaChoice = nullptr;
  wxStaticText* m_startLabel = nullptr;
  wxTextCtrl* m_startField = nullptr;
  wxButton* m_symbolButton = nullptr;
  wxStaticText* m_lengthLabel = nullptr;
  wxTextCtrl* m_lengthField = nullptr;
  wxCheckBox* m_hexStartBox = nullptr;
  wxButton* m_saveButton = nullptr;
  wxButton* m_loadButton = nullptr;
  wxButton* m_okButton = nullptr;
};
