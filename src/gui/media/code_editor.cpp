/*
 * Turns a styled text control into a Lua editor driven by constant tables: a language entry gives
 * each lexer style a kind of text and, for some, a word list, and ApplyLanguage walks it to set
 * colours, keyword sets, margins and folding. The constructor reads the system colours, the fixed
 * font and the gutter width first, because ApplyLanguage uses them. From then on the control works
 * by events. Fold changes caused by editing go from OnModified to FoldChanged, which calls Expand
 * so that lines do not stay hidden under a fold header that has gone.
 */
#include "media/code_editor.h"

#include <array>
#include <atomic>

#include <wx/app.h>
#include <wx/font.h>
#include <wx/settings.h>

#include "app.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/velv_module.h"
#include "widgets.h"

// One kind of text the styles are made from.
struct StyleKind {
  const char* name;
  const char* light;
  const char* dark;
  int fontStyle;  // 0x1 bold, 0x2 italic, 0x4 underline, 0x8 hidden
};

// A slot's place in CodeLanguage::slots is the lexer's style number, so entries cannot be
// reordered or dropped.
struct StyleSlot {
  // Otherwise an index into kStyleKinds, which must stay below that table's length.
  int kind;              // -1: the slot is not styled
  const char* words;     // the word list the slot fills, or null
};

struct CodeLanguage {
  const char* name;
  const char* filePattern;
  int lexer;
  std::array<StyleSlot, 32> slots;
  // Bits from the kFold constants; zero turns folding off and closes its margin.
  int foldFlags;
};

namespace {

constexpr int kFoldComment = 0x1;
constexpr int kFoldCompact = 0x2;
constexpr int kFoldPreprocessor = 0x4;
constexpr int kFoldHtml = 0x10;
constexpr int kFoldHtmlPreprocessor = 0x20;

// A fold level packs the depth into the low twelve bits and puts the header and blank-line flags
// above them. 0x2401 is a header at depth 0x401 and 0x1401 a blank line at the same depth, so
// depths are compared after masking.
constexpr int kHeaderFlag = wxSTC_FOLDLEVELHEADERFLAG;  // 0x2000
constexpr int kWhiteFlag = wxSTC_FOLDLEVELWHITEFLAG;    // 0x1000
constexpr int kLevelMask = wxSTC_FOLDLEVELNUMBERMASK;   // 0x0FFF

// Marks that stand in a slot for word lists built at run time. ApplyLanguage compares them by
// content, so a real word list must not equal either text.
constexpr const char* kModuleFunctions = "<vl2>";
constexpr const char* kModuleConstants = "<vl2c>";

// Slots refer to these rows by position, counted from 0: row 13 is the plain string kind and row
// 22 the number kind. Inserting or moving a row would recolour the slots that point past it, so
// new rows belong at the end.
constexpr StyleKind kStyleKinds[] = {
    {"Default", "BLACK", "WHITE", 0},
    {"Keyword1", "BLUE", "CYAN", 0},
    {"Keyword2", "FOREST GREEN", "FOREST GREEN", 0},
    {"Keyword3", "CORNFLOWER BLUE", "CORNFLOWER BLUE", 0x1},
    {"Keyword4", "RED", "RED", 0},
    {"Keyword5", "BLUE", "CYAN", 0},
    {"Keyword6", "BLUE", "CYAN", 0x2},
    {"Comment", "FOREST GREEN", "GREEN", 0},
    {"Comment (Doc)", "FOREST GREEN", "GREEN", 0},
    {"Comment line", "FOREST GREEN", "GREEN", 0},
    {"Special comment", "FOREST GREEN", "GREEN", 0x2},
    {"Character", "KHAKI", "KHAKI", 0},
    {"Character (EOL)", "KHAKI", "KHAKI", 0},
    {"String", "BROWN", "BROWN", 0},
    {"String (EOL)", "BROWN", "BROWN", 0},
    {"Delimiter", "ORANGE", "ORANGE", 0},
    {"Punctuation", "ORANGE", "ORANGE", 0},
    {"Operator", "BLACK", "WHITE", 0x1},
    {"Label", "VIOLET", "VIOLET", 0},
    {"Command", "BLUE", "WHITE", 0},
    {"Identifier", "BLACK", "WHITE", 0},
    {"Label", "VIOLET", "VIOLET", 0},
    {"Number", "BLUE", "WHITE", 0},
    {"Parameter", "VIOLET", "VIOLET", 0x2},
    {"Regular expression", "ORCHID", "ORCHID", 0},
    {"UUID", "ORCHID", "ORCHID", 0},
    {"Value", "ORCHID", "ORCHID", 0x2},
    {"Preprocessor", "GREY", "GREY", 0},
    {"Script", "DARK GREY", "DARK GREY", 0},
    {"Error", "RED", "RED", 0},
    {"Undefined", "ORANGE", "ORANGE", 0},
};

// The words are separated by blanks, and adjacent literals are joined as they stand. Each
// continued piece therefore ends in a blank; without it "return" and "then" would become one word.
constexpr const char* kLuaKeywords =
    "and break do else elseif end false for function goto if in local nil not or repeat return "
    "then true until while";
constexpr const char* kLuaBasicFunctions =
    "assert collectgarbage dofile error _G getmetatable ipairs load loadfile next pairs pcall "
    "print rawequal rawlen rawget rawset select setmetatable tonumber tostring type _VERSION warn "
    "xpcall";
constexpr const char* kLuaStringTableMath =
    "string.byte string.char string.dump string.find string.format string.gmatch string.gsub "
    "string.len string.lower string.match string.rep string.reverse string.sub string.upper "
    "string.pack string.packsize string.unpack table.concat table.insert table.pack table.unpack "
    "table.remove table.move table.sort math.abs math.acos math.asin math.atan math.ceil math.cos "
    "math.deg math.exp math.floor math.fmod math.huge math.log math.max math.min math.modf math.pi "
    "math.rad math.random math.randomseed math.sin math.sqrt math.tan math.maxinteger "
    "math.mininteger";
constexpr const char* kLuaIoOsDebug =
    "io.close io.flush io.input io.lines io.open io.output io.popen io.read io.tmpfile io.type "
    "io.write os.clock os.date os.difftime os.execute os.exit os.getenv os.remove os.rename "
    "os.setlocale os.time os.tmpname debug.debug debug.getuservalue debug.gethook debug.getinfo "
    "debug.getlocal debug.getmetatable debug.getregistry debug.getupvalue debug.upvaluejoin "
    "debug.upvalueid debug.setuservalue debug.sethook debug.setlocal debug.setmetatable "
    "debug.setupvalue debug.traceback debug.setcstacklimit";
constexpr const char* kLuaFileMethods = "read write lines flush seek close setvbuf";

// Slots 5 and 13 to 18 carry word lists and so fill keyword sets 0 to 6, which is the order in
// which the Lua lexer pairs its sets with its word styles. A list added to an earlier slot, such
// as 4, would shift each later list to the wrong style.
constexpr CodeLanguage kLanguages[] = {
    {"Lua",
     "*.lua",
     wxSTC_LEX_LUA,
     {{{0, nullptr},
       {7, nullptr},
       {9, nullptr},
       {8, nullptr},
       {22, nullptr},
       {1, kLuaKeywords},
       {13, nullptr},
       {11, nullptr},
       {25, nullptr},
       {27, nullptr},
       {17, nullptr},
       {20, nullptr},
       {14, nullptr},
       {1, kLuaBasicFunctions},
       {1, kLuaStringTableMath},
       {1, kLuaIoOsDebug},
       {1, kModuleFunctions},
       {6, kModuleConstants},
       {1, kLuaFileMethods},
       {29, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr},
       {-1, nullptr}}},
     kFoldComment | kFoldCompact | kFoldPreprocessor},
};

// A negative value means that no override is set.
std::atomic<int32_t> g_themeOverride{-1};

// An override of zero or more wins over the application's theme. Without a running MyApp the cast
// gives null and the result is 0, which ApplyLanguage treats as light.
int32_t AppliedTheme() {
  const int32_t forced = g_themeOverride.load();
  if (forced >= 0) return forced;
  if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) return app->AppliedTheme();
  return 0;
}

const char* OneOrZero(bool on) { return on ? "1" : "0"; }

}  // namespace

wxBEGIN_EVENT_TABLE(CodeEditor, wxStyledTextCtrl)
  EVT_STC_MARGINCLICK(wxID_ANY, CodeEditor::OnClickInMargin)
  EVT_STC_CHARADDED(wxID_ANY, CodeEditor::OnCharAdded)
  EVT_STC_MODIFIED(wxID_ANY, CodeEditor::OnModified)
  EVT_SIZE(CodeEditor::OnSize)
  EVT_MENU(wxID_CLEAR, CodeEditor::OnEditClear)
  EVT_MENU(wxID_CUT, CodeEditor::OnEditCut)
  EVT_MENU(wxID_COPY, CodeEditor::OnEditCopy)
  EVT_MENU(wxID_PASTE, CodeEditor::OnEditPaste)
  EVT_MENU(code_editor_id::kIndentIncrease, CodeEditor::OnIndentIncrease)
  EVT_MENU(code_editor_id::kIndentReduce, CodeEditor::OnIndentReduce)
  EVT_MENU(wxID_SELECTALL, CodeEditor::OnSelectAll)
  EVT_MENU(code_editor_id::kSelectLine, CodeEditor::OnSelectLine)
  EVT_MENU(wxID_REDO, CodeEditor::OnRedo)
  EVT_MENU(wxID_UNDO, CodeEditor::OnUndo)
wxEND_EVENT_TABLE()

const std::string& CodeEditor::ModuleFunctionWords() {
  // The lambda runs once and later calls return the same string. The binding table ends at an
  // entry with a null name, and a null table leaves just the first two words. Entries "load" and
  // "stop" would give "tprint hex velv.load velv.stop".
  static const std::string words = [] {
    std::string list = "tprint hex";
    for (const luaL_Reg* entry = GetVelvBindings(); entry != nullptr && entry->name != nullptr; ++entry) {
      list += " velv.";
      list += entry->name;
    }
    return list;
  }();
  return words;
}

const std::string& CodeEditor::ModuleConstantWords() {
  // Names are spelled out in full because the Lua lexer looks up dotted names in its word lists. A
  // table "Mode" with the names "Fast" and "Slow" adds " velv.Mode.Fast velv.Mode.Slow"; the
  // leading blank is just a separator.
  static const std::string words = [] {
    std::string list;
    for (const auto& [table, names] : GetLuaConstantTables()) {
      for (std::string_view name : names) {
        list += " velv.";
        list += table;
        list += '.';
        list += name;
      }
    }
    return list;
  }();
  return words;
}

// Stores the value and nothing more: colours already set stay until ApplyLanguage runs again.
void CodeEditor::OverrideTheme(int32_t theme) { g_themeOverride.store(theme); }

CodeEditor::CodeEditor(wxWindow* parent)
    : wxStyledTextCtrl(parent, code_editor_id::kEditor, wxDefaultPosition, wxDefaultSize, 0,
                       "stcwindow") {
  // These two colours and m_lineNumberWidth are read by ApplyLanguage, so they must be set before
  // it is called.
  m_background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  m_text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  wxFont font;
  GetFixedWidthFont(font);
  // The default style needs its font and colours before ApplyLanguage, whose StyleClearAll copies
  // them to the other styles.
  StyleSetFont(wxSTC_STYLE_DEFAULT, font);
  StyleSetFont(wxSTC_STYLE_LINENUMBER, font);
  // Measured in pixels with six digits and one character to spare, so line numbers up to 999999
  // fit.
  m_lineNumberWidth = TextWidth(wxSTC_STYLE_LINENUMBER, "_999999");

  SetViewEOL(false);
  SetIndentationGuides(wxSTC_IV_NONE);
  SetMarginWidth(m_lineNumberMargin, m_lineNumberWidth);
  SetEdgeMode(wxSTC_EDGE_NONE);
  SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  SetOvertype(false);
  SetReadOnly(false);
  SetWrapMode(wxSTC_WRAP_NONE);

  StyleSetForeground(wxSTC_STYLE_DEFAULT, m_text);
  StyleSetBackground(wxSTC_STYLE_DEFAULT, m_background);
  StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
  StyleSetBackground(wxSTC_STYLE_LINENUMBER, m_background);
  StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, m_text);
  StyleSetBackground(wxSTC_STYLE_INDENTGUIDE, m_background);

  ApplyLanguage("Lua");

  SetVisiblePolicy(wxSTC_VISIBLE_STRICT | wxSTC_VISIBLE_SLOP, 1);
  SetXCaretPolicy(wxSTC_CARET_EVEN | wxSTC_CARET_STRICT | wxSTC_CARET_SLOP, 1);
  SetYCaretPolicy(wxSTC_CARET_EVEN | wxSTC_CARET_STRICT | wxSTC_CARET_SLOP, 1);

  MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS, m_text, m_background);
  MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUSCONNECTED, m_text, m_background);
  MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY);
  MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_SHORTARROW);
  MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN);
  MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY);
  MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY);

  CmdKeyAssign(wxSTC_KEY_UP, wxSTC_KEYMOD_ALT, wxSTC_CMD_MOVESELECTEDLINESUP);
  CmdKeyAssign(wxSTC_KEY_DOWN, wxSTC_KEYMOD_ALT, wxSTC_CMD_MOVESELECTEDLINESDOWN);

  UsePopUp(wxSTC_POPUP_ALL);
  SetLayoutCache(wxSTC_CACHE_PAGE);
  SetBufferedDraw(true);
}

CodeEditor::~CodeEditor() = default;

bool CodeEditor::ApplyLanguage(const wxString& name) {
  // Has to come before the styles set below, since it overwrites them all with the default one.
  // For an unknown name the method stops soon after, with the lexer and m_language as they were.
  StyleClearAll();
  const CodeLanguage* language = nullptr;
  for (const CodeLanguage& entry : kLanguages) {
    if (name == entry.name) language = &entry;
  }
  if (language == nullptr) return false;
  SetLexer(language->lexer);
  m_language = language;

  SetMarginType(m_lineNumberMargin, wxSTC_MARGIN_NUMBER);
  StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
  StyleSetBackground(wxSTC_STYLE_LINENUMBER, m_background);
  SetMarginWidth(m_lineNumberMargin, m_lineNumberWidth);

  StyleSetBackground(wxSTC_STYLE_DEFAULT, m_background);
  StyleSetForeground(wxSTC_STYLE_DEFAULT, m_text);
  StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, m_text);

  wxFont fixed;
  GetFixedWidthFont(fixed);
  const wxString face = fixed.GetFaceName();
  const bool dark = AppliedTheme() == 2;
  // Counts the slots that have words, not all slots, since the lexer's sets are numbered without
  // gaps. For Lua, slot 5 fills set 0, slot 13 fills set 1 and slot 17 fills set 5.
  int keywordSet = 0;
  for (int slot = 0; slot < 32; ++slot) {
    const StyleSlot& entry = language->slots[static_cast<std::size_t>(slot)];
    if (entry.kind < 0) continue;
    const StyleKind& kind = kStyleKinds[entry.kind];
    wxFont font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
    StyleSetFont(slot, font);
    StyleSetForeground(slot, wxColour(dark ? kind.dark : kind.light));
    StyleSetBackground(slot, m_background);
    StyleSetBold(slot, (kind.fontStyle & 0x1) != 0);
    StyleSetItalic(slot, (kind.fontStyle & 0x2) != 0);
    StyleSetUnderline(slot, (kind.fontStyle & 0x4) != 0);
    // The bit means hidden while the call takes visible, hence the reversed test.
    StyleSetVisible(slot, (kind.fontStyle & 0x8) == 0);
    StyleSetCase(slot, wxSTC_CASE_MIXED);
    if (entry.words != nullptr) {
      const std::string_view words(entry.words);
      if (words == kModuleFunctions) {
        SetKeyWords(keywordSet, wxString::FromUTF8(ModuleFunctionWords()));
      } else if (words == kModuleConstants) {
        SetKeyWords(keywordSet, wxString::FromUTF8(ModuleConstantWords()));
      } else {
        SetKeyWords(keywordSet, wxString::FromUTF8(entry.words));
      }
      ++keywordSet;
    }
  }

  SetMarginType(m_dividerMargin, wxSTC_MARGIN_SYMBOL);
  SetMarginWidth(m_dividerMargin, 8);
  SetMarginSensitive(m_dividerMargin, false);

  SetMarginType(m_foldingMargin, wxSTC_MARGIN_SYMBOL);
  SetMarginMask(m_foldingMargin, wxSTC_MASK_FOLDERS);
  // Closed first and opened again below when the language folds, so one without folding gets no
  // empty, clickable strip. Lua's flags are 0x1 | 0x2 | 0x4, so its margin opens to
  // m_foldingWidth.
  SetMarginWidth(m_foldingMargin, 0);
  SetMarginSensitive(m_foldingMargin, false);
  const int flags = language->foldFlags;
  if (flags != 0) {
    SetMarginWidth(m_foldingMargin, m_foldingWidth);
    SetMarginSensitive(m_foldingMargin, true);
  }
  SetProperty("fold", OneOrZero(flags != 0));
  SetProperty("fold.comment", OneOrZero((flags & kFoldComment) != 0));
  SetProperty("fold.compact", OneOrZero((flags & kFoldCompact) != 0));
  SetProperty("fold.preprocessor", OneOrZero((flags & kFoldPreprocessor) != 0));
  SetProperty("fold.html", OneOrZero((flags & kFoldHtml) != 0));
  SetProperty("fold.html.preprocessor", OneOrZero((flags & kFoldHtmlPreprocessor) != 0));
  SetFoldFlags(wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED | wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED);

  SetTabWidth(4);
  SetUseTabs(true);
  SetTabIndents(true);
  SetBackSpaceUnIndents(true);
  SetIndent(4);

  SetViewEOL(false);
  SetIndentationGuides(wxSTC_IV_NONE);
  SetEdgeColumn(80);
  SetEdgeMode(wxSTC_EDGE_NONE);
  SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  SetOvertype(false);
  // Applying a language makes the text writable again, so a caller that wants it read-only has to
  // set that afterwards.
  SetReadOnly(false);
  SetWrapMode(wxSTC_WRAP_NONE);
  return true;
}

void CodeEditor::OnClickInMargin(wxStyledTextEvent& event) {
  if (event.GetMargin() != m_foldingMargin) return;
  const int line = LineFromPosition(event.GetPosition());
  // A line that is not a fold header has nothing to toggle, so a click beside it does nothing.
  if ((GetFoldLevel(line) & kHeaderFlag) != 0) ToggleFold(line);
}

void CodeEditor::OnCharAdded(wxStyledTextEvent&) {}

void CodeEditor::OnModified(wxStyledTextEvent& event) {
  // The modification type is a set of bits and can report several changes at once, so the fold bit
  // is tested by itself.
  if ((event.GetModificationType() & wxSTC_MOD_CHANGEFOLD) != 0) {
    FoldChanged(event.GetLine(), event.GetFoldLevelNow(), event.GetFoldLevelPrev());
  }
  event.Skip();
}

void CodeEditor::OnSize(wxSizeEvent& event) {
  // The scroll width is the client width plus both gutters: 600 pixels with gutters of 50 and 16
  // give 666.
  const int width = GetClientSize().x + m_lineNumberWidth + m_foldingWidth;
  if (width > 0) SetScrollWidth(width);
  // The base control handles the size event too and would miss it without Skip.
  event.Skip();
}

void CodeEditor::OnEditClear(wxCommandEvent&) {
  if (!GetReadOnly()) Clear();
}

void CodeEditor::OnEditCut(wxCommandEvent&) {
  // Leaves before the clipboard is touched when the text is read-only or nothing is selected.
  if (GetReadOnly() || GetSelectionEnd() - GetSelectionStart() <= 0) return;
  Cut();
}

void CodeEditor::OnEditCopy(wxCommandEvent&) {
  if (GetSelectionEnd() - GetSelectionStart() <= 0) return;
  Copy();
}

void CodeEditor::OnEditPaste(wxCommandEvent&) {
  if (CanPaste()) Paste();
}

// Runs the Tab key's command, so a selection over several lines is indented line by line.
void CodeEditor::OnIndentIncrease(wxCommandEvent&) { CmdKeyExecute(wxSTC_CMD_TAB); }

void CodeEditor::OnIndentReduce(wxCommandEvent&) { CmdKeyExecute(wxSTC_CMD_DELETEBACK); }

void CodeEditor::OnSelectAll(wxCommandEvent&) { SetSelection(0, GetTextLength()); }

void CodeEditor::OnSelectLine(wxCommandEvent&) {
  const int line = GetCurrentLine();
  // Ends at the start of the next line, so the line break is selected too and deleting the
  // selection removes the whole line.
  SetSelection(PositionFromLine(line), PositionFromLine(line + 1));
}

void CodeEditor::OnRedo(wxCommandEvent&) {
  if (CanRedo()) Redo();
}

void CodeEditor::OnUndo(wxCommandEvent&) {
  if (CanUndo()) Undo();
}

// Keeps line visibility right when an edit changes a line's fold level. Three changes matter: the
// line became a header, it stopped being one, or it is an ordinary line that moved to a shallower
// depth. Other changes need no action.
void CodeEditor::FoldChanged(int line, int newLevel, int oldLevel) {
  const bool newHeader = (newLevel & kHeaderFlag) != 0;
  const bool oldHeader = (oldLevel & kHeaderFlag) != 0;
  if (newHeader && !oldHeader) {
    SetFoldExpanded(line, true);
    Expand(line, oldLevel);
  } else if (!newHeader && oldHeader) {
    // A contracted header that loses its flag leaves no mark to click, so its hidden lines must be
    // shown now. The old level is passed because the line's new one may no longer span them.
    if (!GetFoldExpanded(line)) {
      SetFoldExpanded(line, true);
      Expand(line, oldLevel);
    }
  } else if (!newHeader && !oldHeader && (newLevel & kWhiteFlag) == 0 &&
             (newLevel & kLevelMask) < (oldLevel & kLevelMask)) {
    // A line going from 0x402 to 0x401 may have left a contracted fold and still be hidden. It is
    // shown when it has no parent (-1) or when its parent is both open and visible; otherwise an
    // enclosing fold still hides it.
    const int parent = GetFoldParent(line);
    if (parent == -1 || (GetFoldExpanded(parent) && GetLineVisible(parent))) ShowLines(line, line);
  }
}

int CodeEditor::Expand(int line, int level) {
  const int lastChild = GetLastChild(line, level == -1 ? -1 : (level & kLevelMask));
  int current = line + 1;
  while (current <= lastChild) {
    ShowLines(current, current);
    // A given level stands for every child at this depth. Without the header flag the children are
    // shown one after another; with it each child is expanded by a nested call, which passes -1
    // and so reads the real levels.
    const int lineLevel = level == -1 ? GetFoldLevel(current) : level;
    if ((lineLevel & kHeaderFlag) != 0) {
      // Nested folds that were contracted are opened too, not left as they were.
      if (!GetFoldExpanded(current)) SetFoldExpanded(current, true);
      current = Expand(current, -1);
    } else {
      ++current;
    }
  }
  return current;
}
