/*
 * Builds the About box from the top down as nested sizers under one vertical sizer: logo and
 * texts, the credits grid, the tool line, the homepage line and the button. Small helpers create
 * the links, texts and rules as children of the dialog, which destroys them with itself. The
 * constructor does all the work, and the control pointers it stores let a deriving class set the
 * texts left empty. Filling them later can change the size needed, as the dialog is fitted here
 * while they are still empty.
 */
#include "layouts/about_form.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "layouts/form_pictures.h"

namespace {

// Same flags as the wxWidgets default link style except for left instead of centred alignment. The
// context menu flag lets the user copy the address.
constexpr long kLinkStyle = wxHL_CONTEXTMENU | wxNO_BORDER | wxHL_ALIGN_LEFT;

// The label is looked up in the message catalogue at run time, while the address is passed as it
// is. Tools that extract strings from literal _() calls do not see labels passed through this
// parameter.
wxHyperlinkCtrl* Link(wxWindow* parent, const char* label, const char* url) {
  return new wxHyperlinkCtrl(parent, wxID_ANY, _(label), url, wxDefaultPosition, wxDefaultSize,
                             kLinkStyle);
}

wxStaticText* Text(wxWindow* parent, const wxString& label = wxEmptyString) {
  return new wxStaticText(parent, wxID_ANY, label);
}

wxStaticLine* Rule(wxWindow* parent) {
  return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
}

// The program's own logo, built into the program.
wxBitmap LoadLogo() { return form_pictures::Drawn("resources/logo.png"); }

}  // namespace

AboutForm::AboutForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  // Default sizes set no minimum or maximum, so the Fit at the end is free to choose the size.
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  m_bitmapLogo = new wxStaticBitmap(this, wxID_ANY, LoadLogo());
  top->Add(m_bitmapLogo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_staticTextProduct = Text(this);
  column->Add(m_staticTextProduct, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  m_staticTextBuildDate = Text(this);
  column->Add(m_staticTextBuildDate, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  m_staticTextNotice = Text(this, _("Free software: no warranty is given or implied."));
  column->Add(m_staticTextNotice, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  // In a vertical sizer wxEXPAND stretches across the width, which is what gives the line its
  // length, since it is created with the default size.
  column->Add(Rule(this), 0, wxEXPAND | wxALL, 5);
  m_staticTextMode = Text(this);
  column->Add(m_staticTextMode, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  m_staticTextCompiler = Text(this);
  column->Add(m_staticTextCompiler, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 1);
  top->Add(column, 1, wxALIGN_CENTER_VERTICAL, 0);
  outer->Add(top, 1, wxEXPAND, 0);

  outer->Add(Rule(this), 0, wxEXPAND | wxALL, 5);

  // Zero rows means the count follows from the cells: sixteen cells in four columns give four
  // rows. A plain grid sizer makes all cells as large as the largest, so one long version text
  // widens every column.
  auto* grid = new wxGridSizer(0, 4, 0, 0);
  // Cells fill from left to right in call order, so each link must be directly followed by its
  // text, two such pairs to a row. Skipping one call would shift everything after it by a column.
  const auto cell = [grid](wxWindow* w, int align) { grid->Add(w, 0, align | wxRIGHT, 5); };
  const int rightMiddle = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
  const int leftMiddle = wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
  const int leftTop = wxALIGN_LEFT | wxALIGN_TOP;
  const int rightTop = wxALIGN_RIGHT | wxALIGN_TOP;
  m_linkWxWidgets = Link(this, "wxWidgets", "https://www.wxwidgets.org/");
  m_staticTextWxWidgets = Text(this);
  m_linkWxFormBuilder = Link(this, "wxFormBuilder", "https://github.com/wxFormBuilder/wxFormBuilder");
  m_staticTextWxFormBuilder = Text(this);
  cell(m_linkWxWidgets, rightMiddle);
  cell(m_staticTextWxWidgets, leftMiddle);
  cell(m_linkWxFormBuilder, leftTop);
  cell(m_staticTextWxFormBuilder, leftTop);
  m_linkLua = Link(this, "Lua", "https://www.lua.org/");
  m_staticTextLua = Text(this);
  m_linkSQLite = Link(this, "SQLite", "https://www.sqlite.org/");
  m_staticTextSQLite = Text(this);
  cell(m_linkLua, rightMiddle);
  cell(m_staticTextLua, leftMiddle);
  cell(m_linkSQLite, rightMiddle);
  cell(m_staticTextSQLite, leftMiddle);
  m_linkBoost = Link(this, "Boost", "https://www.boost.org/");
  m_staticTextBoost = Text(this);
  m_linkZlib = Link(this, "zlib", "https://zlib.net/");
  m_staticTextZlib = Text(this);
  cell(m_linkBoost, rightMiddle);
  cell(m_staticTextBoost, leftMiddle);
  cell(m_linkZlib, rightMiddle);
  cell(m_staticTextZlib, leftTop);
  m_linkCgif = Link(this, "cgif", "https://github.com/dloebl/cgif");
  m_staticTextCgif = Text(this);
  m_linkTinyXML2 = Link(this, "TinyXML2", "https://github.com/leethomason/tinyxml2");
  m_staticTextTinyXML2 = Text(this);
  cell(m_linkCgif, rightTop);
  cell(m_staticTextCgif, leftTop);
  cell(m_linkTinyXML2, rightTop);
  cell(m_staticTextTinyXML2, leftTop);
  outer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  auto* developed = new wxBoxSizer(wxHORIZONTAL);
  m_staticTextDevelopedUsing = Text(this, _("Developed using"));
  developed->Add(m_staticTextDevelopedUsing, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
  m_linkSourceControl = Link(this, "Fossil Source Code Management", "https://fossil-scm.org/");
  developed->Add(m_linkSourceControl, 0, wxALL, 5);
  outer->Add(developed, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  outer->Add(Rule(this), 0, wxEXPAND | wxALL, 5);

  auto* home = new wxBoxSizer(wxHORIZONTAL);
  // The trailing space belongs to the catalogue key, so a translation is found only if its source
  // string has it too.
  m_staticTextVisit = Text(this, _("Visit the "));
  home->Add(m_staticTextVisit, 0, wxALL, 1);
  m_linkHomepage = Link(this, "Velvane homepage", "https://velvane.harrowmere.example/");
  home->Add(m_linkHomepage, 0, wxALL, 1);
  outer->Add(home, 0, wxALIGN_CENTER_HORIZONTAL, 0);

  // wxID_OK lets wxDialog close itself on a click without a handler here.
  m_buttonOK = new wxButton(this, wxID_OK, _("OK"));
  outer->Add(m_buttonOK, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  // SetSizer hands the whole sizer tree to the dialog, which deletes it. Fit then shrinks or grows
  // the window to the contents, so the size passed to the constructor does not last.
  SetSizer(outer);
  Layout();
  outer->Fit(this);
}
