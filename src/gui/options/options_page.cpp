/*
 * Supplies what pages share: translated text, the profile list of an input and the host of the
 * dialog. The last two go through optionsDialog, which is null until the dialog sets it after
 * construction, so a page constructor cannot use them.
 */
#include "options/options_page.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "core/peripherals/controller_profiles.h"
#include "options/options_dialog.h"
#include "widgets.h"

std::string OptionsText(const char* text) { return wxGetTranslation(text).utf8_string(); }

OptionsPage::OptionsPage(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, 1001, wxDefaultPosition, size, wxTAB_TRAVERSAL, wxEmptyString) {}

void OptionsPage::FillProfileChoice(wxChoice* choice, unsigned input) {
  if (optionsDialog == nullptr || choice == nullptr) return;
  ProfileManager& profiles = *optionsDialog->profiles;
  const int which = static_cast<int>(input);
  if (profiles.GetActive(which) == nullptr) return;
  const std::string selected = profiles.GetSelection(which).profileName;
  std::vector<wxString> names;
  // Row 0 stays selected when no listed name matches the input's current profile.
  int selection = 0;
  for (const auto& row : profiles.ListProfiles(which)) {
    if (row[1] == selected) selection = static_cast<int>(names.size());
    names.push_back(Utf8ToWxString(row[1]));
  }
  // Frozen so that the list is redrawn once, not per item.
  choice->Freeze();
  choice->Clear();
  for (const wxString& name : names) choice->Append(name);
  if (!names.empty()) choice->SetSelection(selection);
  choice->Thaw();
}

HostHandle OptionsPage::DialogHost() const {
  return optionsDialog != nullptr ? optionsDialog->host : nullptr;
}
