/*
 * Builds the code-to-text tables and uses them to turn stored bytes back into readable text. Each
 * table sits in a function-local static, so the first request builds it and later ones return the
 * same address. GetCharacterTable picks a table by model. CharacterToText renders one code, and
 * ZXBytesToText chains it over a run, passing along the flag that settles blanks between keywords.
 * The display and escape forms at the end work byte by byte and carry no such state.
 */
#include "core/basic/character_table.h"

#include <cstdio>
#include <utility>

#include "core/basic/ascii_chars.h"
#include "core/basic/zx_machine_texts.h"

// Returning early keeps each code in order_ at most once, which Replace relies on when it stops at
// the first match.
void CharacterTable::Add(uint8_t code, CharacterEntry entry) {
  if (present_[code]) return;
  entries_[code] = std::move(entry);
  present_[code] = true;
  order_.push_back(code);
}

void CharacterTable::Replace(uint8_t code, CharacterEntry entry) {
  if (present_[code]) {
    for (auto it = order_.begin(); it != order_.end(); ++it) {
      if (*it == code) {
        order_.erase(it);
        break;
      }
    }
    // Without clearing this, Add would take the code as present and return, leaving the old entry
    // in place but gone from order_.
    present_[code] = false;
  }
  Add(code, std::move(entry));
}

namespace {

// Keywords of codes 165 to 255 of the Spectrum 48K set, in code order.
constexpr const char* kSpectrumKeywords[] = {
    "RND",    "INKEY$", "PI",     "FN",       "POINT",   "SCREEN$", "ATTR",   "AT",
    "TAB",    "VAL$",   "CODE",   "VAL",      "LEN",     "SIN",     "COS",    "TAN",
    "ASN",    "ACS",    "ATN",    "LN",       "EXP",     "INT",     "SQR",    "SGN",
    "ABS",    "PEEK",   "IN",     "USR",      "STR$",    "CHR$",    "NOT",    "BIN",
    "OR",     "AND",    "<=",     ">=",       "<>",      "LINE",    "THEN",   "TO",
    "STEP",   "DEF FN", "CAT",    "FORMAT",   "MOVE",    "ERASE",   "OPEN #", "CLOSE #",
    "MERGE",  "VERIFY", "BEEP",   "CIRCLE",   "INK",     "PAPER",   "FLASH",  "BRIGHT",
    "INVERSE", "OVER",  "OUT",    "LPRINT",   "LLIST",   "STOP",    "READ",   "DATA",
    "RESTORE", "NEW",   "BORDER", "CONTINUE", "DIM",     "REM",     "FOR",    "GO TO",
    "GO SUB", "INPUT",  "LOAD",   "LIST",     "LET",     "PAUSE",   "NEXT",   "POKE",
    "PRINT",  "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",    "CLS",    "DRAW",
    "CLEAR",  "RETURN", "COPY",
};
// Codes 165 to 255 make 91 entries; the constructor indexes by code - 165, so one too few would
// read past the end.
static_assert(sizeof(kSpectrumKeywords) / sizeof(kSpectrumKeywords[0]) == 91);

struct SpectrumTables {
  CharacterTable t48;
  CharacterTable t128;

  SpectrumTables() {
    // Control codes the tokeniser may meet in typed text; never shown.
    t48.Add(1, CharacterEntry{std::string(1, '\x01'), false, false, false, false});
    t48.Add(10, CharacterEntry{"\n", false, false, false, false});
    t48.Add(13, CharacterEntry{"\r", false, false, false, false});
    for (int c = 32; c <= 126; ++c) t48.Add(static_cast<uint8_t>(c), PlainEntry(std::string(1, static_cast<char>(c))));
    // The loop above has already filled 96, so Add would be ignored here. Replace also moves 96
    // behind 126 in the order.
    t48.Replace(96, PlainEntry("{UKP}"));
    t48.Add(127, PlainEntry("{C}"));
    // 144 gives \A and 164, twenty further on, gives \U.
    for (int c = 144; c <= 164; ++c) t48.Add(static_cast<uint8_t>(c), PlainEntry(std::string("\\") + static_cast<char>('A' + (c - 144))));
    for (int c = 165; c <= 255; ++c) {
      CharacterEntry e = PlainEntry(kSpectrumKeywords[c - 165]);
      // From OR (197) on. The flag is also set for <=, >= and <>, but CharacterToText acts on it
      // only when the text begins with a letter.
      e.leadingSpace = c >= 197;
      const char last = e.text.back();
      // RND, INKEY$ and PI (165 to 167) take no blank after them, nor do texts ending in a symbol,
      // such as <= or OPEN #.
      e.trailingSpace = c > 167 && (basic_ascii::IsLetter(last) || last == '$');
      t48.Add(static_cast<uint8_t>(c), std::move(e));
    }
    for (int c = 206; c <= 255; ++c) {
      if (c >= 217 && c <= 222) continue;  // colour items also occur inside PRINT
      t48.statementKeywords.insert(static_cast<uint8_t>(c));
    }

    // Copied only once t48 is complete, so the 128K set inherits its entries, order and statement
    // keywords; a later change to t48 would not reach it.
    t128 = t48;
    t128.Replace(163, CharacterEntry{"SPECTRUM", true, true, false, true});
    t128.Replace(164, CharacterEntry{"PLAY", true, true, false, true});
    // The range inserted for t48 starts at 206, so these two codes have to be added by hand.
    t128.statementKeywords.insert(163);
    t128.statementKeywords.insert(164);
  }
};

const SpectrumTables& Spectrum() {
  static const SpectrumTables tables;
  return tables;
}

std::string CodeEscape(uint8_t code) {
  char buf[8];
  // Zero padding fixes the length at four characters, so 7 becomes \007 and a digit that follows
  // cannot be read as part of the code.
  std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(code));
  return buf;
}

}  // namespace

const CharacterTable* GetSpectrumCharacterTable() { return &Spectrum().t48; }
const CharacterTable* GetSpectrum128CharacterTable() { return &Spectrum().t128; }

const CharacterTable* GetZX80CharacterTable() {
  static const CharacterTable table = [] {
    CharacterTable t;
    InitZX80CharacterTable(t);
    return t;
  }();
  return &table;
}

const CharacterTable* GetZX81CharacterTable() {
  static const CharacterTable table = [] {
    CharacterTable t;
    InitZX81CharacterTable(t);
    return t;
  }();
  return &table;
}

const CharacterTable* GetJupiterCharacterTable() {
  static const CharacterTable table = [] {
    CharacterTable t;
    InitJupiterCharacterTable(t);
    return t;
  }();
  return &table;
}

const CharacterTable* GetCharacterTable(Model model) {
  switch (model) {
    case Model::spectrum_16k:
    case Model::spectrum_48k:
      return GetSpectrumCharacterTable();
    case Model::spectrum_128k:
    case Model::spectrum_plus2:
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3:
      return GetSpectrum128CharacterTable();
    case Model::zx80:
      return GetZX80CharacterTable();
    case Model::zx81:
      return GetZX81CharacterTable();
    case Model::ace:
      return GetJupiterCharacterTable();
    default:
      return nullptr;
  }
}

std::string CharacterToText(const CharacterTable& table, uint8_t code, bool& previousEndedWithSpace) {
  const CharacterEntry* e = table.Find(code);
  if (!e || !e->displayable) {
    previousEndedWithSpace = false;
    return CodeEscape(code);
  }
  std::string result;
  // On the Spectrum, A then THEN (203) then PRINT (245) gives "A THEN PRINT ": THEN brings its own
  // blank, and its trailing one spares PRINT a second.
  if (e->text.size() >= 2 && basic_ascii::IsLetter(e->text[0]) && !previousEndedWithSpace && e->leadingSpace)
    result += ' ';
  result += e->text;
  if (e->trailingSpace) result += ' ';
  // Follows the entry's flag, not the last character written: a plain blank (32) leaves it false,
  // so a keyword after it still adds its own.
  previousEndedWithSpace = e->trailingSpace;
  return result;
}

std::string ZXBytesToText(const CharacterTable& table, memview bytes) {
  std::string result;
  // Starts afresh on every call, so a run split over two calls can lose the blank before a keyword
  // that opens the second part.
  bool previousEndedWithSpace = true;
  for (uint8_t b : bytes) result += CharacterToText(table, b, previousEndedWithSpace);
  return result;
}

std::string ZXBytesToText(const CharacterTable& table, const std::string& bytes) {
  return ZXBytesToText(table, memview(bytes));
}

std::string ZXBytesToDisplayText(Model model, memview bytes) {
  const CharacterTable* table = GetCharacterTable(model);
  std::string result;
  // A model without a table gives an empty string, not a row of question marks.
  if (!table) return result;
  for (uint8_t b : bytes) {
    const CharacterEntry* e = table->Find(b);
    if (!e) {
      result += '?';
    } else if (e->text.size() < 2) {
      result += e->text;
    } else {
      result += '`';
      result += e->text;
      result += '`';
    }
  }
  return result;
}

std::string ZXBytesToEscapedText(memview bytes) {
  std::string result;
  for (uint8_t b : bytes) {
    // The signed cast turns 128 to 255 into negative values, so one comparison catches both ends:
    // 200 becomes -56 and is written \200, while 127 passes through unchanged.
    if (static_cast<int8_t>(b) < 32) {
      result += CodeEscape(b);
    } else {
      result += static_cast<char>(b);
    }
  }
  return result;
}
