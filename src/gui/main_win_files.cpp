// The File menu: loading and saving whole files, the recent submenus and
// the auto-saved machine.

#include "main_win.h"

bool MainWin::IsFileCommandBuilt(int) { return false; }

bool MainWin::OnFileCommand(int) { return false; }
