#pragma once

// What the floppy and the microdrive windows share: the colour of a row
// whose image has unsaved changes, the box of a failed command, what
// follows a load from a file, and the rebuild of the recent-images menu.

#include <filesystem>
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

// What a load of an image from a file does to the recent list: on success
// the file goes to its top; a path that is not a file or holds a malformed
// image leaves it. Called in the load's job, in order with the host's own
// loads, which change the lists too.
void NoteLoadInRecent(RecentList& recent, const std::filesystem::path& path, Status status);
// The box of a failed load (caption, lead-in, the file's path and the
// status); nothing on success.
void ShowLoadError(wxWindow* parent, const std::filesystem::path& path, Status status, const wxString& caption,
                   const wxString& leadIn);

// Refills the window's recent-images menu from the list (ids firstId
// onwards) and stamps it with the key, the menu bar frozen meanwhile.
void RebuildRecentMenu(wxFrame* window, wxMenu* menu, RecentList& recent, int firstId, int key);

}  // namespace drive_windows
