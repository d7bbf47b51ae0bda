/*
 * Rescans the library behind a busy box, sets window icons, and loads a placeholder snapshot into
 * preview hosts. The functions keep no state of their own: the database, window, host and
 * remembered path all belong to the caller.
 */
#include "app_services.h"

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "platform/folders.h"

void ScanLibraryFolders(Trevix3& database, wxWindow* parent) {
  wxBusyInfoFlags flags;
  flags.Parent(parent)
      .Title("<b>Scanning Library Folders</b>")
      .Text("Please Wait...");
  const wxIcon icon = wxArtProvider::GetIcon(wxART_HARDDISK, wxART_OTHER, wxSize(128, 128));
  if (icon.IsOk()) flags.Icon(icon);
  // The box is shown until this object goes out of scope, so the whole scan has to run inside this
  // function.
  wxBusyInfo busy(flags);
  database.ClearCache();
  database.ScanArchive();
  database.SetScanned(true);
}

void SetAppIcon(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  wxIconBundle icons;
  // A relative name, found only while the current folder is the base folder.
  const wxString file = "resources/winicon.ico";
  if (wxFileExists(file)) {
    // Registered once, on first need; wxImage takes ownership of the handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_ICO) == nullptr) wxImage::AddHandler(new wxICOHandler);
    wxLogNull quiet;  // an unreadable file is not worth a message
    wxImage image;
    if (image.LoadFile(file, wxBITMAP_TYPE_ICO) && image.IsOk()) {
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(image));
      if (icon.IsOk()) icons.AddIcon(icon);
    }
  }
  window->SetIcons(icons);
}

std::filesystem::path NoSnapshotPlaceholderPath() {
  return FoldersWin::Get().GetBaseFolder() / "States" / "nosnapshot.szx";
}

void LoadNoSnapshotPlaceholder(MachineHost& host, std::filesystem::path& path, bool tick) {
  const std::filesystem::path placeholder = NoSnapshotPlaceholderPath();
  if (path == placeholder) return;
  path = host.LoadFile(placeholder, false) == Status::ok ? placeholder : std::filesystem::path();
  // Runs after a failed load too, but not when the early return above found the placeholder
  // already loaded.
  if (tick) host.UpdateNow();
}
