// The layouts of the RZX verifier and the RZX studio: sizes, the starting
// states of the commands and the empty value labels.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>

#include "layouts/rzx_studio_form.h"
#include "layouts/rzx_verifier_form.h"

namespace {

// Derives from the form to reach its controls, which are not public. The form has no parent and is
// never shown; the checks read what its constructor set up.
class VerifierLayout : public RZXVerifierForm {
 public:
  VerifierLayout() : RZXVerifierForm(nullptr) {}
  void Check() {
    EXPECT_EQ(GetTitle(), "RZX Verifier");
    // Compared with what the sizer asks for, not with fixed numbers, since text sizes differ
    // between systems.
    EXPECT_EQ(GetSize(), GetSizer()->ComputeFittingWindowSize(this)) << "fitted to its contents";
    EXPECT_EQ(GetDefaultItem(), m_buttonVerify) << "Enter presses Verify";
    EXPECT_EQ(m_buttonCancel->GetId(), wxID_CANCEL);
    for (wxStaticText* value : {m_staticTextFile, m_staticTextSnapshot, m_staticTextFrames, m_staticTextPlayback}) {
      EXPECT_TRUE(value->GetLabel().empty());
    }
    EXPECT_EQ(m_bitmapImage->GetSize(), wxSize(256, 192));
  }
};

// Checks the studio's form in the same way, but against a fixed size.
class StudioLayout : public RZXStudioForm {
 public:
  StudioLayout() : RZXStudioForm(nullptr) {}
  void Check() {
    EXPECT_EQ(GetTitle(), "RZX Studio");
    EXPECT_EQ(GetSize(), wxSize(558, 450));
    EXPECT_EQ(GetMenuBar()->GetMenuCount(), 2u);
    // The casts give all the values one type, which the loop over a braced list needs.
    for (int id : {1001, 1002, static_cast<int>(wxID_STOP), 1003, 1004, 1005, 1006,
                   static_cast<int>(wxID_REVERT), static_cast<int>(wxID_CLOSE), 1007, 1008}) {
      EXPECT_TRUE(GetMenuBar()->IsEnabled(id)) << id;
    }
    // Delete alone starts disabled in the form.
    EXPECT_FALSE(GetMenuBar()->IsEnabled(wxID_DELETE));
    EXPECT_EQ(m_menuTools->GetMenuItemCount(), 2u);
    for (wxStaticText* value : {m_staticTextStatus, m_staticTextStarted, m_staticTextDuration, m_staticTextRollbacks}) {
      EXPECT_TRUE(value->GetLabel().empty());
    }
    EXPECT_EQ(m_statusBar->GetFieldsCount(), 1);
    EXPECT_EQ(m_buttonAddRollback->GetId(), 1010);
  }
};

TEST(RZXLayoutTest, VerifierAndStudioForms) {
  auto* verifier = new VerifierLayout();
  verifier->Check();
  // Destroy, not delete: wxWidgets frees a top-level window later, once its pending events are
  // handled.
  verifier->Destroy();
  auto* studio = new StudioLayout();
  studio->Check();
  studio->Destroy();
}

}  // namespace
