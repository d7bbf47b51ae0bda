// The layouts of the microdrive windows: the commands a tool and a menu
// item share (and the one they do not), the starting states, and the
// sizes the frames and the sector grid start with.

#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "layouts/microdrive_form.h"
#include "layouts/microdrive_map_form.h"

namespace {

using namespace guitest;

TEST(MicrodriveLayouts, ControlFrameSharesCommandsButNotTheLock) {
  auto* frame = new MicrodriveControlForm(nullptr);
  RunPendingEvents();
  EXPECT_EQ(frame->GetSize(), wxSize(444, 348));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(1), "&Tools");
  auto* tools = FindChild<wxToolBar>(frame);
  ASSERT_NE(tools, nullptr);
  for (int id : {int(wxID_NEW), int(wxID_OPEN), microdrive_form_id::kEjectCartridge, microdrive_form_id::kQuickLoad,
                 microdrive_form_id::kViewMap}) {
    EXPECT_NE(bar->FindItem(id), nullptr) << id;
    EXPECT_NE(tools->FindById(id), nullptr) << id;
  }
  // The lock is a check item in the menu and a separate toggle tool.
  EXPECT_TRUE(bar->FindItem(microdrive_form_id::kLockCartridge)->IsCheckable());
  EXPECT_EQ(tools->FindById(microdrive_form_id::kLockCartridge), nullptr);
  EXPECT_EQ(tools->FindById(microdrive_form_id::kWriteProtect)->GetKind(), wxITEM_CHECK);
  auto* list = dynamic_cast<wxListCtrl*>(frame->FindWindow(microdrive_form_id::kUnitList));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_TRUE(list->HasFlag(wxLC_NO_SORT_HEADER));
  frame->Destroy();
}

TEST(MicrodriveLayouts, MapFrameStartsEmptyWithRoomForTheMap) {
  auto* frame = new MicrodriveMapForm(nullptr);
  frame->Show();
  WaitForShown(frame);
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  wxMenuItem* live = frame->GetMenuBar()->FindItem(microdrive_map_form_id::kLiveView);
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(live->IsChecked());
  EXPECT_EQ(live->GetHelp(), MicrodriveMapForm::FollowAccessText());
  EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_SAVEAS)->GetItemLabel(), "Save Selected File As\tCTRL-S");
  // The map's spacer is the first item of the body's top row.
  const wxSize client = frame->GetClientSize();
  EXPECT_GE(client.x, 256);
  EXPECT_GE(client.y, 180);
  frame->Destroy();
}

TEST(MicrodriveLayouts, SectorGridHasTenReadOnlyColumns) {
  MicrodriveDetails dialog(nullptr, "sectors");
  auto* grid = FindChild<wxGrid>(&dialog);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 5);
  ASSERT_EQ(grid->GetNumberCols(), 10);
  EXPECT_EQ(grid->GetColLabelValue(0), "Sector");
  EXPECT_EQ(grid->GetColLabelValue(9), "D-Chk");
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_EQ(grid->GetCellValue(0, 0), "");
}

}  // namespace
