// The layouts of the watch and system-variable windows and of the hex dump
// dialog: menus with their accelerators, the list styles, the sizes.

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include "layouts/hex_dump_form.h"
#include "layouts/watch_form.h"

namespace {

// Flags and key code of one menu shortcut, held by value so that tests can compare them after
// wxWidgets' own entry is gone.
struct Accel {
  int flags;
  int key;
};

// Looks an item up by id and tells three cases apart: {-1, -1} for no such item, {0, 0} for an
// item without a shortcut, otherwise the shortcut's own values.
Accel AccelOf(wxMenuBar* bar, int id) {
  wxMenuItem* item = bar->FindItem(id);
  if (item == nullptr) return {-1, -1};
  wxAcceleratorEntry* entry = item->GetAccel();
  if (entry == nullptr) return {0, 0};
  // GetAccel hands over a new object that the caller owns, so both values are copied out before
  // the delete.
  const Accel accel{entry->GetFlags(), entry->GetKeyCode()};
  delete entry;
  return accel;
}

TEST(WatchForms, MenusListsAndSizes) {
  auto* watch = new WatchForm(nullptr, "Watch", wxSize(500, 300));
  auto* vars = new ViewSysVarsForm(nullptr, "System Variables", wxSize(500, 300));
  wxMenuBar* wbar = watch->GetMenuBar();
  wxMenuBar* vbar = vars->GetMenuBar();
  ASSERT_EQ(wbar->GetMenuCount(), 3u);
  ASSERT_EQ(vbar->GetMenuCount(), 2u);

  // The same memory-tab items: ALT and a digit in one, CTRL in the other.
  const Accel watchTab1 = AccelOf(wbar, watch_form_id::kViewInMemoryTab1);
  EXPECT_EQ(watchTab1.flags, wxACCEL_ALT);
  EXPECT_EQ(watchTab1.key, '1');
  const Accel varsTab1 = AccelOf(vbar, sys_vars_form_id::kViewInMemoryTab1);
  EXPECT_EQ(varsTab1.flags, wxACCEL_CTRL);
  EXPECT_EQ(varsTab1.key, '1');
  EXPECT_EQ(AccelOf(wbar, watch_form_id::kDeleteWatch).key, WXK_DELETE);
  EXPECT_EQ(AccelOf(wbar, watch_form_id::kEditWatch).key, WXK_F2);
  // A key of 0 also proves that the item exists, since a missing one would give -1.
  EXPECT_EQ(AccelOf(wbar, watch_form_id::kDeleteAllWatches).key, 0);
  EXPECT_EQ(AccelOf(wbar, watch_form_id::kHexadecimal).key, 0);
  EXPECT_EQ(AccelOf(vbar, sys_vars_form_id::kHexadecimal).key, 'H');
  EXPECT_TRUE(wbar->FindItem(watch_form_id::kHexadecimal)->IsCheckable());
  EXPECT_TRUE(vbar->FindItem(sys_vars_form_id::kHexadecimal)->IsCheckable());
  // GetItemLabelText leaves out mnemonic marks and the shortcut text, so only the visible words
  // are compared.
  EXPECT_EQ(wbar->FindItem(watch_form_id::kDeleteAllWatches)->GetItemLabelText(), "Delete All Watches");

  // Only the watch list edits its labels.
  auto* wlist = dynamic_cast<wxListCtrl*>(watch->FindWindow(watch_form_id::kList));
  auto* vlist = dynamic_cast<wxListCtrl*>(vars->FindWindow(sys_vars_form_id::kList));
  ASSERT_NE(wlist, nullptr);
  ASSERT_NE(vlist, nullptr);
  EXPECT_TRUE(wlist->HasFlag(wxLC_EDIT_LABELS | wxLC_REPORT | wxLC_SINGLE_SEL));
  EXPECT_TRUE(vlist->HasFlag(wxLC_REPORT | wxLC_SINGLE_SEL));
  EXPECT_FALSE(vlist->HasFlag(wxLC_EDIT_LABELS));
  EXPECT_EQ(wlist->GetColumnCount(), 0);
  EXPECT_EQ(watch->GetSize(), wxSize(500, 300));
  EXPECT_TRUE(watch->HasFlag(wxRESIZE_BORDER));
  // Destroy may put off deleting a top-level window until idle time, so neither pointer is used
  // after this.
  watch->Destroy();
  vars->Destroy();
}

TEST(WatchForms, HexDumpDialogIsFixedInSize) {
  // Lives on the stack, so it goes at the end of the test without a Destroy call.
  HexDumpForm form(nullptr);
  EXPECT_EQ(form.GetSize(), wxSize(563, 386));
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  auto* text = dynamic_cast<wxStyledTextCtrl*>(form.FindWindow(hex_dump_form_id::kText));
  ASSERT_NE(text, nullptr);
  // Scintilla gives margin 1 a width by default, so zero here means the form cleared it.
  for (int margin = 0; margin < 3; ++margin) EXPECT_EQ(text->GetMarginWidth(margin), 0) << margin;
  EXPECT_FALSE(text->GetReadOnly());
}

}  // namespace
