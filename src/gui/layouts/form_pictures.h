#pragma once

// The pictures of the tool windows' menus and tool bars, read at run time
// from files under "resources/" of the base folder, and the menu items and
// tools that carry them.

#include <wx/bitmap.h>
#include <wx/defs.h>

class wxMenu;
class wxMenuItem;
class wxToolBar;
class wxToolBarToolBase;

namespace form_pictures {
// What becomes of a file that is there but does not read as a picture:
// the tool windows pass over it quietly; the main window, the tape browser
// and the debugger leave the toolkit's report of it in the log.
enum class Failure { quiet, logged };

// The picture of the file with its type detected; wxNullBitmap when the
// file is missing or unreadable.
wxBitmap Load(const char* path, Failure failure = Failure::quiet);
// The same, but a blank 16 x 16 picture in place of a missing one: a tool
// needs a picture to show.
wxBitmap LoadForTool(const char* path, Failure failure = Failure::quiet);

// Appends an item to the menu: the label translated, followed by a tab and
// the accelerator when one is given (null or empty for none), the help
// translated (null for none), and the picture when the file has one.
wxMenuItem* AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, const char* help,
                    wxItemKind kind, const char* picture);
// Adds a tool with the file's picture (a blank one when it is missing);
// the label and the helps are translated, null for none.
wxToolBarToolBase* AddTool(wxToolBar* bar, int id, const char* label, const char* picture, wxItemKind kind,
                           const char* shortHelp, const char* longHelp);
}  // namespace form_pictures
