#include "layouts/hex_dump_form.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

HexDumpForm::HexDumpForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  m_text = new wxStyledTextCtrl(this, hex_dump_form_id::kText, wxDefaultPosition, wxDefaultSize, 0,
                                wxEmptyString);
  m_text->SetUseTabs(true);
  m_text->SetTabWidth(4);
  m_text->SetIndent(4);
  m_text->SetTabIndents(false);
  m_text->SetBackSpaceUnIndents(false);
  m_text->SetViewEOL(false);
  m_text->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  m_text->SetMarginWidth(2, 0);
  m_text->SetIndentationGuides(wxSTC_IV_NONE);
  m_text->SetReadOnly(false);
  m_text->SetMarginWidth(1, 0);
  m_text->SetMarginWidth(0, 0);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS, *wxWHITE, *wxBLACK);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS, *wxWHITE, *wxBLACK);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUS, *wxWHITE, *wxBLACK);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUS, *wxWHITE, *wxBLACK);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY);
  m_text->MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY);
  m_text->SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  m_text->SetSelForeground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  sizer->Add(m_text, 1, wxEXPAND | wxALL, 5);

  SetSizer(sizer);
  Layout();
  Centre(wxBOTH);
}

HexDumpForm::~HexDumpForm() = default;
