// The find, replace and write memory layout before its dialog fills it:
// the fields pass Enter on, Cancel is the stock id Escape presses, the
// action button is the default one, the mode buttons form one group, and
// the dialog is fitted round a grid at least 300 pixels wide.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "layouts/memory_find_form.h"
#include "../dialog_test_util.h"

namespace {

using guitest::Control;

TEST(MemoryFindForm, ControlsStartEmptyAndTheDialogFitsThem) {
  DebuggerMemFindForm form(nullptr, wxID_ANY, "");
  for (int id : {1001, 1003, 1004, 1005}) {
    auto* field = Control<wxTextCtrl>(form, id);
    ASSERT_NE(field, nullptr) << id;
    EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER)) << id;
    EXPECT_TRUE(field->IsEmpty()) << id;
  }
  EXPECT_EQ(Control<wxButton>(form, 1002)->GetLabel(), "Symbol");
  EXPECT_EQ(Control<wxButton>(form, wxID_CANCEL)->GetLabel(), "Cancel");
  EXPECT_EQ(Control<wxButton>(form, 1010)->GetLabel(), "Write");
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(1010));
  EXPECT_FALSE(Control<wxCheckBox>(form, 1009)->GetValue());
  EXPECT_EQ(Control<wxCheckBox>(form, 1009)->GetLabel(), "Case Sensitive");

  auto* find = Control<wxRadioButton>(form, 1006);
  auto* replace = Control<wxRadioButton>(form, 1007);
  auto* write = Control<wxRadioButton>(form, 1008);
  ASSERT_TRUE(find && replace && write);
  EXPECT_EQ(replace->GetLabel(), "Find / Replace");
  write->SetValue(true);
  replace->SetValue(true);
  EXPECT_FALSE(write->GetValue()) << "one group";
  EXPECT_FALSE(find->GetValue());

  const wxSize client = form.GetClientSize();
  EXPECT_GE(client.x, 300);
  for (int id : {1001, 1002, 1005, 1008, 1009, 1010, int(wxID_CANCEL)}) {
    const wxRect rect = form.FindWindow(id)->GetRect();
    EXPECT_LE(rect.GetBottom(), client.y) << id;
    EXPECT_LE(rect.GetRight(), client.x) << id;
  }
}

}  // namespace
