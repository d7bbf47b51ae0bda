#pragma once

// The texts the windowed program shows for file classes, file types, result
// codes and log levels (its own wording, not the core's).

#include <string>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"

std::string FileClassName(FileClass fileClass);
std::string FileTypeDescription(FileType type);
// "OK", "Unable to open file" and so on; "Unknown" outside the table.
std::string GuiStatusText(Status status);
// "None", "Minimal", "Normal", "Verbose", "Diagnostic".
std::string LogLevelName(int level);
// The name shown for an image that has no file.
inline const char* kUntitledImageName = "<Untitled Image>";
