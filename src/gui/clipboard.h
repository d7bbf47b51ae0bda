#pragma once

// Text and pictures between the program and the system clipboard. Each
// function reports its own failures in an error box with the caller's
// caption (the command's name) and leaves the clipboard closed.
//
// The clipboard is offered plain text, HTML (text/html, with a plain-text
// alternative) or a picture (the toolkit offers it as image/png).

#include <string>
#include <vector>

class wxBitmap;
class wxString;
class wxWindow;

namespace clipboard {
// The largest text taken from the clipboard, in UTF-16 code units.
inline constexpr std::size_t kMaxTextUnits = 0x2000000;
}  // namespace clipboard

// Reads the clipboard's text as 8-bit characters: every UTF-16 code unit
// above 127 becomes '_'. False, with `text` untouched, when there is no text
// to read (the reason shown in a box).
bool GetClipboardText(const std::string& caption, std::string& text, wxWindow* parent);
// The conversion alone (it also ends the text at its first NUL).
std::string NarrowClipboardText(const wxString& value);
// Puts a text on the clipboard; an empty text does nothing at all.
void CopyTextToClipboard(const std::string& text, const std::string& caption, wxWindow* parent);
// Puts an HTML text on the clipboard with its plain-text form beside it;
// nothing when both are empty.
void CopyHtmlToClipboard(const std::string& html, const std::string& text,
                         const std::string& caption, wxWindow* parent);
// Each line followed by a line feed; with `numbered`, each preceded by its
// number from 1 right-aligned to the width of the line count and ':'.
void CopyLinesToClipboard(const std::vector<std::string>& lines, const std::string& caption,
                          wxWindow* parent, bool numbered);
// The text CopyLinesToClipboard puts on the clipboard.
std::string JoinClipboardLines(const std::vector<std::string>& lines, bool numbered);
void CopyBitmapToClipboard(const wxBitmap& bitmap, const std::string& caption, wxWindow* parent);
