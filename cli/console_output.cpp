/*
 * Formats what the console program prints: colours, prefixed user lines and sorted columns. One
 * process-wide answer, settled on first use or forced by a caller, decides whether colour
 * sequences are written, and SetColour consults it for each change. The message styles and the
 * three stream manipulators only pick a colour and hand it to SetColour. User text is split into
 * lines first and then printed line by line.
 */
#include "console_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include <boost/nowide/iostream.hpp>

namespace console {

namespace {

// Empty until the first question or the first forced answer. Being a function-local static, it is
// ready even when a stream is coloured early in the run.
std::optional<bool>& ColourChoice() {
  static std::optional<bool> choice;
  return choice;
}

const char* Sequence(Colour colour) {
  switch (colour) {
    case Colour::Normal: return "\x1b[0m";
    case Colour::BrightRed: return "\x1b[91m";
    case Colour::BrightYellow: return "\x1b[93m";
    case Colour::BrightMagenta: return "\x1b[95m";
    case Colour::BrightGreen: return "\x1b[92m";
    case Colour::BrightCyan: return "\x1b[96m";
  }
  return "";
}

}  // namespace

bool ColoursEnabled() {
  auto& choice = ColourChoice();
  if (!choice) choice = isatty(STDOUT_FILENO) != 0;
  return *choice;
}

void SetColoursEnabled(bool on) { ColourChoice() = on; }

void SetColour(std::ostream& out, Colour colour) {
  // Both standard-output streams end in the same descriptor: flush the other
  // one too, so the colour lands between the right texts.
  std::cout.flush();
  Utf8Out().flush();
  out.flush();
  if (ColoursEnabled()) {
    out << Sequence(colour);
    out.flush();
  }
}

Colour MessageStyleColour(MessageStyle style) {
  switch (style) {
    case MessageStyle::info: return Colour::BrightYellow;
    case MessageStyle::warning: return Colour::BrightMagenta;
    case MessageStyle::error: return Colour::BrightRed;
    default: return Colour::BrightGreen;
  }
}

void SetConsoleColour(MessageStyle style) { SetColour(std::cout, MessageStyleColour(style)); }

int32_t ConsoleWidth() {
  if (isatty(STDOUT_FILENO)) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    long value = std::strtol(columns, &end, 10);
    // The whole value must be a number: "120" is taken, "120x" and an empty text are not. An
    // overflowing text makes strtol return its limit, which the upper bound refuses, so the cast
    // cannot cut the value.
    if (end != columns && *end == '\0' && value > 0 && value < 100000) {
      return static_cast<int32_t>(value);
    }
  }
  return 80;
}

std::ostream& Utf8Out() { return boost::nowide::cout; }

std::vector<std::string> SplitUserLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one line end, not two: "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

void ShowUserLine(std::ostream& out, std::string_view text) {
  for (const auto& line : SplitUserLines(text)) out << "[USER] " << line << std::endl;
}

void ShowUserLine(std::string_view text) { ShowUserLine(Utf8Out(), text); }

void PrintColumns(std::ostream& out, int32_t width, const std::string& title,
                  std::vector<std::string> names) {
  std::string heading = title + " (" + std::to_string(names.size()) + " items)";
  SetColour(out, Colour::BrightYellow);
  out << heading << "\n" << std::string(heading.size(), '-');
  SetColour(out, Colour::Normal);
  out << std::endl;
  if (names.empty()) return;
  std::sort(names.begin(), names.end());
  std::size_t longest = 0;
  for (const auto& n : names) longest = std::max(longest, n.size());
  const std::size_t column = longest + 2;
  // A width of zero or less gives one column, and so does a name wider than the console, where the
  // division yields 0.
  std::size_t columns = width > 0 ? static_cast<std::size_t>(width) / column : 1;
  if (columns == 0) columns = 1;
  // Rounded up so that the last names get a row. Seven names, the longest of 8 characters, at
  // width 40: cells of 10, 4 columns, 2 rows.
  const std::size_t rows = (names.size() + columns - 1) / columns;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      // Names run down each column. With 7 names in 2 rows, the first row shows 0, 2, 4, 6 and the
      // second 1, 3, 5; index 7 does not exist and is skipped.
      std::size_t index = c * rows + r;
      if (index >= names.size()) continue;
      out << names[index];
      if (c + 1 < columns) out << std::string(column - names[index].size(), ' ');
    }
    out << "\n";
  }
  out << std::endl;
}

}  // namespace console

std::ostream& ConsoleErrorColour(std::ostream& out) {
  console::SetColour(out, console::Colour::BrightRed);
  return out;
}

std::ostream& ConsoleWarningColour(std::ostream& out) {
  console::SetColour(out, console::Colour::BrightYellow);
  return out;
}

std::ostream& ConsoleNormalColour(std::ostream& out) {
  console::SetColour(out, console::Colour::Normal);
  return out;
}
