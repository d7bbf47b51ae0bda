/*
 * Lays out the register window as sections stacked on one panel: register fields, flag boxes, and
 * interrupt and internal state. The tables passed to the helpers hold the addresses of member
 * pointers, so creating a control also stores it in the right member. Sizes are worked out from
 * the inside out, first the panel and then the frame, which is why the fitting steps stand at the
 * end in a fixed order.
 */
#include "layouts/debugger_regs_form.h"

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Takes only the point size from the system's GUI font; family, style and weight are set to the
// plain defaults.
wxStaticText* Heading(wxWindow* parent, const wxString& text) {
  auto* heading = new wxStaticText(parent, wxID_ANY, text);
  heading->SetFont(wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(),
                          wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                          wxEmptyString));
  return heading;
}

// One line of a register column. The field is the address of the member that receives the new text
// control; for a separator it is null and never written through.
struct GridRow {
  const char* label;  // null: a separator row
  int id;
  wxTextCtrl** field;
};

// Builds two columns with as many lines as there are rows, and stores each control through its
// row's field pointer. The grid fills from left to right, so every row must add exactly two cells,
// or all later labels and fields would swap columns.
wxFlexGridSizer* RegisterGrid(wxWindow* parent, std::initializer_list<GridRow> rows) {
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  for (const GridRow& row : rows) {
    if (row.label == nullptr) {
      // An empty cell under the labels keeps the pair complete, so the line lands in the field
      // column.
      grid->Add(0, 0, 1, wxEXPAND, 5);
      grid->Add(new wxStaticLine(parent, wxID_ANY), 0, wxEXPAND | wxALL, 5);
      continue;
    }
    grid->Add(new wxStaticText(parent, wxID_ANY, wxGetTranslation(row.label)), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Enter in a register field raises wxEVT_TEXT_ENTER with the row's id, so a handler can tell
    // which register was edited.
    auto* field = new wxTextCtrl(parent, row.id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER);
    // Limits typing to 64 characters; the content is not checked here.
    field->SetMaxLength(64);
    grid->Add(field, 0, wxALL, 5);
    *row.field = field;
  }
  return grid;
}

}  // namespace

DebuggerRegs::DebuggerRegs(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  m_menuFile->Append(wxID_CLOSE, _("&Close"));
  m_menubar->Append(m_menuFile, _("&File"));
  m_menuView = new wxMenu();
  m_menuView->AppendCheckItem(kHexItemId, _("&Hexadecimal Display"));
  // The text after the tab makes F5 the key for this item.
  m_menuView->Append(wxID_REFRESH, _("Refresh") + wxT("\tF5"));
  m_menubar->Append(m_menuView, _("&View"));
  SetMenuBar(m_menubar);

  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  // The controls are children of this panel rather than of the frame, which gives them the dialog
  // background and lets the Tab key move between them.
  m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  sizer->Add(Heading(m_panel, _("Registers")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  sizer->Add(new wxStaticLine(m_panel, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  auto* registers = new wxBoxSizer(wxHORIZONTAL);
  registers->Add(RegisterGrid(m_panel, {{"PC", kPcId, &m_pcText},
                                        {nullptr, 0, nullptr},
                                        {"AF", kAfId, &m_afText},
                                        {"BC", kBcId, &m_bcText},
                                        {"DE", kDeId, &m_deText},
                                        {"HL", kHlId, &m_hlText},
                                        {"IX", kIxId, &m_ixText},
                                        {nullptr, 0, nullptr},
                                        {"I", kIId, &m_iText}}),
                 0, wxALL, 5);
  registers->Add(new wxStaticLine(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxLI_VERTICAL),
                 0, wxEXPAND | wxALL, 5);
  registers->Add(RegisterGrid(m_panel, {{"SP", kSpId, &m_spText},
                                        {nullptr, 0, nullptr},
                                        {"AF'", kAfAltId, &m_afAltText},
                                        {"BC'", kBcAltId, &m_bcAltText},
                                        {"DE'", kDeAltId, &m_deAltText},
                                        {"HL'", kHlAltId, &m_hlAltText},
                                        {"IY", kIyId, &m_iyText},
                                        {nullptr, 0, nullptr},
                                        {"R", kRId, &m_rText}}),
                 0, wxALL, 5);
  sizer->Add(registers, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  sizer->Add(Heading(m_panel, _("Flags")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  sizer->Add(new wxStaticLine(m_panel, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  // Two rows of eight cells filled row by row: the eight letters must all be added before the
  // first check box, which is why two loops run over one table.
  auto* flags = new wxFlexGridSizer(2, 8, 0, 0);
  flags->SetFlexibleDirection(wxBOTH);
  flags->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  // The label and check fields point at members of the window, through which the loops store the
  // new controls.
  struct Flag {
    const char* heading;
    wxStaticText** label;
    wxCheckBox** check;
    const char* tip;
  };
  // Runs from bit 7 of F down to bit 0, the order of the ids from kSignCheckId on. Reordering
  // entries would give the boxes the wrong ids.
  const Flag flagTable[8] = {
      {"S", &m_signLabel, &m_signCheck, "Sign flag"},
      {"Z", &m_zeroLabel, &m_zeroCheck, "Zero flag"},
      {"5", &m_bit5Label, &m_bit5Check, "Flags bit 5"},
      {"H", &m_halfCarryLabel, &m_halfCarryCheck, "Half-carry flag"},
      {"3", &m_bit3Label, &m_bit3Check, "Flags bit 3"},
      {"V", &m_parityLabel, &m_parityCheck, "Parity / Overflow flag"},
      {"N", &m_subtractLabel, &m_subtractCheck, "Subtract flag"},
      {"C", &m_carryLabel, &m_carryCheck, "Carry flag"},
  };
  for (const Flag& flag : flagTable) {
    *flag.label = new wxStaticText(m_panel, wxID_ANY, wxGetTranslation(flag.heading));
    flags->Add(*flag.label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  }
  // Counts columns from the left, so the F bit is 7 - bit. For "H" the index is 3, the id 1016 + 3
  // = 1019 and the F bit 4; the last column gives 1023, which is kCarryCheckId.
  for (int bit = 0; bit < 8; ++bit) {
    const Flag& flag = flagTable[bit];
    *flag.check = new wxCheckBox(m_panel, kSignCheckId + bit, wxEmptyString);
    (*flag.check)->SetToolTip(wxGetTranslation(flag.tip));
    flags->Add(*flag.check, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  }
  sizer->Add(flags, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  sizer->Add(Heading(m_panel, _("Other")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  sizer->Add(new wxStaticLine(m_panel, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  auto* other = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxFlexGridSizer(0, 2, 0, 0);
  auto* right = new wxFlexGridSizer(0, 2, 0, 0);
  const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
  // Adds a caption and its value as one grid row and returns only the value, as the caption never
  // changes. Values are plain texts, so the user can't edit them.
  auto value = [this](wxFlexGridSizer* grid, const wxString& label, const wxString& initial) {
    grid->Add(new wxStaticText(m_panel, wxID_ANY, label), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* text = new wxStaticText(m_panel, wxID_ANY, initial);
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return text;
  };
  // Written out instead of using the lambda, because the value is a check box with an id and the
  // caption is kept in a member.
  m_iff1Label = new wxStaticText(m_panel, wxID_ANY, _("IFF1:"));
  left->Add(m_iff1Label, 0, labelFlags, 5);
  m_iff1Check = new wxCheckBox(m_panel, kIff1CheckId, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxALIGN_RIGHT);
  left->Add(m_iff1Check, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // The texts are starting values, shown until the deriving window sets real ones.
  m_imValue = value(left, _("IM:"), _("0"));
  m_intVectorValue = value(left, _("INT Vector:"), _("0000"));
  m_iff2Value = value(right, _("IFF2:"), _("0"));
  m_wzValue = value(right, _("WZ:"), _("0000"));
  m_affectedFlagsValue = value(right, _("Affected Flags:"), _("Yes"));
  other->Add(left, 1, wxEXPAND, 5);
  other->Add(right, 1, wxEXPAND, 5);
  sizer->Add(other, 0, wxEXPAND, 5);

  auto* state = new wxBoxSizer(wxHORIZONTAL);
  m_haltedCheck = new wxCheckBox(m_panel, wxID_ANY, _("Halted"));
  m_postEiCheck = new wxCheckBox(m_panel, wxID_ANY, _("Post-EI"));
  m_waitCheck = new wxCheckBox(m_panel, kWaitCheckId, _("/WAIT"));
  // Disabled boxes show state without accepting clicks. The first two have no fixed id, so they
  // are reached through their members.
  for (wxCheckBox* box : {m_haltedCheck, m_postEiCheck, m_waitCheck}) {
    box->Enable(false);
    state->Add(box, 0, wxALL, 5);
  }
  sizer->Add(state, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  // The panel gets its sizer and its fitted size before the frame's sizer measures it.
  m_panel->SetSizer(sizer);
  m_panel->Layout();
  sizer->Fit(m_panel);
  frameSizer->Add(m_panel, 1, wxEXPAND, 0);
  SetSizer(frameSizer);
  Layout();
  // Shrinks or grows the frame to fit its content, so the size argument does not decide the final
  // size. Centring comes afterwards because it needs that final size.
  frameSizer->Fit(this);
  Centre(wxBOTH);
}

DebuggerRegs::~DebuggerRegs() = default;
