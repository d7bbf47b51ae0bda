#include "core/basic/zx_float.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/basic/character_table.h"

namespace {

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Finds the number literal that ends just before index end (exclusive), not
// reaching before lineStart; charAt gives the text of a position as one
// character ('\0' when it is not a single character). The literal is a run of
// digits and points, extended over an exponent ("1E3", "2.5e-4") when the run
// is the exponent's digits.
size_t LiteralStart(size_t lineStart, size_t end, const std::function<char(size_t)>& charAt) {
  size_t start = end;
  while (start > lineStart && IsNumberChar(charAt(start - 1))) --start;
  if (start == end) return start;
  size_t s = start;
  if (s > lineStart && (charAt(s - 1) == '+' || charAt(s - 1) == '-')) --s;
  if (s > lineStart + 1 && (charAt(s - 1) == 'E' || charAt(s - 1) == 'e') && IsNumberChar(charAt(s - 2))) {
    --s;
    while (s > lineStart && IsNumberChar(charAt(s - 1))) --s;
    start = s;
  }
  return start;
}

bool ParseDecimal(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const auto r = std::from_chars(first, first + text.size(), value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr != first;
}

struct HiddenNumber {
  std::string text;
  double value = 0;
};

// Shared steps of the listing's hidden-number text. compare decides whether
// the literal tells the same value (only asked when the comparison is on).
std::string HiddenNumberText(memview area, size_t offset, bool onlyWhenDifferent,
                             const std::function<bool(double)>& literalMatches) {
  if (offset > area.size || area.size - offset < 5) return "[Not Enough FP Data]";
  double value = 0;
  const std::string text = ZXFloatToDouble(memview(area.data + offset, 5), &value);
  if (onlyWhenDifferent && literalMatches(value)) return std::string();
  return "[" + text + "]";
}

}  // namespace

std::string ZXFloatToDouble(memview bytes, double* value) {
  if (bytes.size < 5 || !bytes.data) {
    if (value) *value = 0;
    return std::string();
  }
  const uint8_t* b = bytes.data;
  if (b[0] == 0) {
    int v = b[3] * 256 + b[2];
    if (b[1] != 0) v -= 65536;
    if (value) *value = v;
    return std::to_string(v);
  }
  const double g = (((b[4] / 256.0 + b[3]) / 256.0 + b[2]) / 256.0 + b[1]) * (1.0 / 128.0);
  const double scale = std::ldexp(1.0, static_cast<int>(b[0]) - 129);
  const double v = g < 1.0 ? (1.0 + g) * scale : -g * scale;
  if (value) *value = v;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

std::vector<uint8_t> DoubleToZXFloat(double value) {
  if (!(value > 0) || !std::isfinite(value)) return {};
  int e = 0;
  const double m = std::frexp(value, &e);  // value = m * 2^e, m in [0.5, 1)
  int c = e - 1;                            // value = (2m) * 2^c, 2m in [1, 2)
  auto f = static_cast<uint64_t>(std::llround((2.0 * m - 1.0) * 2147483648.0));
  if (f >= 0x80000000ull) {  // rounded up to the next power of two
    f = 0;
    ++c;
  }
  // Exponent byte 0 would read as the integer form (or zero), so the smallest
  // storable exponent is 2^-128.
  if (c < -128 || c > 126) return {};
  return {static_cast<uint8_t>(c + 129), static_cast<uint8_t>((f >> 24) & 0x7F), static_cast<uint8_t>((f >> 16) & 0xFF),
          static_cast<uint8_t>((f >> 8) & 0xFF), static_cast<uint8_t>(f & 0xFF)};
}

std::vector<uint8_t> SpectrumNumberBytes(double value) {
  if (value >= 0 && value <= 65535 && value == std::floor(value)) {
    const auto v = static_cast<uint32_t>(value);
    return {0, 0, static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8), 0};
  }
  std::vector<uint8_t> bytes = DoubleToZXFloat(value);
  if (bytes.empty() && value > 0 && value < 1) bytes = {0, 0, 0, 0, 0};  // too small: the ROM makes it zero
  return bytes;
}

std::vector<uint8_t> ZX81NumberBytes(double value) {
  if (value == 0) return {0, 0, 0, 0, 0};
  std::vector<uint8_t> bytes = DoubleToZXFloat(value);
  if (bytes.empty() && value > 0 && value < 1) bytes = {0, 0, 0, 0, 0};
  return bytes;
}

std::string ZXFloatToText(memview area, size_t lineStart, size_t offset, bool onlyWhenDifferent) {
  return HiddenNumberText(area, offset, onlyWhenDifferent, [&](double value) {
    if (offset < 1 || lineStart > offset - 1) return false;
    const size_t end = offset - 1;  // the prefix byte
    auto charAt = [&](size_t i) { return static_cast<char>(area.data[i]); };
    const size_t start = LiteralStart(lineStart, end, charAt);
    const std::string literal(area.chars() + start, end - start);
    if (literal.empty()) return false;
    double parsed = 0;
    bool ok = false;
    if (literal.find_first_not_of("01") == std::string::npos) {
      size_t k = start;
      while (k > lineStart && area.data[k - 1] == 32) --k;
      if (k > lineStart && area.data[k - 1] == 196) {  // BIN
        if (literal.size() > 64) return false;
        uint64_t v = 0;
        for (char ch : literal) v = (v << 1) | static_cast<uint64_t>(ch - '0');
        parsed = static_cast<double>(v);
        ok = true;
      }
    }
    if (!ok) ok = ParseDecimal(literal, parsed);
    return ok && std::fabs(parsed - value) < 1e-9;
  });
}

std::string ZX81FloatToText(memview area, size_t lineStart, size_t offset, bool onlyWhenDifferent) {
  return HiddenNumberText(area, offset, onlyWhenDifferent, [&](double value) {
    if (offset < 1 || lineStart > offset - 1) return false;
    const CharacterTable& table = *GetZX81CharacterTable();
    auto charAt = [&](size_t i) {
      const CharacterEntry* e = table.Find(area.data[i]);
      return (e && e->text.size() == 1) ? e->text[0] : '\0';
    };
    const size_t end = offset - 1;
    const size_t start = LiteralStart(lineStart, end, charAt);
    std::string literal;
    for (size_t i = start; i < end; ++i) literal += charAt(i);
    double parsed = 0;
    return ParseDecimal(literal, parsed) && parsed == value;
  });
}

std::string ZXInt16ToText(memview& view) {
  if (view.size < 2 || !view.data) return std::string();
  const auto v = static_cast<int16_t>(static_cast<uint16_t>(view.data[0] | (view.data[1] << 8)));
  view = memview(view.data + 2, view.size - 2);
  return std::to_string(v);
}
