/*
 * Builds three option pages from framed groups stacked in a vertical outer sizer, with Finish
 * called once all the groups are in place. Two pages write out each control by hand, though the
 * ROM page leaves its three path rows to a shared helper. The logging page creates its level
 * choices from a table in which position decides both the id and the grid cell. Controls that
 * other code needs are kept in public fields, while some plain captions and the separator line are
 * not. Ids start at 1002 on each page.
 */
#include "layouts/options_tools_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "layouts/options_form_helpers.h"

using namespace options_form;

OptionsAssemblerForm::OptionsAssemblerForm(wxWindow* parent, const wxSize& size)
    : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* confirmation = Group(this, "Confirmation");
  m_checkShowSuccess = new wxCheckBox(confirmation->GetStaticBox(), wxID_ANY,
                                      _("Show successful assembly confirmation (errors are always shown)"));
  confirmation->Add(m_checkShowSuccess, 0, wxALL, 5);
  outer->Add(confirmation, 0, wxEXPAND, 0);

  wxStaticBoxSizer* errors = Group(this, "Errors");
  wxWindow* box = errors->GetStaticBox();
  m_checkRunOnError = new wxCheckBox(
      box, 1002, _("For assembler errors with .s and .asm files, run the following program:"));
  errors->Add(m_checkRunOnError, 0, wxALL, 5);
  auto* programRow = new wxBoxSizer(wxHORIZONTAL);
  // Read-only stops the user from typing but not the program from setting the text, so the path
  // can still be filled in by code.
  m_textProgramPath = new wxTextCtrl(box, 1003, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY);
  programRow->Add(m_textProgramPath, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_buttonBrowseProgram = new wxButton(box, 1004, _("Browse"));
  programRow->Add(m_buttonBrowseProgram, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  errors->Add(programRow, 0, wxEXPAND, 0);
  auto* argumentsRow = new wxBoxSizer(wxHORIZONTAL);
  m_labelCommandLine = Label(box, _("Command Line Options:"));
  argumentsRow->Add(m_labelCommandLine, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  // Unlike the program path, this field can be edited by the user.
  m_textArguments = new wxTextCtrl(box, 1005, wxEmptyString);
  argumentsRow->Add(m_textArguments, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  errors->Add(argumentsRow, 0, wxEXPAND, 0);
  m_labelPlaceholders =
      Label(box, _("Use $(PATH), $(LINE) and $(COL) to specify filename, line number and column"));
  errors->Add(m_labelPlaceholders, 0, wxALL, 5);
  outer->Add(errors, 0, wxEXPAND, 0);

  wxStaticBoxSizer* aux = Group(this, "Auxiliary Snapshot Files");
  box = aux->GetStaticBox();
  // The two adjacent literals are joined by the compiler into one string, which is the key for the
  // translation. The space after "one" keeps the words apart.
  m_textAuxFilesNote = new wxStaticText(
      box, wxID_ANY,
      _("These files are created by the assembler and enable its BREAK directive to work when one "
        "of its snapshot files is loaded. They have a file extension of .aux.xml"));
  // Breaks the text into lines at most 500 pixels wide by putting line breaks into the label. It
  // works on the text present at the time of the call, so setting a new label later means calling
  // Wrap again.
  m_textAuxFilesNote->Wrap(500);
  aux->Add(m_textAuxFilesNote, 0, wxALL | wxEXPAND, 5);
  m_checkUseAuxFiles = new wxCheckBox(box, 1006, _("Use auxiliary snapshot files"));
  aux->Add(m_checkUseAuxFiles, 0, wxALL, 5);
  outer->Add(aux, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}

namespace {

// A path field and its Browse button in one row.
wxBoxSizer* PathRow(wxWindow* box, int fieldId, wxTextCtrl*& field, int buttonId, wxButton*& button) {
  // The two reference parameters are outputs: the caller's fields point to the new controls when
  // this returns. The row is not attached to anything yet, so the caller must add it to a sizer,
  // which then owns it. The path field takes the spare width and the button keeps its own size.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  field = new wxTextCtrl(box, fieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  row->Add(field, 1, wxALL, 5);
  button = new wxButton(box, buttonId, _("Browse"));
  row->Add(button, 0, wxALL, 5);
  return row;
}

}  // namespace

OptionsROMsForm::OptionsROMsForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* symbols = Group(this, "ROM Symbol and Listings");
  wxWindow* box = symbols->GetStaticBox();
  m_checkLoadRomSymbols = new wxCheckBox(box, 1002, _("Load symbols and listing files as configured below"));
  symbols->Add(m_checkLoadRomSymbols, 0, wxALL, 5);
  m_checkUseSymbolCache =
      new wxCheckBox(box, 1003, _("Use symbol and listing file cache to improve load performance"));
  m_checkUseSymbolCache->SetValue(true);
  symbols->Add(m_checkUseSymbolCache, 0, wxALL, 5);
  auto* cacheRow = new wxBoxSizer(wxHORIZONTAL);
  m_textCacheStatus = Label(box, wxEmptyString);
  // The status text has proportion 1, which pushes the two cache buttons to the right-hand edge.
  cacheRow->Add(m_textCacheStatus, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_buttonClearCache = new wxButton(box, 1004, _("Clear Cache"));
  cacheRow->Add(m_buttonClearCache, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_buttonViewCache = new wxButton(box, 1005, _("View Cache"));
  cacheRow->Add(m_buttonViewCache, 0, wxALL, 5);
  symbols->Add(cacheRow, 1, wxEXPAND, 0);
  outer->Add(symbols, 0, wxEXPAND, 0);

  wxStaticBoxSizer* custom = Group(this, "Custom ROMs");
  // From here on, controls belong to the "Custom ROMs" box, including those that PathRow creates,
  // because box is passed to it.
  box = custom->GetStaticBox();
  auto* romRow = new wxBoxSizer(wxHORIZONTAL);
  // This caption is not kept in a field. Its parent window still owns it and destroys it, but code
  // that needs to change it later has no pointer to use.
  romRow->Add(Label(box, _("ROM:")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceRom = new wxChoice(box, 1006);
  romRow->Add(m_choiceRom, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  custom->Add(romRow, 0, wxEXPAND, 0);
  auto* defaultRow = new wxBoxSizer(wxHORIZONTAL);
  defaultRow->Add(Label(box, _("Default File:")), 0, wxTOP | wxLEFT | wxRIGHT, 5);
  m_textDefaultFile = Label(box, wxEmptyString);
  defaultRow->Add(m_textDefaultFile, 1, wxALL, 5);
  custom->Add(defaultRow, 0, wxEXPAND, 0);
  m_checkUseCustomRom = new wxCheckBox(box, 1007, _("Use custom ROM:"));
  custom->Add(m_checkUseCustomRom, 0, wxALL, 5);
  // The ids are consecutive, field first and button second: 1008 and 1009 here, 1011 and 1012 for
  // the symbol file, and 1014 and 1015 for the listing file. The tick box above each row takes the
  // number just before it.
  custom->Add(PathRow(box, 1008, m_textCustomRomPath, 1009, m_buttonBrowseRom), 0, wxEXPAND, 0);
  m_textSourceDebugNote =
      Label(box, _("The following options may be used to enable source-level debugging of ROMs"));
  custom->Add(m_textSourceDebugNote, 0, wxALL, 5);
  m_checkUseSymbolFile = new wxCheckBox(box, 1010, _("Use symbol file:"));
  custom->Add(m_checkUseSymbolFile, 0, wxALL, 5);
  custom->Add(PathRow(box, 1011, m_textSymbolFilePath, 1012, m_buttonBrowseSymbolFile), 0, wxEXPAND, 0);
  m_checkUseListingFile = new wxCheckBox(box, 1013, _("Use listing file:"));
  m_checkUseListingFile->SetValue(true);
  custom->Add(m_checkUseListingFile, 0, wxALL, 5);
  custom->Add(PathRow(box, 1014, m_textListingFilePath, 1015, m_buttonBrowseListingFile), 1, wxEXPAND, 0);
  auto* producerRow = new wxBoxSizer(wxHORIZONTAL);
  producerRow->Add(Label(box, _("Files produced by:")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choiceAssembler = new wxChoice(box, 1016);
  producerRow->Add(m_choiceAssembler, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  custom->Add(producerRow, 0, wxEXPAND, 0);
  outer->Add(custom, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}

OptionsLoggingForm::OptionsLoggingForm(wxWindow* parent, const wxSize& size) : OptionsPage(parent, size) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* logging = Group(this, "Logging");
  wxWindow* box = logging->GetStaticBox();
  m_checkDebugOutput = new wxCheckBox(box, wxID_ANY, _("Send log messages to debug output"));
  logging->Add(m_checkDebugOutput, 0, wxALL, 5);
  auto* databaseRow = new wxBoxSizer(wxHORIZONTAL);
  m_checkRecordToDatabase = new wxCheckBox(box, wxID_ANY, _("Record all messages to database"));
  // Proportion 1 makes the tick box fill the spare width, so the three buttons line up at the
  // right-hand end of the row.
  databaseRow->Add(m_checkRecordToDatabase, 1, wxALL | wxEXPAND, 5);
  m_buttonLogInfo = new wxButton(box, 1002, _("Info."));
  databaseRow->Add(m_buttonLogInfo, 0, wxALL, 5);
  m_buttonLogClear = new wxButton(box, 1003, _("Clear"));
  databaseRow->Add(m_buttonLogClear, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_buttonLogExport = new wxButton(box, 1004, _("Export"));
  databaseRow->Add(m_buttonLogExport, 0, wxALL, 5);
  logging->Add(databaseRow, 1, wxEXPAND, 0);
  outer->Add(logging, 0, wxEXPAND, 0);

  wxStaticBoxSizer* diagnostic = Group(this, "Diagnostic Logging");
  box = diagnostic->GetStaticBox();
  m_textSlowDownNote =
      Label(box, _("Enabling these may slow down Velvane as they can produce lots of information."));
  diagnostic->Add(m_textSlowDownNote, 0, wxALL, 5);
  // Ties a caption to the address of the member that will receive the control. The extra level of
  // pointer is needed because the loop assigns the member itself; a plain wxChoice* would copy the
  // null that it still holds.
  struct Level {
    const char* label;
    wxChoice** choice;
  };
  // The order matters, because it sets both the place on the page and the id. "Hardware access"
  // gets 1005, "Assembler" 1006, and so on to "Snapshot Processing" with 1014. Inserting an entry
  // renumbers all those after it.
  const Level levels[] = {
      {"Hardware access", &m_choiceHardwareLevel},  {"Assembler", &m_choiceAssemblerLevel},
      {"Tape loader", &m_choiceTapeLevel},          {"Floppy controller", &m_choiceFloppyLevel},
      {"AY and Speech", &m_choiceAYLevel},          {"Events", &m_choiceEventLevel},
      {"Debugger", &m_choiceDebuggerLevel},         {"ZX Interface 1", &m_choiceIF1Level},
      {"Game Controllers", &m_choiceControllerLevel}, {"Snapshot Processing", &m_choiceSnapshotLevel},
  };
  // Four columns hold two caption and choice pairs per row, so the ten entries make five rows.
  auto* grid = new wxGridSizer(0, 4, 0, 0);
  // Ten entries use the ids 1005 to 1014, and the "All None" button below has 1015 written out. An
  // eleventh entry would also get 1015, so the button's id must change with the table.
  int id = 1005;
  int pair = 0;
  for (const Level& level : levels) {
    // The table holds untranslated captions, which are looked up here while the page is being
    // built. Right alignment puts each caption next to its choice.
    grid->Add(Label(box, wxGetTranslation(level.label)), 0,
              wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    *level.choice = new wxChoice(box, id++);
    // The first six choices are centred in their cells, the last four not.
    grid->Add(*level.choice, 0, pair < 6 ? wxALL | wxALIGN_CENTER_VERTICAL : wxALL, 5);
    // Counts entries from 0, so the test above holds for pairs 0 to 5, which are the first three
    // rows.
    ++pair;
  }
  diagnostic->Add(grid, 0, 0, 0);
  diagnostic->Add(new wxStaticLine(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                  wxEXPAND | wxALL, 5);
  m_buttonAllNone = new wxButton(box, 1015, _("All None"));
  // In a vertical sizer wxALIGN_RIGHT moves the button to the right-hand side of the group without
  // stretching it.
  diagnostic->Add(m_buttonAllNone, 0, wxALL | wxALIGN_RIGHT, 5);
  outer->Add(diagnostic, 0, wxEXPAND, 0);
  Finish(this, outer, true);
}
