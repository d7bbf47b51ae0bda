#include "recent_menus.h"

#include <wx/menu.h>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "clipboard.h"

namespace {

constexpr std::size_t kMaxEntries = 10;
// "&", the digit and two spaces stand before the text of an entry.
constexpr std::size_t kLabelPrefix = 4;

wxString EntryLabel(std::size_t index, const wxString& text) {
  return wxString::Format("&%d  ", static_cast<int>((index + 1) % 10)) + text;
}

}  // namespace

void FillRecentMenu(const RecentList& list, wxMenu* menu, int firstId) {
  if (menu == nullptr) return;
  while (menu->GetMenuItemCount() > 0) {
    menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
  }
  std::size_t index = 0;
  for (const std::filesystem::path& path : list.Items()) {
    if (index >= kMaxEntries) break;
    menu->Append(firstId + static_cast<int>(index), EntryLabel(index, wxString::FromUTF8(path.string())),
                 wxEmptyString, wxITEM_NORMAL);
    ++index;
  }
}

std::string GetSelectedRecentPath(wxMenu* menu, int firstId, int commandId, bool ctrlHeld,
                                  wxWindow* parent) {
  if (menu == nullptr || commandId < firstId) return {};
  const std::size_t index = static_cast<std::size_t>(commandId - firstId);
  if (index >= kMaxEntries || index >= menu->GetMenuItemCount()) return {};
  const wxString label = menu->FindItemByPosition(index)->GetItemLabel();
  const std::string path = label.Mid(kLabelPrefix).utf8_string();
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
