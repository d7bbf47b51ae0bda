// The layouts of the messages window and the snippet editor: the commands
// a tool and a menu item share, the accelerators, the starting states and
// where the extra room goes.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "../gui_fixture.h"
#include "layouts/log_form.h"
#include "layouts/snippet_editor_form.h"
#include "media/code_editor.h"

namespace {

using namespace guitest;

// Each test shows a real frame, checks its menu bar, toolbar and controls, then enlarges it and
// checks which parts grow. WaitForShown has to come before the sizes are read, and WaitFor polls
// after the resize because a window system may apply it late. A menu item and a tool with the same
// id raise the same command, so one handler can serve both. Destroy only queues the deletion of a
// top-level window, which is why RunPendingEvents follows it.
TEST(LogFrameLayout, SharesCommandsAndStartsWithTheLuaBar) {
  auto* frame = new LogFrame(nullptr, wxID_ANY, "Velvane Messages");
  frame->Show();
  WaitForShown(frame);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(2), "&View");
  wxToolBar* tools = frame->GetToolBar();
  // A loop over a braced list needs one element type, so the stock ids, which are enumerators, are
  // cast to int.
  for (int id : {int(wxID_CLEAR), int(wxID_SAVE), int(wxID_COPY), log_form_id::kLuaBar}) {
    EXPECT_NE(bar->FindItem(id), nullptr) << id;
    EXPECT_NE(tools->FindById(id), nullptr) << id;
  }
  // The item labelled "Save As" carries wxID_SAVE, so a handler bound to wxID_SAVEAS would not
  // hear it.
  EXPECT_EQ(bar->FindItem(wxID_SAVEAS), nullptr);
  EXPECT_EQ(bar->FindItem(wxID_SAVE)->GetItemLabel(), "&Save As...\tCTRL-S");
  // The menu check and the tool's toggle are separate states despite the shared id: here the first
  // starts on and the second off.
  EXPECT_TRUE(bar->FindItem(log_form_id::kLuaBar)->IsChecked());
  EXPECT_FALSE(tools->GetToolState(log_form_id::kLuaBar));
  EXPECT_FALSE(bar->FindItem(log_form_id::kShowTimestamps)->IsChecked());
  EXPECT_FALSE(bar->FindItem(log_form_id::kShowHeaders)->IsChecked());
  auto* box = dynamic_cast<wxComboBox*>(frame->FindWindow(log_form_id::kLuaCommand));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCount(), 0u);
  EXPECT_TRUE(box->HasFlag(wxTE_PROCESS_ENTER));
  auto* view = dynamic_cast<wxTextCtrl*>(frame->FindWindow(log_form_id::kMessages));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->IsEditable());
  EXPECT_TRUE(view->IsMultiLine());

  // Growing the frame gives the height to the text and the width to the box.
  const wxSize viewBefore = view->GetSize();
  const wxSize boxBefore = box->GetSize();
  const wxSize buttonBefore = frame->FindWindow(log_form_id::kLuaClear)->GetSize();
  frame->SetSize(frame->GetSize() + wxSize(100, 80));
  frame->Layout();
  // Both directions must settle before the checks. A box 200 wide and a view 150 high, for
  // example, have to become 300 and 230. The same comparisons are repeated below so that a failure
  // prints the actual sizes.
  WaitFor([&] { return view->GetSize().y == viewBefore.y + 80 && box->GetSize().x == boxBefore.x + 100; }, 10,
          "the frame laid out larger");
  EXPECT_EQ(view->GetSize().y, viewBefore.y + 80);
  EXPECT_EQ(box->GetSize().x, boxBefore.x + 100);
  EXPECT_EQ(box->GetSize().y, boxBefore.y);
  EXPECT_EQ(frame->FindWindow(log_form_id::kLuaClear)->GetSize(), buttonBefore);
  frame->Destroy();
  RunPendingEvents();
}

TEST(SnippetEditorFormLayout, SharesCommandsAndFillsTheClientArea) {
  auto* frame = new SnippetEditorForm(nullptr);
  frame->Show();
  WaitForShown(frame);
  EXPECT_EQ(frame->GetTitle(), "Snippet Editor");
  wxMenuBar* bar = frame->GetMenuBar();
  wxToolBar* tools = frame->GetToolBar();
  for (int id : {snippet_form_id::kRun, snippet_form_id::kRunAtStartup, snippet_form_id::kRename,
                 snippet_form_id::kSaveAll, int(wxID_UNDO), int(wxID_REDO), int(wxID_CUT), int(wxID_COPY),
                 int(wxID_PASTE)}) {
    EXPECT_NE(bar->FindItem(id), nullptr) << id;
    EXPECT_NE(tools->FindById(id), nullptr) << id;
  }
  // Both sides must be check items, since an ordinary item or tool could not show whether the
  // option is on.
  EXPECT_TRUE(bar->FindItem(snippet_form_id::kRunAtStartup)->IsCheckable());
  EXPECT_EQ(tools->FindById(snippet_form_id::kRunAtStartup)->GetKind(), wxITEM_CHECK);
  EXPECT_FALSE(tools->GetToolState(snippet_form_id::kRunAtStartup));
  EXPECT_EQ(bar->FindItem(snippet_form_id::kRun)->GetItemLabel(), "&Run\tF5");
  EXPECT_EQ(bar->FindItem(snippet_form_id::kRename)->GetItemLabel(), "R&ename\tF2");
  EXPECT_EQ(bar->FindItem(snippet_form_id::kSaveAll)->GetItemLabel(), "Save &All\tCTRL-S");
  // GetItemLabel includes anything after a tab, so this also proves that the undo item declares no
  // accelerator.
  EXPECT_EQ(bar->FindItem(wxID_UNDO)->GetItemLabel(), "&Undo");
  EXPECT_EQ(tools->FindById(snippet_form_id::kResetSnippets), nullptr);
  auto* choice = dynamic_cast<wxChoice*>(frame->FindWindow(snippet_form_id::kSnippetChoice));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 0u);
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2);
  auto* editor = dynamic_cast<CodeEditor*>(frame->FindWindow(snippet_form_id::kEditor));
  ASSERT_NE(editor, nullptr);
  // The client area leaves out the frame's menu bar, toolbar and status bar, so equality means the
  // editor covers everything else.
  EXPECT_EQ(editor->GetSize(), frame->GetClientSize());
  const wxSize larger = frame->GetSize() + wxSize(60, 40);
  frame->SetSize(larger);
  frame->Layout();
  // The frame's own size is part of the condition because the editor already filled the client
  // area before the resize; that half alone could be true at once, with nothing resized yet.
  WaitFor([&] { return frame->GetSize() == larger && editor->GetSize() == frame->GetClientSize(); }, 10,
          "the editor to fill the larger frame");
  EXPECT_EQ(editor->GetSize(), frame->GetClientSize());
  frame->Destroy();
  RunPendingEvents();
}

}  // namespace
