/*
 * Puts an empty column and a read-only text side by side, then shrinks the panel around them.
 */
#include "file_preview_form.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

FilePreviewForm::FilePreviewForm(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  m_bSizerMain = new wxBoxSizer(wxHORIZONTAL);
  m_bSizerPreview = new wxBoxSizer(wxVERTICAL);
  m_bSizerMain->Add(m_bSizerPreview, 0, wxALIGN_CENTER_VERTICAL, 1);
  m_textCtrlInfo = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
  m_textCtrlInfo->SetMinSize(wxSize(420, 256));
  m_bSizerMain->Add(m_textCtrlInfo, 0, wxALL | wxEXPAND, 5);
  SetSizer(m_bSizerMain);
  Layout();
  // This replaces the size passed in: with the left column empty, 420 + 2 * 5 by 256 + 2 * 5 gives
  // 430 by 266.
  m_bSizerMain->Fit(this);
}
