#include "recent_menus.h"

#include <wx/clntdata.h>
#include <wx/menu.h>

#include <filesystem>
#include <vector>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "clipboard.h"
#include "widgets.h"

namespace {

constexpr std::size_t kMaxEntries = 10;

wxString EntryLabel(std::size_t index, const wxString& text) {
  return wxString::Format("&%d  ", static_cast<int>((index + 1) % 10)) + text;
}

// The paths a recent menu shows, kept with the menu: the labels are only
// for reading (a name that is not UTF-8 shows its bytes as Latin-1, an "&"
// is doubled), so the entry chosen is looked up here, byte for byte.
class RecentMenuPaths : public wxClientData {
 public:
  std::vector<std::filesystem::path> paths;
};

}  // namespace

void FillRecentMenu(const RecentList& list, wxMenu* menu, int firstId) {
  if (menu == nullptr) return;
  while (menu->GetMenuItemCount() > 0) {
    menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
  }
  auto* shown = new RecentMenuPaths();
  for (const std::filesystem::path& path : list.Items()) {
    if (shown->paths.size() >= kMaxEntries) break;
    wxString text = PathDisplayText(path);
    text.Replace("&", "&&");
    menu->Append(firstId + static_cast<int>(shown->paths.size()), EntryLabel(shown->paths.size(), text),
                 wxEmptyString, wxITEM_NORMAL);
    shown->paths.push_back(path);
  }
  menu->SetClientObject(shown);  // the menu owns it; the previous one goes
}

std::string GetSelectedRecentPath(wxMenu* menu, int firstId, int commandId, bool ctrlHeld,
                                  wxWindow* parent) {
  if (menu == nullptr || commandId < firstId) return {};
  const std::size_t index = static_cast<std::size_t>(commandId - firstId);
  const auto* shown = dynamic_cast<const RecentMenuPaths*>(menu->GetClientObject());
  if (shown == nullptr || index >= shown->paths.size()) return {};
  const std::string& path = shown->paths[index].native();
  if (ctrlHeld) {
    CopyTextToClipboard(path, "Copy Recent Item", parent);
    return {};
  }
  return path;
}

void FillSnippetMenu(const SnippetTable& snippets, wxMenu* menu) {
  if (menu == nullptr) return;
  while (menu->GetMenuItemCount() > 2) menu->Destroy(menu->FindItemByPosition(2));
  for (std::size_t i = 0; i < kSnippetCount; ++i) {
    const wxString label = EntryLabel(i, wxString::FromUTF8(snippets.slots[i].name)) +
                           wxString::Format("\tAlt+%d", static_cast<int>((i + 1) % 10));
    menu->Append(kFirstSnippetId + static_cast<int>(i), label, wxEmptyString, wxITEM_NORMAL);
  }
}
