// The registry's entries: each window and dialog of the program installs
// its maker or runner through the one function its own files offer, which
// its line of tool_window_list.inc names.

#include <cstddef>

#include "media/select_tape_block_dlg.h"
#include "tool_windows.h"

// The registrars the list names, each defined with its window or dialog.
#define VELV_TOOL_WINDOW(id, name, command, registrar, reopen, collect, close) void registrar();
#define VELV_TOOL_DIALOG(command, text, registrar) void registrar();
#include "tool_window_list.inc"
#undef VELV_TOOL_DIALOG
#undef VELV_TOOL_WINDOW

namespace tool_windows {

void RegisterBuiltIns() {
  using Registrar = void (*)();
  // In the list's order; a registrar that installs several dialogs runs once.
  constexpr Registrar kRegistrars[] = {
#define VELV_TOOL_WINDOW(id, name, command, registrar, reopen, collect, close) &::registrar,
#define VELV_TOOL_DIALOG(command, text, registrar) &::registrar,
#include "tool_window_list.inc"
#undef VELV_TOOL_DIALOG
#undef VELV_TOOL_WINDOW
  };
  for (std::size_t i = 0; i < std::size(kRegistrars); ++i) {
    bool ran = false;
    for (std::size_t j = 0; j < i && !ran; ++j) ran = kRegistrars[j] == kRegistrars[i];
    if (!ran) kRegistrars[i]();
  }
  // The dialog that asks which block of a select block to play.
  RegisterSelectTapeBlock();
}

}  // namespace tool_windows
