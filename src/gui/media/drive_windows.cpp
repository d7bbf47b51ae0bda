/*
 * Holds helpers for drive windows: the colour of a modified row, the error box of a failed command
 * and the upkeep of recent-file menus. A load's status goes to both NoteLoadInRecent, which
 * updates the list, and ShowLoadError, which reports a failure.
 */
#include "media/drive_windows.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app.h"
#include "core/database/config.h"
#include "gui_texts.h"
#include "message_boxes.h"
#include "recent_menus.h"

namespace drive_windows {

namespace {

// The line break of these windows' messages.
const char* const kBreak = "\n\r";

}  // namespace

// Cyan under theme 2, otherwise blue, also when the running application is not a MyApp.
wxColour ModifiedRowColour() {
  const auto* app = dynamic_cast<MyApp*>(wxTheApp);
  if (app != nullptr && app->AppliedTheme() == 2) return wxColour(0, 255, 255);
  return wxColour(0, 0, 255);
}

void ShowCommandError(wxWindow* parent, const wxString& caption, const wxString& leadIn,
                      const std::string& path, Status status) {
  const std::string text = leadIn.utf8_string() + kBreak + path + kBreak + kBreak + GuiStatusText(status);
  ShowMessageBox(text, caption.utf8_string(), wxOK | wxICON_ERROR, parent);
}

// Other failures leave the list alone, so the entry stays available for another try.
void NoteLoadInRecent(RecentList& recent, const std::filesystem::path& path, Status status) {
  if (status == Status::ok) {
    recent.Add(path);
  } else if (status == Status::not_a_file || status == Status::malformed) {
    recent.Remove(path);
  }
}

// Does nothing on success, so callers can pass any status.
void ShowLoadError(wxWindow* parent, const std::filesystem::path& path, Status status, const wxString& caption,
                   const wxString& leadIn) {
  if (status != Status::ok) ShowCommandError(parent, caption, leadIn, path.string(), status);
}

// The window must already have a menu bar, which stays frozen while the entries are replaced.
void RebuildRecentMenu(wxFrame* window, wxMenu* menu, RecentList& recent, int firstId, int key) {
  wxMenuBar* bar = window->GetMenuBar();
  bar->Freeze();
  FillRecentMenu(recent, menu, firstId);
  recent.StampMenu(key, window->GetHandle());
  bar->Thaw();
}

}  // namespace drive_windows
