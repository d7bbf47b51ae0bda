#include "core/basic/basic_listing.h"

#include <array>
#include <cstdio>

#include "core/basic/character_table.h"
#include "core/basic/zx_float.h"

namespace {

// What follows the count of the bytes a listing leaves out of a line.
constexpr const char kHiddenBytesMark[] = " bytes of data hidden by Velvane]";

std::string LineNumberColumns(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4u", static_cast<unsigned>(n));
  return buf;
}

// A view that is consumed from the front; no step moves past its end.
class Reader {
 public:
  explicit Reader(memview v) : p_(v.data), left_(v.data ? v.size : 0) {}
  uint64_t Left() const { return left_; }
  uint8_t Peek() const { return *p_; }
  const uint8_t* Here() const { return p_; }
  uint8_t Byte() {
    const uint8_t b = *p_;
    Skip(1);
    return b;
  }
  uint16_t Word() {
    const uint16_t w = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    Skip(2);
    return w;
  }
  void Skip(uint64_t n) {
    if (n > left_) n = left_;
    p_ += n;
    left_ -= n;
  }

 private:
  const uint8_t* p_;
  uint64_t left_;
};

std::string NumberText(Reader& r) {
  const std::string t = ZXFloatToDouble(memview(r.Here(), 5));
  r.Skip(5);
  return t;
}

std::string QuotedChar(const CharacterTable& table, uint8_t code) {
  bool previousEndedWithSpace = false;
  return "\"" + CharacterToText(table, code, previousEndedWithSpace) + "\"";
}

std::string NameChar(const CharacterTable& table, uint8_t code, bool throughTable) {
  if (!throughTable) return std::string(1, static_cast<char>(code));
  bool previousEndedWithSpace = false;
  return CharacterToText(table, code, previousEndedWithSpace);
}

// The subscripts of element index (0-based) of an array with these
// dimensions, the last varying fastest, counted from 1.
std::string Subscripts(const std::vector<uint16_t>& dims, uint64_t index) {
  std::vector<uint64_t> subs(dims.size());
  for (size_t k = dims.size(); k-- > 0;) {
    subs[k] = index % dims[k] + 1;
    index /= dims[k];
  }
  std::string s;
  for (size_t k = 0; k < subs.size(); ++k) {
    if (k) s += ',';
    s += std::to_string(subs[k]);
  }
  return s;
}

// Reads the header of an array: total length, dimension count and
// dimensions. Returns false when the structure does not hold; elementSize is
// 5 for numbers and 1 for characters.
bool ReadArrayHeader(Reader& r, uint64_t elementSize, std::vector<uint16_t>& dims, uint64_t& elements) {
  if (r.Left() <= 4) return false;
  const uint16_t total = r.Word();
  const uint8_t count = r.Byte();
  if (count == 0 || total > r.Left() + 1) return false;  // the count byte is part of the total
  uint64_t product = 1;
  for (uint8_t k = 0; k < count; ++k) {
    if (r.Left() < 2) return false;
    const uint16_t dim = r.Word();
    if (dim == 0) return false;
    product *= dim;
    if (product > 64000) return false;
    dims.push_back(dim);
  }
  if (elementSize * product > 64000) return false;
  if (elementSize * product + 2ull * count + 1 != total) return false;
  if (r.Left() < elementSize * product) return false;
  elements = product;
  return true;
}

// Where a code of a stored line stands, as the tokeniser reads the listing
// back: in a string, in REM text or among the line's keywords. A REM that
// begins a statement makes the rest of the line REM text, where the ROM adds
// no hidden numbers; on the Spectrum the tokeniser (as the 48K editor) takes
// keywords again after a colon outside quotes, and quotes open strings in
// REM text too; the ZX81's REM text runs to the end of the line as it stands.
class LineScan {
 public:
  explicit LineScan(const CharacterTable& table) : zx81_(&table == GetZX81CharacterTable()) {}

  bool InString() const { return inString_; }
  bool InRemText() const { return remText_; }
  // Whether a code here is one the ROM may have put a hidden number after.
  bool TakesNumbers() const { return !inString_ && !afterRem_; }
  bool IsZX81() const { return zx81_; }

  void Take(uint8_t code) {
    const uint8_t quote = zx81_ ? kZX81Quote : kSpectrumQuote;
    const bool wasStart = statementStart_;
    statementStart_ = false;
    if (zx81_ && remText_) return;
    if (code == quote) {
      inString_ = !inString_;
      return;
    }
    if (inString_) return;
    if (!zx81_ && code == kSpectrumColon) {
      remText_ = false;
      statementStart_ = true;
    } else if (code == (zx81_ ? kZX81Then : kSpectrumThen)) {
      statementStart_ = !remText_;
    } else if (code == kRem && wasStart && !remText_) {
      remText_ = true;
      afterRem_ = true;
    } else if (wasStart && !remText_ && IsBlank(code)) {
      statementStart_ = true;
    }
  }

 private:
  static constexpr uint8_t kSpectrumQuote = 34;
  static constexpr uint8_t kSpectrumColon = 58;
  static constexpr uint8_t kSpectrumThen = 203;
  static constexpr uint8_t kZX81Quote = 11;
  static constexpr uint8_t kZX81Then = 222;
  static constexpr uint8_t kRem = 234;  // both sets

  bool IsBlank(uint8_t code) const { return code == (zx81_ ? 0 : ' '); }

  bool zx81_;
  bool inString_ = false;
  bool remText_ = false;
  bool afterRem_ = false;
  bool statementStart_ = true;
};

std::string Escape(uint8_t code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(code));
  return buf;
}

// Whether the codes from `at` on spell `text`, in either case: a '{' before
// them would read back as the pound or copyright sign.
bool SpellsFrom(const uint8_t* codes, uint64_t count, uint64_t at, const char* text) {
  for (uint64_t i = 0; text[i] != '\0'; ++i) {
    if (at + i >= count) return false;
    const uint8_t c = codes[at + i];
    const uint8_t upper = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
    if (upper != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// The text of code i of the line's codes, in the form the spooler types
// back as the same byte: a code whose plain text would read back as
// another code (a keyword's letters in a string, an inverse digit, the
// ZX81's inverse quote, a backslash that would start an escape) is written
// as a backslash and its three digits.
std::string ListedCode(const CharacterTable& table, const LineScan& scan, const uint8_t* codes,
                       uint64_t count, uint64_t i, bool& previousEndedWithSpace) {
  const uint8_t code = codes[i];
  const bool literal = scan.InString() || scan.InRemText();
  if (scan.IsZX81()) {
    const CharacterEntry* e = table.Find(code);
    const bool inverse = e && e->skipWhenTokenising;
    const bool inverseLetter = inverse && e->text.size() == 1 && e->text[0] >= 'a' && e->text[0] <= 'z';
    std::string text;
    if (literal) {
      if (code == 192 && scan.InString()) {
        text = "\"\"";
      } else if ((code <= 63 && e && e->displayable) || inverseLetter) {
        text = e->text;
      }
    } else if (!inverse && code != 192) {
      return CharacterToText(table, code, previousEndedWithSpace);
    }
    if (text.empty()) text = Escape(code);
    previousEndedWithSpace = false;
    return text;
  }
  // The Spectrum.
  if (code == '\\') {
    previousEndedWithSpace = false;
    return "\\\\";
  }
  if (code == '{' && (SpellsFrom(codes, count, i + 1, "UKP}") || SpellsFrom(codes, count, i + 1, "C}"))) {
    previousEndedWithSpace = false;
    return Escape(code);
  }
  if (literal && code >= 165) {
    previousEndedWithSpace = false;
    return Escape(code);
  }
  return CharacterToText(table, code, previousEndedWithSpace);
}

}  // namespace

std::vector<uint8_t> WithoutHiddenNumbers(memview content, const CharacterTable& table, uint8_t numberPrefix) {
  std::vector<uint8_t> codes;
  const uint64_t length = content.data ? content.size : 0;
  LineScan scan(table);
  for (uint64_t i = 0; i < length;) {
    const uint8_t b = content.data[i];
    if (b == numberPrefix && scan.TakesNumbers()) {
      i += 6;
      continue;
    }
    codes.push_back(b);
    scan.Take(b);
    ++i;
  }
  return codes;
}

bool ListingHidesBytes(const std::string& text) {
  const std::size_t mark = text.rfind(kHiddenBytesMark);
  if (mark == std::string::npos || mark + sizeof kHiddenBytesMark - 1 != text.size()) return false;
  std::size_t digits = mark;
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  return digits < mark && digits > 0 && text[digits - 1] == '[';
}

void ListBASICProgram(memview program, const CharacterTable& table, uint8_t numberPrefix, std::vector<BASICLine>& out,
                      const BASICListingOptions& options) {
  const bool showHidden = options.showHidden;
  const uint64_t length = program.data ? program.size : 0;
  if (length < 6) return;
  const uint8_t* data = program.data;
  uint64_t d = 0;
  while (d + 6 <= length) {
    const uint32_t number = static_cast<uint32_t>(data[d] << 8 | data[d + 1]);
    if (number >= 16384) break;
    std::string text = LineNumberColumns(number);
    uint64_t lineLength = static_cast<uint64_t>(data[d + 2] | (data[d + 3] << 8));

    if (number == 9999 && lineLength == 65535 && data[d + 4] == 13 && data[d + 5] == 128) {
      text += "<<< anti-merge technique detected: the program ends here >>>";
      out.push_back({number, std::move(text)});
      return;
    }
    const uint64_t remaining = length - d - 4;
    if (lineLength == 0) {
      text += "<<< 0-length line >>>";
      lineLength = remaining;
    }
    if (d + 4 + lineLength > length) {
      text += "<<< reported line length (" + std::to_string(lineLength) + ") exceeds remaining (" +
              std::to_string(remaining) + ") >>>";
      lineLength = remaining;
    }

    const uint64_t contentStart = d + 4;
    const uint64_t contentLength = lineLength - 1;  // the last byte ends the line
    bool previousEndedWithSpace = false;
    LineScan scan(table);
    // The byte values of this line alone: a line is judged to hold machine
    // code by its own bytes, never by those of the lines before it.
    std::array<bool, 256> seen{};
    for (uint64_t i = 0; i < contentLength;) {
      const uint8_t b = data[contentStart + i];
      seen[b] = true;
      // A hidden number only where the ROM puts them: not in a string or
      // after a REM, where the prefix is a character like any other.
      if (b == numberPrefix && scan.TakesNumbers()) {
        if (showHidden) {
          const uint64_t at = contentStart + i + 1;
          text += numberPrefix == 126 ? ZX81FloatToText(program, contentStart, at, options.onlyWhenDifferent)
                                      : ZXFloatToText(program, contentStart, at, options.onlyWhenDifferent);
        }
        i += 6;
      } else {
        text += ListedCode(table, scan, data + contentStart, contentLength, i, previousEndedWithSpace);
        scan.Take(b);
        ++i;
      }
    }

    if (options.hideCodeLines) {
      uint64_t distinct = 0;
      for (bool s : seen) distinct += s ? 1 : 0;
      if (distinct != 0 && text.size() > 8 && distinct > 8 &&
          static_cast<float>(contentLength) / static_cast<float>(distinct) > 7.5f) {
        size_t cut = text.find_first_not_of(' ', 5);
        if (cut == std::string::npos) {
          cut = text.size();
        } else if (text.compare(cut, 4, "REM ") == 0 && text.size() > cut + 4) {
          cut += 4;
        }
        text.resize(cut);
        text += "[" + std::to_string(contentLength) + kHiddenBytesMark;
      }
    }
    out.push_back({number, std::move(text)});
    d += lineLength + 4;
  }
}

void ListSpectrumBASICProgram(memview program, std::vector<BASICLine>& out, const BASICListingOptions& options) {
  ListBASICProgram(program, *GetSpectrumCharacterTable(), 14, out, options);
}

void ListZX81BASICProgram(memview program, std::vector<BASICLine>& out, const BASICListingOptions& options) {
  ListBASICProgram(program, *GetZX81CharacterTable(), 126, out, options);
}

void ListZX80BASICProgram(memview program, std::vector<BASICLine>& out) {
  const CharacterTable& table = *GetZX80CharacterTable();
  const uint64_t length = program.data ? program.size : 0;
  if (length < 4) return;
  const uint8_t* data = program.data;
  uint64_t d = 0;
  while (d + 4 <= length) {
    const uint32_t number = static_cast<uint32_t>(data[d] << 8 | data[d + 1]);
    if (number >= 16384) break;
    std::string text = LineNumberColumns(number);
    uint64_t end = d + 2;
    while (end < length && data[end] != 118) ++end;
    bool previousEndedWithSpace = false;
    for (uint64_t i = d + 2; i < end; ++i) text += CharacterToText(table, data[i], previousEndedWithSpace);
    out.push_back({number, std::move(text)});
    d = end + 1;
  }
}

void ListBASICVariables(memview variables, std::vector<BASICVariable>& out, const CharacterTable& table, Model model) {
  const bool throughTable = model == Model::zx80 || model == Model::zx81;
  const auto m = static_cast<int32_t>(model);
  const bool statementNumber = m >= 0 && m <= 5;
  Reader r(variables);
  while (r.Left() > 0 && r.Peek() != 128) {
    const uint8_t first = r.Byte();
    const int type = first >> 5;
    const uint8_t letter = first & 31;
    std::string name = throughTable ? NameChar(table, static_cast<uint8_t>(letter | 32), true)
                                    : std::string(1, static_cast<char>(letter | 96));
    std::string value;
    switch (type) {
      case 2: {  // string
        if (r.Left() < 2) break;
        name += '$';
        const uint16_t n = r.Word();
        value = "\"";
        if (n != 0 && r.Left() >= n) {
          for (uint16_t i = 0; i < n; ++i) {
            bool previousEndedWithSpace = false;
            value += CharacterToText(table, r.Byte(), previousEndedWithSpace);
          }
        }
        value += '"';
        break;
      }
      case 3:  // number, one-letter name
        if (r.Left() >= 5) value = NumberText(r);
        break;
      case 4: {  // numeric array
        std::vector<uint16_t> dims;
        uint64_t elements = 0;
        if (!ReadArrayHeader(r, 5, dims, elements)) return;
        for (uint64_t i = 0; i < elements; ++i) {
          const std::string elementName = name + "(" + Subscripts(dims, i) + ")";
          out.push_back({elementName, NumberText(r)});
        }
        continue;
      }
      case 5: {  // number, longer name
        if (r.Left() < 6) break;
        while (r.Left() > 0) {
          const uint8_t c = r.Byte();
          name += NameChar(table, c & 0x7F, throughTable);
          if (c & 0x80) break;
        }
        if (r.Left() >= 5) value = NumberText(r);
        break;
      }
      case 6: {  // character array
        std::vector<uint16_t> dims;
        uint64_t elements = 0;
        if (!ReadArrayHeader(r, 1, dims, elements)) return;
        for (uint64_t i = 0; i < elements; ++i) {
          const std::string elementName = name + "$(" + Subscripts(dims, i) + ")";
          out.push_back({elementName, QuotedChar(table, r.Byte())});
        }
        continue;
      }
      case 7: {  // FOR-NEXT control
        if (r.Left() < 17) break;
        const std::string v = NumberText(r);
        const std::string limit = NumberText(r);
        const std::string step = NumberText(r);
        const uint16_t line = r.Word();
        value = "FOR " + v + " TO " + limit + " STEP " + step + " @ line " + std::to_string(line);
        if (statementNumber && r.Left() > 0) value += ":" + std::to_string(r.Byte());
        break;
      }
      default:
        break;
    }
    if (value.empty()) return;
    out.push_back({std::move(name), std::move(value)});
  }
}

void ListZX80BASICVariables(memview variables, std::vector<BASICVariable>& out, const CharacterTable& table) {
  Reader r(variables);
  auto int16Text = [&r] {
    memview v(r.Here(), r.Left());
    const std::string t = ZXInt16ToText(v);
    r.Skip(2);
    return t;
  };
  while (r.Left() > 0 && r.Peek() != 128) {
    const uint8_t first = r.Byte();
    const int type = first >> 5;
    std::string name = NameChar(table, static_cast<uint8_t>((first & 31) | 32), true);
    std::string value;
    switch (type) {
      case 2: {  // integer, longer name
        if (r.Left() < 3) break;
        while (r.Left() > 0) {
          const uint8_t c = r.Byte();
          name += NameChar(table, c & 0x7F, true);
          if (c & 0x80) break;
        }
        if (r.Left() >= 2) value = int16Text();
        break;
      }
      case 3:  // integer
        if (r.Left() >= 2) value = int16Text();
        break;
      case 4: {  // string, ended by the byte 1
        if (r.Left() < 3) break;
        name += '$';
        value = "\"";
        while (r.Left() > 0) {
          const uint8_t c = r.Byte();
          if (c == 1) break;
          bool previousEndedWithSpace = false;
          value += CharacterToText(table, c, previousEndedWithSpace);
        }
        value += '"';
        break;
      }
      case 5: {  // integer array
        if (r.Left() < 1) return;
        const uint8_t n = r.Byte();
        if (r.Left() < 2ull * n + 2) return;
        for (int i = 0; i <= n; ++i) out.push_back({name + "(" + std::to_string(i) + ")", int16Text()});
        continue;
      }
      case 7: {  // FOR-NEXT control
        if (r.Left() < 6) break;
        const std::string v = int16Text();
        const std::string limit = int16Text();
        const uint16_t line = r.Word();
        value = "FOR " + v + " TO " + limit + " @ line " + std::to_string(line);
        break;
      }
      default:
        break;
    }
    if (value.empty()) return;
    out.push_back({std::move(name), std::move(value)});
  }
}
