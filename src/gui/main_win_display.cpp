// The Display and Edit menus: scale, border, full screen, and copying or
// saving what the display shows.

#include "main_win.h"

bool MainWin::IsDisplayCommandBuilt(int) { return false; }

bool MainWin::OnDisplayCommand(int) { return false; }
