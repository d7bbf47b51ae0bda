#pragma once

// SnippetEditorForm: the layout of the snippet editor. The File and Edit
// menus, a tool bar with labels under its tools and the snippet selector,
// the Lua code editor filling the client area and a two-field status bar.
// The layout binds no events; SnippetEditorWin supplies the behaviour.

#include <wx/frame.h>
#include <wx/intl.h>

class CodeEditor;
class wxChoice;
class wxMenu;
class wxMenuBar;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

namespace snippet_form_id {
inline constexpr int kRun = 1001;
inline constexpr int kRunAtStartup = 1002;
inline constexpr int kRename = 1003;
inline constexpr int kSaveAll = 1004;
inline constexpr int kResetSnippets = 1005;
inline constexpr int kSnippetChoice = 1006;
inline constexpr int kEditor = 1007;
inline constexpr int kStatusBar = 1008;
}  // namespace snippet_form_id

class SnippetEditorForm : public wxFrame {
 public:
  SnippetEditorForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = wxGetTranslation("Snippet Editor"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(633, 300),
                    long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  ~SnippetEditorForm() override;

 protected:
  wxMenuBar* m_menuBar = nullptr;
  wxMenu* m_fileMenu = nullptr;
  wxMenu* m_editMenu = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolRun = nullptr;
  wxToolBarToolBase* m_toolSaveAll = nullptr;
  wxToolBarToolBase* m_toolUndo = nullptr;
  wxToolBarToolBase* m_toolRedo = nullptr;
  wxToolBarToolBase* m_toolCut = nullptr;
  wxToolBarToolBase* m_toolCopy = nullptr;
  wxToolBarToolBase* m_toolPaste = nullptr;
  wxToolBarToolBase* m_toolStartUp = nullptr;
  wxToolBarToolBase* m_toolRename = nullptr;
  wxChoice* m_snippetChoice = nullptr;
  CodeEditor* m_editor = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
