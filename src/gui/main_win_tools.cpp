// The View and Tools menus: tool windows, spooling, listings and the
// media recordings.

#include "main_win.h"

#include <wx/infobar.h>

bool MainWin::IsToolCommandBuilt(int id) { return id == 1040; }

bool MainWin::OnToolCommand(int id) {
  switch (id) {
    case 1040:
      if (IsInfoBarShown()) m_infoBar->Dismiss();
      return true;
    default:
      return false;
  }
}
