#pragma once

// The tool windows of the main window: one registry of window makers (a
// window whose maker is missing cannot be opened, and its command stays
// disabled) and of the menus' modal dialogs. Which windows and dialogs there
// are, each window's menu command and the orders in which the main window
// reopens, lists and closes them come from their list (tool_window_list.inc,
// through tool_window_ids.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "tool_window_ids.h"
#include "win_capture.h"
#include "host_access.h"

class MachineHost;
class wxTopLevelWindow;
class wxWindow;

// Builds a tool window without showing it: parent is the main window, host
// the main window's host; the window calls onClose when it closes, before
// it destroys itself.
using ToolWindowMaker =
    std::function<wxTopLevelWindow*(wxWindow* parent, HostHandle host, std::function<void()> onClose)>;

// Runs a modal dialog of the menus with the main window as parent; the
// dialog is gone when it returns.
using ToolDialogRunner = std::function<void(wxWindow* parent, HostHandle host)>;

// Builds the modeless dialog that asks which block of a TZX select block
// to play; the dialog calls onClose with itself when it closes.
using TapeBlockSelectorMaker =
    std::function<wxWindow*(wxWindow* parent, HostHandle host, std::function<void(wxWindow*)> onClose)>;

// Shows an address in the open memory window: tab 1 to 4 (0 keeps the
// selected tab), the address text, whether the tab follows it, and a tab
// name (empty keeps the tab's name).
using MemoryAddressShower = std::function<void(wxTopLevelWindow* memoryWindow, int tab, const std::string& address,
                                               bool follow, const std::string& name)>;
// Adds an expression to the open watch window, below its selected row.
using WatchAdder = std::function<void(wxTopLevelWindow* watchWindow, const std::string& expression)>;

namespace tool_windows {

inline uint32_t Bit(ToolWindowId id) { return 1u << static_cast<uint32_t>(id); }

// Calls a window's close callback once: it is emptied before it runs, so a
// second close (or the destructor after a close) calls nothing.
inline void TellClosed(std::function<void()>& onClose) {
  std::function<void()> callback = std::move(onClose);
  onClose = nullptr;
  if (callback) callback();
}

// Installs (or, with an empty maker, removes) the maker of a window.
void RegisterMaker(ToolWindowId id, ToolWindowMaker maker);
// The maker of a window; null when none is registered.
const ToolWindowMaker* FindMaker(ToolWindowId id);

// The modal dialogs of the menus, by command (the list's VELV_TOOL_DIALOG
// lines). A command without a runner stays disabled.
bool IsDialogCommand(int command);
void RegisterDialog(int command, ToolDialogRunner runner);
const ToolDialogRunner* FindDialog(int command);
// "Poke Manager": the poke selector registers its runner under it and the
// main window runs it after opening a poke file.
inline constexpr int kPokeManagerCommand = 1062;

void RegisterTapeBlockSelector(TapeBlockSelectorMaker maker);

// What other windows ask of the memory and watch windows (through
// MainWin::OpenMemory and MainWin::AddWatch); the windows install them.
void RegisterMemoryAddressShower(MemoryAddressShower shower);
const MemoryAddressShower* FindMemoryAddressShower();
void RegisterWatchAdder(WatchAdder adder);
const WatchAdder* FindWatchAdder();

// Installs the makers and runners of every window and dialog the program
// has; the application calls it once before the main window opens.
void RegisterBuiltIns();
const TapeBlockSelectorMaker* FindTapeBlockSelector();

}  // namespace tool_windows
