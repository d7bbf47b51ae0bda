#pragma once

// Small builders the options page layouts share: a group box with its
// vertical sizer, and labels without wrapping.

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace options_form {

// A vertical static-box group titled with the translated text.
inline wxStaticBoxSizer* Group(wxWindow* parent, const char* title) {
  return new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, wxGetTranslation(title)),
                              wxVERTICAL);
}

inline wxStaticText* Label(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->Wrap(-1);
  return label;
}

// Makes the sizer the page's and lays the page out (and fits it to the
// sizer when asked).
inline void Finish(wxWindow* page, wxSizer* sizer, bool fit) {
  page->SetSizer(sizer);
  page->Layout();
  if (fit) sizer->Fit(page);
}

}  // namespace options_form
