/*
 * Keeps the registry of makers, dialog runners and window hooks in function-local statics, each
 * reached through its accessor and created at first use. The Register functions move a callable
 * into its slot. The Find functions return a pointer into that slot, or null when it holds
 * nothing, so callers need only one null test before calling.
 */
#include "tool_windows.h"

#include <map>
#include <utility>

#include "core/database/config.h"

// The stored settings keep a placement for the main window and each tool
// window.
static_assert(tool_windows::kCount == kToolWindowCount, "a stored placement for every window");

namespace tool_windows {
namespace {

// The makers of the windows that exist; each window's own code adds its
// entry here when it lands.
std::array<ToolWindowMaker, kCount>& Makers() {
  static std::array<ToolWindowMaker, kCount> makers;
  return makers;
}

std::map<int, ToolDialogRunner>& Dialogs() {
  static std::map<int, ToolDialogRunner> dialogs;
  return dialogs;
}

std::size_t Index(ToolWindowId id) { return static_cast<std::size_t>(id); }

}  // namespace

void RegisterMaker(ToolWindowId id, ToolWindowMaker maker) {
  const std::size_t index = Index(id);
  // Index 0 is refused like one past the end, so slot 0 stays empty.
  if (index == 0 || index >= kCount) return;
  Makers()[index] = std::move(maker);
}

const ToolWindowMaker* FindMaker(ToolWindowId id) {
  const std::size_t index = Index(id);
  if (index == 0 || index >= kCount) return nullptr;
  const ToolWindowMaker& maker = Makers()[index];
  // Points at the registry's own slot, not a copy: registering the same id again changes what the
  // caller holds.
  return maker ? &maker : nullptr;
}

bool IsDialogCommand(int command) {
  for (int id : kDialogCommands) {
    if (id == command) return true;
  }
  return false;
}

void RegisterDialog(int command, ToolDialogRunner runner) {
  // A command outside the list is dropped silently, together with its runner.
  if (!IsDialogCommand(command)) return;
  if (runner) {
    Dialogs()[command] = std::move(runner);
  } else {
    // Erasing, rather than storing an empty runner, lets FindDialog treat a present entry as
    // callable.
    Dialogs().erase(command);
  }
}

const ToolDialogRunner* FindDialog(int command) {
  auto it = Dialogs().find(command);
  return it == Dialogs().end() ? nullptr : &it->second;
}

namespace {
TapeBlockSelectorMaker& TapeBlockSelector() {
  static TapeBlockSelectorMaker maker;
  return maker;
}
}  // namespace

void RegisterTapeBlockSelector(TapeBlockSelectorMaker maker) { TapeBlockSelector() = std::move(maker); }

const TapeBlockSelectorMaker* FindTapeBlockSelector() {
  // An empty std::function tests false, so registering an empty maker removes the selector.
  return TapeBlockSelector() ? &TapeBlockSelector() : nullptr;
}

namespace {
MemoryAddressShower& AddressShower() {
  static MemoryAddressShower shower;
  return shower;
}
WatchAdder& Adder() {
  static WatchAdder adder;
  return adder;
}
}  // namespace

void RegisterMemoryAddressShower(MemoryAddressShower shower) { AddressShower() = std::move(shower); }
const MemoryAddressShower* FindMemoryAddressShower() { return AddressShower() ? &AddressShower() : nullptr; }
void RegisterWatchAdder(WatchAdder adder) { Adder() = std::move(adder); }
const WatchAdder* FindWatchAdder() { return Adder() ? &Adder() : nullptr; }


}  // namespace tool_windows
