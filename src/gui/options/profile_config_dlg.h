#pragma once

// ProfileConfigDlg: the controller profile manager behind "Manage Profiles".
// It lists the profiles of one input's controller (or of every controller)
// and adds, duplicates, renames and deletes them in the profile set it is
// given (the options dialog's working copy) at once; it has no Cancel.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "layouts/manage_profiles_form.h"

class ProfileManager;
class wxListEvent;

class ProfileConfigDlg : public ManageProfilesForm {
 public:
  // The name a row stands for when none is selected.
  static const char* const kBadProfileItem;

  ProfileConfigDlg(wxWindow* parent, ProfileManager* profiles, int input, const std::string& initialName);

  void RefreshView();
  void FillList(const std::string& name);
  // Selects a row as a click does.
  void SelectRow(long row);

  // How a name is asked for (caption, prompt): the text, or empty when
  // cancelled. Tests replace it.
  static std::function<std::optional<std::string>(wxWindow* parent, const wxString& caption,
                                                  const wxString& prompt)>
      s_askName;

  ProfileManager* m_profiles;
  int m_input;
  std::string m_initialName;
  bool m_showAll = false;
  std::vector<std::array<std::string, 4>> m_rows;

 private:
  // The profile and controller names of the selected row.
  std::string SelectedProfile() const;
  std::string SelectedController() const;
  long SelectedIndex() const;
  void EnableNamedButtons(const std::string& name);
  // The trimmed name the user typed; empty when cancelled or blank.
  std::string AskName(const wxString& caption, const wxString& prompt);
  void ReportFailure(const wxString& caption, const wxString& text, Status status);

  void OnItemSelected(wxListEvent& event);
  void OnAdd(wxCommandEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnDuplicate(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnShowAllControllers(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};
