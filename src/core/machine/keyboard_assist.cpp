/*
 * Cuts a text into lines in one pass over its characters.
 */
#include "core/machine/keyboard_assist.h"

#include <string>
#include <utility>
#include <vector>

std::vector<std::string> keyboard_assist::SplitLines(memview text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters seen since the last terminator
  for (uint64_t i = 0; i < text.size; ++i) {
    const char c = static_cast<char>(text.data[i]);
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied explicitly.
      line.clear();
      open = false;
      // CR LF counts once, so A CR LF B gives two lines.
      if (c == '\r' && i + 1 < text.size && text.data[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}
