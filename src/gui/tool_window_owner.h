#pragma once

// What a tool window or dialog asks of the window that owns it (the main
// window): another tool window opened, raised or found, an address shown in
// the memory window, an expression added to the watch window, a file
// loaded; and what the options dialog's OK asks of it (the controllers
// mapped again, a restart). The tool windows and dialogs reach their owner
// through this alone, so none of them needs the main window's own header.

#include <cstdint>
#include <string>

#include "win_capture.h"

class wxTopLevelWindow;
class wxWindow;

class ToolWindowOwner {
 public:
  // The open window of an id; null when it is not open.
  virtual wxTopLevelWindow* GetToolWindow(ToolWindowId id) const = 0;
  // Creates and shows the window, or raises and focuses the open one; false
  // when the window has no maker.
  virtual bool OpenToolWindow(ToolWindowId id) = 0;
  // Asks for windows to open at the owner's next idle time (bits of
  // ToolWindowId).
  virtual void RequestToolWindows(uint32_t mask) = 0;
  // Shows an address in a tab of the memory window (opened when it is not);
  // false when the program has no memory window.
  virtual bool OpenMemory(int tab, const std::string& address, bool follow, const std::string& name) = 0;
  // Adds the expression to the watch window (opened when it is not).
  virtual bool AddWatch(const std::string& expression) = 0;
  // Loads a file as the File menu's open does, errors shown in a box; false
  // when it did not load.
  virtual bool LoadFile(const std::string& path) = 0;
  // The controller profiles changed: the joysticks are mapped again at the
  // owner's next idle time.
  virtual void RequestJoystickRemap() = 0;
  // The program closes and starts again once no modal dialog is open.
  virtual void RequestRestart() = 0;

 protected:
  ~ToolWindowOwner() = default;
};

// The owner of a window: the window itself or the nearest one above it that
// owns tool windows; null for none (a window a test made on its own).
ToolWindowOwner* ToolWindowOwnerOf(wxWindow* window);
