/*
 * Passes the frame's arguments on to wxFrame and builds the panel with the drive list, which a
 * layout hangs in its own sizer between its other parts.
 */
#include "drive_control_frame.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

DriveControlFrame::DriveControlFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {}

// Both m_panel and m_listCtrl are null until this runs, so call it before touching them.
void DriveControlFrame::AddDriveList(wxSizer* frameSizer, int listId, long listStyle) {
  m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* panelSizer = new wxBoxSizer(wxVERTICAL);
  m_listCtrl = new wxListCtrl(m_panel, listId, wxDefaultPosition, wxDefaultSize, listStyle);
  panelSizer->Add(m_listCtrl, 1, wxALL | wxEXPAND, 5);
  m_panel->SetSizer(panelSizer);
  m_panel->Layout();
  panelSizer->Fit(m_panel);
  frameSizer->Add(m_panel, 1, wxEXPAND, 5);
}
