// The configuration mode: the settings read as for a run, the toolkit
// started, the settings dialog shown; then the script list let go. Only
// this mode starts wxWidgets.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "core/foundations/velvy_log.h"
#include "platform/desktop/modal_dialogs.h"
#include "saver_log.h"
#include "settings_dialogs.h"
#include "velvane.h"

namespace {

class SettingsApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// SIGTERM, SIGINT and SIGHUP end the dialogs as Cancel would, the innermost
// first (a folder browser over the settings dialog), one a tick, nothing
// stored. The toolkit's loop, modal loops too, runs the timer; the signal
// only sets the saver's flag.
class TerminationWatch : public wxTimer {
 public:
  void Notify() override {
    if (*CVelvane::TerminationFlag() != 0) m_dialogs.EndInnermost();
  }

 private:
  ModalDialogs m_dialogs;
};

constexpr int kTerminationWatchMs = 100;

}  // namespace

int RunSettingsDialog(CVelvane& app, int, char* argv[]) {
  if (!app.ReadSettings()) return 1;
  wxApp::SetInstance(new SettingsApp());
  // The saver's switches are not the toolkit's.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
    VelvyLog::Get().Log(2, "[CDLG] The settings dialog needs a display");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    TerminationWatch watch;
    watch.Start(kTerminationWatchMs);
    saver_dialog::SettingsDialog dialog(nullptr, app);
    // Asked to end before the dialog was shown: it is not shown at all.
    if (*CVelvane::TerminationFlag() == 0) dialog.ShowModal();
    watch.Stop();
  }
  if (*CVelvane::TerminationFlag() != 0) {
    VelvyLog::Get().Log(0, "[CDLG] Asked to end: the settings dialog closed, nothing stored");
  }
  app.GetScriptManager().CloseScript();
  app.GetScriptManager().Clear();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
