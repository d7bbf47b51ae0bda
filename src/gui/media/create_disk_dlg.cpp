#include "media/create_disk_dlg.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

wxBEGIN_EVENT_TABLE(CreateDiskDlg, FloppyNewForm)
  EVT_BUTTON(floppy_form_id::kCreate, CreateDiskDlg::OnCreate)
  EVT_BUTTON(wxID_CANCEL, CreateDiskDlg::OnCancel)
wxEND_EVENT_TABLE()

CreateDiskDlg::CreateDiskDlg(wxWindow* parent, const wxString& title, bool& doubleSided, bool& format)
    : FloppyNewForm(parent, wxID_ANY, title), m_doubleSided(doubleSided), m_format(format) {
  // Create without a choice makes a double-sided disk; a group of radio
  // buttons always has one of them on, so that one is on when the dialog
  // opens.
  m_radioDoubleHead->SetValue(true);
}

CreateDiskDlg::~CreateDiskDlg() = default;

void CreateDiskDlg::OnCreate(wxCommandEvent&) {
  m_format = m_checkFormat->GetValue();
  m_doubleSided = !m_radioSingleHead->GetValue();
  EndModal(wxID_OK);
}

void CreateDiskDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }
