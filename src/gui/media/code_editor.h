#pragma once

// CodeEditor: the Lua source editor of the snippet editor. A styled text
// control with the Lua lexer, line numbers, folding, light and dark colours
// by the applied theme, and every function and constant of the scripting
// module `velv` highlighted with the Lua keywords. The hosting window reads
// and writes its text; the editor loads and saves no files.

#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/stc/stc.h>

struct CodeLanguage;

namespace code_editor_id {
inline constexpr int kEditor = 1007;
inline constexpr int kIndentIncrease = 16521;
inline constexpr int kIndentReduce = 16522;
inline constexpr int kSelectLine = 16523;
}  // namespace code_editor_id

class CodeEditor : public wxStyledTextCtrl {
 public:
  explicit CodeEditor(wxWindow* parent);
  ~CodeEditor() override;

  // Applies the language of that name ("Lua" is the one there is); false,
  // with every style cleared, for any other name.
  bool ApplyLanguage(const wxString& name);

  // The word lists of the module, built from the scripting engine's own
  // tables on first use: "tprint hex velv.<function> ..." and
  // "velv.<table>.<constant> ...".
  static const std::string& ModuleFunctionWords();
  static const std::string& ModuleConstantWords();

  // The theme the colours follow: 2 is dark. The application's applied
  // theme unless a test sets another (-1 goes back to the application's).
  static void OverrideTheme(int32_t theme);

 private:
  void OnClickInMargin(wxStyledTextEvent& event);
  void OnCharAdded(wxStyledTextEvent& event);
  void OnModified(wxStyledTextEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnEditClear(wxCommandEvent& event);
  void OnEditCut(wxCommandEvent& event);
  void OnEditCopy(wxCommandEvent& event);
  void OnEditPaste(wxCommandEvent& event);
  void OnIndentIncrease(wxCommandEvent& event);
  void OnIndentReduce(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnSelectLine(wxCommandEvent& event);
  void OnRedo(wxCommandEvent& event);
  void OnUndo(wxCommandEvent& event);

  void FoldChanged(int line, int newLevel, int oldLevel);
  // Shows the children of a fold header; level -1 reads each line's own.
  // Returns the last line it handled.
  int Expand(int line, int level);

  wxString m_fileName;
  wxString m_spare;
  const CodeLanguage* m_language = nullptr;
  int m_lineNumberMargin = 0;
  int m_lineNumberWidth = 0;
  int m_foldingMargin = 1;
  int m_foldingWidth = 16;
  int m_dividerMargin = 2;
  wxColour m_background;
  wxColour m_text;

  wxDECLARE_EVENT_TABLE();
};
