#pragma once

// What the window tests do to a dialog's or form's controls: a control
// found by its identifier, a button clicked and a list's selection read, as
// the toolkit would.

#include <wx/event.h>
#include <wx/listctrl.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace guitest {

// The window's child of the identifier as a T; null when there is none or
// it is of another kind.
template <class T>
T* Control(wxWindow& window, int id) {
  return dynamic_cast<T*>(window.FindWindow(id));
}

// Clicks the window's button of the identifier.
inline void Click(wxWindow& window, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(window.FindWindow(id));
  window.GetEventHandler()->ProcessEvent(event);
}

// The list's first selected row; -1 when none is.
inline long Selected(const wxListCtrl* list) {
  return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// The window's first direct child that is a T; null when there is none.
template <typename T>
T* FindChild(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
  }
  return nullptr;
}

// The texts of one column of a list, top to bottom.
inline std::vector<std::string> Column(const wxListCtrl* list, int column) {
  std::vector<std::string> texts;
  for (long i = 0; i < list->GetItemCount(); ++i) texts.push_back(list->GetItemText(i, column).utf8_string());
  return texts;
}

}  // namespace guitest
