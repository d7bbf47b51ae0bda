// The registry's entries: each window and dialog of the program installs
// its maker here, through the one function its own file offers.

#include "tool_windows.h"

#include "media/select_tape_block_dlg.h"
#include "media/tape_browser_win.h"

namespace tool_windows {

void RegisterBuiltIns() {
  // One line per window or dialog, in the order of their menu commands.
  RegisterTapeBrowser();
  RegisterSelectTapeBlock();
}

}  // namespace tool_windows
