// The layouts of the save-and-load-memory dialog and the poke manager
// before their dialogs fill them: what each starts with, the default
// button, and the size the list is given.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/textctrl.h>

#include "layouts/poke_selector_form.h"
#include "layouts/save_memory_form.h"
#include "../dialog_test_util.h"

namespace {

using guitest::Control;

TEST(MemoryIOForms, SaveMemoryLayout) {
  SaveMemoryForm form(nullptr);
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  ASSERT_NE(Control<wxChoice>(form, 1001), nullptr);
  EXPECT_EQ(Control<wxChoice>(form, 1001)->GetCount(), 0u);
  EXPECT_TRUE(Control<wxTextCtrl>(form, 1002)->IsEmpty());
  EXPECT_TRUE(Control<wxTextCtrl>(form, 1004)->IsEmpty());
  EXPECT_EQ(Control<wxButton>(form, 1003)->GetLabel(), "Symbol");
  EXPECT_TRUE(Control<wxCheckBox>(form, 1005)->GetValue());
  // Save, Load and OK side by side; "Load", made default last, is Enter.
  const int buttons[] = {wxID_SAVE, 1006, wxID_OK};
  const char* labels[] = {"Save", "Load", "OK"};
  int left = -1;
  for (int i = 0; i < 3; ++i) {
    auto* button = Control<wxButton>(form, buttons[i]);
    ASSERT_NE(button, nullptr) << labels[i];
    EXPECT_EQ(button->GetLabel(), labels[i]);
    EXPECT_GT(button->GetPosition().x, left) << labels[i];
    left = button->GetPosition().x;
  }
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(1006));
}

TEST(MemoryIOForms, PokeManagerLayout) {
  PokeSelectorForm form(nullptr, wxID_ANY, "Poke Manager", wxDefaultPosition, wxSize(480, 400));
  EXPECT_EQ(form.GetSize(), wxSize(480, 400));
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(form.GetMinSize().GetWidth(), 400);
  auto* list = Control<wxDataViewListCtrl>(form, 1001);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumnCount(), 0u);
  EXPECT_GE(list->GetSize().GetWidth(), 320);
  EXPECT_GE(list->GetSize().GetHeight(), 240);
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(wxID_APPLY));
  EXPECT_EQ(Control<wxButton>(form, wxID_APPLY)->GetLabel(), "Apply");
  EXPECT_EQ(Control<wxButton>(form, wxID_OK)->GetLabel(), "OK");
}

}  // namespace
