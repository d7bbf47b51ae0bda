#pragma once

// The texts the windowed program shows for file classes, result codes and
// log levels (its own wording, not the core's). The class titles and the
// result codes' dialog texts are columns of the core's lists
// (core/foundations/file_types.h, status.h); file types are described by
// FileTypeDescription there.

#include <string>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"

// "Snapshot", "Tape Image" and so on; "Unknown" outside the enumeration.
std::string FileClassName(FileClass fileClass);
// "OK", "Unable to open file" and so on; "Unknown" outside the table.
std::string GuiStatusText(Status status);
// "None", "Minimal", "Normal", "Verbose", "Diagnostic".
std::string LogLevelName(int level);
// The name shown for an image that has no file.
inline const char* kUntitledImageName = "<Untitled Image>";
