#include "layouts/select_tape_block_form.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

SelectTapeBlockForm::SelectTapeBlockForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, wxGetTranslation(title), pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* main = new wxBoxSizer(wxVERTICAL);

  m_staticTextPrompt = new wxStaticText(this, wxID_ANY,
                                        wxGetTranslation("Select one of the tape blocks below:"),
                                        wxDefaultPosition, wxDefaultSize, 0);
  m_staticTextPrompt->Wrap(-1);
  main->Add(m_staticTextPrompt, 0, wxALL, 5);

  m_listBoxBlocks = new wxListBox(this, select_tape_block_id::kBlockList, wxDefaultPosition,
                                  wxDefaultSize, 0, nullptr, wxLB_SINGLE);
  m_listBoxBlocks->SetMinSize(wxSize(400, 100));
  main->Add(m_listBoxBlocks, 0, wxALL | wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonOK = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
  m_buttonOK->SetDefault();
  buttons->Add(m_buttonOK, 0, wxALL, 5);
  m_buttonCancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
  buttons->Add(m_buttonCancel, 0, wxALL, 5);
  main->Add(buttons, 1, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(main);
  Layout();
  main->Fit(this);
  Centre(wxBOTH);
}
