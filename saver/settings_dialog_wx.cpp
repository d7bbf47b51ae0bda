// The configuration mode: the settings read as for a run, the toolkit
// started, the settings dialog shown; then the script list let go. Only
// this mode starts wxWidgets.

#include <wx/app.h>
#include <wx/init.h>

#include "core/foundations/velvy_log.h"
#include "saver_log.h"
#include "settings_dialogs.h"
#include "velvane.h"

namespace {

class SettingsApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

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
    saver_dialog::SettingsDialog dialog(nullptr, app);
    dialog.ShowModal();
  }
  app.GetScriptManager().CloseScript();
  app.GetScriptManager().Clear();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
