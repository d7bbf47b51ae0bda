/*
 * Turns ordered string arrays into the code tables of three machines, where the position of a text
 * plus a fixed base gives its code. The Init functions walk the arrays and add one entry per text,
 * with inverse copies flagged to be skipped when tokenising, while the report lookups index their
 * arrays after a range check. The ZX81 character string works in both directions: the table is
 * filled from it, and tape names are searched in it. Moving an item inside an array therefore
 * changes its code.
 */
#include "core/basic/zx_machine_texts.h"

#include <cctype>
#include <utility>

#include "core/basic/ascii_chars.h"
#include "core/basic/character_table.h"

namespace {

// The pound sign of these machines is kept as the single byte of ISO 8859-1,
// so that every character of their sets is one byte of text.
constexpr char kPound = '\xA3';

// Letters are shown in lower case to tell them from the normal ones: A is code 38 on the ZX81, so
// code 166 reads "a". Digits and signs keep their text, and the skip flag keeps both kinds from
// competing with the normal code. The cast to unsigned char matters for the pound sign, which may
// be negative as a char.
CharacterEntry Inverse(char c) {
  CharacterEntry e = PlainEntry(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c)))));
  e.skipWhenTokenising = true;
  return e;
}

// The byte is promoted to int, so code 16 appears as the digits "16" and not as a character.
std::string BadCode(uint8_t code) { return "<Bad Error # " + std::to_string(code) + ">"; }

// Codes 12-63 of the ZX80 and 11-63 of the ZX81.
const std::string kZX80Chars = std::string(1, kPound) + "$:?()-+*/=><;,.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The order is the code order: the quote is 11, the pound sign 12, "0" 28 and "A" 38.
// ZX81TapeNameCodes relies on the same positions.
const std::string kZX81Chars = std::string("\"") + kPound + "$:?()><=+-*/;,.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// An empty string holds the place of a code without a keyword (241, 242 and 245), so that the
// later ones keep their codes.
constexpr const char* kZX80Keywords[] = {
    "\"",   "THEN",  "TO",    ";",    ",",     ")",         "(",   "NOT",  "-",   "+",    "*",
    "/",    "AND",   "OR",    "**",   "=",     ">",         "<",   "LIST", "RETURN", "CLS", "DIM",
    "SAVE", "FOR",   "GO TO", "POKE", "INPUT", "RANDOMISE", "LET", "",     "",    "NEXT", "PRINT",
    "",     "NEW",   "RUN",   "STOP", "CONTINUE", "IF",     "GO SUB", "LOAD", "CLEAR", "REM",
};
// A dropped or added entry would shift every code after it; the check catches a wrong count, but
// not two entries swapped.
static_assert(sizeof(kZX80Keywords) / sizeof(kZX80Keywords[0]) == 43);  // 212..254

constexpr const char* kZX81Keywords[] = {
    "\"\"",  "AT",    "TAB",  "",      "CODE", "VAL",    "LEN",    "SIN",   "COS",  "TAN",   "ASN",
    "ACS",   "ATN",   "LN",   "EXP",   "INT",  "SQR",    "SGN",    "ABS",   "PEEK", "USR",   "STR$",
    "CHR$",  "NOT",   "**",   "OR",    "AND",  "<=",     ">=",     "<>",    "THEN", "TO",    "STEP",
    "LPRINT", "LLIST", "STOP", "SLOW", "FAST", "NEW",    "SCROLL", "CONT",  "DIM",  "REM",   "FOR",
    "GOTO",  "GOSUB", "INPUT", "LOAD", "LIST", "LET",    "PAUSE",  "NEXT",  "POKE", "PRINT", "PLOT",
    "RUN",   "SAVE",  "RAND", "IF",    "CLS",  "UNPLOT", "CLEAR",  "RETURN", "COPY",
};
static_assert(sizeof(kZX81Keywords) / sizeof(kZX81Keywords[0]) == 64);  // 192..255

// The index is the report code. The ZX80 shares the first ten entries, so a change to one of those
// shows on both machines.
constexpr const char* kZX81Reports[] = {
    "OK",
    "NEXT without FOR",
    "Variable not found",
    "Subscript wrong",
    "Out of memory",
    "Out of screen",
    "Arithmetic overflow",
    "RETURN without GO SUB",
    "INPUT can only be used in a program",
    "STOP statement",
    "Invalid argument",
    "Integer out of range",
    "VAL argument invalid",
    "Program interrupted by BREAK",
    "Not used",
    "Empty program name",
};

// Code 1 is the first entry, so lookups subtract one.
constexpr const char* kJupiterReports[] = {
    "Not enough memory",
    "Data stack underflow",
    "BREAK pressed",
    "Attempt to compile in interpret mode",
    "Word improperly structured",
    "Word too short or too long",
    "Invalid operand for PICK or ROLL",
    "Arithmetic overflow",
    "Print in input buffer",
    "Tape error",
    "Error in REDEFINE or FORGET",
    "Incomplete definition in dictionary",
    "Word not found",
    "Word unlistable",
};

// The index is the key number. The numbers that ZX81KeyFromName returns for its longer names are
// positions in this array and must move with it.
constexpr const char* kZX81Keys[40] = {
    "Shift", "Z", "X", "C", "V", "A", "S", "D", "F", "G", "Q", "W", "E", "R",     "T", "1", "2", "3", "4", "5",
    "0",     "9", "8", "7", "6", "P", "O", "I", "U", "Y", "Enter", "L", "K", "J", "H", "Space", ".", "M", "N", "B",
};

constexpr const char* kJupiterKeys[40] = {
    "V", "H", "Y", "6", "5", "T", "G", "C", "B", "J", "U", "7", "4", "R", "F", "X", "N", "K", "I", "8",
    "3", "E", "D", "Z", "M", "L", "O", "9", "2", "W", "S", "Symbol Shift", "Space", "Enter", "P", "0", "1", "Q", "A", "Caps Shift",
};

// Finds a key with a one-character name; letters match in upper case only.
uint8_t KeyFromName(const char* const (&keys)[40], const std::string& name) {
  if (name.size() == 1) {
    for (uint8_t i = 0; i < 40; ++i) {
      // The check for the terminator keeps "S" from matching "Shift" or "Space", which begin with
      // the same letter.
      if (keys[i][0] == name[0] && keys[i][1] == '\0') return i;
    }
  }
  return 127;
}

}  // namespace

void InitZX80CharacterTable(CharacterTable& table) {
  table.Add(0, PlainEntry(" "));
  table.Add(1, PlainEntry("\""));
  for (size_t i = 0; i < kZX80Chars.size(); ++i) {
    // The first character has code 12, and the last, "Z" at index 51, has code 63; adding 128 puts
    // the inverse copies at 140 to 191, below the keywords.
    const auto code = static_cast<uint8_t>(12 + i);
    table.Add(code, PlainEntry(std::string(1, kZX80Chars[i])));
    table.Add(static_cast<uint8_t>(code + 128), Inverse(kZX80Chars[i]));
  }
  // The brackets of the character row; typed brackets become the keyword
  // forms (218 and 217) the ZX80 stores in program lines.
  for (uint8_t code : {uint8_t{16}, uint8_t{17}}) {
    if (CharacterEntry* e = table.Modify(code)) e->skipWhenTokenising = true;
  }
  for (size_t i = 0; i < sizeof(kZX80Keywords) / sizeof(kZX80Keywords[0]); ++i) {
    const std::string text = kZX80Keywords[i];
    if (text.empty()) continue;
    CharacterEntry e = PlainEntry(text);
    // Words get a space on both sides and signs get none: "AND" is spaced, "**" is not.
    e.leadingSpace = e.trailingSpace = basic_ascii::IsLetter(text[0]);
    table.Add(static_cast<uint8_t>(212 + i), std::move(e));
  }
  // These are the keywords from LIST (212 + 18 = 230) to REM (254), without the three codes that
  // have no keyword.
  for (int c : {230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 243, 244, 246, 247, 248, 249, 250, 251, 252,
                253, 254}) {
    table.statementKeywords.insert(static_cast<uint8_t>(c));
  }
}

void InitZX81CharacterTable(CharacterTable& table) {
  table.Add(0, PlainEntry(" "));
  for (size_t i = 0; i < kZX81Chars.size(); ++i) {
    const auto code = static_cast<uint8_t>(11 + i);
    table.Add(code, PlainEntry(std::string(1, kZX81Chars[i])));
    table.Add(static_cast<uint8_t>(code + 128), Inverse(kZX81Chars[i]));
  }
  table.Add(64, PlainEntry("RND"));
  table.Add(65, PlainEntry("INKEY$"));
  table.Add(66, PlainEntry("PI"));
  for (size_t i = 0; i < sizeof(kZX81Keywords) / sizeof(kZX81Keywords[0]); ++i) {
    const std::string text = kZX81Keywords[i];
    if (text.empty()) continue;
    const auto code = static_cast<uint8_t>(192 + i);
    CharacterEntry e = PlainEntry(text);
    // From OR (217) on, keywords take a space in front; NOT (215) and the functions before it do
    // not.
    e.leadingSpace = code >= 217;
    // The last character decides here, so "CODE" is followed by a space, but "STR$" and "<=" are
    // not.
    e.trailingSpace = basic_ascii::IsLetter(text.back());
    table.Add(code, std::move(e));
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  // The range starts at LPRINT (192 + 33).
  for (int c = 225; c <= 255; ++c) table.statementKeywords.insert(static_cast<uint8_t>(c));
}

void InitJupiterCharacterTable(CharacterTable& table) {
  for (int c = 32; c <= 127; ++c) {
    table.Add(static_cast<uint8_t>(c), PlainEntry(std::string(1, static_cast<char>(c))));
    // The inverse copy keeps its case, unlike on the other two machines, since this set has
    // lower-case letters of its own.
    CharacterEntry inv = PlainEntry(std::string(1, static_cast<char>(c)));
    inv.skipWhenTokenising = true;
    table.Add(static_cast<uint8_t>(c + 128), std::move(inv));
  }
}

std::string ZX80ErrorReportText(uint8_t code) {
  if (code < 10) return kZX81Reports[code];
  return BadCode(code);
}

std::string ZX81ErrorReportText(uint8_t code) {
  if (code < 16) return kZX81Reports[code];
  return BadCode(code);
}

std::string JupiterErrorReportText(uint8_t code) {
  // Codes with the top bit set mean no error; 0 and 15 to 127 fall through to the bad-code text.
  if (code >= 128) return "OK";
  if (code >= 1 && code - 1 < 14) return kJupiterReports[code - 1];
  return BadCode(code);
}

uint8_t ZX81KeyFromName(const std::string& name) {
  if (name.size() == 1) return KeyFromName(kZX81Keys, name);
  if (name == "Space") return 35;
  if (name == "Enter") return 30;
  // The ZX81 has a single shift key, number 0, and it answers to this name.
  if (name == "Symbol Shift") return 0;
  return 127;
}

uint8_t JupiterKeyFromName(const std::string& name) {
  if (name.size() == 1) return KeyFromName(kJupiterKeys, name);
  if (name == "Space") return 32;
  if (name == "Enter") return 33;
  if (name == "Symbol Shift") return 31;
  if (name == "Caps Shift") return 39;
  return 127;
}

std::vector<uint8_t> ZX81TapeNameCodes(const std::string& text) {
  constexpr std::size_t kMaxCodes = 128;
  constexpr uint8_t kQuestionMark = 15;
  std::vector<uint8_t> codes;
  // The limit counts codes, not characters of text, so a four-character escape uses up one place.
  for (std::size_t i = 0; i < text.size() && codes.size() < kMaxCodes;) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A code the table cannot show, as a listing writes it.
    if (c == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
      // "\166" gives 166 & 0x7F = 38, the code of "A". A value above 255 is no escape: "\300"
      // gives a question mark for the backslash, then the three digits.
      const int value = (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
      if (value <= 255) {
        codes.push_back(static_cast<uint8_t>(value & 0x7F));
        i += 4;
        continue;
      }
    }
    const char wanted = static_cast<char>(std::toupper(c));
    uint8_t code = kQuestionMark;
    // The space needs its own case because its code 0 lies outside the string searched below.
    if (wanted == ' ') {
      code = 0;
    } else {
      const std::size_t at = kZX81Chars.find(wanted);
      if (at != std::string::npos) code = static_cast<uint8_t>(11 + at);
    }
    codes.push_back(code);
    ++i;
  }
  // The reader finds the end of the name by this bit, so a name of just "A" is stored as 38 + 128
  // = 166.
  if (!codes.empty()) codes.back() |= 0x80;
  return codes;
}
