// The layouts of the registers window and the poke-memory dialog before
// their windows fill them: fixed size, menus, field limits, placeholders,
// disabled state boxes, ranges and the default button.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "layouts/assembler_form.h"
#include "layouts/debugger_regs_form.h"
#include "../dialog_test_util.h"

namespace {

using guitest::Control;

// The static text right after the one labelled `label` (its value).
wxString ValueAfter(wxWindow& parent, const wxString& label) {
  // Set when a caption matches and used up by the very next child: with children "IM:" and "0",
  // the first sets it and the second is returned.
  bool next = false;
  for (wxWindow* child : parent.GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      if (next) return text->GetLabel();
      next = text->GetLabel() == label;
    } else if (next) {
      // Another kind of control directly after the caption gets its own marker, so a failed
      // comparison tells this case from a missing caption.
      return "<not a text>";
    }
  }
  // Reached when no direct child has the label, or when the matching one is the last child.
  return "<missing>";
}

// Deriving from the layout lets the tests reach its panel and state boxes through members instead
// of ids.
class RegsForm : public DebuggerRegs {
 public:
  RegsForm() : DebuggerRegs(nullptr, wxID_ANY, "Z80 Registers") {}
  wxPanel* Panel() { return m_panel; }
  // Index 0 is the halted box and 1 the post-EI box; any other index gives the wait box, so
  // callers keep to 0 to 2.
  wxCheckBox* State(int i) { return i == 0 ? m_haltedCheck : i == 1 ? m_postEiCheck : m_waitCheck; }
};

TEST(RegsPokeForms, RegistersLayout) {
  auto* form = new RegsForm();
  EXPECT_FALSE(form->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(form->HasFlag(wxMINIMIZE_BOX));
  EXPECT_FALSE(form->HasFlag(wxMAXIMIZE_BOX));
  wxMenuBar* bar = form->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(bar->FindItem(wxID_CLOSE), nullptr);
  wxMenuItem* hex = bar->FindItem(1001);
  ASSERT_NE(hex, nullptr);
  EXPECT_TRUE(hex->IsCheckable());
  wxMenuItem* refresh = bar->FindItem(wxID_REFRESH);
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->GetItemLabel(), "Refresh\tF5");

  // The ids are consecutive and both ends count, which makes fourteen fields.
  for (int id = 1002; id <= 1015; ++id) {
    auto* field = Control<wxTextCtrl>(*form, id);
    ASSERT_NE(field, nullptr) << id;
    EXPECT_EQ(field->GetValue(), "") << id;
    EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER)) << id;
  }
  auto* pc = Control<wxTextCtrl>(*form, 1002);
  // Filling the field to exactly 64 shows that the limit is not lower, and the extra character
  // shows that it is not higher. Only this field's limit is probed.
  pc->SetFocus();
  pc->WriteText(wxString('7', 64));
  EXPECT_EQ(pc->GetValue().length(), 64u);
  pc->WriteText("7");
  EXPECT_EQ(pc->GetValue().length(), 64u) << "a 65th character is refused";

  // These nine boxes accept clicks, unlike the three state boxes below, which are disabled and can
  // only display.
  for (int id = 1016; id <= 1024; ++id) {
    ASSERT_NE(Control<wxCheckBox>(*form, id), nullptr) << id;
    EXPECT_TRUE(Control<wxCheckBox>(*form, id)->IsEnabled()) << id;
  }
  EXPECT_EQ(Control<wxCheckBox>(*form, 1016)->GetToolTipText(), "Sign flag");
  EXPECT_EQ(Control<wxCheckBox>(*form, 1023)->GetToolTipText(), "Carry flag");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(form->State(i)->IsEnabled()) << i;
    EXPECT_FALSE(form->State(i)->GetValue()) << i;
  }
  // Ties the member to its id, which follows directly on the last box of the loop above.
  EXPECT_EQ(form->State(2)->GetId(), 1025);
  // The values are found by their place after a caption, so the order in which the panel's
  // children are created matters: a control added between the two would make this fail.
  EXPECT_EQ(ValueAfter(*form->Panel(), "IM:"), "0");
  EXPECT_EQ(ValueAfter(*form->Panel(), "INT Vector:"), "0000");
  EXPECT_EQ(ValueAfter(*form->Panel(), "IFF2:"), "0");
  EXPECT_EQ(ValueAfter(*form->Panel(), "WZ:"), "0000");
  EXPECT_EQ(ValueAfter(*form->Panel(), "Affected Flags:"), "Yes");
  form->Destroy();
}

TEST(RegsPokeForms, PokeLayout) {
  AssemblerForm form(nullptr, "Poke Memory");
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  auto* address = Control<wxSpinCtrl>(form, 1001);
  auto* value = Control<wxSpinCtrl>(form, 1005);
  ASSERT_NE(address, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(address->GetValue(), 0);
  // The maximums are the largest 16-bit address and the largest byte. With wrapping, a step up
  // from 255 returns to the minimum.
  EXPECT_EQ(address->GetMax(), 65535);
  EXPECT_EQ(value->GetMax(), 255);
  EXPECT_TRUE(address->HasFlag(wxSP_WRAP));
  EXPECT_TRUE(value->HasFlag(wxSP_WRAP));
  // Passes when one or neither button is on; both on would mean that they do not exclude each
  // other.
  EXPECT_FALSE(Control<wxRadioButton>(form, 1004)->GetValue() &&
               Control<wxRadioButton>(form, 1006)->GetValue());
  EXPECT_EQ(Control<wxTextCtrl>(form, 1003)->GetValue(), "");
  EXPECT_FALSE(Control<wxCheckBox>(form, 1008)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(form, 1009)->GetValue());
  EXPECT_EQ(Control<wxButton>(form, 1002)->GetLabel(), "Symbol");
  EXPECT_EQ(form.GetDefaultItem(), form.FindWindow(1007)) << "Poke, not OK, is the default";
  EXPECT_NE(form.FindWindow(wxID_OK), nullptr);
}

}  // namespace
