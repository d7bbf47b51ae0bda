#pragma once

// User messages copied into the log.

#include <string>
#include <vector>

#include "core/foundations/enums.h"

// The lines of a text: a line ends at "\n", "\r" or "\r\n" (once); a last
// line without an end counts; an empty text has none.
std::vector<std::string> SplitMessageLines(const std::string& text);

// In the windowed program only: logs each line of the message behind
// "[GUI ] ", the first after what the message is ("Error: ", "Warning: ",
// else "Info: "), later ones under it after as many spaces, with the
// message's style as the severity.
void LogUM(const MessageForUser& message);
