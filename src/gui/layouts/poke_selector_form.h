#pragma once

// PokeSelectorForm: the layout of the "Poke Manager" dialog. A heading (the
// loaded poke file), the instruction, the list of trainers and the "Apply"
// and "OK" buttons. The deriving dialog gives the list its model and
// columns and binds the ids.

#include <wx/dialog.h>

class wxButton;
class wxDataViewListCtrl;
class wxStaticText;

class PokeSelectorForm : public wxDialog {
 public:
  enum : int { kTrainerListId = 1001 };

  PokeSelectorForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(480, 400),
                   long style = wxDEFAULT_DIALOG_STYLE);
  ~PokeSelectorForm() override;

 protected:
  wxStaticText* m_headingText = nullptr;
  wxStaticText* m_instructionText = nullptr;
  wxDataViewListCtrl* m_trainerList = nullptr;
  wxButton* m_applyButton = nullptr;
  wxButton* m_okButton = nullptr;
};
