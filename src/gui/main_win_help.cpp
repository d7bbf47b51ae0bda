// The Help menu and the first start: the welcome snapshot and message,
// What's New and the About box.

#include "main_win.h"

#include <filesystem>
#include <system_error>

#include <wx/infobar.h>

#include "about_dlg.h"
#include "core/database/config.h"
#include "platform/folders.h"
#include "whats_new.h"

// Finds the bundled welcome snapshot and the What's New text through the platform folders, and
// drives the windows and messages that greet or inform the user.
std::filesystem::path MainWin::WelcomeSnapshotPath() {
  return Folders::Get().GetSnapshotFolder() / "szx" / "welcome.szx";
}

void MainWin::ShowFirstRunWelcome() {
  std::error_code error;
  const std::filesystem::path demo = WelcomeSnapshotPath();
  // The error_code overload reports a failed lookup as false instead of throwing, so without the
  // snapshot the message still appears.
  if (std::filesystem::is_regular_file(demo, error)) m_files->QueueDroppedFile(demo);
  m_infoBarText = "Thank You For Trying Velvane!";
  m_infoBar->ShowMessage(m_infoBarText, wxICON_INFORMATION);
  const int32_t seconds = Config::Get().InformationBarMessageDuration;
  // The setting is in seconds and the timer in milliseconds: 5 gives 5000. Zero or less starts no
  // timer.
  if (seconds > 0) m_infoBarTimer.StartOnce(seconds * 1000);
}

std::filesystem::path MainWin::WhatsNewPath() {
  const FoldersWin& folders = Folders::Get();
  if (folders.GetAppMode() == AppMode::Development) {
    return folders.GetBaseFolder() / "Docs" / "whatsnew.txt";
  }
  return folders.GetBaseFolder() / "whatsnew.txt";
}

void MainWin::OnWhatsNew() { ShowWhatsNew(this, WhatsNewText(WhatsNewPath())); }

void MainWin::OnAbout() {
  AboutDlg dialog(this);
  dialog.ShowModal();
}
