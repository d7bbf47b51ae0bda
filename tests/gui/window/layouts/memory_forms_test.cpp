// The memory window's layouts before their windows fill them: ids, menu
// labels with their accelerators, check items, and the tab's controls.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "layouts/memory_form.h"

namespace {

// Both tests build the frame on the heap, inspect it without showing it and end with Destroy. The
// first finds the notebook by type and compares the menu items with a table of ids, labels and
// kinds. The second puts a page panel into a frame and checks its controls by id, then its rows by
// their position in the sizer.
TEST(MemoryForms, FrameMenusAndNotebook) {
  auto* form = new DebuggerMemForm(nullptr, 1001, "Memory", wxDefaultPosition, wxSize(500, 300));
  EXPECT_EQ(form->GetId(), 1001);
  EXPECT_EQ(form->GetSize(), wxSize(500, 300));
  // The frame's own id is 1001 too, so the notebook is looked for among
  // its children.
  wxNotebook* notebook = nullptr;
  // FindWindow tests the window it is called on first, so asking the frame for 1001 would return
  // the frame itself.
  for (wxWindow* child : form->GetChildren()) {
    if (auto* found = dynamic_cast<wxNotebook*>(child)) notebook = found;
  }
  ASSERT_NE(notebook, nullptr);
  EXPECT_EQ(notebook->GetId(), 1001);
  EXPECT_EQ(notebook->GetPageCount(), 0u);
  wxMenuBar* bar = form->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  EXPECT_EQ(bar->GetMenuLabelText(2), "View");
  // The label is compared in full, accelerator included, and check tells whether the item can be
  // ticked. The row for 1009, for example, expects "Full Address" to be checkable and to start
  // unticked.
  struct Item {
    int id;
    const char* label;
    bool check;
  };
  const Item items[] = {{5001, "Close", false},          {1002, "Find Memory\tCTRL+F", false},
                        {1005, "Poke Memory\tCTRL+P", false}, {1006, "Edit Tab Name", false},
                        {1007, "Go To Address\tCTRL-G", false}, {1009, "Full Address", true},
                        {1013, "Clear Changes After 5 Seconds", true}, {1014, "Clear Changed Memory", false},
                        {1015, "Update While Running", true}, {5123, "Refresh", false}};
  for (const Item& item : items) {
    wxMenuItem* found = bar->FindItem(item.id);
    ASSERT_NE(found, nullptr) << item.id;
    EXPECT_EQ(found->GetItemLabel(), item.label);
    EXPECT_EQ(found->IsCheckable(), item.check) << item.id;
    // Only check items have a ticked state to start with, so the others skip this.
    if (item.check) {
      EXPECT_FALSE(found->IsChecked());
    }
  }
  // Item 1012 is not in the table, so only its help text is compared.
  EXPECT_EQ(bar->FindItem(1012)->GetHelp(), "Highlight memory that has changed since the last execution");
  EXPECT_EQ(bar->FindItem(1001), nullptr);
  form->Destroy();
}

TEST(MemoryForms, TabRowStatusAndDumpArea) {
  auto* form = new DebuggerMemForm(nullptr);
  // The frame owns the panel as its child, so destroying the frame at the end deletes both.
  auto* panel = new DebuggerMemPageForm(form, wxID_ANY, wxDefaultPosition, wxSize(500, 300));
  EXPECT_EQ(panel->GetSize(), wxSize(500, 300));
  auto* address = dynamic_cast<wxTextCtrl*>(panel->FindWindow(1001));
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(address->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_TRUE(address->IsEmpty());
  EXPECT_EQ(dynamic_cast<wxChoice*>(panel->FindWindow(1002))->GetCount(), 0u);
  EXPECT_EQ(dynamic_cast<wxChoice*>(panel->FindWindow(1003))->GetCount(), 0u);
  auto* follow = dynamic_cast<wxCheckBox*>(panel->FindWindow(1004));
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->GetLabel(), "Follow");
  EXPECT_FALSE(follow->GetValue());
  EXPECT_EQ(dynamic_cast<wxButton*>(panel->FindWindow(1005))->GetLabel(), "Symbol");
  // Three rows: the controls, the status line, the empty dump area.
  ASSERT_EQ(panel->GetSizer()->GetItemCount(), 3u);
  // Items count from 0, so 2 is the third row. GetSizer gives null when an item holds a window or
  // a spacer, so the assertion also proves that the row is a nested sizer.
  wxSizer* dumpArea = panel->GetSizer()->GetItem(2)->GetSizer();
  ASSERT_NE(dumpArea, nullptr);
  EXPECT_EQ(dumpArea->GetItemCount(), 0u);
  // A proportion above 0 gives the row a share of the spare room; with 0 it would stay at its
  // minimum.
  EXPECT_EQ(panel->GetSizer()->GetItem(2)->GetProportion(), 1);
  form->Destroy();
}

}  // namespace
