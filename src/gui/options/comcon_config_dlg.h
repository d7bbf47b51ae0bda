#pragma once

// COMCONConfigDlg: assigns emulated keys to a controller's buttons (and,
// for the COMCON interface, its directions) on a copy of the input's active
// profile; OK writes the keys back into the profile set it was given.

#include <cstdint>
#include <string>
#include <vector>

#include "core/peripherals/controller_profiles.h"
#include "layouts/comcon_config_form.h"

class wxKeyEvent;

class COMCONConfigDlg : public COMCONConfigForm {
 public:
  COMCONConfigDlg(wxWindow* parent, ProfileManager* profiles, int input);

  void FillList(long select);
  // The key name a key code gives, or empty when it gives none or the
  // name is not a key of any emulated keyboard.
  static std::string KeyNameOf(int keyCode);

  ProfileManager* m_profiles;
  ControllerProfile m_profile;
  int m_input;
  std::vector<int32_t> m_rowIds;

 private:
  void AddRow(const wxString& label, int32_t id, std::vector<std::pair<wxString, wxString>>& rows);
  std::string* ItemKey(int32_t id);
  void OnCharHook(wxKeyEvent& event);
  void OnReset(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};
