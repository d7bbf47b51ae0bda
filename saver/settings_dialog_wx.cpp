// The configuration mode: the settings read as for a run, the toolkit
// started, the settings dialog shown; then the script list let go. Only
// this mode starts wxWidgets.

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "core/foundations/velvy_log.h"
#include "saver_log.h"
#include "settings_dialogs.h"
#include "velvane.h"

namespace {

class SettingsApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The modal dialogs shown, innermost last: every ShowModal passes here, the
// folder browser too, which as the toolkit's own dialog is not among wx's
// top-level windows.
class ModalDialogs : public wxModalDialogHook {
 public:
  ModalDialogs() { Register(); }
  ~ModalDialogs() override { Unregister(); }
  ModalDialogs(const ModalDialogs&) = delete;
  ModalDialogs& operator=(const ModalDialogs&) = delete;
  wxDialog* Innermost() const { return m_open.empty() ? nullptr : m_open.back(); }

 protected:
  int Enter(wxDialog* dialog) override {
    m_open.push_back(dialog);
    return wxID_NONE;  // shown as usual
  }
  void Exit(wxDialog* dialog) override {
    m_open.erase(std::remove(m_open.begin(), m_open.end(), dialog), m_open.end());
  }

 private:
  std::vector<wxDialog*> m_open;
};

// SIGTERM, SIGINT and SIGHUP end the dialogs as Cancel would, the innermost
// first (a folder browser over the settings dialog), nothing stored. The
// toolkit's loop, modal loops too, runs the timer; the signal only sets the
// saver's flag. One dialog a tick: ending a dialog quits the innermost modal
// loop running, whichever dialog that loop is for, so the settings dialog
// ended while a sub-dialog's loop runs would end that loop instead and stay
// open itself. The sub-dialog ends first; the settings dialog, its loop
// innermost again, at the next tick.
class TerminationWatch : public wxTimer {
 public:
  void Notify() override {
    if (*CVelvane::TerminationFlag() == 0) return;
    wxDialog* innermost = m_dialogs.Innermost();
    if (innermost != nullptr && innermost->IsModal()) innermost->EndModal(wxID_CANCEL);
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
