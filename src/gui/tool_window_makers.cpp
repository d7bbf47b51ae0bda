// The registry's entries: each window and dialog of the program installs
// its maker here, through the one function its own file offers.

#include "tool_windows.h"

#include "options/options_dialog.h"

namespace tool_windows {

void RegisterBuiltIns() {
  // One line per window or dialog, in the order of their menu commands.
  RegisterOptionsDialog();
}

}  // namespace tool_windows
