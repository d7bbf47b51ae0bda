#pragma once

// The pictures of the windows' menus and tool bars, and the menu items and
// tools that carry them. The layouts name a picture by its path under
// "resources/" ("resources/open.png"); what is shown is the desktop theme's
// own icon for that action where the theme has one (open, save, pause, ...),
// as every GTK program shows them, and otherwise the program's own drawing
// of that name, built into the program.

#include <wx/bitmap.h>
#include <wx/defs.h>

class wxMenu;
class wxMenuItem;
class wxToolBar;
class wxToolBarToolBase;

namespace form_pictures {

// The size of the menu and tool pictures.
inline constexpr int kPictureSize = 16;

// The picture the layouts name by this path (only the part after the last
// "/" counts): the theme's icon, else the drawing; wxNullBitmap when there
// is neither.
wxBitmap Load(const char* path);
// The program's own drawing of that name alone (the theme not asked);
// wxNullBitmap when there is none.
wxBitmap Drawn(const char* path);
// The theme's icon name for the picture; null when the picture has none.
const char* ThemeIconName(const char* path);
// The same as Load, but a blank picture in place of a missing one: a tool
// needs a picture to show.
wxBitmap LoadForTool(const char* path);

// Appends an item to the menu: the label translated, followed by a tab and
// the accelerator when one is given (null or empty for none), the help
// translated (null for none), and the picture when there is one (on a plain
// item only: a check or radio item shows its mark).
wxMenuItem* AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, const char* help,
                    wxItemKind kind, const char* picture);
// Adds a tool with the picture (a blank one when there is none); the label
// and the helps are translated, null for none.
wxToolBarToolBase* AddTool(wxToolBar* bar, int id, const char* label, const char* picture, wxItemKind kind,
                           const char* shortHelp, const char* longHelp);
}  // namespace form_pictures
