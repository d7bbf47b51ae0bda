#pragma once

// The tool windows by number, and what follows from their list
// (tool_window_list.inc): each window's menu command and the orders in
// which the main window reopens, lists and closes them. Everything here is
// worked out from the list at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The main window and the tool windows; each value is a placement slot and
// a bit of the open-window masks.
enum class ToolWindowId : int32_t {
  MainWin = 0,
#define VELV_TOOL_WINDOW(id, name, command, registrar, reopen, collect, close) name = id,
#define VELV_TOOL_DIALOG(command, text, registrar)
#include "tool_window_list.inc"
#undef VELV_TOOL_DIALOG
#undef VELV_TOOL_WINDOW
};

namespace tool_windows {

// One line of the list.
struct WindowRow {
  ToolWindowId id;
  int command;
  int reopen;
  int collect;
  int close;
};

inline constexpr WindowRow kWindows[] = {
#define VELV_TOOL_WINDOW(id, name, command, registrar, reopen, collect, close) \
  {ToolWindowId::name, command, reopen, collect, close},
#define VELV_TOOL_DIALOG(command, text, registrar)
#include "tool_window_list.inc"
#undef VELV_TOOL_DIALOG
#undef VELV_TOOL_WINDOW
};

// The menu commands that run a modal dialog.
inline constexpr int kDialogCommands[] = {
#define VELV_TOOL_WINDOW(id, name, command, registrar, reopen, collect, close)
#define VELV_TOOL_DIALOG(command, text, registrar) command,
#include "tool_window_list.inc"
#undef VELV_TOOL_DIALOG
#undef VELV_TOOL_WINDOW
};

// The windows' numbers run from 1 without a gap; kCount counts the main
// window too.
inline constexpr std::size_t kCount = std::size(kWindows) + 1;

constexpr bool NumberedInOrder() {
  for (std::size_t i = 0; i < std::size(kWindows); ++i) {
    if (static_cast<std::size_t>(kWindows[i].id) != i + 1) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "the tool windows are numbered 1, 2, ... in the list's order");

// The window a menu command opens, or MainWin for any other command.
constexpr ToolWindowId WindowOfCommand(int command) {
  for (const WindowRow& row : kWindows) {
    if (row.command != 0 && row.command == command) return row.id;
  }
  return ToolWindowId::MainWin;
}
// The menu command that opens a window; 0 for a window without one.
constexpr int CommandOfWindow(ToolWindowId id) {
  for (const WindowRow& row : kWindows) {
    if (row.id == id) return row.command;
  }
  return 0;
}

// The windows in the order of one of the rows' places; each place from 1
// to the number of windows is taken once.
template <int WindowRow::*place>
constexpr std::array<ToolWindowId, std::size(kWindows)> OrderOf() {
  std::array<ToolWindowId, std::size(kWindows)> order{};
  std::array<bool, std::size(kWindows)> taken{};
  for (const WindowRow& row : kWindows) {
    const int at = row.*place;
    if (at < 1 || at > static_cast<int>(std::size(kWindows)) || taken[static_cast<std::size_t>(at - 1)]) {
      throw "each place from 1 to the number of windows once";  // not a constant: does not compile
    }
    taken[static_cast<std::size_t>(at - 1)] = true;
    order[static_cast<std::size_t>(at - 1)] = row.id;
  }
  return order;
}

// Reopening pending windows.
inline constexpr auto kReopenOrder = OrderOf<&WindowRow::reopen>();
// Listing the open windows (and raising them all).
inline constexpr auto kCollectOrder = OrderOf<&WindowRow::collect>();
// Closing them at shutdown.
inline constexpr auto kCloseOrder = OrderOf<&WindowRow::close>();

}  // namespace tool_windows
