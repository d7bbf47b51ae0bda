// The registry's entries: each window and dialog of the program installs
// its maker here, through the one function its own file offers.

#include "tool_windows.h"

#include "debugger/assembler_memory_dlg.h"
#include "debugger/debugger_reg_win.h"
#include "debugger/debugger_win.h"
#include "debugger/edit_breakpoint_dlg.h"
#include "media/disk_control.h"
#include "media/log_window.h"
#include "media/microdrive_control.h"
#include "media/microdrive_map.h"
#include "media/rzx_studio_win.h"
#include "media/rzx_verifier_win.h"
#include "media/search_win.h"
#include "media/select_tape_block_dlg.h"
#include "media/snippet_editor_win.h"
#include "media/tape_browser_win.h"
#include "media/zx_printer_win.h"
#include "memory/memory_win.h"
#include "memory/save_memory_dlg.h"
#include "memory/sys_vars_win.h"
#include "memory/watch_win.h"
#include "options/options_dialog.h"
#include "tools/calculator_win.h"
#include "tools/keyboard_assist_dlg.h"
#include "tools/poke_selector_dlg.h"

namespace tool_windows {

void RegisterBuiltIns() {
  // One line per window or dialog, in the order of their menu commands.
  debugger_window::RegisterDebuggerWin();
  RegisterRZXStudio();
  RegisterTapeBrowser();
  RegisterLogWindow();
  RegisterEditBreakpointDialog();
  RegisterDebuggerRegWindow();
  RegisterPokeMemoryDialog();
  RegisterRZXVerifier();
  RegisterOptionsDialog();
  RegisterSnippetEditor();
  RegisterSelectTapeBlock();
  RegisterCalculatorWindow();
  RegisterKeyboardAssistDialog();
  RegisterDiskControl();
  RegisterZXPrinterWin();
  RegisterSearchWin();
  RegisterSaveMemoryDialogs();
  RegisterPokeManagerDialog();
  RegisterMicrodriveControl();
  RegisterMicrodriveMap();
  RegisterMemoryWindow();
  RegisterSysVarsWindow();
  RegisterWatchWindow();
}

}  // namespace tool_windows
