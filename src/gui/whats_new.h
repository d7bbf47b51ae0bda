#pragma once

// The Help menu's "What's New?": the text of whatsnew.txt in the support
// folders when a copy of the program carries one, else the summary built
// into the program, shown in a window of its own.

#include <filesystem>
#include <string>

class wxWindow;

// The summary of this version that the program carries.
std::string BuiltInWhatsNewText();
// The file's text when it can be read, else the built-in summary; headed
// by the product, version and commit either way.
std::string WhatsNewText(const std::filesystem::path& file);
// Shows the text modally, titled "What's New in Velvane".
void ShowWhatsNew(wxWindow* parent, const std::string& text);
