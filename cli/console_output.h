#pragma once

// How the console program talks to its user.
//
// Three streams: standard output as plain bytes (usage, listings, option and
// script errors), standard output through the UTF-8 console stream (log
// records, messages for the user) and standard error (the option library's
// error text, listing failures). Every line is flushed when it ends, so the
// two standard-output streams keep their order.
//
// Colours are ANSI escape sequences, written only when standard output is a
// terminal: a redirected run gets plain text. A colour change sets a bright
// foreground and leaves the background alone; "normal" resets what the
// program changed.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/enums.h"

class MachineHost;

namespace console {

enum class Colour : int32_t {
  Normal = 0,
  BrightRed,
  BrightYellow,
  BrightMagenta,
  BrightGreen,
  BrightCyan,
};

// Whether colour sequences are written. Decided once from standard output
// (a terminal gets colours); tests may force either answer.
bool ColoursEnabled();
void SetColoursEnabled(bool on);

// Flushes the stream, then writes the colour's sequence (nothing when colours
// are off).
void SetColour(std::ostream& out, Colour colour);

// The colour of a message for the user: info yellow, warning magenta, error
// red, anything else green.
Colour MessageStyleColour(MessageStyle style);
// SetColour of that colour on standard output.
void SetConsoleColour(MessageStyle style);

// The width available for column listings: the terminal's width when
// standard output is a terminal, else $COLUMNS when it holds a positive
// number, else 80.
int32_t ConsoleWidth();

// The UTF-8 stream of standard output.
std::ostream& Utf8Out();

// Each line of the text as "[USER] " + line on the UTF-8 stream. Lines end at
// LF, CR or CR LF; a last line without an ending is printed too; an empty
// text prints nothing.
void ShowUserLine(std::string_view text);
void ShowUserLine(std::ostream& out, std::string_view text);

// Splits a text into lines as ShowUserLine does.
std::vector<std::string> SplitUserLines(std::string_view text);

// The names in sorted columns under a yellow heading "title (n items)".
void PrintColumns(std::ostream& out, int32_t width, const std::string& title,
                  std::vector<std::string> names);

}  // namespace console

// Stream manipulators: flush, then set bright red / bright yellow / normal.
std::ostream& ConsoleErrorColour(std::ostream& out);
std::ostream& ConsoleWarningColour(std::ostream& out);
std::ostream& ConsoleNormalColour(std::ostream& out);
