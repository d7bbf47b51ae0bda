#include "core/basic/basic_tokeniser.h"

#include <array>
#include <optional>
#include <utility>

#include "core/basic/ascii_chars.h"
#include "core/basic/character_table.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSpectrum(Model m) {
  return static_cast<int32_t>(m) >= 0 && static_cast<int32_t>(m) <= 5;
}

// The code of a backslash and three digits at pos, when they are there and
// give a byte.
int EscapedCode(const std::string& text, size_t pos) {
  if (text[pos] != '\\' || pos + 4 > text.size()) return -1;
  int code = 0;
  for (size_t i = 1; i <= 3; ++i) {
    if (!basic_ascii::IsDigit(text[pos + i])) return -1;
    code = code * 10 + (text[pos + i] - '0');
  }
  return code <= 255 ? code : -1;
}

// The listing forms of a ZX80 or ZX81 table: the inverse letters by their
// lower-case texts and the quote image.
struct ListingForms {
  std::array<int, 26> inverseLetters{};
  int quoteImage = -1;

  explicit ListingForms(const CharacterTable& table) {
    inverseLetters.fill(-1);
    for (uint8_t code : table.Order()) {
      const CharacterEntry* e = table.Find(code);
      if (e->skipWhenTokenising && e->text.size() == 1 && e->text[0] >= 'a' && e->text[0] <= 'z') {
        int& slot = inverseLetters[static_cast<size_t>(e->text[0] - 'a')];
        if (slot < 0) slot = code;
      } else if (!e->skipWhenTokenising && e->text == "\"\"" && quoteImage < 0) {
        quoteImage = code;
      }
    }
  }
};

// A Spectrum listing's form at pos: a backslash and three digits (any code),
// two backslashes (the backslash), a backslash and a letter A to U (a
// user-defined graphic), {UKP} (the pound sign) and {C} (the copyright
// sign), in strings too. The code and the length of the form; -1 for none.
std::pair<int, size_t> SpectrumListingForm(const std::string& text, size_t pos) {
  if (const int escaped = EscapedCode(text, pos); escaped >= 0) return {escaped, 4};
  if (text[pos] == '\\' && pos + 1 < text.size()) {
    const char next = Upper(text[pos + 1]);
    if (next == '\\') return {'\\', 2};
    if (next >= 'A' && next <= 'U') return {144 + (next - 'A'), 2};
  }
  if (text.compare(pos, 5, "{UKP}") == 0) return {96, 5};
  if (text.compare(pos, 3, "{C}") == 0) return {127, 3};
  return {-1, 0};
}

}  // namespace

Status TokeniseBASIC(const std::string& text, std::vector<uint8_t>& out, Model model,
                     const TokeniseOptions& options) {
  out.clear();
  const CharacterTable* table = GetCharacterTable(model);
  if (!table) return Status::bad_param;

  int spaceCode = -1;
  for (uint8_t code : table->Order()) {
    const CharacterEntry* e = table->Find(code);
    if (!e->skipWhenTokenising && e->text == " ") {
      spaceCode = code;
      break;
    }
  }
  if (spaceCode < 0) return Status::bad_param;

  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  // The ZX80 and ZX81 have no lower-case letters: typed ones mean capitals.
  const bool spectrum = IsSpectrum(model);
  const std::string& single = (model == Model::zx80 || model == Model::zx81) ? upper : text;

  std::optional<ListingForms> forms;
  if (options.listingForms && (model == Model::zx80 || model == Model::zx81)) forms.emplace(*table);
  const bool spectrumForms = options.listingForms && spectrum;

  const size_t n = text.size();
  size_t pos = 0;
  bool keywordsOn = true;
  bool savedKeywordsOn = false;
  bool inString = false;
  bool remText = false;  // after a REM that began a statement
  bool remToEnd = false;  // ... whose text no colon ends
  bool statementStart = true;
  char previous = '\0';
  int questionCode = -2;  // -2: not looked up yet; -1: the table has none

  while (pos < n) {
    const char c = single[pos];
    const char u = upper[pos];

    if (c == '`') {
      keywordsOn = !keywordsOn;
      statementStart = keywordsOn;
      ++pos;
      continue;
    }
    if (c == ':' && !inString && spectrum && !remToEnd) keywordsOn = true;

    if (spectrumForms) {
      const auto [code, length] = SpectrumListingForm(text, pos);
      if (code >= 0) {
        out.push_back(static_cast<uint8_t>(code));
        previous = '\0';
        statementStart = false;
        pos += length;
        continue;
      }
    }

    if (forms) {
      int code = -1;
      size_t length = 1;
      const char typed = text[pos];
      if (const int escaped = EscapedCode(text, pos); escaped >= 0) {
        code = escaped;
        length = 4;
      } else if ((inString || remText) && typed >= 'a' && typed <= 'z') {
        code = forms->inverseLetters[static_cast<size_t>(typed - 'a')];
      } else if (inString && typed == '"' && pos + 1 < n && text[pos + 1] == '"') {
        code = forms->quoteImage;
        length = 2;
      }
      if (code >= 0) {
        // Taken as it stands: a character, never part of a keyword.
        out.push_back(static_cast<uint8_t>(code));
        previous = '\0';
        statementStart = false;
        pos += length;
        continue;
      }
    }

    int accepted = -1;
    int candidate = -1;
    size_t acceptedEnd = pos;
    for (uint8_t code : table->Order()) {
      if (accepted >= 0) break;
      const CharacterEntry* e = table->Find(code);
      if (e->skipWhenTokenising) continue;
      if (!statementStart && table->IsStatementKeyword(code)) continue;
      const std::string& t = e->text;
      if (t.empty()) continue;
      // Read as a listing, quotes outside a string open one.
      if (forms && t == "\"\"") continue;
      if (t.size() == 1 && t[0] == c && candidate < 0) candidate = code;
      if (!keywordsOn) continue;
      if (!inString && basic_ascii::IsLetter(previous) && basic_ascii::IsLetter(t[0])) continue;
      if (u != t[0] || pos + 1 >= n) continue;
      // A one-character entry takes part here only as an abbreviation: a
      // letter followed by a point.
      if (t.size() == 1) {
        if (basic_ascii::IsLetter(u) && text[pos + 1] == '.') {
          accepted = code;
          acceptedEnd = pos + 2;
        }
        continue;
      }
      // The blank inside a keyword (GO TO, DEF FN, OPEN #) may be left out,
      // as users write GOTO and GOSUB.
      size_t at = pos + 1;
      bool matched = true;
      for (size_t i = 1; i < t.size(); ++i) {
        if (at >= n) {
          matched = false;
          break;
        }
        if (upper[at] == '.' && basic_ascii::IsLetter(u)) {
          accepted = code;
          acceptedEnd = at + 1;
          break;
        }
        if (t[i] == ' ' && upper[at] != ' ') continue;
        if (upper[at] != t[i]) {
          matched = false;
          break;
        }
        ++at;
      }
      if (accepted >= 0) break;
      if (!matched) continue;
      size_t end = at;
      if (t == "\"\"") {
        if (end < n && text[end] == '"') {
          ++end;
        } else {
          continue;
        }
      } else if (end < n) {
        const char next = text[end];
        const char last = t.back();
        if ((basic_ascii::IsLetter(next) || basic_ascii::IsDigit(next)) &&
            (basic_ascii::IsLetter(last) || basic_ascii::IsDigit(last)))
          continue;
      }
      accepted = code;
      acceptedEnd = end;
    }

    int result;
    if (accepted >= 0) {
      result = accepted;
      pos = acceptedEnd;
    } else if (candidate >= 0) {
      result = candidate;
      ++pos;
    } else {
      if (questionCode == -2) {
        questionCode = -1;
        for (uint8_t code : table->Order()) {
          const CharacterEntry* e = table->Find(code);
          if (!e->skipWhenTokenising && e->text == "?") {
            questionCode = code;
            break;
          }
        }
      }
      if (questionCode >= 0) out.push_back(static_cast<uint8_t>(questionCode));
      ++pos;
      continue;
    }

    const std::string& t = table->Find(static_cast<uint8_t>(result))->text;
    const bool wasStatementStart = statementStart;
    // A ZX81 listing's REM text stands as it is: its quotes open no string.
    if (t == "\"" && !(forms && remText)) {
      if (!inString) {
        savedKeywordsOn = keywordsOn;
        keywordsOn = false;
      } else {
        keywordsOn = savedKeywordsOn;
      }
      inString = !inString;
    } else if (!inString && t.size() >= 2 && basic_ascii::IsLetter(t[0])) {
      // The keyword's text brings its own blanks when listed.
      if (pos < n && text[pos] == ' ') ++pos;
      if (!out.empty() && out.back() == spaceCode) out.pop_back();
    }
    if (wasStatementStart && !inString && t == "REM") {
      keywordsOn = false;
      remText = true;
      remToEnd = remToEnd || options.remToEndOfLine;
    }
    out.push_back(static_cast<uint8_t>(result));
    previous = t.size() == 1 ? t[0] : '0';
    if (t == ":" || t == "THEN") {
      statementStart = true;
    } else if (t[0] != ' ') {
      if (!basic_ascii::IsDigit(t[0])) statementStart = false;
    }
  }
  return Status::ok;
}
