#pragma once

// What the options tests do to the dialog's controls: clicks and choices
// sent as the toolkit sends them, and a page found by its index.

#include <cstddef>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "options/options_dialog.h"

namespace guitest {

inline void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void ClickCheck(wxCheckBox* check, bool value) {
  check->SetValue(value);
  wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
  event.SetEventObject(check);
  event.SetInt(value ? 1 : 0);
  check->GetEventHandler()->ProcessEvent(event);
}

inline void Choose(wxChoice* choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->GetEventHandler()->ProcessEvent(event);
}

template <typename Page>
Page* PageOf(Options& dialog, std::size_t index) {
  auto* page = dynamic_cast<Page*>(dialog.Page(index));
  EXPECT_NE(page, nullptr) << index;
  return page;
}

}  // namespace guitest
