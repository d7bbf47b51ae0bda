#pragma once

// AboutForm: the layout of the About box. The logo beside a column of
// texts, a grid of credits (each library or tool a link to its site
// followed by its version), the "Developed using" line, the homepage link
// and an "OK" button. The named texts start empty; AboutDlg fills them.

#include <wx/dialog.h>

class wxHyperlinkCtrl;
class wxStaticBitmap;
class wxStaticText;

class AboutForm : public wxDialog {
 public:
  AboutForm(wxWindow* parent, wxWindowID id, const wxString& title,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = wxDEFAULT_DIALOG_STYLE);
  ~AboutForm() override = default;

 protected:
  wxStaticBitmap* m_bitmapLogo = nullptr;
  wxStaticText* m_staticTextProduct = nullptr;
  wxStaticText* m_staticTextBuildDate = nullptr;
  wxStaticText* m_staticTextNotice = nullptr;
  wxStaticText* m_staticTextMode = nullptr;
  wxStaticText* m_staticTextCompiler = nullptr;
  wxHyperlinkCtrl* m_linkWxWidgets = nullptr;
  wxStaticText* m_staticTextWxWidgets = nullptr;
  wxHyperlinkCtrl* m_linkWxFormBuilder = nullptr;
  wxStaticText* m_staticTextWxFormBuilder = nullptr;
  wxHyperlinkCtrl* m_linkLua = nullptr;
  wxStaticText* m_staticTextLua = nullptr;
  wxHyperlinkCtrl* m_linkSQLite = nullptr;
  wxStaticText* m_staticTextSQLite = nullptr;
  wxHyperlinkCtrl* m_linkBoost = nullptr;
  wxStaticText* m_staticTextBoost = nullptr;
  wxHyperlinkCtrl* m_linkZlib = nullptr;
  wxStaticText* m_staticTextZlib = nullptr;
  wxHyperlinkCtrl* m_linkCgif = nullptr;
  wxStaticText* m_staticTextCgif = nullptr;
  wxHyperlinkCtrl* m_linkTinyXML2 = nullptr;
  wxStaticText* m_staticTextTinyXML2 = nullptr;
  wxStaticText* m_staticTextDevelopedUsing = nullptr;
  wxHyperlinkCtrl* m_linkSourceControl = nullptr;
  wxStaticText* m_staticTextVisit = nullptr;
  wxHyperlinkCtrl* m_linkHomepage = nullptr;
  wxButton* m_buttonOK = nullptr;
};
