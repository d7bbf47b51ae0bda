// The registry's entries: each window and dialog of the program installs
// its maker here, through the one function its own file offers.

#include "tool_windows.h"

#include "debugger/edit_breakpoint_dlg.h"
#include "media/log_window.h"
#include "media/rzx_studio_win.h"
#include "media/rzx_verifier_win.h"
#include "media/search_win.h"
#include "media/select_tape_block_dlg.h"
#include "media/snippet_editor_win.h"
#include "media/tape_browser_win.h"
#include "media/zx_printer_win.h"

namespace tool_windows {

void RegisterBuiltIns() {
  // One line per window or dialog, in the order of their menu commands.
  RegisterRZXStudio();
  RegisterTapeBrowser();
  RegisterLogWindow();
  RegisterEditBreakpointDialog();
  RegisterRZXVerifier();
  RegisterSnippetEditor();
  RegisterSelectTapeBlock();
  RegisterZXPrinterWin();
  RegisterSearchWin();
}

}  // namespace tool_windows
