#pragma once

// Reading the system clipboard's text for the commands that feed it to the
// machine (spooling, assembling).

#include <cstdint>
#include <string>
#include <vector>

class wxString;
class wxWindow;

// The clipboard's text as one byte per character (every character above
// 127 becomes "_", the text ends at the first NUL). A failure is shown in a
// message box with the caption and the result is false; `text` is then
// left untouched.
bool GetClipboardText(const std::string& caption, std::vector<uint8_t>& text, wxWindow* parent);
// The conversion alone.
std::vector<uint8_t> NarrowClipboardText(const wxString& text);
