/*
 * Runs the profile manager dialog as a list view over a ProfileManager that the caller supplies
 * and that must outlive the dialog's use of it. RefreshView sets the title and columns for one
 * controller or all, then FillList reads the rows into m_rows and selects one. The button handlers
 * take the selected profile and controller from m_rows, change the manager directly, and on
 * success call FillList again with the name to select. On failure they show the status and leave
 * the list as it was. OK therefore has nothing to store and just closes the dialog.
 */
#include "options/profile_config_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "core/database/config.h"
#include "core/foundations/enums.h"
#include "core/peripherals/controller_profiles.h"
#include "message_boxes.h"
#include "widgets.h"

namespace {

// Strips white space at both ends and keeps it inside. For "  a b " first is 2 and the last
// non-blank is 4, so 4 - 2 + 1 = 3 characters remain: "a b".
std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  // Text of blanks alone must leave here, because npos is no valid start for substr.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// Stands in for both the profile and the controller name when no row is selected, so the handlers
// pass it on to the manager like any other name.
const char* const ProfileConfigDlg::kBadProfileItem = "<BadProfileItem>";

// Held in a replaceable function so that the handlers can run without a modal dialog. An empty
// optional means cancelled, which differs from an empty text at this level; AskName merges the
// two.
std::function<std::optional<std::string>(wxWindow*, const wxString&, const wxString&)> ProfileConfigDlg::s_askName =
    [](wxWindow* parent, const wxString& caption, const wxString& prompt) -> std::optional<std::string> {
  wxTextEntryDialog dialog(parent, prompt, caption, wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
  dialog.SetMaxLength(100);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetValue().utf8_string();
};

// The numeric ids must match those the form gives its controls, or the handlers are not called.
wxBEGIN_EVENT_TABLE(ProfileConfigDlg, ManageProfilesForm)
  EVT_LIST_ITEM_SELECTED(1002, ProfileConfigDlg::OnItemSelected)
  EVT_BUTTON(wxID_ADD, ProfileConfigDlg::OnAdd)
  EVT_BUTTON(1003, ProfileConfigDlg::OnRename)
  EVT_BUTTON(wxID_DUPLICATE, ProfileConfigDlg::OnDuplicate)
  EVT_BUTTON(wxID_DELETE, ProfileConfigDlg::OnDelete)
  EVT_CHECKBOX(1004, ProfileConfigDlg::OnShowAllControllers)
  EVT_BUTTON(wxID_OK, ProfileConfigDlg::OnOK)
wxEND_EVENT_TABLE()

ProfileConfigDlg::ProfileConfigDlg(wxWindow* parent, ProfileManager* profiles, int input,
                                   const std::string& initialName)
    : ManageProfilesForm(parent, 1001, wxEmptyString, wxDefaultPosition, wxSize(480, 333)),
      m_profiles(profiles),
      m_input(input),
      m_initialName(initialName) {
  // The base form has already built its controls and the members are set by now, both of which
  // RefreshView relies on.
  RefreshView();
}

// Rebuilds everything that depends on m_showAll. It selects m_initialName again, so switching the
// view drops the user's current selection.
void ProfileConfigDlg::RefreshView() {
  const wxString all = _("All controllers");
  SetTitle(_("Manage Profiles for ") +
           (m_showAll ? all : Utf8ToWxString(ControllerTypeToString(static_cast<ControllerType>(m_input)))));
  m_controllerValue->SetLabel(m_showAll ? all : Utf8ToWxString(m_profiles->GetSelection(m_input).controllerName));
  // ClearAll removes the columns as well as the rows, which is needed because the view has four
  // columns for all controllers and three for one.
  m_profileList->ClearAll();
  long column = 0;
  if (m_showAll) m_profileList->InsertColumn(column++, _("Controller"), wxLIST_FORMAT_RIGHT);
  m_profileList->InsertColumn(column++, _("Profile"), wxLIST_FORMAT_RIGHT);
  m_profileList->InsertColumn(column++, _("Emulates"), wxLIST_FORMAT_LEFT);
  m_profileList->InsertColumn(column++, _("Summary"), wxLIST_FORMAT_LEFT);
  FillList(m_initialName);
}

// Reloads the rows from the manager and selects the first one whose profile has the given name.
// Row 0 is selected when none matches. The columns must already fit m_showAll, so a change of that
// flag has to go through RefreshView.
void ProfileConfigDlg::FillList(const std::string& name) {
  if (Config::Get().GameControllerLogLevel >= 3) m_profiles->DumpProfiles();
  m_profileList->Freeze();
  m_profileList->DeleteAllItems();
  // m_rows and the list control must keep the same order, since a list index is used directly as
  // an index into m_rows.
  m_rows = m_showAll ? m_profiles->ListProfiles() : m_profiles->ListProfiles(m_input);
  long select = 0;
  bool found = false;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    const auto& row = m_rows[i];
    // Each record holds controller, profile, emulated device and summary. Column 0 shows the
    // controller in the full view and the profile otherwise, so the later fields start at column 2
    // or 1.
    const long item = m_profileList->InsertItem(static_cast<long>(i), Utf8ToWxString(m_showAll ? row[0] : row[1]));
    long column = 1;
    if (m_showAll) m_profileList->SetItem(item, column++, Utf8ToWxString(row[1]));
    m_profileList->SetItem(item, column++, Utf8ToWxString(row[2]));
    m_profileList->SetItem(item, column, Utf8ToWxString(row[3]));
    // With all controllers listed, several rows can share a profile name; the flag keeps the first
    // of them.
    if (!found && row[1] == name) {
      select = static_cast<long>(i);
      found = true;
    }
  }
  // An empty list has no row to select.
  if (!m_rows.empty()) SelectRow(select);
  FitListColumns(m_profileList);
  m_profileList->Thaw();
  EnableNamedButtons(name);
}

void ProfileConfigDlg::SelectRow(long row) {
  // The first argument pair gives the new state and the second the mask of bits to change, so both
  // bits are set.
  m_profileList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

long ProfileConfigDlg::SelectedIndex() const {
  const long index = m_profileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  // The bounds check guards the direct indexing of m_rows in the two name getters; -1 means no
  // usable selection.
  return index >= 0 && static_cast<std::size_t>(index) < m_rows.size() ? index : -1;
}

std::string ProfileConfigDlg::SelectedProfile() const {
  const long index = SelectedIndex();
  return index < 0 ? kBadProfileItem : m_rows[static_cast<std::size_t>(index)][1];
}

std::string ProfileConfigDlg::SelectedController() const {
  const long index = SelectedIndex();
  // The controller comes from the record, so it is available even when its column is not shown.
  return index < 0 ? kBadProfileItem : m_rows[static_cast<std::size_t>(index)][0];
}

void ProfileConfigDlg::EnableNamedButtons(const std::string& name) {
  // The default profile can be neither renamed nor deleted from here, so both buttons are off for
  // it.
  const bool named = name != ProfileManager::kDefaultName;
  m_renameButton->Enable(named);
  m_deleteButton->Enable(named);
}

std::string ProfileConfigDlg::AskName(const wxString& caption, const wxString& prompt) {
  const std::optional<std::string> text = s_askName(this, caption, prompt);
  // Cancelled, empty and blank input all give an empty string, so callers need a single test.
  return text ? Trim(*text) : std::string();
}

void ProfileConfigDlg::ReportFailure(const wxString& caption, const wxString& text, Status status) {
  ShowMessageBox((text + Utf8ToWxString(StatusToString(status))).utf8_string(), caption.utf8_string(),
                 wxOK | wxICON_ERROR, this);
}

void ProfileConfigDlg::OnItemSelected(wxListEvent&) { EnableNamedButtons(SelectedProfile()); }

void ProfileConfigDlg::OnAdd(wxCommandEvent&) {
  const wxString caption = _("Add Profile");
  const std::string name = AskName(caption, _("Enter a name for the new profile"));
  if (name.empty()) return;
  // The new profile belongs to the selected row's controller, which in the full view need not be
  // the one the dialog was opened for.
  const Status status = m_profiles->AddProfile(name, SelectedController());
  if (status != Status::ok) {
    ReportFailure(caption, _("Unable to add profile:\n\n"), status);
    return;
  }
  FillList(name);
}

void ProfileConfigDlg::OnRename(wxCommandEvent&) {
  // Read before asking, because the prompt quotes the old name.
  const std::string oldName = SelectedProfile();
  const wxString caption = _("Rename Profile");
  const std::string name =
      AskName(caption, wxString::Format(_("Enter a new name for the \"%s\" profile"), Utf8ToWxString(oldName)));
  if (name.empty()) return;
  const Status status = m_profiles->RenameProfile(oldName, SelectedController(), name);
  if (status != Status::ok) {
    ReportFailure(caption, _("Unable to rename profile:\n\n"), status);
    return;
  }
  FillList(name);
}

void ProfileConfigDlg::OnDuplicate(wxCommandEvent&) {
  std::string source = SelectedProfile();
  const wxString caption = _("Duplicate Profile");
  const std::string name =
      AskName(caption, wxString::Format(_("Enter a new name to copy the \"%s\" profile to"), Utf8ToWxString(source)));
  if (name.empty()) return;
  // An empty source name is looked up as the default profile. The prompt above has already shown
  // the name as it was.
  if (source.empty()) source = ProfileManager::kDefaultName;
  const std::string controller = SelectedController();
  Status status = Status::ok;
  const ControllerProfile* record = m_profiles->Find(source, controller);
  // The default name is refused as a target before the lookup result is considered, so this status
  // wins even when the source is missing too.
  if (name == ProfileManager::kDefaultName) {
    status = Status::prohibited;
  } else if (record == nullptr) {
    status = Status::not_found;
  } else {
    // The found record is passed along as the content for the new profile, under the same
    // controller.
    status = m_profiles->AddProfile(name, controller, record);
  }
  if (status != Status::ok) {
    ReportFailure(caption, _("Unable to duplicate profile:\n\n"), status);
    return;
  }
  FillList(name);
}

void ProfileConfigDlg::OnDelete(wxCommandEvent&) {
  const Status status = m_profiles->DeleteProfile(SelectedProfile(), SelectedController());
  if (status != Status::ok) {
    ReportFailure(_("Delete Profile"), _("Unable to delete profile:\n\n"), status);
    return;
  }
  const auto& profiles = m_profiles->GetProfiles();
  // The deleted name can no longer be selected, so the first profile in the manager's set is asked
  // for, or the default name when the set is empty. In the single-controller view that name may
  // have no row, and FillList then selects row 0.
  FillList(profiles.empty() ? std::string(ProfileManager::kDefaultName) : profiles.begin()->first);
}

void ProfileConfigDlg::OnShowAllControllers(wxCommandEvent&) {
  m_showAll = m_showAllControllers->GetValue();
  RefreshView();
}

void ProfileConfigDlg::OnOK(wxCommandEvent&) {
  // EndModal is valid only while ShowModal is running; a dialog shown modelessly is hidden instead
  // and stays alive.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    Hide();
  }
}
