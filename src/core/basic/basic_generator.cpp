/*
 * Builds a tokenised BASIC program in memory, line by line, and can wrap a block of machine code
 * in a short program that calls it. AddLine picks the path by model: the text is tokenised into a
 * local buffer, given its hidden number forms except on the ZX80, then appended behind a line
 * header. The two Build functions go through AddLine and afterwards write bytes over placeholders
 * by offset, so they depend on the header layout of AppendLine. Errors travel as
 * std::runtime_error, which AddLine lets through and the Build functions turn into a return value.
 */
#include "core/basic/basic_generator.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/basic/ascii_chars.h"
#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/basic/zx_float.h"
#include "core/build_info.h"
#include "core/foundations/formatting.h"

namespace {

constexpr uint8_t kSpectrumBIN = 196;


// Reads a number literal (digits, an optional point and digits, an optional
// exponent with at least one digit) of chars starting at i. Returns its end.
size_t NumberEnd(const std::string& chars, size_t i) {
  const size_t n = chars.size();
  while (i < n && basic_ascii::IsDigit(chars[i])) ++i;
  if (i < n && chars[i] == '.') {
    ++i;
    while (i < n && basic_ascii::IsDigit(chars[i])) ++i;
  }
  if (i < n && (chars[i] == 'E' || chars[i] == 'e')) {
    size_t k = i + 1;
    if (k < n && (chars[k] == '+' || chars[k] == '-')) ++k;
    // The exponent counts only once a digit is seen: "2.5E+3" ends at 6, but "7E+" ends at 1 and
    // leaves the E to be read as a name.
    if (k < n && basic_ascii::IsDigit(chars[k])) {
      while (k < n && basic_ascii::IsDigit(chars[k])) ++k;
      i = k;
    }
  }
  return i;
}

double LiteralValue(const std::string& literal) {
  double value = 0;
  const char* first = literal.data();
  const auto r = std::from_chars(first, first + literal.size(), value, std::chars_format::general);
  // from_chars gives the same code for both ends of the range and leaves value alone, so the
  // exponent's sign decides: 1E-400 is 0, 1E400 throws.
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large is refused.
    const size_t e = literal.find_first_of("eE");
    if (e != std::string::npos && e + 1 < literal.size() && literal[e + 1] == '-') return 0;
    throw std::runtime_error("Number out of range");
  }
  if (r.ec != std::errc()) throw std::runtime_error("Number out of range");
  return value;
}

// Tokenises one line; a text the tokeniser refuses is an error of the line
// being added, reported the way AddLine reports its other errors.
void TokeniseLine(const std::string& text, std::vector<uint8_t>& codes, Model model) {
  if (TokeniseBASIC(text, codes, model) != Status::ok) throw std::runtime_error("Cannot tokenise BASIC line");
}

}  // namespace

BASICGenerator::BASICGenerator(const CharacterTable* table, Model m)
    : characterTable(table),
      model(m),
      remToken(m == Model::zx80 ? 0xFE : 0xEA),
      numberPrefix(m == Model::zx81 ? 0x7E : (m == Model::zx80 ? 0x00 : 0x0E)),
      endOfLine((m == Model::zx80 || m == Model::zx81) ? 0x76 : 0x0D) {}

// A refused text throws before AppendLine runs, so the program and the line number stay as they
// were. A model outside the three branches adds nothing and uses up no number.
void BASICGenerator::AddLine(const std::string& text) {
  if (text.empty()) throw std::runtime_error("Empty BASIC line");
  const auto m = static_cast<int32_t>(model);
  if (model == Model::zx80) {
    AddZX80Line(text);
  } else if (model == Model::zx81) {
    AddZX81Line(text);
  } else if (m >= 0 && m <= 5) {
    AddSpectrumLine(text);
  } else {
    return;
  }
  lastLineNumber = nextLineNumber;
  nextLineNumber = static_cast<uint16_t>(nextLineNumber + 10);
}

void BASICGenerator::AppendLine(const std::vector<uint8_t>& codes, bool withLength) {
  program.push_back(static_cast<uint8_t>(nextLineNumber >> 8));
  program.push_back(static_cast<uint8_t>(nextLineNumber & 0xFF));
  if (withLength) {
    const size_t length = codes.size() + 1;
    program.push_back(static_cast<uint8_t>(length & 0xFF));
    program.push_back(static_cast<uint8_t>((length >> 8) & 0xFF));
  }
  program.insert(program.end(), codes.begin(), codes.end());
  program.push_back(endOfLine);
}

void BASICGenerator::AddZX80Line(const std::string& text) {
  std::vector<uint8_t> codes;
  TokeniseLine(text, codes, Model::zx80);
  AppendLine(codes, false);
}

void BASICGenerator::AddSpectrumLine(const std::string& text) {
  std::vector<uint8_t> codes;
  TokeniseLine(text, codes, Model::spectrum_48k);
  // Must come before AppendLine, whose length has to include the hidden bytes.
  InsertHiddenNumbers(codes, false);
  AppendLine(codes, true);
}

void BASICGenerator::AddZX81Line(const std::string& text) {
  std::vector<uint8_t> codes;
  TokeniseLine(text, codes, Model::zx81);
  InsertHiddenNumbers(codes, true);
  AppendLine(codes, true);
}

// Puts the hidden form behind every number literal outside strings and before
// any REM, the way the machine's line entry does: digits that belong to a
// name (a1) are part of the name, a literal runs over its point and exponent,
// and the binary digits after BIN give a number read in base 2.
void BASICGenerator::InsertHiddenNumbers(std::vector<uint8_t>& codes, bool zx81) const {
  if (codes.empty() || codes[0] == remToken) return;
  const CharacterTable* table = zx81 ? GetZX81CharacterTable() : nullptr;
  const uint8_t quote = zx81 ? 11 : '"';
  // Gives '\0' for keywords and whatever else is not a single character, which ends a name or
  // number.
  auto charOf = [table](uint8_t code) -> char {
    if (!table) return (code >= 32 && code < 127) ? static_cast<char>(code) : '\0';
    const CharacterEntry* e = table->Find(code);
    return (e && e->text.size() == 1) ? e->text[0] : '\0';
  };
  auto form = [zx81](double value) {
    std::vector<uint8_t> bytes = zx81 ? ZX81NumberBytes(value) : SpectrumNumberBytes(value);
    if (bytes.empty()) throw std::runtime_error("Number out of range");
    return bytes;
  };

  bool inString = false;
  size_t i = 0;
  while (i < codes.size()) {
    const uint8_t b = codes[i];
    // A doubled quote inside a string flips the flag twice, so the text after it still counts as
    // string.
    if (b == quote) {
      inString = !inString;
      ++i;
      continue;
    }
    if (inString) {
      ++i;
      continue;
    }
    if (b == remToken) return;  // the rest of the line is a comment
    const char c = charOf(b);
    // BIN is let through by its code, since charOf gives '\0' for it.
    if (!basic_ascii::IsLetter(c) && !basic_ascii::IsDigit(c) && c != '.' && (zx81 || b != kSpectrumBIN)) {
      ++i;
      continue;
    }
    // The text of the name or number starting here.
    std::string chars;
    // Signs are gathered for the sake of exponents; NumberEnd cuts off the rest, so "1+2" yields
    // the literal "1" first.
    for (size_t k = i; k < codes.size(); ++k) {
      const char ch = charOf(codes[k]);
      if (!basic_ascii::IsLetter(ch) && !basic_ascii::IsDigit(ch) && ch != '.' && ch != '+' && ch != '-') break;
      chars += ch;
    }
    if (basic_ascii::IsLetter(c)) {  // a name, digits included
      size_t k = 0;
      while (k < chars.size() && (basic_ascii::IsLetter(chars[k]) || basic_ascii::IsDigit(chars[k]))) ++k;
      // Each character stands for one code, so a length in chars is also a distance in codes.
      i += k;
      continue;
    }
    if (!zx81 && b == kSpectrumBIN) {
      size_t k = i + 1;
      while (k < codes.size() && codes[k] == ' ') ++k;
      size_t end = k;
      double value = 0;
      // For BIN 101 the value runs 1, 2, 5, and the form of 5 goes in behind the last binary
      // digit.
      while (end < codes.size() && (codes[end] == '0' || codes[end] == '1')) {
        value = value * 2 + (codes[end] - '0');
        ++end;
      }
      if (end == k) {
        i = k;
        continue;
      }
      std::vector<uint8_t> bytes = form(value);
      bytes.insert(bytes.begin(), numberPrefix);
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(end), bytes.begin(), bytes.end());
      // Resumes behind the inserted bytes, which could otherwise be taken for a quote, a REM or
      // digits.
      i = end + bytes.size();
      continue;
    }
    // A point starts a number only with a digit after it, as in .5; a lone point is stepped over.
    if (basic_ascii::IsDigit(c) || (c == '.' && chars.size() > 1 && basic_ascii::IsDigit(chars[1]))) {
      const size_t length = NumberEnd(chars, 0);
      std::vector<uint8_t> bytes = form(LiteralValue(chars.substr(0, length)));
      bytes.insert(bytes.begin(), numberPrefix);
      const size_t end = i + length;
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(end), bytes.begin(), bytes.end());
      i = end + bytes.size();
      continue;
    }
    ++i;
  }
}

std::string BASICGenerator::SignatureText() {
  std::string made = ProductNameText + " " + ReleaseVersionText + " " + velv::BuildTag();
  for (char& c : made) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  // As a REM the line passes InsertHiddenNumbers untouched, digits and all.
  return "REM MADE BY " + made;
}

uint16_t BASICGenerator::BuildZX80Program(memview code, int callForm) {
  try {
    AddLine(SignatureText());
    const size_t line20 = program.size();
    const char* call = callForm == 0 ? "PRINT USR(XXXXX)" : (callForm == 1 ? "RANDOMISE USR(XXXXX)" : "LET R=USR(XXXXX)");
    // Counts the bytes before the X's: two of line number, one for the keyword, four for USR( and,
    // in the LET form, two more for R=.
    const size_t placeOffset = (callForm == 0 || callForm == 1) ? 7 : 9;
    AddLine(call);
    AddLine("STOP");
    // Taken before the REM is added, when the size is the offset at which that line will start.
    // The 5 covers the line number, the REM token and two marker bytes: with 60 bytes so far the
    // result is 0x4069, or 16489.
    const auto address = static_cast<uint16_t>(0x4028 + program.size() + 5);
    if (!code.empty()) {
      const size_t line40 = program.size();
      AddLine("REM " + std::string(static_cast<size_t>(code.size) + 2, '.'));
      std::string addressText = std::to_string(address);
      // The address takes the place of exactly five X's, so the line keeps its size and the
      // address worked out from it stays true.
      addressText.resize(5, ' ');
      std::vector<uint8_t> digits;
      TokeniseLine(addressText, digits, Model::zx80);
      for (size_t k = 0; k < digits.size() && k < 5; ++k) program[line20 + placeOffset + k] = digits[k];
      // The two extra dots of the REM hold these markers, which puts the code at the offset of 5
      // counted in the address.
      program[line40 + 3] = 0x76;
      program[line40 + 4] = 0x80;
      for (uint64_t k = 0; k < code.size; ++k) program[line40 + 5 + k] = code.data[k];
    }
    return address;
  } catch (const std::runtime_error&) {
    return 0;
  }
}

uint16_t BASICGenerator::BuildZX81Program(memview code, int callForm) {
  try {
    AddLine(SignatureText());
    // Here the 5 is line number, length and REM token. The REM comes before the call, so the
    // address is known when the call is written and needs no placeholder: 40 bytes so far give
    // 0x40AA, or 16554.
    const auto address = static_cast<uint16_t>(0x407D + program.size() + 5);
    if (!code.empty()) {
      const size_t line20 = program.size();
      AddLine("REM " + std::string(static_cast<size_t>(code.size), '.'));
      // Digits inside quotes get no hidden form; VAL turns them into a number at run time.
      const std::string quoted = "\"" + std::to_string(address) + "\"";
      const char* call = callForm == 0 ? "PRINT USR VAL " : (callForm == 1 ? "RAND USR VAL " : "LET R=USR VAL ");
      AddLine(call + quoted);
      // The code goes in after tokenising, so its bytes are stored as they are, and the call line
      // appended since has not moved the REM.
      for (uint64_t k = 0; k < code.size; ++k) program[line20 + 5 + k] = code.data[k];
    }
    return address;
  } catch (const std::runtime_error&) {
    // The same value as 0x407D, the base the address is counted from.
    return 16509;
  }
}
