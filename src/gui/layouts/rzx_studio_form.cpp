/*
 * Builds the window in its constructor: first the two menus, then a sizer tree with the state
 * lines above the preview and the list, and last the status bar. No event is bound here; commands
 * are told apart only by their ids, some stock wxID values and some plain numbers from 1001 to
 * 1010. A derived class reaches the controls through the protected members, which are all set by
 * the time its own constructor body runs.
 */
#include "layouts/rzx_studio_form.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "layouts/form_text.h"

namespace {

// Translates label and help at run time, so callers pass plain literals without _(). The menu
// takes ownership of the new item. wxFrame shows the help text in its status bar while the item is
// highlighted.
void StudioItem(wxMenu* menu, int id, const char* label, const char* help) {
  menu->Append(new wxMenuItem(menu, id, wxGetTranslation(label), wxGetTranslation(help), wxITEM_NORMAL));
}

}  // namespace

RZXStudioForm::RZXStudioForm(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  // The numeric ids are written out here with no named constants, so changing one means changing
  // the handlers that use the same number.
  StudioItem(m_menuFile, 1001, "Start New Recording", "Start a new recording");
  StudioItem(m_menuFile, 1002, "Start New Recording From Snapshot",
             "Start a new recording using an existing snapshot as a starting point");
  StudioItem(m_menuFile, wxID_STOP, "Stop Recording", "Stop recording");
  m_menuFile->AppendSeparator();
  StudioItem(m_menuFile, 1003, "Resume Recording", "Resume recording");
  StudioItem(m_menuFile, 1004, "Resume Recording From A Snapshot",
             "Resume recording from an existing snapshot");
  m_menuFile->AppendSeparator();
  StudioItem(m_menuFile, 1005, "Rollback", "Rollback the current recording to an earlier time");
  m_menuFile->AppendSeparator();
  StudioItem(m_menuFile, 1006, "Save Recording As RZX File",
             "Produce an .rzx file from the recording in progress");
  m_menuFile->AppendSeparator();
  StudioItem(m_menuFile, wxID_REVERT, "Revert Recording",
             "Revert the recording to as it was when Velvane was started");
  StudioItem(m_menuFile, wxID_DELETE, "Delete Recording", "Delete the recording in progress");
  // Enable finds the item by its id, so this must follow the Append. Delete starts greyed out and
  // stays so until other code enables it.
  m_menuFile->Enable(wxID_DELETE, false);
  m_menuFile->AppendSeparator();
  m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_CLOSE, _("&Close"), wxEmptyString, wxITEM_NORMAL));
  m_menubar->Append(m_menuFile, _("&File"));

  m_menuTools = new wxMenu();
  StudioItem(m_menuTools, 1007, "Save As Snapshot", "Save the selected item as a standalone snapshot");
  StudioItem(m_menuTools, 1008, "Import RZX File", "Import an existing .rzx recording file");
  m_menubar->Append(m_menuTools, _("&Tools"));
  SetMenuBar(m_menubar);

  m_bSizerMain = new wxBoxSizer(wxVERTICAL);
  // Zero rows means the row count follows from the children: the Status pair and three calls of
  // row add 8 cells, which in 2 columns makes 4 rows.
  auto* info = new wxFlexGridSizer(0, 2, 0, 0);
  info->SetFlexibleDirection(wxBOTH);
  info->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  m_staticTextStatusLabel = FormText(this, _("Status:"));
  info->Add(m_staticTextStatusLabel, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  m_staticTextStatus = FormText(this);
  info->Add(m_staticTextStatus, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  // Adds one caption and value pair. The pointers are taken by reference so that the lambda sets
  // the members themselves; caption must be added before value, as the grid fills from left to
  // right.
  const auto row = [&](wxStaticText*& caption, const wxString& label, wxStaticText*& value) {
    caption = FormText(this, label);
    info->Add(caption, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_RIGHT, 5);
    value = FormText(this);
    info->Add(value, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  };
  row(m_staticTextStartedLabel, _("Started:"), m_staticTextStarted);
  row(m_staticTextDurationLabel, _("Duration:"), m_staticTextDuration);
  row(m_staticTextRollbacksLabel, _("Rollbacks Available:"), m_staticTextRollbacks);
  m_bSizerMain->Add(info, 0, wxEXPAND, 5);

  auto* body = new wxBoxSizer(wxHORIZONTAL);
  m_bSizerPreview = new wxBoxSizer(wxVERTICAL);
  // An empty spacer that keeps 256 x 192 free for the preview. No border flag is given, so the 5
  // has no effect and the area starts at the sizer's very edge.
  m_bSizerPreview->Add(256, 192, 0, 0, 5);
  body->Add(m_bSizerPreview, 0, 0, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_listBoxRollbacks = new wxListBox(this, 1009, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
  column->Add(m_listBoxRollbacks, 1, wxALL | wxEXPAND, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonAddRollback = new wxButton(this, 1010, _("Add Rollback Point"), wxDefaultPosition, wxDefaultSize, 0);
  buttons->Add(m_buttonAddRollback, 1, wxALL | wxEXPAND, 5);
  column->Add(buttons, 0, wxEXPAND, 5);
  // The column has proportion 1 and the preview 0, so extra width goes to the list while the
  // preview keeps its size.
  body->Add(column, 1, wxEXPAND, 5);
  m_bSizerMain->Add(body, 1, wxEXPAND, 5);

  SetSizer(m_bSizerMain);
  Layout();
  // The frame places the status bar itself, outside m_bSizerMain, so it is not added to any sizer.
  m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY);
  Centre(wxBOTH);
}
