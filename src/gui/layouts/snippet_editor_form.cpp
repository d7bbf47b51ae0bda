#include "snippet_editor_form.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "form_pictures.h"
#include "media/code_editor.h"

namespace {

void AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, wxItemKind kind,
             const char* picture) {
  form_pictures::AddItem(menu, id, label, accelerator, nullptr, kind, picture);
}

}  // namespace

SnippetEditorForm::SnippetEditorForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  using namespace snippet_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menuBar = new wxMenuBar(0);
  m_fileMenu = new wxMenu();
  AddItem(m_fileMenu, kRun, "&Run", "F5", wxITEM_NORMAL, "resources/play.png");
  AddItem(m_fileMenu, kRunAtStartup, "Run At &Startup", nullptr, wxITEM_CHECK, "resources/on_startup.png");
  AddItem(m_fileMenu, kRename, "R&ename", "F2", wxITEM_NORMAL, "resources/rename.png");
  m_fileMenu->AppendSeparator();
  AddItem(m_fileMenu, kSaveAll, "Save &All", "CTRL-S", wxITEM_NORMAL, "resources/save.png");
  m_fileMenu->AppendSeparator();
  AddItem(m_fileMenu, wxID_CLOSE, "&Close", nullptr, wxITEM_NORMAL, nullptr);
  m_menuBar->Append(m_fileMenu, wxGetTranslation("&File"));

  m_editMenu = new wxMenu();
  AddItem(m_editMenu, wxID_UNDO, "&Undo", nullptr, wxITEM_NORMAL, "resources/undo.png");
  AddItem(m_editMenu, wxID_REDO, "&Redo", nullptr, wxITEM_NORMAL, "resources/redo.png");
  m_editMenu->AppendSeparator();
  AddItem(m_editMenu, wxID_CUT, "&Cut", nullptr, wxITEM_NORMAL, "resources/cut.png");
  AddItem(m_editMenu, wxID_COPY, "C&opy", nullptr, wxITEM_NORMAL, "resources/copy.png");
  AddItem(m_editMenu, wxID_PASTE, "Paste", nullptr, wxITEM_NORMAL, "resources/paste.png");
  m_editMenu->AppendSeparator();
  AddItem(m_editMenu, kResetSnippets, "Reset Snippets", nullptr, wxITEM_NORMAL, nullptr);
  m_menuBar->Append(m_editMenu, wxGetTranslation("&Edit"));
  SetMenuBar(m_menuBar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT, wxID_ANY);
  m_toolBar->SetToolSeparation(2);
  const auto addTool = [this](int toolId, const char* label, const char* picture, wxItemKind kind,
                              const char* tip) {
    return form_pictures::AddTool(m_toolBar, toolId, label, picture, kind, tip, nullptr);
  };
  m_toolRun = addTool(kRun, "Run", "resources/play.png", wxITEM_NORMAL, nullptr);
  m_toolSaveAll = addTool(kSaveAll, "Save All", "resources/save.png", wxITEM_NORMAL, nullptr);
  m_toolBar->AddSeparator();
  m_toolUndo = addTool(wxID_UNDO, "Undo", "resources/undo.png", wxITEM_NORMAL, "Undo");
  m_toolRedo = addTool(wxID_REDO, "Redo", "resources/redo.png", wxITEM_NORMAL, "Redo");
  m_toolBar->AddSeparator();
  m_toolCut = addTool(wxID_CUT, "Cut", "resources/cut.png", wxITEM_NORMAL, "Cut");
  m_toolCopy = addTool(wxID_COPY, "Copy", "resources/copy.png", wxITEM_NORMAL, "Copy");
  m_toolPaste = addTool(wxID_PASTE, "Paste", "resources/paste.png", wxITEM_NORMAL, "Paste");
  m_toolBar->AddSeparator();
  m_toolStartUp = addTool(kRunAtStartup, "Start Up", "resources/on_startup.png", wxITEM_CHECK,
                          "Run On Start-Up");
  m_toolRename = addTool(kRename, "Rename", "resources/rename.png", wxITEM_NORMAL, "Rename Snippet");
  m_snippetChoice = new wxChoice(m_toolBar, kSnippetChoice, wxDefaultPosition, wxSize(300, -1), 0,
                                 nullptr, 0);
  m_toolBar->AddControl(m_snippetChoice, wxEmptyString);
  m_toolBar->Realize();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_editor = new CodeEditor(this);
  sizer->Add(m_editor, 1, wxEXPAND, 5);
  SetSizer(sizer, true);
  Layout();
  m_statusBar = CreateStatusBar(2, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END, kStatusBar);
  Centre(wxBOTH);
}

SnippetEditorForm::~SnippetEditorForm() = default;
