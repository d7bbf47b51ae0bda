#pragma once

// CreateDiskDlg: asks which kind of blank disk image to make, single or
// double sided, formatted or not. Create writes the caller's two flags and
// ends with OK; Cancel or the close box writes neither.

#include "layouts/floppy_form.h"

class wxCommandEvent;

class CreateDiskDlg : public FloppyNewForm {
 public:
  CreateDiskDlg(wxWindow* parent, const wxString& title, bool& doubleSided, bool& format);
  ~CreateDiskDlg() override;

 private:
  void OnCreate(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  bool& m_doubleSided;
  bool& m_format;

  wxDECLARE_EVENT_TABLE();
};
