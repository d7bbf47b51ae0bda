/*
 * Lays out a cartridge map frame and a dialog with a grid of sectors and a checksum summary. Both
 * constructors nest sizers from the inside out, then install the outer sizer, fit the window to it
 * and centre it. Two local helpers make the captions and the caption and value pairs, storing the
 * created labels straight into the members of the form. Values start out blank, and deriving code
 * fills them through those members.
 */
#include "microdrive_map_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Makes a translated label that never wraps. An empty text skips the lookup, because in gettext
// catalogues the empty key belongs to the header entry. The text must not be null, as its first
// character is read.
wxStaticText* Label(wxWindow* parent, const char* text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text[0] != '\0' ? wxGetTranslation(text) : wxString());
  label->Wrap(-1);
  return label;
}

// A row of a two-column grid: a caption, right-aligned, and the empty label
// that will show its value.
void AddValueRow(wxFlexGridSizer* grid, wxWindow* parent, const char* caption, wxStaticText*& captionLabel,
                 wxStaticText*& valueLabel, int valueFlags = wxALL) {
  // Both labels are returned through reference parameters, so the caller's member pointers are set
  // here. The grid fills its cells from left to right, so adding the caption first puts it in
  // column 0 and the value in column 1.
  captionLabel = Label(parent, caption);
  grid->Add(captionLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 2);
  valueLabel = Label(parent, "");
  grid->Add(valueLabel, 0, valueFlags, 2);
}

}  // namespace

// Static so that the same sentence can be used outside this frame; here it is the help string of
// the Live View entry.
wxString MicrodriveMapForm::FollowAccessText() {
  return wxGetTranslation("Automatically update the display to the last Microdrive accessed");
}

// The default style has no resize border, so the size found by Fit at the end is normally the one
// the user keeps. A size passed in is overridden by that call.
MicrodriveMapForm::MicrodriveMapForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  using namespace microdrive_map_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  // The accelerator is added after translation, so the lookup key is the bare caption and a
  // translation cannot change the shortcut.
  m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_SAVEAS,
                                    wxGetTranslation("Save Selected File As") + "\tCTRL-S", wxEmptyString,
                                    wxITEM_NORMAL));
  // This entry alone is kept in a member, so that its check mark can be read and set later.
  m_menuItemLiveView = new wxMenuItem(m_menuFile, kLiveView, wxGetTranslation("Live View"),
                                      FollowAccessText(), wxITEM_CHECK);
  m_menuFile->Append(m_menuItemLiveView);
  m_menuFile->AppendSeparator();
  m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_CLOSE, wxGetTranslation("&Close"), wxEmptyString,
                                    wxITEM_NORMAL));
  m_menuTools = new wxMenu();
  m_menuTools->Append(new wxMenuItem(m_menuTools, kSectorList, wxGetTranslation("Sector List"),
                                     wxGetTranslation("View the detailed sector list of this cartridge"),
                                     wxITEM_NORMAL));
  m_menubar->Append(m_menuFile, wxGetTranslation("File"));
  m_menubar->Append(m_menuTools, wxGetTranslation("Tools"));
  SetMenuBar(m_menubar);

  auto* mainSizer = new wxBoxSizer(wxVERTICAL);

  auto* imageSizer = new wxBoxSizer(wxHORIZONTAL);
  m_staticTextImageLabel = Label(this, "Image:");
  imageSizer->Add(m_staticTextImageLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_textCtrlImage = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY);
  imageSizer->Add(m_textCtrlImage, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  mainSizer->Add(imageSizer, 0, wxEXPAND, 5);

  auto* bodySizer = new wxBoxSizer(wxVERTICAL);
  auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
  m_bSizerMap = new wxBoxSizer(wxVERTICAL);
  // The spacer reserves at least 256 by 180 pixels for the map. Without it Fit would see an empty
  // sizer and leave the area no height of its own beside the fields.
  m_bSizerMap->Add(256, 180, 0, 0, 5);
  topSizer->Add(m_bSizerMap, 1, wxEXPAND, 5);

  // Zero rows with two columns lets the grid grow by one row for every two items added. Column 1,
  // holding the fields, takes the spare width.
  auto* cartGrid = new wxFlexGridSizer(0, 2, 0, 0);
  cartGrid->AddGrowableCol(1);
  cartGrid->SetFlexibleDirection(wxBOTH);
  cartGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  const int labelFlags = wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT;
  const int fieldFlags = wxALL | wxEXPAND;
  // Every field made here is read-only; the second argument only adds further style bits.
  const auto field = [this](int fieldId, long extra) {
    return new wxTextCtrl(this, fieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_READONLY | extra);
  };
  m_staticTextCartNameLabel = Label(this, "Cartridge Name:");
  cartGrid->Add(m_staticTextCartNameLabel, 0, labelFlags, 5);
  m_textCtrlCartName = field(kCartName, 0);
  cartGrid->Add(m_textCtrlCartName, 0, fieldFlags, 5);
  m_staticTextCapacityLabel = Label(this, "Capacity:");
  cartGrid->Add(m_staticTextCapacityLabel, 0, labelFlags, 5);
  m_textCtrlCapacity = field(kCapacity, 0);
  cartGrid->Add(m_textCtrlCapacity, 0, fieldFlags, 5);
  m_staticTextAvailableLabel = Label(this, "Available:");
  cartGrid->Add(m_staticTextAvailableLabel, 0, labelFlags, 5);
  // Has the same id as the capacity field, so the two are told apart by their member pointers and
  // not by a search for the id.
  m_textCtrlAvailable = field(kCapacity, 0);
  cartGrid->Add(m_textCtrlAvailable, 0, fieldFlags, 5);
  m_staticTextFilesLabel = Label(this, "Files:");
  cartGrid->Add(m_staticTextFilesLabel, 0, labelFlags, 5);
  m_textCtrlFiles = field(kFiles, wxTAB_TRAVERSAL);
  cartGrid->Add(m_textCtrlFiles, 0, fieldFlags, 5);
  m_staticTextFilenamesLabel = Label(this, "Filenames:");
  cartGrid->Add(m_staticTextFilenamesLabel, 0, labelFlags, 5);
  m_choiceFilenames = new wxChoice(this, kFilenames, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxTAB_TRAVERSAL);
  m_choiceFilenames->SetSelection(0);
  cartGrid->Add(m_choiceFilenames, 0, fieldFlags, 5);
  // An empty item fills the caption cell of the last row, which moves the button into column 1
  // under the fields.
  cartGrid->Add(0, 0, 1, wxEXPAND, 5);
  m_buttonQuickLoad = new wxButton(this, kQuickLoad, wxGetTranslation("Quick Load"));
  cartGrid->Add(m_buttonQuickLoad, 0, wxALL | wxALIGN_RIGHT, 5);
  topSizer->Add(cartGrid, 1, 0, 5);
  bodySizer->Add(topSizer, 0, 0, 5);

  auto* detailsBox = new wxStaticBox(this, wxID_ANY, wxGetTranslation("File Details"));
  auto* detailsSizer = new wxStaticBoxSizer(detailsBox, wxVERTICAL);
  auto* detailsRow = new wxBoxSizer(wxHORIZONTAL);
  // Two separate grids give the details two blocks of three rows side by side. Both are added with
  // proportion 1 and so share the width of the group.
  auto* leftGrid = new wxFlexGridSizer(0, 2, 0, 0);
  auto* rightGrid = new wxFlexGridSizer(0, 2, 0, 0);
  // The labels are children of the static box, the window that encloses them, not of the frame.
  AddValueRow(leftGrid, detailsBox, "Filename:", m_staticTextFilenameLabel, m_staticTextFilename,
              wxALL | wxALIGN_CENTER);
  AddValueRow(leftGrid, detailsBox, "Type:", m_staticTextTypeLabel, m_staticTextType,
              wxALL | wxALIGN_CENTER_VERTICAL);
  // Uses the default flags, so this value is not centred vertically as the others are.
  AddValueRow(leftGrid, detailsBox, "Start Address:", m_staticTextStartAddressLabel,
              m_staticTextStartAddress);
  AddValueRow(rightGrid, detailsBox, "Length:", m_staticTextLengthLabel, m_staticTextLength,
              wxALL | wxALIGN_CENTER_VERTICAL);
  AddValueRow(rightGrid, detailsBox, "Program Length:", m_staticTextProgramLengthLabel,
              m_staticTextProgramLength, wxALL | wxALIGN_CENTER_VERTICAL);
  AddValueRow(rightGrid, detailsBox, "Start Line:", m_staticTextStartLineLabel, m_staticTextStartLine,
              wxALL | wxALIGN_CENTER_VERTICAL);
  detailsRow->Add(leftGrid, 1, wxEXPAND, 5);
  detailsRow->Add(rightGrid, 1, wxEXPAND, 5);
  detailsSizer->Add(detailsRow, 1, wxEXPAND, 5);
  // The hex form of the name has a row of its own below both grids, where it does not widen either
  // grid's columns.
  auto* hexRow = new wxBoxSizer(wxHORIZONTAL);
  m_staticTextFilenameHexLabel = Label(detailsBox, "Filename In Hex:");
  hexRow->Add(m_staticTextFilenameHexLabel, 0, wxALL, 5);
  m_staticTextFilenameHex = Label(detailsBox, "");
  hexRow->Add(m_staticTextFilenameHex, 0, wxALL, 5);
  detailsSizer->Add(hexRow, 0, wxEXPAND, 5);
  bodySizer->Add(detailsSizer, 1, wxEXPAND | wxALL, 5);
  mainSizer->Add(bodySizer, 1, wxEXPAND, 5);

  SetSizer(mainSizer);
  Layout();
  // Fit needs the sizer with all its items, and Centre needs the size that Fit produces, so this
  // order matters.
  mainSizer->Fit(this);
  Centre(wxBOTH);
}

MicrodriveMapForm::~MicrodriveMapForm() = default;

// The column headings and the grid's behaviour are fixed here; the rows carry no data yet.
MicrodriveDetails::MicrodriveDetails(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  using namespace microdrive_map_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);

  m_gridSectors = new wxGrid(this, wxID_ANY);
  // CreateGrid may be called only once per grid. The five rows are a starting size, to be changed
  // with AppendRows or DeleteRows, while the ten columns match the headings below.
  m_gridSectors->CreateGrid(5, 10, wxGrid::wxGridSelectCells);
  // Blocks typing into cells; code can still set their values.
  m_gridSectors->EnableEditing(false);
  m_gridSectors->EnableGridLines(true);
  m_gridSectors->EnableDragGridSize(false);
  m_gridSectors->SetMargins(0, 0);
  m_gridSectors->EnableDragColMove(false);
  m_gridSectors->EnableDragColSize(true);
  // The position is the column number, so Sector is column 0, Filename column 7 and D-Chk column
  // 9. Code filling the cells depends on this order, and the array, the loop bound and the
  // CreateGrid call must agree on ten.
  const char* const columns[] = {"Sector", "In Use",   "Header Flag", "H-Chk",     "Record Flag",
                                 "Rec. Num", "R-Chk", "Filename",    "Data Len.", "D-Chk"};
  for (int column = 0; column < 10; ++column) {
    m_gridSectors->SetColLabelValue(column, wxGetTranslation(columns[column]));
  }
  m_gridSectors->SetColLabelSize(30);
  m_gridSectors->SetColLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
  m_gridSectors->EnableDragRowSize(true);
  m_gridSectors->SetRowLabelSize(80);
  m_gridSectors->SetRowLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
  m_gridSectors->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
  // Fixes the height the sizer asks for at 200 pixels and leaves the width to the grid's own best
  // size. Further rows then scroll instead of making the dialog taller.
  m_gridSectors->SetMinSize(wxSize(-1, 200));
  mainSizer->Add(m_gridSectors, 0, wxALL, 5);

  auto* optionsSizer = new wxBoxSizer(wxHORIZONTAL);
  m_checkBoxInUseOnly = new wxCheckBox(this, kInUseOnly, wxGetTranslation("Show In-Use Sectors Only"));
  optionsSizer->Add(m_checkBoxInUseOnly, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_buttonViewSector = new wxButton(this, kViewSector, wxGetTranslation("View Sector Data"));
  optionsSizer->Add(m_buttonViewSector, 0, wxALL, 5);
  mainSizer->Add(optionsSizer, 0, wxALIGN_RIGHT, 5);

  m_staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  mainSizer->Add(m_staticLine, 0, wxEXPAND | wxALL, 5);

  auto* summaryBox = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Summary"));
  auto* summarySizer = new wxStaticBoxSizer(summaryBox, wxVERTICAL);
  auto* summaryGrid = new wxFlexGridSizer(0, 2, 0, 0);
  // The four rows pair a caption with a blank label for the result, each reachable through its own
  // member.
  AddValueRow(summaryGrid, summaryBox, "Header Checksum Errors:", m_staticTextHeaderErrorsLabel,
              m_staticTextHeaderErrors);
  AddValueRow(summaryGrid, summaryBox, "Record Checksum Errors:", m_staticTextRecordErrorsLabel,
              m_staticTextRecordErrors);
  AddValueRow(summaryGrid, summaryBox, "Data Checksum Errors:", m_staticTextDataErrorsLabel,
              m_staticTextDataErrors);
  AddValueRow(summaryGrid, summaryBox, "Read / Write Tag Present In File:", m_staticTextTagLabel,
              m_staticTextTag, wxALL | wxALIGN_CENTER_VERTICAL);
  summarySizer->Add(summaryGrid, 1, wxALL, 5);
  mainSizer->Add(summarySizer, 1, wxEXPAND | wxALL, 5);

  // The stock id lets wxDialog close itself. With no Cancel button present, the Escape key is
  // mapped to this button too.
  m_buttonOK = new wxButton(this, wxID_OK, wxGetTranslation("OK"));
  mainSizer->Add(m_buttonOK, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(mainSizer);
  Layout();
  mainSizer->Fit(this);
  Centre(wxBOTH);
}

MicrodriveDetails::~MicrodriveDetails() = default;
