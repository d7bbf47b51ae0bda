#include "core/basic/spectrum_texts.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"

namespace {

// Key indices, in the order of the keyboard matrix.
constexpr const char* kKeyNames[40] = {
    "B", "H", "Y", "6", "5", "T", "G", "V", "N", "J", "U", "7", "4", "R", "F", "C", "M", "K", "I", "8",
    "3", "E", "D", "X", "Symbol Shift", "L", "O", "9", "2", "W", "S", "Z", "Space", "Enter", "P", "0", "1", "Q", "A", "Caps Shift",
};

constexpr uint16_t kSym = 24;
constexpr uint16_t kCaps = 39;
constexpr uint16_t kExtended = 0x8000;

uint8_t Key(char c) {
  for (uint8_t i = 0; i < 40; ++i) {
    if (kKeyNames[i][0] == c && kKeyNames[i][1] == '\0') return i;
  }
  return zxkeys::kNoKey;
}

constexpr uint16_t ShiftedKeyCode(uint16_t shift, uint8_t key) { return static_cast<uint16_t>(shift << 8 | key); }

// One entry per character code 32-127 and keyword code 165-255: key index in
// the low byte, shift in the high byte (0 none), bit 15 for extended mode.
struct KeyTables {
  std::array<uint16_t, 256> codes{};
  std::array<bool, 256> present{};

  void Set(int code, uint16_t shift, char key, bool extended = false) {
    codes[code] = static_cast<uint16_t>(ShiftedKeyCode(shift, Key(key)) | (extended ? kExtended : 0));
    present[code] = true;
  }

  KeyTables() {
    Set(' ', 0, ' ');
    codes[' '] = ShiftedKeyCode(0, 32);  // Space has a long name
    for (char c = '0'; c <= '9'; ++c) Set(c, 0, c);
    for (char c = 'a'; c <= 'z'; ++c) Set(c, 0, static_cast<char>(c - 'a' + 'A'));
    for (char c = 'A'; c <= 'Z'; ++c) Set(c, kCaps, c);
    const struct {
      char ch;
      char key;
    } symbol[] = {{'!', '1'}, {'"', 'P'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'&', '6'}, {'\'', '7'}, {'(', '8'},
                  {')', '9'}, {'*', 'B'}, {'+', 'K'}, {',', 'N'}, {'-', 'J'}, {'.', 'M'}, {'/', 'V'}, {':', 'Z'},
                  {';', 'O'}, {'<', 'R'}, {'=', 'L'}, {'>', 'T'}, {'?', 'C'}, {'@', '2'}, {'^', 'H'}, {'_', '0'},
                  {'`', 'X'}};
    for (const auto& s : symbol) Set(static_cast<unsigned char>(s.ch), kSym, s.key);
    const struct {
      char ch;
      char key;
    } extendedSymbol[] = {{'[', 'Y'}, {'\\', 'D'}, {']', 'U'}, {'{', 'F'}, {'|', 'S'}, {'}', 'G'}, {'~', 'A'}, {'\x7f', 'P'}};
    for (const auto& s : extendedSymbol) Set(static_cast<unsigned char>(s.ch), kSym, s.key, true);

    const struct {
      int code;
      char key;
    } extendedPlain[] = {{165, 'T'}, {166, 'N'}, {167, 'M'}, {173, 'P'}, {175, 'I'}, {176, 'J'}, {177, 'K'},
                         {178, 'Q'}, {179, 'W'}, {180, 'E'}, {184, 'Z'}, {185, 'X'}, {186, 'R'}, {187, 'H'},
                         {188, 'F'}, {189, 'G'}, {190, 'O'}, {192, 'L'}, {193, 'Y'}, {194, 'U'}, {196, 'B'},
                         {224, 'C'}, {225, 'V'}, {227, 'A'}, {228, 'D'}, {229, 'S'}};
    for (const auto& k : extendedPlain) Set(k.code, 0, k.key, true);
    const struct {
      int code;
      char key;
    } extendedSym[] = {{168, '2'}, {169, '8'}, {170, 'K'}, {171, 'L'}, {174, 'J'}, {181, 'Q'}, {182, 'W'},
                       {183, 'E'}, {191, 'I'}, {202, '3'}, {206, '1'}, {207, '9'}, {208, '0'}, {209, '6'},
                       {210, '7'}, {211, '4'}, {212, '5'}, {213, 'T'}, {214, 'R'}, {215, 'Z'}, {216, 'H'},
                       {217, 'X'}, {218, 'C'}, {219, 'V'}, {220, 'B'}, {221, 'M'}, {222, 'N'}, {223, 'O'}};
    for (const auto& k : extendedSym) Set(k.code, kSym, k.key, true);
    const struct {
      int code;
      char key;
    } sym[] = {{172, 'I'}, {195, 'S'}, {197, 'U'}, {198, 'Y'}, {199, 'Q'}, {200, 'E'},
               {201, 'W'}, {203, 'G'}, {204, 'F'}, {205, 'D'}, {226, 'A'}};
    for (const auto& k : sym) Set(k.code, kSym, k.key);
    const struct {
      int code;
      char key;
    } plain[] = {{230, 'A'}, {231, 'B'}, {232, 'C'}, {233, 'D'}, {234, 'E'}, {235, 'F'}, {236, 'G'},
                 {237, 'H'}, {238, 'I'}, {239, 'J'}, {240, 'K'}, {241, 'L'}, {242, 'M'}, {243, 'N'},
                 {244, 'O'}, {245, 'P'}, {246, 'Q'}, {247, 'R'}, {248, 'S'}, {249, 'T'}, {250, 'U'},
                 {251, 'V'}, {252, 'W'}, {253, 'X'}, {254, 'Y'}, {255, 'Z'}};
    for (const auto& k : plain) Set(k.code, 0, k.key);
  }
};

const KeyTables& Keys() {
  static const KeyTables tables;
  return tables;
}

void Emit(std::vector<uint16_t>& keys, uint16_t entry) {
  if (entry & kExtended) {
    keys.push_back(zxkeys::kExtendedMode);
    entry &= static_cast<uint16_t>(~kExtended);
  }
  if ((entry >> 8) == 0) entry |= 0xFF00;
  keys.push_back(entry);
}

// Types one graphic in graphics mode. Consecutive graphics share one switch
// on and one switch off: the switch that closed the previous graphic is taken
// out again.
void EmitGraphic(std::vector<uint16_t>& keys, uint16_t press) {
  // Only graphics switch graphics mode, so a switch at the end closed the
  // graphic just before.
  if (!keys.empty() && keys.back() == zxkeys::kGraphicsMode) {
    keys.pop_back();  // stay in graphics mode
  } else {
    keys.push_back(zxkeys::kGraphicsMode);
  }
  keys.push_back(press);
  keys.push_back(zxkeys::kGraphicsMode);
}

constexpr const char* kReports[28] = {
    "OK",
    "NEXT without FOR",
    "Variable not found",
    "Subscript wrong",
    "Out of memory",
    "Out of screen",
    "Number too big",
    "RETURN without GO SUB",
    "End of file",
    "STOP statement",
    "Invalid argument",
    "Integer out of range",
    "Nonsense in BASIC",
    "BREAK - CONT repeats",
    "Out of DATA",
    "Invalid file name",
    "No room for line",
    "STOP in INPUT",
    "FOR without NEXT",
    "Invalid I/O device",
    "Invalid colour",
    "BREAK into program",
    "RAMTOP no good",
    "Statement lost",
    "Invalid stream",
    "FN without DEF",
    "Parameter error",
    "Tape loading error",
};

constexpr const char* kIF1Reports[24] = {
    "Program finished",
    "Nonsense in BASIC",
    "Invalid stream number",
    "Invalid device expression",
    "Invalid name",
    "Invalid drive number",
    "Invalid station number",
    "Missing name",
    "Missing station number",
    "Missing drive number",
    "Missing baud rate",
    "Header mismatch error",
    "Stream already open",
    "Writing to a 'read' file",
    "Reading a 'write' file",
    "Drive 'write' protected",
    "Microdrive full",
    "Microdrive not present",
    "File not found",
    "Hook code error",
    "CODE error",
    "MERGE error",
    "Verification has failed",
    "Wrong file type",
};

}  // namespace

std::string ZXFileTypeName(uint8_t type) {
  switch (type) {
    case 0:
      return "Program";
    case 1:
      return "Number array";
    case 2:
      return "Character array";
    case 3:
      return "Code";
    default:
      return "<file type " + std::to_string(type) + ">";
  }
}

std::string TapeFileTypeName(uint8_t type) {
  switch (type) {
    case 0: return "Program";
    case 1: return "Number Array";
    case 2: return "Character Array";
    case 3: return "Bytes";
    default: return "<FileType #" + std::to_string(type) + ">";
  }
}

void TextToZXFileName(char* destination, const std::string& text) {
  for (size_t i = 0; i < 10; ++i) destination[i] = i < text.size() ? text[i] : ' ';
}

std::string ZXErrorReportText(uint8_t code) {
  if (code & 0x40) {
    const uint8_t if1 = code & static_cast<uint8_t>(~0x40);
    if (if1 < 24) return IF1ErrorReportText(if1);
  } else if (code < 28) {
    return kReports[code];
  }
  return "<Bad Error # " + std::to_string(code) + ">";
}

std::string IF1ErrorReportText(uint8_t code) {
  if (code < 24) return kIF1Reports[code];
  return "<Bad IF1 Error # " + std::to_string(code) + ">";
}

uint8_t ZXKeyFromName(const std::string& name) {
  if (name.size() == 1) return Key(name[0]);
  if (name == "Space") return 32;
  if (name == "Enter") return 33;
  if (name == "Symbol Shift") return 24;
  if (name == "Caps Shift") return 39;
  return zxkeys::kNoKey;
}

namespace {

constexpr uint8_t kThen = 203;
constexpr uint8_t kFirstKModeKeyword = 230;  // NEW to COPY: a letter key in K mode
constexpr uint8_t kGoTo = 236;
constexpr uint8_t kGoSub = 237;

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends the keys of one code outside the keywords' letters: characters,
// block graphics and user-defined graphics (through graphics mode), and the
// keywords the 48K's keys give. False when no key gives the code.
bool AppendCodeKeys(uint8_t code, std::vector<uint16_t>& keys) {
  // Graphics-mode keys of the block graphics 128-143: the digit keys 1-8
  // give 129-135 and 128; with Caps Shift they give the inverse shapes.
  constexpr char kBlockDigit[8] = {'8', '1', '2', '3', '4', '5', '6', '7'};
  if (code >= 128 && code <= 143) {
    const int shape = code - 128;
    const bool inverse = shape >= 8;
    const int plain = inverse ? shape ^ 15 : shape;
    EmitGraphic(keys, ShiftedKeyCode(inverse ? kCaps : 0xFF, Key(kBlockDigit[plain])));
    return true;
  }
  if (code >= 144 && code <= 164) {
    EmitGraphic(keys, ShiftedKeyCode(0xFF, Key(static_cast<char>('A' + (code - 144)))));
    return true;
  }
  const KeyTables& table = Keys();
  if (code < 32 || !table.present[code]) return false;
  Emit(keys, table.codes[code]);
  return true;
}

std::string CodeName(const CharacterTable& table, uint8_t code) {
  const CharacterEntry* e = table.Find(code);
  if (e && e->displayable && code >= 32) return std::to_string(code) + " (" + e->text + ")";
  return std::to_string(code);
}

// The keyboard-assist controls a text may hold between its characters:
// ENTER, and for the 128's editor, whose menus are driven so, the cursor
// keys right and down.
std::optional<uint16_t> ControlKey(char c, bool cursorKeys) {
  switch (c) {
    case 1: return cursorKeys ? std::optional<uint16_t>(zxkeys::kCursorRight) : std::nullopt;
    case 10: return cursorKeys ? std::optional<uint16_t>(zxkeys::kCursorDown) : std::nullopt;
    case 13: return zxkeys::kEnter;
    default: return std::nullopt;
  }
}

}  // namespace

Status SpectrumTextToKeys(const std::string& text, Model model, SpectrumEditor editor, bool pressEnter,
                          SpectrumTypedText& typed) {
  typed = SpectrumTypedText();
  const CharacterTable* table = GetCharacterTable(model);
  if (!table) return Status::bad_param;
  TokeniseOptions options;
  options.listingForms = true;
  options.remToEndOfLine = editor == SpectrumEditor::spelled_keywords;

  // A text with the controls is typed piece by piece; only a plain line is
  // a program line.
  const bool cursorKeys = editor == SpectrumEditor::spelled_keywords && static_cast<int32_t>(model) >= 2;
  const bool controls =
      std::any_of(text.begin(), text.end(), [&](char c) { return ControlKey(c, cursorKeys).has_value(); });
  std::vector<std::string> pieces;
  std::vector<std::optional<uint16_t>> after;
  std::string piece;
  for (char c : text) {
    if (const std::optional<uint16_t> key = ControlKey(c, cursorKeys)) {
      pieces.push_back(std::move(piece));
      piece.clear();
      after.push_back(key);
    } else {
      piece += c;
    }
  }
  pieces.push_back(std::move(piece));
  after.push_back(std::nullopt);

  for (std::size_t p = 0; p < pieces.size(); ++p) {
    std::vector<uint8_t> codes;
    const Status tokenised = TokeniseBASIC(pieces[p], codes, model, options);
    if (tokenised != Status::ok) return tokenised;

    // A program line: its number, then what the editor stores.
    std::size_t content = 0;
    uint32_t number = 0;
    while (content < codes.size() && codes[content] >= '0' && codes[content] <= '9' && number <= 9999) {
      number = number * 10 + (codes[content] - '0');
      ++content;
    }
    const bool programLine = !controls && content > 0 && number <= 9999;
    if (programLine) {
      typed.lineNumber = number;
      typed.lineCodes.assign(codes.begin() + static_cast<std::ptrdiff_t>(content), codes.end());
    }

    // The 48K editor's cursor mode, as it follows the line: K at the start
    // and after THEN or a colon outside quotes, L after any other code but
    // a digit or a blank. In K mode a letter key gives a keyword, so a
    // letter cannot be typed there, nor NEW to COPY anywhere else. Only a
    // program line is known to start in K mode.
    bool kMode = true;
    bool quotes = false;
    // Where the keywords spelled out for the other editors would be read
    // as letters: in strings and REM text.
    bool inString = false;
    bool remText = false;
    bool statementStart = true;
    bool previousEndedWithSpace = true;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const uint8_t code = codes[i];
      const CharacterEntry* e = table->Find(code);
      // Codes 163 and 164 are keywords of the 128's set outside strings and
      // REM text, user-defined graphics in them (and on the 48K).
      const bool keyword = e && e->displayable && code >= 163 && e->text.size() >= 2 && e->text[0] != '\\' &&
                           !(code <= 164 && (inString || remText));
      auto refuse = [&](const std::string& why) {
        typed.problem = "code " + CodeName(*table, code) + " " + why;
        return Status::bad_param;
      };
      if (code < 32) return refuse("is no character the keyboard types");
      if (editor == SpectrumEditor::keyword_keys) {
        if (programLine && i >= content) {
          if (kMode && IsLetter(code)) return refuse("would be read as a keyword where the cursor is in K mode");
          if (!kMode && code >= kFirstKModeKeyword) return refuse("is typed in K mode, which the cursor is not in here");
        }
        if (!AppendCodeKeys(code, typed.keys)) return refuse("has no key");
        if ((code >= '0' && code <= '9') || code <= ' ') {
          // The mode stays.
        } else if (code == kThen) {
          kMode = true;
        } else if (code == ':' && !quotes) {
          kMode = true;
        } else {
          if (code == '"') quotes = !quotes;
          kMode = false;
        }
      } else if (keyword) {
        if (inString || remText) return refuse("is a keyword, which the editor takes only outside strings and REM text");
        // GO TO and GO SUB without their blank, as every such editor reads
        // them (OpenSE BASIC takes no other spelling).
        std::string word = CharacterToText(*table, code, previousEndedWithSpace);
        if (code == kGoTo || code == kGoSub) word.erase(word.find("GO ") + 2, 1);
        for (char c : word) {
          if (!AppendCodeKeys(static_cast<uint8_t>(c), typed.keys)) return refuse("has no key");
        }
      } else {
        if (!AppendCodeKeys(code, typed.keys)) return refuse("has no key");
        previousEndedWithSpace = false;
      }
      // Strings and REM text as the spelling editors see them.
      if (code == '"' && !remText) {
        inString = !inString;
      } else if (!inString && !remText) {
        if (code == 234 && statementStart) remText = true;
        statementStart = code == ':' || code == kThen || (statementStart && code == ' ') ||
                         (i < content);
      }
    }
    typed.codes.insert(typed.codes.end(), codes.begin(), codes.end());
    if (after[p]) typed.keys.push_back(*after[p]);
  }
  if (pressEnter) typed.keys.push_back(zxkeys::kEnter);
  return Status::ok;
}
