// The layouts of the go-to, symbol and breakpoint dialogs before their
// dialogs fill them: sizes, empty lists, initial values and default buttons.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "layouts/debugger_goto_form.h"
#include "layouts/edit_breakpoint_form.h"
#include "layouts/select_symbol_form.h"
#include "../dialog_test_util.h"

namespace {

using guitest::Control;

// Three dialogs are built on the stack without a parent and are not shown, so the tests see just
// what the constructors leave behind. Controls are reached by window id through Control, while
// captions are looked up by text with HasStaticText. That helper walks the window tree depth first
// and stops at the first label equal to the whole text, so "Address" would not match "Address:".
// The tests share no state and can run in any order.
bool HasStaticText(wxWindow& parent, const wxString& label) {
  for (wxWindow* child : parent.GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == label) return true;
    if (HasStaticText(*child, label)) return true;
  }
  return false;
}

TEST(DebuggerForms, GoToLayoutKeepsItsGivenSize) {
  DebuggerGotoForm form(nullptr, wxID_ANY, "Go To Address", wxDefaultPosition, wxSize(452, 165));
  EXPECT_EQ(form.GetSize(), wxSize(452, 165));
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  auto* combo = Control<wxComboBox>(form, 1001);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 0u);
  EXPECT_EQ(combo->GetValue(), "");
  EXPECT_EQ(Control<wxChoice>(form, 1002)->GetCount(), 0u);
  EXPECT_EQ(Control<wxButton>(form, 1003)->GetLabel(), "&Symbol");
  EXPECT_FALSE(Control<wxCheckBox>(form, 1004)->GetValue());
  EXPECT_TRUE(HasStaticText(form, "65535"));
  EXPECT_TRUE(HasStaticText(form, "Address:"));
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(wxID_OK));
  EXPECT_NE(form.FindWindow(wxID_CANCEL), nullptr);
}

TEST(DebuggerForms, SymbolLayoutFitsItsContents) {
  DebuggerSelectSymbolForm form(nullptr, wxID_ANY, "Select Symbol");
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  auto* list = Control<wxListBox>(form, 1001);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0u);
  // Without the sort style, entries stay in the order they are inserted, so a row index can stand
  // for an insertion position.
  EXPECT_FALSE(list->HasFlag(wxLB_MULTIPLE) || list->HasFlag(wxLB_EXTENDED) || list->HasFlag(wxLB_SORT));
  auto* search = Control<wxSearchCtrl>(form, 1003);
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_TRUE(search->IsSearchButtonVisible());
  EXPECT_EQ(Control<wxCheckBox>(form, 1002)->GetLabel(), "&Hexadecimal");
  EXPECT_EQ(Control<wxCheckBox>(form, 1004)->GetLabel(), "Search Using &Regular Expression");
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(1005));
  EXPECT_NE(form.FindWindow(wxID_CANCEL), nullptr);
  // Fitted: every control lies inside the client area.
  const wxSize client = form.GetClientSize();
  // GetBottom is the last row inside the rectangle: a control at y 10 with height 20 gives 29,
  // which still fits a client height of 29 or more. GetRect counts from the control's parent, so
  // the comparison relies on the controls being direct children of the form.
  for (int id : {1001, 1002, 1003, 1004, 1005}) {
    const wxRect rect = form.FindWindow(id)->GetRect();
    EXPECT_LE(rect.GetBottom(), client.y) << id;
    EXPECT_LE(rect.GetRight(), client.x) << id;
  }
}

TEST(DebuggerForms, BreakpointLayoutStartsEmpty) {
  EditBreakpointForm form(nullptr, wxID_ANY, "", wxDefaultPosition, wxSize(461, 432));
  EXPECT_EQ(form.GetSize(), wxSize(461, 432));
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  // The id is streamed into each message because the loop would otherwise not tell which control
  // failed. A null choice ends the whole test, not just this round.
  for (int id : {1001, 1005, 1007, 1008}) {
    auto* choice = Control<wxChoice>(form, id);
    ASSERT_NE(choice, nullptr) << id;
    EXPECT_EQ(choice->GetCount(), 0u) << id;
  }
  for (int id : {1002, 1004, 1006, 1009}) {
    auto* text = Control<wxTextCtrl>(form, id);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_TRUE(text->IsEmpty()) << id;
    // A single-line field without this style leaves Enter to the dialog, where it presses the
    // default button checked below.
    EXPECT_FALSE(text->HasFlag(wxTE_PROCESS_ENTER) || text->IsMultiLine()) << id;
  }
  // The spin control is found by type among the siblings of choice 1008, not by id; with several,
  // the last would win.
  wxSpinCtrl* spin = nullptr;
  for (wxWindow* child : form.FindWindow(1008)->GetParent()->GetChildren()) {
    if (auto* s = dynamic_cast<wxSpinCtrl*>(child)) spin = s;
  }
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetMin(), 1);
  EXPECT_EQ(spin->GetMax(), 999999);
  EXPECT_EQ(spin->GetValue(), 2);
  // Wrapping joins the ends of the range: one step up from 999999 gives 1.
  EXPECT_TRUE(spin->HasFlag(wxSP_WRAP));
  EXPECT_TRUE(spin->HasFlag(wxSP_ARROW_KEYS));
  EXPECT_FALSE(Control<wxCheckBox>(form, 1011)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(form, 1012)->GetValue());
  EXPECT_EQ(Control<wxButton>(form, 1010)->GetLabel(), "Reset");
  EXPECT_EQ(Control<wxButton>(form, wxID_DELETE)->GetLabel(), "Delete");
  EXPECT_EQ(Control<wxButton>(form, 1013)->GetLabel(), "Go To");
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(wxID_OK));
  EXPECT_TRUE(HasStaticText(form, "Address Mask (0 to match all)"));
  EXPECT_TRUE(HasStaticText(form, "ROM / RAM Page"));
}

}  // namespace
