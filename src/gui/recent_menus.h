#pragma once

// Menus of recently used files and of script snippets: filled from the
// settings' lists, and a chosen entry turned back into its path.

#include <string>

class RecentList;
struct SnippetTable;
class wxMenu;
class wxWindow;

// Replaces every item of the menu with one per entry of the list, most
// recent first: "&1  path" ... "&0  path" (the tenth), ids firstId onwards.
void FillRecentMenu(const RecentList& list, wxMenu* menu, int firstId);

// The path of the entry the command chose (its position in the menu), or
// empty for a command outside the ten entries. With Ctrl held the path is
// copied to the clipboard instead and the result is empty.
std::string GetSelectedRecentPath(wxMenu* menu, int firstId, int commandId, bool ctrlHeld,
                                  wxWindow* parent = nullptr);

// Keeps the first two items of the Snippets menu and adds one per slot:
// "&1  name" ... "&0  name", ids 16468 onwards, Alt+digit accelerators.
inline constexpr int kFirstSnippetId = 16468;
void FillSnippetMenu(const SnippetTable& snippets, wxMenu* menu);
