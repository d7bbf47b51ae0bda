#pragma once

// Listings of BASIC programs and of their variables, for the Spectrum, the
// ZX81 and the ZX80.
//
// The lister takes the program or variables area as a byte view: callers that
// hold a machine's memory copy the area (from PROG to VARS, or from VARS to
// E_LINE) into a buffer and pass a view of it, so the lister needs nothing of
// the machine. A listing never fails: damaged areas are listed as far as they
// go, with reports in the text of the line concerned.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/enums.h"
#include "core/foundations/memview.h"

class CharacterTable;

// What a program listing shows besides the lines' text, as the caller's
// settings choose it (gen.show_hidden_numbers,
// gen.show_hidden_numbers_only_when_different,
// gen.show_basic_lines_containing_code).
struct BASICListingOptions {
  // The program's defaults.
  BASICListingOptions() : BASICListingOptions(Config::Defaults()) {}
  // From any settings that carry those fields (the program's settings
  // object, a machine's settings value). showHiddenNumbers, when given,
  // overrides the first setting, and every hidden number is then shown.
  template <class Settings>
  explicit BASICListingOptions(const Settings& settings,
                               std::optional<bool> showHiddenNumbers = std::nullopt)
      : showHidden(showHiddenNumbers.value_or(settings.gen_show_hidden_numbers)),
        onlyWhenDifferent(!showHiddenNumbers.has_value() &&
                          settings.gen_show_hidden_numbers_only_when_different),
        hideCodeLines(settings.gen_show_basic_lines_containing_code) {}

  bool showHidden;         // each hidden number in brackets after its literal
  bool onlyWhenDifferent;  // ... only when the literal tells another value
  bool hideCodeLines;      // a line that seems to hold machine code is cut short
};

struct BASICLine {
  uint32_t lineNumber = 0;
  // The line number right-aligned in four columns, then the line's content.
  std::string text;
};

struct BASICVariable {
  std::string name;
  std::string value;
};

// Spectrum and ZX81 line format. numberPrefix is the byte that introduces a
// hidden five-byte number (14 Spectrum, 126 ZX81).
void ListBASICProgram(memview program, const CharacterTable& table, uint8_t numberPrefix, std::vector<BASICLine>& out,
                      const BASICListingOptions& options = {});
// The Spectrum 48K table and number prefix 14 (used for every Spectrum model).
void ListSpectrumBASICProgram(memview program, std::vector<BASICLine>& out,
                              const BASICListingOptions& options = {});
// The ZX81 table and number prefix 126.
void ListZX81BASICProgram(memview program, std::vector<BASICLine>& out,
                          const BASICListingOptions& options = {});
// The content of a stored Spectrum or ZX81 line (the codes between its
// length and its ENTER or NEWLINE) as typing leaves it, before the ROM adds
// its hidden numbers: every hidden number (numberPrefix and its five bytes)
// outside strings and REM text left out.
std::vector<uint8_t> WithoutHiddenNumbers(memview content, const CharacterTable& table, uint8_t numberPrefix);

// Whether a listed line leaves out bytes of the line it lists (a line of
// machine code cut short, as the options may ask): typed back it would be
// another line.
bool ListingHidesBytes(const std::string& text);

// ZX80 line format: number, codes, NEWLINE; no hidden numbers.
void ListZX80BASICProgram(memview program, std::vector<BASICLine>& out);

// Spectrum and ZX81 variables area. The model selects the name decoding (ZX80
// and ZX81 names go through the table) and whether FOR variables carry a
// statement number (Spectrum models).
void ListBASICVariables(memview variables, std::vector<BASICVariable>& out, const CharacterTable& table, Model model);
// ZX80 variables area (16-bit integers).
void ListZX80BASICVariables(memview variables, std::vector<BASICVariable>& out, const CharacterTable& table);
