#pragma once

// The lists of file kinds every open and save dialog offers, reading the
// path a file dialog chose, and writing a block of bytes to a file the user
// names.
//
// GTK reads a pattern literally and with letter case: the "All Files" entry
// is "*" so that names without a dot are listed, and the patterns of an
// open dialog match either case (GAME.TAP as game.tap). The labels keep the
// plain lower-case extensions.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"

class MachineHost;
class wxFileDialog;
class wxWindow;

// One entry per type of the set, in type order ("ZX Spectrum snapshot
// (.sna)|*.sna"), joined by "|"; empty for an empty set.
wxString BuildFileTypeFilterList(const std::set<FileType>& types);

// The wildcard of an open dialog (save false: "Supported Files", the groups
// of classes with two or more types when every class is asked for, one entry
// per type of the class filter, "All Files") or of a save dialog (save true:
// only the snapshot types the host's machine can write). `entries` receives
// the number of group and type entries. The caller holds the machine lock.
wxString BuildFileDialogFilter(MachineHost& host, FileClass classFilter, bool save,
                               std::size_t* entries = nullptr);

// The pattern of a file name extension for the dialog: "*.tap" for a save
// dialog, "*.[tT][aA][pP]" for an open dialog.
std::string ExtensionPattern(FileType type, bool anyCase);

// The path the dialog chose.
std::filesystem::path GetFileDialogPath(const wxFileDialog& dialog);

// Shows the dialog modally: the chosen path, or an empty path when the user
// cancelled.
std::filesystem::path ShowFileDialog(wxFileDialog& dialog);

// Asks for a file name in a save dialog and writes the bytes there: ok,
// error_saving_file when it cannot be written, cancelled when the
// user cancels. Shows no message itself.
Status SaveBytesWithFileDialog(const std::vector<uint8_t>& bytes, const wxString& title,
                               const wxString& wildcard, wxWindow* parent,
                               const wxString& defaultName);
