#pragma once

// DebuggerRegs: the layout of the "Z80 Registers" window. Every register
// pair, I and R in an editable field, the eight bits of F as check boxes
// under their letters, and the interrupt and internal state below; a
// "&File" menu with "&Close" and a "&View" menu with the number style and
// "Refresh". The deriving window fills the values and binds the ids.

#include <wx/frame.h>

class wxCheckBox;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

class DebuggerRegs : public wxFrame {
 public:
  enum : int {
    kHexItemId = 1001,
    kPcId = 1002,
    kAfId = 1003,
    kBcId = 1004,
    kDeId = 1005,
    kHlId = 1006,
    kIxId = 1007,
    kIId = 1008,
    kSpId = 1009,
    kAfAltId = 1010,
    kBcAltId = 1011,
    kDeAltId = 1012,
    kHlAltId = 1013,
    kIyId = 1014,
    kRId = 1015,
    kSignCheckId = 1016,  // 1016 to 1023: F bits 7 to 0
    kCarryCheckId = 1023,
    kIff1CheckId = 1024,
    kWaitCheckId = 1025,
  };

  DebuggerRegs(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
               long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~DebuggerRegs() override;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuView = nullptr;
  wxPanel* m_panel = nullptr;

  wxTextCtrl* m_pcText = nullptr;
  wxTextCtrl* m_afText = nullptr;
  wxTextCtrl* m_bcText = nullptr;
  wxTextCtrl* m_deText = nullptr;
  wxTextCtrl* m_hlText = nullptr;
  wxTextCtrl* m_ixText = nullptr;
  wxTextCtrl* m_iText = nullptr;
  wxTextCtrl* m_spText = nullptr;
  wxTextCtrl* m_afAltText = nullptr;
  wxTextCtrl* m_bcAltText = nullptr;
  wxTextCtrl* m_deAltText = nullptr;
  wxTextCtrl* m_hlAltText = nullptr;
  wxTextCtrl* m_iyText = nullptr;
  wxTextCtrl* m_rText = nullptr;

  wxStaticText* m_signLabel = nullptr;
  wxStaticText* m_zeroLabel = nullptr;
  wxStaticText* m_bit5Label = nullptr;
  wxStaticText* m_halfCarryLabel = nullptr;
  wxStaticText* m_bit3Label = nullptr;
  wxStaticText* m_parityLabel = nullptr;
  wxStaticText* m_subtractLabel = nullptr;
  wxStaticText* m_carryLabel = nullptr;
  wxCheckBox* m_signCheck = nullptr;
  wxCheckBox* m_zeroCheck = nullptr;
  wxCheckBox* m_bit5Check = nullptr;
  wxCheckBox* m_halfCarryCheck = nullptr;
  wxCheckBox* m_bit3Check = nullptr;
  wxCheckBox* m_parityCheck = nullptr;
  wxCheckBox* m_subtractCheck = nullptr;
  wxCheckBox* m_carryCheck = nullptr;

  wxStaticText* m_iff1Label = nullptr;
  wxCheckBox* m_iff1Check = nullptr;
  wxStaticText* m_imValue = nullptr;
  wxStaticText* m_intVectorValue = nullptr;
  wxStaticText* m_iff2Value = nullptr;
  wxStaticText* m_wzValue = nullptr;
  wxStaticText* m_affectedFlagsValue = nullptr;
  wxCheckBox* m_haltedCheck = nullptr;
  wxCheckBox* m_postEiCheck = nullptr;
  wxCheckBox* m_waitCheck = nullptr;
};
