#pragma once

// Small services several windows share: the rescan of the software library
// behind a busy box, the program icon of top-level windows, and the "no
// snapshot" placeholder machine of the preview hosts.

#include <filesystem>

class MachineHost;
class Trevix3;
class wxTopLevelWindow;
class wxWindow;

// Rescans the library folders into the database's library index while a
// busy box is shown over the parent.
void ScanLibraryFolders(Trevix3& database, wxWindow* parent);

// Gives the window the program icon ("resources/winicon.ico" of the base
// folder); a missing or unreadable icon leaves the system's default.
void SetAppIcon(wxTopLevelWindow* window);

// The placeholder's path: "nosnapshot.szx" in the base folder's States.
std::filesystem::path NoSnapshotPlaceholderPath();

// Shows the placeholder in a preview host. `path` is the caller's memory of
// what the host holds: when it already names the placeholder nothing is
// loaded; otherwise it becomes the placeholder's path on success and empty
// on failure (so the next call tries again). With `tick` one frame runs at
// once, so that the preview has a picture.
void LoadNoSnapshotPlaceholder(MachineHost& host, std::filesystem::path& path, bool tick);
