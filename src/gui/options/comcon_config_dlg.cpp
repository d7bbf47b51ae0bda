/*
 * Each list row stands for an id, and ItemKey turns that id into the string in m_profile that
 * holds its key name. FillList builds the rows and m_rowIds together. A key press goes through
 * KeyNameOf and m_rowIds to that string, then the list is filled again with the next row selected.
 * Nothing reaches the profile set before OnOK.
 */
#include "options/comcon_config_dlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "core/basic/spectrum_texts.h"
#include "core/basic/zx_machine_texts.h"
#include "core/foundations/enums.h"
#include "message_boxes.h"
#include "widgets.h"

namespace {

// What the three lookups in KeyNameOf return for a name they do not know.
constexpr uint8_t kNoKey = 127;
constexpr uint32_t kResetQuestionId = 10;

}  // namespace

wxBEGIN_EVENT_TABLE(COMCONConfigDlg, COMCONConfigForm)
  EVT_CHAR_HOOK(COMCONConfigDlg::OnCharHook)
  EVT_BUTTON(wxID_RESET, COMCONConfigDlg::OnReset)
  EVT_BUTTON(wxID_OK, COMCONConfigDlg::OnOK)
wxEND_EVENT_TABLE()

COMCONConfigDlg::COMCONConfigDlg(wxWindow* parent, ProfileManager* profiles, int input)
    : COMCONConfigForm(parent, 1001, _("COMCON Configuration"), wxDefaultPosition, wxSize(480, 389)),
      m_profiles(profiles),
      m_input(input) {
  // Without an active profile, m_profile keeps its default values and the dialog shows those.
  if (const ControllerProfile* active = profiles->GetActive(input)) m_profile = *active;
  m_controllerValue->SetLabel(Utf8ToWxString(ControllerTypeToString(static_cast<ControllerType>(input))));
  m_profileValue->SetLabel(Utf8ToWxString(m_profile.profileName));
  m_joystickValue->SetLabel(Utf8ToWxString(EmulatedJoystickToString(m_profile.emulatedJoystick)));
  m_mappingList->InsertColumn(0, input == 0 ? _("Keyboard") : _("Joystick"), wxLIST_FORMAT_RIGHT);
  m_mappingList->InsertColumn(1, _("Assigned To"), wxLIST_FORMAT_LEFT);
  FillList(0);
}

// Ids 0 to 3 are the directions and 4 onwards the buttons: id 6 is buttons[2], shown as "Button
// 3". The pointer leads into m_profile, so it must not be kept across a change to the size of the
// buttons. An id beyond the last button gives null.
std::string* COMCONConfigDlg::ItemKey(int32_t id) {
  switch (id) {
    case 0: return &m_profile.up;
    case 1: return &m_profile.down;
    case 2: return &m_profile.left;
    case 3: return &m_profile.right;
    default: break;
  }
  const int64_t button = static_cast<int64_t>(id) - 4;
  if (button < 0 || static_cast<std::size_t>(button) >= m_profile.buttons.size()) return nullptr;
  return &m_profile.buttons[static_cast<std::size_t>(button)];
}

void COMCONConfigDlg::AddRow(const wxString& label, int32_t id, std::vector<std::pair<wxString, wxString>>& rows) {
  m_rowIds.push_back(id);
  const std::string* key = ItemKey(id);
  rows.emplace_back(label, key != nullptr ? Utf8ToWxString(*key) : wxString("<GetItem bad JoyItem>"));
}

// Row and id agree only when the direction rows are present; without them row 0 is id 4, which is
// why m_rowIds must be rebuilt with the rows. A `select` outside the rows leaves none selected.
void COMCONConfigDlg::FillList(long select) {
  m_rowIds.clear();
  std::vector<std::pair<wxString, wxString>> rows;
  if (m_profile.emulatedJoystick == EmulatedJoystick::comcon) {
    AddRow(_("Up"), 0, rows);
    AddRow(_("Down"), 1, rows);
    AddRow(_("Left"), 2, rows);
    AddRow(_("Right"), 3, rows);
  }
  for (std::size_t i = 0; i < m_profile.buttons.size(); ++i) {
    AddRow(_("Button ") + wxString::Format("%zu", i + 1), static_cast<int32_t>(4 + i), rows);
  }
  m_mappingList->DeleteAllItems();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const long item = m_mappingList->InsertItem(static_cast<long>(i), rows[i].first);
    m_mappingList->SetItem(item, 1, rows[i].second);
    if (static_cast<long>(i) == select) {
      m_mappingList->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
  }
  FitListColumns(m_mappingList);
}

std::string COMCONConfigDlg::KeyNameOf(int keyCode) {
  switch (keyCode) {
    case WXK_RETURN: return "Enter";
    case WXK_SPACE: return "Space";
    case WXK_SHIFT: return "Symbol Shift";
    case WXK_CONTROL: return "Caps Shift";
    default: break;
  }
  // Larger codes must stop here, since the cast below would cut them down to a character: WXK_F1
  // is 340 and would become 84, 'T'.
  if (keyCode < 33 || keyCode > 127) return {};
  const std::string name(1, static_cast<char>(keyCode));
  // One keyboard that knows the name is enough.
  if (ZXKeyFromName(name) != kNoKey || ZX81KeyFromName(name) != kNoKey || JupiterKeyFromName(name) != kNoKey) {
    return name;
  }
  return {};
}

void COMCONConfigDlg::OnCharHook(wxKeyEvent& event) {
  const std::string name = KeyNameOf(event.GetKeyCode());
  const long row = m_mappingList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  // Skipped keys go on to the dialog's usual handling, so Tab and Escape still work. With a row
  // selected, Enter and Space are assigned instead of pressing a button.
  if (name.empty() || row < 0 || static_cast<std::size_t>(row) >= m_rowIds.size()) {
    event.Skip();
    return;
  }
  if (std::string* key = ItemKey(m_rowIds[static_cast<std::size_t>(row)])) *key = name;
  m_profile.codesValid = false;
  // Wraps after the last row: with 6 rows, row 5 is followed by row 0.
  const long next = static_cast<std::size_t>(row + 1) < m_rowIds.size() ? row + 1 : 0;
  FillList(next);
  m_mappingList->EnsureVisible(next);
}

void COMCONConfigDlg::OnReset(wxCommandEvent&) {
  // Once suppressed, this question counts as Yes and the reset happens at once.
  if (!AskSuppressibleYesNo(this, kResetQuestionId, wxGetTranslation("Reset To Defaults").utf8_string())) return;
  m_profile.SetDefaults(m_input != 0);
  FillList(0);
}

void COMCONConfigDlg::OnOK(wxCommandEvent&) {
  const std::string name = m_profile.profileName.empty() ? ProfileManager::kDefaultName : m_profile.profileName;
  // The entry is found by profile name and by the controller now selected for this input; only a
  // profile already in the set is updated.
  if (ControllerProfile* entry = m_profiles->Find(name, m_profiles->GetSelection(m_input).controllerName)) {
    entry->buttons = m_profile.buttons;
    entry->left = m_profile.left;
    entry->right = m_profile.right;
    entry->up = m_profile.up;
    entry->down = m_profile.down;
    // The key names have changed, so codes worked out from the old ones no longer hold.
    entry->codesValid = false;
  }
  // EndModal may only be called on a dialog shown with ShowModal.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    Hide();
  }
}
