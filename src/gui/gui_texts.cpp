/*
 * Gives display text for file classes and status codes by forwarding to the core, and for log
 * levels from its own table.
 */
#include "gui_texts.h"

#include <iterator>

std::string FileClassName(FileClass fileClass) { return FileClassTitle(fileClass); }

std::string GuiStatusText(Status status) { return StatusToDialogText(status); }

std::string LogLevelName(int level) {
  constexpr const char* kNames[] = {"None", "Minimal", "Normal", "Verbose", "Diagnostic"};
  // Levels 0 to 4 index the table; -1 or 5 gives "Unknown".
  return level >= 0 && static_cast<std::size_t>(level) < std::size(kNames) ? kNames[level]
                                                                           : "Unknown";
}
