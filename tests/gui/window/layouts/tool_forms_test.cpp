// The layouts of the keyboard-assist dialog and the calculator before
// their windows fill them: given sizes, initial values, the default
// button, the read-only fields and the calculator's limits.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "layouts/calculator_form.h"
#include "layouts/keyboard_assist_form.h"
#include "../dialog_test_util.h"

namespace {

using guitest::Control;

// Checks a dialog and a frame as their constructors leave them, without showing either; the dialog
// lives on the stack, the frame on the heap until Destroy. Controls are fetched by id, and those
// without a known id are covered by counting. StaticTexts adds 1 for each direct child that is a
// static text and does not descend, so a label inside a nested panel would not count.
int StaticTexts(wxWindow& parent) {
  int count = 0;
  for (wxWindow* child : parent.GetChildren()) count += dynamic_cast<wxStaticText*>(child) != nullptr;
  return count;
}

TEST(ToolForms, KeyboardAssistLayout) {
  KeyboardAssistForm form(nullptr, wxID_ANY, "Keyboard Assist", wxDefaultPosition, wxSize(384, 191));
  EXPECT_EQ(form.GetSize(), wxSize(384, 191));
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  auto* combo = Control<wxComboBox>(form, 1001);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 0u);
  auto* sendAs = Control<wxTextCtrl>(form, 1002);
  ASSERT_NE(sendAs, nullptr);
  EXPECT_FALSE(sendAs->IsEditable());
  EXPECT_TRUE(Control<wxCheckBox>(form, 1003)->GetValue());
  EXPECT_EQ(Control<wxCheckBox>(form, 1003)->GetLabel(), "Follow with ENTER");
  // Enter presses "Send"; "Cancel" has the stock id.
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(1004));
  EXPECT_EQ(Control<wxButton>(form, 1004)->GetLabel(), "Send");
  ASSERT_NE(Control<wxButton>(form, 5101), nullptr);
  EXPECT_EQ(Control<wxButton>(form, 5101)->GetLabel(), "Cancel");
  // The captions are not looked up one by one; the total catches one that is added or lost.
  EXPECT_EQ(StaticTexts(form), 3);
}

TEST(ToolForms, CalculatorLayout) {
  auto* form = new CalculatorForm(nullptr, wxID_ANY, "Calculator", wxDefaultPosition, wxSize(358, 227));
  EXPECT_EQ(form->GetSize(), wxSize(358, 227));
  EXPECT_FALSE(form->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_TRUE(form->HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(form->GetMinSize().GetWidth(), 300);
  // A height of -1 means that no minimum is set, so only the width is held to at least 300.
  EXPECT_EQ(form->GetMinSize().GetHeight(), -1);

  auto* input = Control<wxTextCtrl>(*form, 1002);
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_TRUE(input->IsEditable());
  // At most 512 characters are typed.
  input->SetFocus();
  // The field is filled exactly to its limit first. The extra character is an 8, so comparing the
  // whole text shows that it was neither appended nor put in place of a 7.
  input->WriteText(wxString('7', 512));
  EXPECT_EQ(input->GetValue().length(), 512u);
  input->WriteText("8");
  EXPECT_EQ(input->GetValue(), wxString('7', 512));
  int readOnly = 0;
  for (wxWindow* child : form->GetChildren()) {
    // Each field other than the input adds 1 if it is read-only, so making one of them editable
    // would lower the total to 2.
    if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && text != input) readOnly += !text->IsEditable();
  }
  EXPECT_EQ(readOnly, 3);
  EXPECT_EQ(StaticTexts(*form), 4);

  wxMenuBar* bar = form->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  wxMenuItem* symbol = bar->FindItem(1001);
  ASSERT_NE(symbol, nullptr);
  // GetItemLabelText strips the mnemonic and the accelerator, so this comparison leaves both open.
  EXPECT_EQ(symbol->GetItemLabelText(), "Insert Symbol");
  EXPECT_EQ(symbol->GetHelp(), "Insert a symbol at the cursor");
  ASSERT_NE(bar->FindItem(wxID_CLOSE), nullptr);
  ASSERT_NE(form->GetStatusBar(), nullptr);
  EXPECT_EQ(form->GetStatusBar()->GetId(), 1003);
  form->Destroy();
}

}  // namespace
