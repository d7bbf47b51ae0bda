/*
 * Makes the release text and shows it in a modal dialog. WhatsNewText reads the given file, falls
 * back on the summary compiled in here, and puts the product's version text above either.
 * ShowWhatsNew shows whatever text it is handed and reads no file itself.
 */
#include "whats_new.h"

#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "product_version.h"

namespace {

// The compiler joins these pieces into one literal, so each row carries its own "\n". The rows are
// broken by hand because the dialog's text field does not wrap.
constexpr const char kSummary[] =
    "The windowed program\n"
    "\n"
    "- The menus' shortcuts work while the picture has the keyboard: F2 to F9,\n"
    "  the Alt keys of the tool windows, the backtick for the debugger, Alt+1\n"
    "  to Alt+0 for the snippets and Alt+Enter for full screen. With the Ctrl\n"
    "  keys as Symbol Shift, Copy Display and Exit move to Alt+Ctrl+C and\n"
    "  Alt+Ctrl+Q, so that Ctrl+C and Ctrl+Q reach the emulated keyboard.\n"
    "- The window can be resized and maximised: the picture grows with it and\n"
    "  keeps its shape. The Display menu's scales size the window again.\n"
    "- The machine goes on running while a menu is open.\n"
    "- An input recording that was being made when the program closed is\n"
    "  there again at the next start (RZX Studio), and so are the breakpoints\n"
    "  when \"Save breakpoints\" is on.\n"
    "- The start-up snippet of the General options runs, and the ROM symbol\n"
    "  files of the ROM options are loaded at start-up.\n"
    "- The status bar tells when an input recording is being made or played\n"
    "  (\"Rec.\" with its length, \"Playback\" with its progress) and, with\n"
    "  View Execution Time, how fast frames are emulated and drawn.\n"
    "- Minimised, the machine pauses (General options) and runs again when\n"
    "  the window comes back.\n"
    "- The tape browser opens by itself only when it is not open already.\n"
    "- A file at the root of the file system can be given on the command\n"
    "  line; --help and --version answer on the terminal.\n";

}  // namespace

std::string BuiltInWhatsNewText() { return kSummary; }

std::string WhatsNewText(const std::filesystem::path& file) {
  std::string body;
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of `text`, but str() still returns an
    // empty string.
    text << in.rdbuf();
    body = text.str();
  }
  // A file that is missing, cannot be opened or is empty ends up here with no body.
  if (body.empty()) body = BuiltInWhatsNewText();
  return ProductVersionText() + "\n\n" + body;
}

void ShowWhatsNew(wxWindow* parent, const std::string& text) {
  wxDialog dialog(parent, wxID_ANY, "What's New in Velvane", wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* view = new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                              dialog.FromDIP(wxSize(620, 420)),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  // The text has proportion 1 and the button 0, so height gained by resizing goes to the text.
  sizer->Add(view, 1, wxEXPAND | wxALL, 8);
  sizer->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  // The dialog owns the sizer from here on, and its fitted size becomes the smallest the user can
  // make it.
  dialog.SetSizerAndFit(sizer);
  dialog.CentreOnParent();
  // Returns once the dialog is closed; the wxID_OK button does that without a handler of its own.
  dialog.ShowModal();
}
