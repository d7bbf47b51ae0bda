/*
 * Splits a user message into lines and logs them one by one, so that a message of several lines
 * becomes as many log entries.
 */
#include "user_messages.h"

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"

std::vector<std::string> SplitMessageLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // True while characters have come since the last line end: "a\n" gives one line, "a\n\n" gives
  // "a" and an empty one.
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      // Steps over the "\n" of a pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

void LogUM(const MessageForUser& message) {
  if (Config::Get().edition != edition::kWindowed) return;
  const std::string head = message.style == MessageStyle::warning ? "Warning: "
                           : message.style == MessageStyle::error ? "Error: "
                                                                  : "Info: ";
  // "Error: " gives seven spaces, so later lines start under the first one's text.
  const std::string indent(head.size(), ' ');
  const std::vector<std::string> lines = SplitMessageLines(message.text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    VelvyLog::Get().Log(static_cast<int32_t>(message.style),
                        "[GUI ] " + (k == 0 ? head : indent) + lines[k]);
  }
}
