#pragma once

// CalculatorForm: the layout of the "Calculator" tool window. Three
// read-only result lines (decimal, hexadecimal, binary) above the input
// line, a File menu with "Close", an Edit menu with "Insert Symbol", and a
// status bar. The deriving window binds the controls by their ids.

#include <wx/frame.h>

class wxBoxSizer;
class wxMenu;
class wxMenuBar;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;

class CalculatorForm : public wxFrame {
 public:
  enum : int {
    kInsertSymbolId = 1001,
    kInputTextId = 1002,
    kStatusBarId = 1003,
  };
  static constexpr int kInputMaxLength = 512;

  CalculatorForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(358, 227),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER |
                              wxTAB_TRAVERSAL);
  ~CalculatorForm() override;

 protected:
  wxMenuBar* m_menuBar = nullptr;
  wxMenu* m_fileMenu = nullptr;
  wxMenu* m_editMenu = nullptr;
  wxBoxSizer* m_mainSizer = nullptr;
  wxStaticText* m_decLabel = nullptr;
  wxTextCtrl* m_decValue = nullptr;
  wxStaticText* m_hexLabel = nullptr;
  wxTextCtrl* m_hexValue = nullptr;
  wxStaticText* m_binLabel = nullptr;
  wxTextCtrl* m_binValue = nullptr;
  wxStaticText* m_inputLabel = nullptr;
  wxTextCtrl* m_inputText = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
