/*
 * Builds the wildcard strings of file dialogs from the tables of file types, and turns a dialog's
 * answer into a path. A wildcard is a chain of label and pattern pairs joined by bars, with
 * semicolons between the patterns of one pair. An empty path stands for a dialog without a chosen
 * file, which the saving function reports as cancelled before it writes anything.
 */
#include "file_dialogs.h"

#include <cctype>

#include <wx/filedlg.h>

#include "core/foundations/file_utils.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "gui_texts.h"
#include "widgets.h"

namespace {

wxString TypeEntry(FileType type, bool anyCase) {
  const std::string extension = FileTypeToExtension(type);
  return wxString::FromUTF8(FileTypeDescription(type) + " (" + extension + ")|" +
                            ExtensionPattern(type, anyCase));
}

}  // namespace

// With anyCase, .z80 gives *.[zZ]80: a letter becomes a set of its two cases, while digits and the
// dot stay. The cast to unsigned char is needed because isalpha is undefined for negative char
// values.
std::string ExtensionPattern(FileType type, bool anyCase) {
  const std::string extension = FileTypeToExtension(type);
  std::string pattern = "*";
  for (const char c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (anyCase && std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

wxString BuildFileTypeFilterList(const std::set<FileType>& types) {
  wxString result;
  for (const FileType type : types) {
    if (!result.empty()) result += "|";
    result += TypeEntry(type, false);
  }
  return result;
}

// Group and type entries are collected in a list first, so that they can be counted apart from the
// fixed ones. In an open dialog element n of the list has filter index n + 1, behind "Supported
// Files"; in a save dialog it has index n.
wxString BuildFileDialogFilter(MachineHost& host, FileClass classFilter, bool save,
                               std::size_t* entries) {
  std::vector<wxString> list;
  // The label shows the plain extensions; the patterns of an open dialog
  // match either case.
  std::string labelPatterns;
  std::string patterns;
  const bool anyCase = !save;
  if (const Machine* machine = host.GetMachine()) {
    if (!save && classFilter == FileClass::unknown) {
      for (const FileClassInfo& fileClass : kFileClasses) {
        std::string label;
        std::string group;
        int members = 0;
        for (const FileTypeInfo& member : kFileTypes) {
          if (member.fileClass != fileClass.fileClass) continue;
          if (members++ != 0) {
            label += ";";
            group += ";";
          }
          label += "*" + std::string(member.extension);
          group += ExtensionPattern(member.type, anyCase);
        }
        // A class with a single type gets no group, which would only repeat that type's own entry.
        if (members >= 2) {
          list.push_back(wxString::FromUTF8(FileClassName(fileClass.fileClass) + " (" + label +
                                            ")|" + group));
        }
      }
    }
    for (const FileTypeInfo& info : kFileTypes) {
      const FileType type = info.type;
      if (classFilter != FileClass::unknown && FileTypeToClass(type) != classFilter) continue;
      if (save && !machine->IsSnapshotTypeSupported(type)) continue;
      // One test serves both strings: they grow together, and a pattern is never empty since it
      // starts with an asterisk.
      if (!patterns.empty()) {
        labelPatterns += ";";
        patterns += ";";
      }
      labelPatterns += "*" + FileTypeToExtension(type);
      patterns += ExtensionPattern(type, anyCase);
      list.push_back(TypeEntry(type, anyCase));
    }
  }
  wxString result;
  if (!save) {
    result = wxString::FromUTF8("Supported Files (" + labelPatterns + ")|" + patterns);
  }
  for (const wxString& entry : list) {
    if (!result.empty()) result += "|";
    result += entry;
  }
  // GTK takes "*.*" literally: "*" lists names without a dot too.
  if (!save) result += "|All Files|*";
  if (entries) *entries = list.size();
  return result;
}

std::filesystem::path GetFileDialogPath(const wxFileDialog& dialog) {
  const wxString path = dialog.GetPath();
  if (!path.empty()) return WxStringToPath(path);
  // A dialog answered without being shown (a modal hook) has no GTK
  // selection; the folder and name it was given stand for it.
  if (dialog.GetFilename().empty()) return {};
  return WxStringToPath(dialog.GetDirectory()) / WxStringToPath(dialog.GetFilename());
}

std::filesystem::path ShowFileDialog(wxFileDialog& dialog) {
  if (dialog.ShowModal() != wxID_OK) return {};
  return GetFileDialogPath(dialog);
}

Status SaveBytesWithFileDialog(const std::vector<uint8_t>& bytes, const wxString& title,
                               const wxString& wildcard, wxWindow* parent,
                               const wxString& defaultName) {
  wxFileDialog dialog(parent, title, wxEmptyString, defaultName, wildcard,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // The dialog itself asks before an existing file is replaced, so the bytes are written below
  // without another question.
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return Status::cancelled;
  return utils::WriteFileBytes(path, bytes);
}
