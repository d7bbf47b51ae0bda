/*
 * Declares three options pages whose controls are public members, so code that holds a page can
 * read and fill them directly, without accessors. Every pointer starts as nullptr and is usable
 * only once a control has been assigned to it. The controls are wxWidgets windows, destroyed along
 * with their parent window, so these raw pointers own nothing and must not be deleted.
 */
#pragma once

// The layouts of the "Assembler", "ROM Management" and "Logging" pages of
// the options dialog: controls and sizers only.

#include "options/options_page.h"

// Forward declarations are enough because the pages hold only pointers; a source file that calls a
// method on a control must include that control's own wx header.
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class OptionsAssemblerForm : public OptionsPage {
 public:
  // Because size has a default, the parent alone is enough to build a page; explicit keeps a bare
  // wxWindow* from converting silently into one.
  explicit OptionsAssemblerForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkShowSuccess = nullptr;
  wxCheckBox* m_checkRunOnError = nullptr;
  wxTextCtrl* m_textProgramPath = nullptr;
  wxButton* m_buttonBrowseProgram = nullptr;
  wxStaticText* m_labelCommandLine = nullptr;
  wxTextCtrl* m_textArguments = nullptr;
  wxStaticText* m_labelPlaceholders = nullptr;
  wxStaticText* m_textAuxFilesNote = nullptr;
  wxCheckBox* m_checkUseAuxFiles = nullptr;
};

class OptionsROMsForm : public OptionsPage {
 public:
  explicit OptionsROMsForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkLoadRomSymbols = nullptr;
  wxCheckBox* m_checkUseSymbolCache = nullptr;
  wxStaticText* m_textCacheStatus = nullptr;
  wxButton* m_buttonClearCache = nullptr;
  wxButton* m_buttonViewCache = nullptr;
  wxChoice* m_choiceRom = nullptr;
  wxStaticText* m_textDefaultFile = nullptr;
  // Three groups share one shape, a checkbox, a path field and a browse button: the custom ROM,
  // the symbol file and the listing file.
  wxCheckBox* m_checkUseCustomRom = nullptr;
  wxTextCtrl* m_textCustomRomPath = nullptr;
  wxButton* m_buttonBrowseRom = nullptr;
  wxStaticText* m_textSourceDebugNote = nullptr;
  wxCheckBox* m_checkUseSymbolFile = nullptr;
  wxTextCtrl* m_textSymbolFilePath = nullptr;
  wxButton* m_buttonBrowseSymbolFile = nullptr;
  wxCheckBox* m_checkUseListingFile = nullptr;
  wxTextCtrl* m_textListingFilePath = nullptr;
  wxButton* m_buttonBrowseListingFile = nullptr;
  wxChoice* m_choiceAssembler = nullptr;
};

class OptionsLoggingForm : public OptionsPage {
 public:
  explicit OptionsLoggingForm(wxWindow* parent, const wxSize& size = wxDefaultSize);

  wxCheckBox* m_checkDebugOutput = nullptr;
  wxCheckBox* m_checkRecordToDatabase = nullptr;
  wxButton* m_buttonLogInfo = nullptr;
  wxButton* m_buttonLogClear = nullptr;
  wxButton* m_buttonLogExport = nullptr;
  wxStaticText* m_textSlowDownNote = nullptr;
  wxChoice* m_choiceHardwareLevel = nullptr;
  wxChoice* m_choiceAssemblerLevel = nullptr;
  wxChoice* m_choiceTapeLevel = nullptr;
  wxChoice* m_choiceFloppyLevel = nullptr;
  wxChoice* m_choiceAYLevel = nullptr;
  wxChoice* m_choiceEventLevel = nullptr;
  wxChoice* m_choiceDebuggerLevel = nullptr;
  wxChoice* m_choiceIF1Level = nullptr;
  wxChoice* m_choiceControllerLevel = nullptr;
  wxChoice* m_choiceSnapshotLevel = nullptr;
  wxButton* m_buttonAllNone = nullptr;
};
