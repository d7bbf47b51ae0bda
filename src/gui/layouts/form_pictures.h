#pragma once

// The pictures of the tool windows' menus and tool bars, read at run time
// from files under "resources/" of the base folder.

#include <wx/bitmap.h>

namespace form_pictures {
// The picture of the file with its type detected; wxNullBitmap when the
// file is missing or unreadable.
wxBitmap Load(const char* path);
// The same, but a blank 16 x 16 picture in place of a missing one: a tool
// needs a picture to show.
wxBitmap LoadForTool(const char* path);
}  // namespace form_pictures
