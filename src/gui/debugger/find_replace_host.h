#pragma once

// A window that the memory find dialog can search from: it gives the
// dialog a parent, the location a search starts from, the key of the
// settings that keep its find and replace texts, and shows what the dialog
// found or wrote. The disassembly view and the dump of a memory tab are
// such windows. With the dialog's entry below, this is all the debugger's
// windows know of the memory windows (which include the debugger's
// dialogs, never the other way round).

#include "core/foundations/page_descriptor.h"
#include "host_access.h"

class wxWindow;

class IFindReplaceHost {
 public:
  virtual wxWindow* GetWindow() = 0;
  virtual PageDescriptor GetCursorAddress() = 0;
  // The memory-tab settings entry (Config::MemoryTabSettings) of this host.
  virtual int GetSettingsTab() = 0;
  virtual void SetCursorAddress(const PageDescriptor& where) = 0;

 protected:
  ~IFindReplaceHost() = default;
};

// Opens the memory find dialog modally over the view in a mode (0 find, 1
// find and replace, 2 write) and destroys it when it closes
// (memory/memory_find_dlg.cpp).
void OpenMemoryFindDialog(IFindReplaceHost& view, HostHandle host, int mode);
