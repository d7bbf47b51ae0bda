#pragma once

// A window that the memory find dialog can search from: it gives the
// dialog a parent, the location a search starts from, the key of the
// settings that keep its find and replace texts, and shows what the dialog
// found or wrote. The disassembly view and the dump of a memory tab are
// such windows.

#include "core/foundations/page_descriptor.h"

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
