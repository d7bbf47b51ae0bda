#pragma once

// The layouts of the "Memory" tool window: DebuggerMemForm, the frame with
// its File, Edit and View menus and a notebook filling the client area,
// and DebuggerMemPageForm, one tab: a row with the address field, the ROM
// and RAM page choices, "Follow" and "Symbol", a status line, and an empty
// sizer that the tab fills with its dump. The deriving windows bind the
// ids.

#include <wx/frame.h>
#include <wx/panel.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxMenu;
class wxMenuBar;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

class DebuggerMemForm : public wxFrame {
 public:
  enum : int {
    kFrameId = 1001,
    kNotebookId = 1001,
    kFindId = 1002,
    kFindReplaceId = 1003,
    kWriteId = 1004,
    kPokeId = 1005,
    kEditTabNameId = 1006,
    kGoToAddressId = 1007,
    kGoToSymbolId = 1008,
    kFullAddressId = 1009,
    kHexadecimalId = 1010,
    kNativeCharsetId = 1011,
    kTrackChangesId = 1012,
    kExpireChangesId = 1013,
    kClearChangesId = 1014,
    kUpdateWhileRunningId = 1015,
  };

  DebuggerMemForm(wxWindow* parent, wxWindowID id = kFrameId, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 300),
                  long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  ~DebuggerMemForm() override;

 protected:
  wxMenuBar* m_menuBar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuView = nullptr;
  wxNotebook* m_notebook = nullptr;
};

class DebuggerMemPageForm : public wxPanel {
 public:
  enum : int {
    kAddressId = 1001,
    kRomChoiceId = 1002,
    kRamChoiceId = 1003,
    kFollowId = 1004,
    kSymbolId = 1005,
  };

  DebuggerMemPageForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL,
                      const wxString& name = wxEmptyString);
  ~DebuggerMemPageForm() override;

 protected:
  wxTextCtrl* m_addressText = nullptr;
  wxChoice* m_romPageChoice = nullptr;
  wxChoice* m_ramPageChoice = nullptr;
  wxCheckBox* m_followCheck = nullptr;
  wxButton* m_symbolButton = nullptr;
  wxStaticText* m_statusText = nullptr;
  wxBoxSizer* m_dumpSizer = nullptr;
};
