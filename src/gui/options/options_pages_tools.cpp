// The "Assembler", "ROM Management" and "Logging" pages.

#include "options/options_pages_tools.h"

#include <filesystem>
#include <system_error>

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/devtools/symbol_reader_cache.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/rom_cache.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "message_boxes.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_tools_logic.h"
#include "tool_window_owner.h"
#include "widgets.h"

namespace {

// The fields' texts are read back as paths: kept byte for byte.
wxString PathText(const std::filesystem::path& path) { return PathToWxString(path); }

// The counterpart of PathText. The two have to stay exact inverses, or a path would change merely
// by being shown and saved again.
std::filesystem::path TextPath(const wxString& text) { return WxStringToPath(text); }

// A path that names no regular file is shown in red while its switch is on.
bool NamesRegularFile(const std::filesystem::path& path) {
  // The overload with an error code does not throw, so a missing or unreadable path simply gives
  // false. Links are followed: one that leads to a regular file counts as such.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

// Pattern of the all-files entry: GTK reads "*.*" literally, which leaves
// out names without a dot.
constexpr const char* kAllFiles = "*";

}  // namespace

// ---- Assembler ------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageAssembler, OptionsAssemblerForm)
  EVT_CHECKBOX(1002, OptionsPageAssembler::OnRunOnErrorClicked)
  EVT_BUTTON(1004, OptionsPageAssembler::OnBrowseProgram)
wxEND_EVENT_TABLE()

bool OptionsPageAssembler::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkShowSuccess->SetValue(config.AsmShowSuccessfulMessage);
  m_checkRunOnError->SetValue(config.AsmOnErrorRunProgram);
  // ChangeValue, unlike SetValue, sends no text event, so filling the field is not mistaken for
  // typing.
  m_textProgramPath->ChangeValue(PathText(config.AsmOnErrorProgramPath));
  m_textArguments->ChangeValue(Utf8ToWxString(config.AsmOnErrorProgramArgs));
  // Setting the box from code sends no click, so the dependent controls are brought into line
  // here.
  EnableErrorProgram(config.AsmOnErrorRunProgram);
  m_checkUseAuxFiles->SetValue(config.UseAuxSnapshotFiles);
  return true;
}

bool OptionsPageAssembler::SaveToConfig() {
  Config& config = Config::Get();
  config.AsmShowSuccessfulMessage = m_checkShowSuccess->GetValue();
  config.AsmOnErrorRunProgram = m_checkRunOnError->GetValue();
  config.UseAuxSnapshotFiles = m_checkUseAuxFiles->GetValue();
  // Path and arguments are stored even while the switch is off, so turning it on later brings them
  // back.
  config.AsmOnErrorProgramPath = TextPath(m_textProgramPath->GetValue());
  config.AsmOnErrorProgramArgs = WxStringToUtf8(m_textArguments->GetValue());
  return true;
}

void OptionsPageAssembler::OnRunOnErrorClicked(wxCommandEvent& event) { EnableErrorProgram(event.IsChecked()); }

void OptionsPageAssembler::EnableErrorProgram(bool enable) {
  // Everything that only matters while a program is to be run, labels included, follows the one
  // switch. Disabled fields keep their text.
  m_textProgramPath->Enable(enable);
  m_buttonBrowseProgram->Enable(enable);
  m_labelCommandLine->Enable(enable);
  m_textArguments->Enable(enable);
  m_labelPlaceholders->Enable(enable);
}

void OptionsPageAssembler::OnBrowseProgram(wxCommandEvent&) {
  // The bracket pattern matches .exe, .EXE and mixed forms where file names are matched by case.
  // Filters count from 0, so "All Files" is index 1.
  wxFileDialog dialog(this, _("Browse Program To Run"), wxEmptyString, wxEmptyString,
                      _("Executable Files(*.exe)") + "|*.[eE][xX][eE]|" + _("All Files(*.*)") + "|" + kAllFiles,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Programs here seldom carry an extension: all files are listed first.
  dialog.SetFilterIndex(1);
  const std::filesystem::path chosen = ShowFileDialog(dialog);
  // An empty path means that the dialog was cancelled; both fields stay untouched.
  if (chosen.empty()) return;
  m_textProgramPath->ChangeValue(PathText(chosen));
  // The arguments are worked out from the path as read back from the field, which is the text
  // SaveToConfig will store. They replace whatever the user had typed there.
  const std::string shown = TextPath(m_textProgramPath->GetValue()).native();
  m_textArguments->ChangeValue(options::ErrorProgramArguments(shown));
}

// ---- ROM Management -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageROMs, OptionsROMsForm)
  EVT_CHOICE(1006, OptionsPageROMs::OnRomSelected)
  EVT_CHECKBOX(1007, OptionsPageROMs::OnUseCustomRomClicked)
  EVT_BUTTON(1009, OptionsPageROMs::OnBrowseRom)
  EVT_CHECKBOX(1010, OptionsPageROMs::OnUseSymbolFileClicked)
  EVT_CHOICE(1016, OptionsPageROMs::OnAssemblerSelected)
  EVT_BUTTON(1012, OptionsPageROMs::OnBrowseSymbolFile)
  EVT_CHECKBOX(1013, OptionsPageROMs::OnUseListingFileClicked)
  EVT_BUTTON(1015, OptionsPageROMs::OnBrowseListingFile)
  EVT_BUTTON(1004, OptionsPageROMs::OnClearCache)
  EVT_BUTTON(1005, OptionsPageROMs::OnViewCache)
wxEND_EVENT_TABLE()

namespace {

// Sets a field of a ROM's record, marking the record for writing when the
// value changes.
template <typename T>
void SetField(RomSlotSettings& slot, T RomSlotSettings::*field, const T& value) {
  // Choosing the value that is already set leaves the record unmarked. The mark is only ever set
  // here, so changing a value and changing it back still leaves it on.
  if (slot.*field == value) return;
  slot.*field = value;
  slot.modified = true;
}

}  // namespace

OptionsPageROMs::OptionsPageROMs(wxWindow* parent) : OptionsROMsForm(parent) {}

bool OptionsPageROMs::LoadFromConfig() {
  const Config& config = Config::Get();
  // The page edits this copy. Handlers change romSlots, and the configuration gets it as a whole
  // in SaveToConfig.
  romSlots = config.rom_slots;
  FillAssemblerChoice(m_choiceAssembler);

  m_choiceRom->Freeze();
  m_choiceRom->Clear();
  // Rebuilt along with the choice, since position n in this list gives the ROM type of row n.
  romChoiceTypes.clear();
  for (const options::RomChoiceEntry& entry : options::kRomChoiceEntries) {
    // The type is recorded only if the row was really added; otherwise all later rows would be off
    // by one.
    if (m_choiceRom->Append(wxGetTranslation(entry.text)) >= 0) romChoiceTypes.push_back(entry.type);
  }

  // Without a dialog a default record stands in, so the page can also be loaded on its own.
  const Options::RunningMachine running =
      optionsDialog != nullptr ? optionsDialog->running : Options::RunningMachine{};
  const bool hasMachine = running.model != Model::none;
  const ROMType first = options::InitialRomType(hasMachine, running.lastRomMapped, running.romImages);
  // Row 0 remains the selection if the wanted ROM is not in the list.
  int selection = 0;
  for (std::size_t i = 0; i < romChoiceTypes.size(); ++i) {
    if (romChoiceTypes[i] == first) {
      selection = static_cast<int>(i);
      break;
    }
  }
  if (!romChoiceTypes.empty()) {
    // Selected before ShowRomSlot, which partly works from the current selection. The call is
    // explicit because SetSelection sends no event.
    m_choiceRom->SetSelection(selection);
    ShowRomSlot(romChoiceTypes[static_cast<std::size_t>(selection)]);
  }
  m_checkLoadRomSymbols->SetValue(config.DebuggerAutoLoadROMSymbols);
  m_checkUseSymbolCache->SetValue(config.DebuggerUseAsmCache);
  UpdateCacheStatus();
  m_choiceRom->Thaw();
  return true;
}

ROMType OptionsPageROMs::SelectedRom() const {
  const int index = m_choiceRom->GetSelection();
  // With no usable row the 48K ROM is taken, so SelectedSlot always has a record to return.
  if (index < 0 || static_cast<std::size_t>(index) >= romChoiceTypes.size()) return ROMType::zx_48k;
  return romChoiceTypes[static_cast<std::size_t>(index)];
}

// The ROM type's number is the index into romSlots. The reference goes into the page's copy, so
// changes through it are not yet in the configuration.
RomSlotSettings& OptionsPageROMs::SelectedSlot() { return romSlots[static_cast<std::size_t>(SelectedRom())]; }

void OptionsPageROMs::ShowRomSlot(ROMType type) {
  const std::size_t index = static_cast<std::size_t>(type);
  // A type without a record leaves the page as it was.
  if (index >= romSlots.size()) return;
  const RomSlotSettings& slot = romSlots[index];
  const ROMTableRow* row = GetROMTableRow(type);
  // A type missing from the ROM table gets an empty label.
  m_textDefaultFile->SetLabel(row != nullptr ? Utf8ToWxString(row->fileName) : wxString());

  // Bundles a check box, its field and the matching settings, so that the three files share one
  // loop. The path is a reference into the slot, which outlives this local array.
  struct File {
    wxCheckBox* check;
    wxTextCtrl* field;
    bool use;
    const std::filesystem::path& path;
  };
  const File files[] = {{m_checkUseCustomRom, m_textCustomRomPath, slot.use_custom_rom, slot.custom_rom_file},
                        {m_checkUseSymbolFile, m_textSymbolFilePath, slot.use_symbol_file, slot.symbol_file},
                        {m_checkUseListingFile, m_textListingFilePath, slot.use_listing_file, slot.listing_file}};
  for (const File& file : files) {
    file.check->SetValue(file.use);
    // Red is for a file that is switched on, named and not there. An empty path or a switched-off
    // file stays black.
    const bool missing = file.use && !file.path.empty() && !NamesRegularFile(file.path);
    // Black is set explicitly, because the field may still be red from the ROM shown before.
    file.field->SetForegroundColour(missing ? wxColour(255, 0, 0) : wxColour(0, 0, 0));
    file.field->Enable(file.use);
    file.field->ChangeValue(PathText(file.path));
    file.field->Refresh();
  }
  // Works from the selected row, not from the type parameter, so the choice has to be on this ROM
  // before ShowRomSlot is called.
  EnableAssemblerChoice();
  const int producer = slot.symbol_file_type;
  // A number outside the list of names is shown as no selection and the record keeps it, instead
  // of the page quietly picking another assembler.
  const bool known = producer >= 0 && static_cast<std::size_t>(producer) < options::kAssemblerNames.size();
  m_choiceAssembler->SetSelection(known ? producer : wxNOT_FOUND);
}

void OptionsPageROMs::EnableAssemblerChoice() {
  const RomSlotSettings& slot = SelectedSlot();
  // One assembler setting serves both the symbol file and the listing file, so the choice is
  // disabled only when neither is in use.
  m_choiceAssembler->Enable(slot.use_symbol_file || slot.use_listing_file);
}

void OptionsPageROMs::LimitPathFields() {
  for (wxTextCtrl* field : {m_textCustomRomPath, m_textSymbolFilePath, m_textListingFilePath}) {
    // Limits each of the three fields to 512 characters. Callers do this before ShowRomSlot fills
    // the fields again.
    field->SetMaxLength(512);
  }
}

void OptionsPageROMs::UpdateCacheStatus() {
  SymbolReaderCache cache(Config::Get().database);
  std::vector<CachedSymbolFile> files;
  // A listing that fails counts as an empty cache: the list is emptied of any partial result, and
  // the Clear button is disabled.
  if (!cache.ListCached(files)) files.clear();
  m_textCacheStatus->SetLabel(Utf8ToWxString(options::CacheStatusText(files.size(), &OptionsText)));
  m_buttonClearCache->Enable(!files.empty());
}

void OptionsPageROMs::OnRomSelected(wxCommandEvent&) {
  LimitPathFields();
  ShowRomSlot(SelectedRom());
}

void OptionsPageROMs::OnUseCustomRomClicked(wxCommandEvent&) {
  // The change goes into the page's copy and marks the record, so it takes effect only when the
  // page is saved.
  SetField(SelectedSlot(), &RomSlotSettings::use_custom_rom, m_checkUseCustomRom->GetValue());
  m_textCustomRomPath->Enable(m_checkUseCustomRom->GetValue());
}

void OptionsPageROMs::OnUseSymbolFileClicked(wxCommandEvent&) {
  RomSlotSettings& slot = SelectedSlot();
  // Stored first, because EnableAssemblerChoice reads the slot and not the check box. Turning the
  // symbol file off while the listing file is on leaves the assembler choice enabled.
  SetField(slot, &RomSlotSettings::use_symbol_file, m_checkUseSymbolFile->GetValue());
  EnableAssemblerChoice();
  m_textSymbolFilePath->Enable(slot.use_symbol_file);
}

void OptionsPageROMs::OnUseListingFileClicked(wxCommandEvent&) {
  RomSlotSettings& slot = SelectedSlot();
  // The mirror of OnUseSymbolFileClicked, with the same order: store, then update the shared
  // assembler choice, then the field.
  SetField(slot, &RomSlotSettings::use_listing_file, m_checkUseListingFile->GetValue());
  EnableAssemblerChoice();
  m_textListingFilePath->Enable(slot.use_listing_file);
}

void OptionsPageROMs::OnAssemblerSelected(wxCommandEvent& event) {
  // Stores the row number, which ShowRomSlot later uses as a position in the same list, so the
  // order of the names must not change between versions of the settings.
  SetField(SelectedSlot(), &RomSlotSettings::symbol_file_type, static_cast<int32_t>(event.GetSelection()));
}

// The pointers to members tell this routine which path and which switch of the record to set, so
// the three browse buttons share one flow.
void OptionsPageROMs::BrowseFor(const wxString& title, const wxString& wildcard,
                                std::filesystem::path RomSlotSettings::*path, bool RomSlotSettings::*use) {
  wxFileDialog dialog(this, title, wxEmptyString, wxEmptyString, wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  const std::filesystem::path chosen = ShowFileDialog(dialog);
  // Cancelling changes neither the path nor the switch.
  if (chosen.empty()) return;
  RomSlotSettings& slot = SelectedSlot();
  SetField(slot, path, chosen);
  // Picking a file also turns its use on; the refresh below then ticks the box, enables the field
  // and settles its colour.
  SetField(slot, use, true);
  LimitPathFields();
  ShowRomSlot(SelectedRom());
}

void OptionsPageROMs::OnBrowseRom(wxCommandEvent&) {
  BrowseFor(_("Browse Custom ROM File"),
            _("ROM Files (*.rom)") + "|*.[rR][oO][mM]|" + _("All Files (*.*)") + "|" + kAllFiles,
            &RomSlotSettings::custom_rom_file, &RomSlotSettings::use_custom_rom);
}

void OptionsPageROMs::OnBrowseSymbolFile(wxCommandEvent&) {
  BrowseFor(_("Browse ROM Symbols File"), _("All Files(*.*)") + "|" + kAllFiles, &RomSlotSettings::symbol_file,
            &RomSlotSettings::use_symbol_file);
}

void OptionsPageROMs::OnBrowseListingFile(wxCommandEvent&) {
  BrowseFor(_("Browse ROM Listing File"), _("All Files(*.*)") + "|" + kAllFiles, &RomSlotSettings::listing_file,
            &RomSlotSettings::use_listing_file);
}

void OptionsPageROMs::OnClearCache(wxCommandEvent&) {
  // Takes effect at once and is not undone by leaving the dialog. The status is then read afresh,
  // which also disables the button once the cache is empty.
  SymbolReaderCache(Config::Get().database).ClearAll();
  UpdateCacheStatus();
}

void OptionsPageROMs::OnViewCache(wxCommandEvent&) {
  // The log window is asked for before the lines are written. With no dialog or owner it stays
  // closed, but the lines are logged all the same.
  if (optionsDialog != nullptr) {
    if (ToolWindowOwner* owner = optionsDialog->Owner()) owner->OpenToolWindow(ToolWindowId::LogWindow);
  }
  SymbolReaderCache cache(Config::Get().database);
  std::vector<CachedSymbolFile> files;
  // The result is passed on with the files, so a listing that failed can be told from a cache that
  // is empty.
  const bool listed = cache.ListCached(files);
  for (const std::string& line : options::CacheListingLines(listed, files, &OptionsText)) {
    VelvyLog::Get().Log(0, line);
  }
}

bool OptionsPageROMs::SaveToConfig() {
  Config& config = Config::Get();
  // The old switch and, below, the old slots must be copied before they are overwritten;
  // afterwards there would be nothing to compare with.
  const bool loadingBefore = config.DebuggerAutoLoadROMSymbols;
  config.DebuggerAutoLoadROMSymbols = m_checkLoadRomSymbols->GetValue();
  config.DebuggerUseAsmCache = m_checkUseSymbolCache->GetValue();
  const std::array<RomSlotSettings, kRomSlotCount> before = config.rom_slots;
  config.rom_slots = romSlots;
  const options::RomStoreActions actions =
      options::PlanRomStore(before, romSlots, loadingBefore != config.DebuggerAutoLoadROMSymbols);
  // Loaded again by OK's job, once the host holds the files now named.
  if (optionsDialog != nullptr) {
    // Added to the types already waiting, not put in their place.
    optionsDialog->romSymbolReloads.insert(actions.reloadSymbols.begin(), actions.reloadSymbols.end());
  }
  // The next machine built reads its images from the files now named.
  if (actions.emptyRomCache) ROMCache::Get().Invalidate();
  // Joined with |= so that reasons already recorded for a reset stay in place.
  if (actions.resetDue && optionsDialog != nullptr) optionsDialog->resetReasons |= options::RomConfig;
  return true;
}

// ---- Logging -------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageLogging, OptionsLoggingForm)
  EVT_BUTTON(1002, OptionsPageLogging::OnLogInfo)
  EVT_BUTTON(1003, OptionsPageLogging::OnLogClear)
  EVT_BUTTON(1004, OptionsPageLogging::OnLogExport)
  EVT_BUTTON(1015, OptionsPageLogging::OnAllNone)
wxEND_EVENT_TABLE()

namespace {

// The level settings in the order of OptionsPageLogging::LevelChoices.
constexpr std::array<int32_t Config::*, 10> kLevelSettings{
    &Config::HardwareLogLevel,     &Config::AssemblerLogLevel,  &Config::TapeLogLevel,
    &Config::FloppyLogLevel,       &Config::AYLogLevel,         &Config::EventLogLevel,
    &Config::DebuggerLogLevel,     &Config::ZXInterface1LogLevel, &Config::GameControllerLogLevel,
    &Config::SnapshotProcessingLogLevel};

int64_t StoredLogCount() {
  Trevix3* database = Config::Get().database;
  // No database counts as no messages.
  return database != nullptr ? database->GetLogCount() : 0;
}

}  // namespace

std::array<wxChoice*, 10> OptionsPageLogging::LevelChoices() const {
  // The order is a contract with kLevelSettings: element i of one belongs to element i of the
  // other, as with the tape level at 2 in both. Swapping two here would store levels under the
  // wrong settings.
  return {m_choiceHardwareLevel, m_choiceAssemblerLevel, m_choiceTapeLevel,   m_choiceFloppyLevel,
          m_choiceAYLevel,       m_choiceEventLevel,     m_choiceDebuggerLevel, m_choiceIF1Level,
          m_choiceControllerLevel, m_choiceSnapshotLevel};
}

bool OptionsPageLogging::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkDebugOutput->SetValue(config.LogToDebugOutput);
  m_checkRecordToDatabase->SetValue(config.LogToDatabase);
  const std::array<wxChoice*, 10> choices = LevelChoices();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Emptied first, so that loading again does not repeat the levels.
    choices[i]->Clear();
    SetupLogLevelChoice(choices[i], config.*kLevelSettings[i]);
  }
  return true;
}

bool OptionsPageLogging::SaveToConfig() {
  Config& config = Config::Get();
  config.LogToDebugOutput = m_checkDebugOutput->GetValue();
  config.LogToDatabase = m_checkRecordToDatabase->GetValue();
  const std::array<wxChoice*, 10> choices = LevelChoices();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // A stored level the list cannot show is kept until the user picks one.
    const int level = choices[i]->GetSelection();
    // Without a selection the setting is skipped; writing wxNOT_FOUND would replace the stored
    // level by -1.
    if (level != wxNOT_FOUND) config.*kLevelSettings[i] = level;
  }
  return true;
}

// Probes whatever the flag says, as messages may have been recorded since the last look.
void OptionsPageLogging::OnPageShown(bool) { ProbeDatabaseLog(); }

void OptionsPageLogging::ProbeDatabaseLog() {
  // Starts as true, so the buttons stay usable if there is no open database or the query can't be
  // prepared.
  bool rows = true;
  Trevix3* database = Config::Get().database;
  if (database != nullptr && database->IsOpen()) {
    // One row is enough to know whether there is anything to clear or export, which spares
    // counting the whole table.
    if (auto query = database->GetDatabase().PrepareSQL("SELECT * FROM log LIMIT 1;")) {
      // A result of 101 disables Clear and Export; every other result, a failure included, leaves
      // them enabled.
      rows = query->Step() != 101;
    }
  }
  m_buttonLogInfo->Enable();
  m_buttonLogClear->Enable(rows);
  m_buttonLogExport->Enable(rows);
}

void OptionsPageLogging::OnAllNone(wxCommandEvent&) {
  // Puts all ten choices on their first row; SaveToConfig then stores level 0 for each.
  for (wxChoice* choice : LevelChoices()) choice->SetSelection(0);
}

void OptionsPageLogging::OnLogInfo(wxCommandEvent&) {
  const int64_t count = StoredLogCount();
  ShowMessageBox(OptionsText("There are currently ") + std::to_string(count) +
                     OptionsText(" messages stored in the database."),
                 OptionsText("Messages Stored In Database"), wxOK | wxICON_INFORMATION, this);
}

void OptionsPageLogging::OnLogClear(wxCommandEvent&) {
  // Counted before asking, so the question can name the number of messages at stake.
  const int64_t count = StoredLogCount();
  const int answer = ShowMessageBox(
      OptionsText("Are you sure you wish to delete all recorded log messages (") + std::to_string(count) +
          OptionsText(" messages)"),
      OptionsText("Clear Recorded Messages"), wxYES_NO | wxICON_WARNING, this);
  // Any answer other than Yes deletes nothing.
  if (answer != wxID_YES) return;
  Trevix3* database = Config::Get().database;
  // The deletion happens right here and does not wait for OK. The rows go first, because only then
  // is there freed space for the vacuum to give back.
  if (database != nullptr && database->IsOpen()) {
    // A failure is recorded by the connection; the probe shows what is left.
    (void)database->GetDatabase().Execute("DELETE FROM log;");
    (void)database->GetDatabase().VacuumIfWorthwhile();
  }
  // Looks at the table again instead of assuming success, so the buttons stay enabled if rows are
  // left.
  ProbeDatabaseLog();
}

void OptionsPageLogging::OnLogExport(wxCommandEvent&) {
  wxFileDialog dialog(this, _("Export Messages From Database"), wxEmptyString, wxEmptyString,
                      _("Text Files (*.txt)") + "|*.txt|" + _("All Files") + "|" + kAllFiles,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return;
  // Starts as a failure, so a missing database ends in the error message below and not in silence.
  Status status = Status::error_saving_file;
  {
    // The block bounds the life of the busy window and the busy cursor: both are gone before an
    // error box appears.
    wxBusyInfoFlags flags;
    flags.Parent(this)
        .Title(wxString::Format("<b>Exporting %lld messages from the database</b>",
                                static_cast<long long>(StoredLogCount())))
        .Text(_("Please Wait..."));
    const wxIcon icon = wxArtProvider::GetIcon(wxART_HARDDISK, wxART_OTHER, wxSize(128, 128));
    // The art provider may have no such icon; the window is then shown without one.
    if (icon.IsOk()) flags.Icon(icon);
    // Appears on construction, so the flags must be complete by now, and stays up until the block
    // ends.
    wxBusyInfo busy(flags);
    wxBusyCursor cursor;
    Trevix3* database = Config::Get().database;
    if (database != nullptr) status = database->ExportDBLog(path);
  }
  // Success is silent; only a failure brings up a message.
  if (status == Status::ok) return;
  ShowMessageBox(OptionsText("There was an error saving the exported messages\n\r") + path.string() + "\n\r\n\r" +
                     OptionsText(GuiStatusText(status).c_str()),
                 OptionsText("Export Messages From Database"), wxOK | wxICON_ERROR, this);
}
