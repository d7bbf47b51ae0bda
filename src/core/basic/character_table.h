#pragma once

// Character sets of the emulated machines. Every machine family stores text in
// its own set, where one byte may stand for a whole BASIC keyword; a
// CharacterTable maps each code to its text and remembers the order in which
// the codes were added, because the tokeniser's tie-breaks depend on it.
//
// The five tables (Spectrum 48K, Spectrum 128K, ZX80, ZX81, Jupiter Ace) are
// built once, on first use, and are only read afterwards, so any thread may use
// them without a lock.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"

struct CharacterEntry {
  std::string text;
  // A keyword that wants a blank before it when the text before did not end
  // with one.
  bool leadingSpace = false;
  // A blank is always written after the text.
  bool trailingSpace = false;
  // The tokeniser ignores this entry (the inverse-video copies of a set).
  bool skipWhenTokenising = false;
  // False for entries that exist only so that text maps to the code; such a
  // code is shown as if it had no entry.
  bool displayable = false;
};

// A displayable entry of the text alone, with no blanks around it: what most
// codes of a set are.
inline CharacterEntry PlainEntry(std::string text) {
  CharacterEntry e;
  e.text = std::move(text);
  e.displayable = true;
  return e;
}

class CharacterTable {
 public:
  // The entry of a code, or nullptr when the code has none.
  const CharacterEntry* Find(uint8_t code) const {
    return present_[code] ? &entries_[code] : nullptr;
  }
  // The codes in the order in which they were added.
  const std::vector<uint8_t>& Order() const { return order_; }
  bool IsStatementKeyword(uint8_t code) const { return statementKeywords.count(code) != 0; }

  // Builder operations.
  // Adds an entry; a code that already has one keeps its first entry and place.
  void Add(uint8_t code, CharacterEntry entry);
  // Replaces the entry of a code, moving the code to the end of the order.
  void Replace(uint8_t code, CharacterEntry entry);
  // Changes an entry where it stands; nullptr when the code has none.
  CharacterEntry* Modify(uint8_t code) { return present_[code] ? &entries_[code] : nullptr; }

  // The keywords that may only begin a statement.
  std::set<uint8_t> statementKeywords;

 private:
  std::array<CharacterEntry, 256> entries_{};
  std::array<bool, 256> present_{};
  std::vector<uint8_t> order_;
};

// The table of a machine model: the Spectrum 48K table for the 16K and 48K,
// the 128K table for the 128K, +2, +2A and +3, and the ZX80, ZX81 and Jupiter
// Ace tables; nullptr for Model::none and anything above.
const CharacterTable* GetCharacterTable(Model model);
const CharacterTable* GetSpectrumCharacterTable();
const CharacterTable* GetSpectrum128CharacterTable();
const CharacterTable* GetZX80CharacterTable();
const CharacterTable* GetZX81CharacterTable();
const CharacterTable* GetJupiterCharacterTable();

// The text of one code. previousEndedWithSpace belongs to the caller, who keeps
// it between consecutive codes; it decides whether a keyword gets a leading
// blank and is updated here. A code without a displayable entry gives a
// backslash and its value in three decimal digits.
std::string CharacterToText(const CharacterTable& table, uint8_t code, bool& previousEndedWithSpace);

// The text of a run of codes; the first keyword never gets a leading blank.
std::string ZXBytesToText(const CharacterTable& table, memview bytes);
std::string ZXBytesToText(const CharacterTable& table, const std::string& bytes);

// One-line display form of raw bytes: "?" for a code without an entry, texts
// of two or more characters between backquotes.
std::string ZXBytesToDisplayText(Model model, memview bytes);

// The bytes as text with every byte outside 32..127 written as a backslash and
// three decimal digits.
std::string ZXBytesToEscapedText(memview bytes);
