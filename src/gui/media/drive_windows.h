#pragma once

// What the floppy and the microdrive windows share: the colour of a row
// whose image has unsaved changes, the box of a failed command and the
// rebuild of their recent-images menu.

#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "core/foundations/status.h"

class RecentList;
class wxFrame;
class wxMenu;
class wxWindow;

namespace drive_windows {

// The text colour of a modified image's row: cyan on the dark theme, blue
// on the others.
wxColour ModifiedRowColour();

// The error box of a failed command: the lead-in, the image's path (may be
// empty) and the status text, on lines of their own.
void ShowCommandError(wxWindow* parent, const wxString& caption, const wxString& leadIn,
                      const std::string& path, Status status);

// Refills the window's recent-images menu from the list (ids firstId
// onwards) and stamps it with the key, the menu bar frozen meanwhile.
void RebuildRecentMenu(wxFrame* window, wxMenu* menu, RecentList& recent, int firstId, int key);

}  // namespace drive_windows
