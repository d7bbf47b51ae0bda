#pragma once

// A form's plain label: a static text at its natural size, never wrapped.

#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

inline wxStaticText* FormText(wxWindow* parent, const wxString& label = wxEmptyString) {
  auto* text = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0);
  text->Wrap(-1);
  return text;
}
