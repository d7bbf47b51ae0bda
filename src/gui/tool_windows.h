#pragma once

// The tool windows of the main window: one registry of window makers (a
// window whose maker is missing cannot be opened, and its command stays
// disabled), the menu command of each window, and the fixed orders in which
// the main window reopens, lists and closes them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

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

inline constexpr std::size_t kCount = 16;  // ids 1 to 15; 0 is the main window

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

// The modal dialogs of the menus, by command: "Add Breakpoint" (1060),
// "Poke Memory" (1061), "RZX Verifier" (1063), "Keyboard Assist" (1059),
// "Poke Manager" (1062), "Set Speed" (1043), "Options..." (1079), "Load
// Memory" (1006) and "Save Memory" (1011). A command without a runner stays
// disabled.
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

// The window a menu command opens, or MainWin for any other command.
ToolWindowId WindowOfCommand(int command);
// The menu command that opens a window; 0 for a window without one.
int CommandOfWindow(ToolWindowId id);

// Reopening pending windows.
inline constexpr std::array<ToolWindowId, 15> kReopenOrder = {
    ToolWindowId::MicrodriveControl, ToolWindowId::MicrodriveMap,   ToolWindowId::DiskControl,
    ToolWindowId::ZXPrinterWin,      ToolWindowId::RZXStudioWin,    ToolWindowId::TapeBrowserWin,
    ToolWindowId::LogWindow,         ToolWindowId::SnippetEditorWin, ToolWindowId::DebuggerWin,
    ToolWindowId::DebuggerRegWin,    ToolWindowId::DebuggerMemory,  ToolWindowId::ViewSysVarsWin,
    ToolWindowId::CalculatorWin,     ToolWindowId::SearchWin,       ToolWindowId::WatchWin};
// Listing the open windows (and raising them all).
inline constexpr std::array<ToolWindowId, 15> kCollectOrder = {
    ToolWindowId::SearchWin,      ToolWindowId::ViewSysVarsWin, ToolWindowId::SnippetEditorWin,
    ToolWindowId::DebuggerWin,    ToolWindowId::DebuggerRegWin, ToolWindowId::DebuggerMemory,
    ToolWindowId::ZXPrinterWin,   ToolWindowId::RZXStudioWin,   ToolWindowId::TapeBrowserWin,
    ToolWindowId::MicrodriveMap,  ToolWindowId::MicrodriveControl, ToolWindowId::DiskControl,
    ToolWindowId::LogWindow,      ToolWindowId::CalculatorWin,  ToolWindowId::WatchWin};
// Closing them at shutdown.
inline constexpr std::array<ToolWindowId, 15> kCloseOrder = {
    ToolWindowId::CalculatorWin,  ToolWindowId::SearchWin,      ToolWindowId::ViewSysVarsWin,
    ToolWindowId::SnippetEditorWin, ToolWindowId::DebuggerRegWin, ToolWindowId::DebuggerWin,
    ToolWindowId::DebuggerMemory, ToolWindowId::ZXPrinterWin,   ToolWindowId::RZXStudioWin,
    ToolWindowId::TapeBrowserWin, ToolWindowId::MicrodriveMap,  ToolWindowId::MicrodriveControl,
    ToolWindowId::DiskControl,    ToolWindowId::WatchWin,       ToolWindowId::LogWindow};

}  // namespace tool_windows
