/*
 * Turns numbers, page addresses, digests, durations and timestamps into text, and takes version
 * strings apart again. The fixed-width hex forms all come from one digit writer, on which the
 * general number and address formatters build. Functions that take a hex flag do as told; their
 * shorter overloads ask the debugger's setting on each call, so output follows a change at once.
 * Text that fails a check is handed back as it came or answered with false. Apart from the release
 * version, which is worked out once and kept, no results are stored between calls.
 */
#include "core/foundations/formatting.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/foundations/enums.h"
#include "core/foundations/settings_view.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the low `digits` hex digits of value, optionally after a "$".
std::string FixedHex(uint64_t value, int digits, bool dollar) {
  // The string starts out filled with '$' and the digits overwrite it from the end, so a '$'
  // survives only in the extra first place. With value 0x3F, two digits and the dollar, "$$$"
  // becomes "$3F". Digits of the value above the asked width are dropped.
  std::string out(static_cast<size_t>(digits + (dollar ? 1 : 0)), '$');
  char* p = out.data() + out.size();
  for (int i = 0; i < digits; ++i) {
    *--p = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::string Decimal(uint64_t value) { return std::to_string(value); }

// A descriptor with neither a RAM page nor a ROM still gets a prefix here, while
// PageDescriptorToHex then writes the bare address.
std::string PagePrefix(const PageDescriptor& where) {
  if (where.IsRAMPageSet()) return RAMPageToShortString(where.ramPage) + ":";
  if (where.IsROMSet()) return ROMTypeToShortString(where.rom) + ":";
  return "UNMAP:";
}

std::string ToUpperBytes(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative arguments other than EOF, and a plain char above 127 may be
  // negative, so the byte goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance with unit costs, two rows.
size_t EditDistance(std::string_view a, std::string_view b) {
  // prev[j] is the distance between the part of a handled so far and the first j characters of b.
  // Before any of a is taken that is j insertions. "CAL" against "CALL" ends at 1.
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t replace = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, replace});
    }
    // The finished row moves to prev, so the answer is there after the loop, also when a is empty
    // and the loop never ran.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// The result points into the caller's characters and lives no longer than they do; a text of
// blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads exactly `count` decimal digits at text[pos].
bool ReadDigits(const std::string& text, size_t pos, size_t count, int& value) {
  // A range past the end fails before anything is read. After a failure part way, value holds the
  // digits read so far, so it counts only when the result is true.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must be 1 to 12 already; UTCToLocalTimestamp tests that
// earlier in the same condition.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

}  // namespace

namespace utils {

std::string HexByte(uint8_t value) { return FixedHex(value, 2, true); }
std::string HexWord(uint16_t value) { return FixedHex(value, 4, true); }
std::string HexAddress24(uint32_t value) { return FixedHex(value & 0xFFFFFFu, 6, true); }
std::string HexDword(uint32_t value) { return FixedHex(value, 8, true); }
std::string HexQword(uint64_t value) { return FixedHex(value, 16, true); }
std::string ToHex32(uint32_t value) { return FixedHex(value, 8, false); }

std::string ToBinaryString(uint64_t value, uint32_t minDigits) {
  // The width is a minimum and never cuts digits off: 5 with a width of 8 gives "00000101", with a
  // width of 2 "101". A width of 0 acts as 1.
  minDigits = std::clamp<uint32_t>(minDigits, 1, 64);
  char digits[64];
  int n = 0;
  // The digits are collected lowest first and later emptied in reverse. Testing at the end of the
  // loop makes zero yield one digit.
  do {
    digits[n++] = static_cast<char>('0' + (value & 1));
    value >>= 1;
  } while (value != 0);
  std::string out;
  out.reserve(std::max<size_t>(static_cast<size_t>(n), minDigits));
  for (uint32_t i = static_cast<uint32_t>(n); i < minDigits; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

std::string ToBinaryStringPrefixed(uint64_t value, uint32_t minDigits) {
  return "0b" + ToBinaryString(value, minDigits);
}

std::string ToBase(uint64_t value, int base) {
  if (base == 2) return ToBinaryStringPrefixed(value, 1);
  // Hex takes the narrowest of the four widths that holds the value: 0x1F gives "$1F", 0x100 gives
  // "$0100" and 0x10000 gives "$00010000".
  if (base == 16) {
    if (value <= 0xFFu) return HexByte(static_cast<uint8_t>(value));
    if (value <= 0xFFFFu) return HexWord(static_cast<uint16_t>(value));
    if (value <= 0xFFFFFFFFu) return HexDword(static_cast<uint32_t>(value));
    return HexQword(value);
  }
  // Every base other than 2 and 16 ends here as signed decimal, so a value with all 64 bits set
  // prints as -1.
  return std::to_string(static_cast<int64_t>(value));
}

std::string BytesToHexString(memview bytes) {
  // Without this return the size below, two digits a byte and a space between bytes, would wrap
  // around for zero bytes.
  if (bytes.empty()) return std::string();
  std::string out;
  out.reserve(static_cast<size_t>(bytes.size) * 3 - 1);
  for (uint64_t i = 0; i < bytes.size; ++i) {
    if (i != 0) out.push_back(' ');
    out.push_back(kHexDigits[bytes.data[i] >> 4]);
    out.push_back(kHexDigits[bytes.data[i] & 0xF]);
  }
  return out;
}

namespace {

// SHA-1 (FIPS 180-4) over a whole buffer.
class Sha1 {
 public:
  // Input may arrive in pieces of any length. A block is compressed as soon as it is full, so
  // between calls m_used stays below 64 and Finish has room for its marker byte.
  void Update(const unsigned char* data, size_t size) {
    m_length += size;
    while (size > 0) {
      const size_t take = std::min(size, sizeof(m_block) - m_used);
      std::memcpy(m_block + m_used, data, take);
      m_used += take;
      data += take;
      size -= take;
      if (m_used == sizeof(m_block)) {
        Compress();
        m_used = 0;
      }
    }
  }

  // Padding goes straight into the block and is not counted in m_length. The state is not reset
  // afterwards, so one object serves one digest.
  void Finish(unsigned char (&digest)[20]) {
    const uint64_t bits = uint64_t{m_length} * 8;
    m_block[m_used++] = 0x80;
    // The last eight bytes of the final block hold the length. A 55-byte message fills 56 bytes
    // with its marker and fits in one block; a 56-byte one reaches 57, so this block is
    // zero-filled and the length goes into another.
    if (m_used > 56) {
      std::memset(m_block + m_used, 0, sizeof(m_block) - m_used);
      Compress();
      m_used = 0;
    }
    std::memset(m_block + m_used, 0, 56 - m_used);
    for (int i = 0; i < 8; ++i) m_block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Compress();
    for (int i = 0; i < 20; ++i) {
      digest[i] = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
    }
  }

 private:
  // The count must lie between 1 and 31, since a shift by 32 is undefined.
  static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Compress() {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = (uint32_t{m_block[4 * i]} << 24) | (uint32_t{m_block[4 * i + 1]} << 16) |
             (uint32_t{m_block[4 * i + 2]} << 8) | uint32_t{m_block[4 * i + 3]};
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f;
      uint32_t k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999u;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
      }
      // Computed before the shuffle because it needs the old a and e. The assignments then run
      // from e back to a, so each takes its neighbour's value before that is overwritten. Sums
      // wrap at 32 bits, as the algorithm requires.
      const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rotate(b, 30);
      b = a;
      a = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
  }

  uint32_t m_state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  unsigned char m_block[64] = {};
  size_t m_used = 0;
  uint64_t m_length = 0;
};

}  // namespace

std::string SHA1Hex(memview bytes) {
  static constexpr char kLowerHex[] = "0123456789abcdef";
  Sha1 sha;
  // A view with null data skips the copy and yields the digest of an empty message.
  if (bytes.data) sha.Update(bytes.data, static_cast<size_t>(bytes.size));
  unsigned char digest[20];
  sha.Finish(digest);
  std::string out;
  out.reserve(40);
  for (unsigned char byte : digest) {
    out.push_back(kLowerHex[byte >> 4]);
    out.push_back(kLowerHex[byte & 0xF]);
  }
  return out;
}

std::string ReplaceControlChars(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The test works on bytes, so a two-byte UTF-8 character becomes two question marks and the
    // length stays the same.
    if (b < 32 || b > 127) c = '?';
  }
  return out;
}

// RAM page 5 at address 0xC000 gives "$05:C000": a single dollar leads the whole, so the parts are
// written without their own.
std::string PageDescriptorToHex(const PageDescriptor& where) {
  std::string out = "$";
  if (where.IsROMSet()) {
    out += FixedHex(static_cast<uint8_t>(where.rom), 2, false) + ":";
  } else if (where.IsRAMPageSet()) {
    out += FixedHex(static_cast<uint8_t>(where.ramPage), 2, false) + ":";
  }
  out += FixedHex(where.address, 4, false);
  return out;
}

std::string UTCToLocalTimestamp(const std::string& utc) {
  // At least 19 characters are certain from here on, so the fixed positions below can be indexed.
  if (utc.size() <= 18 || !std::isdigit(static_cast<unsigned char>(utc[0]))) return utc;
  const char separator = utc[10];
  if (separator != ' ' && separator != 'T') return utc;

  // YYYY-MM-DDTHH:MM:SS[.fraction]
  int year, month, day, hour, minute, second;
  if (!ReadDigits(utc, 0, 4, year) || utc[4] != '-' || !ReadDigits(utc, 5, 2, month) ||
      utc[7] != '-' || !ReadDigits(utc, 8, 2, day) || !ReadDigits(utc, 11, 2, hour) ||
      utc[13] != ':' || !ReadDigits(utc, 14, 2, minute) || utc.size() < 19 || utc[16] != ':' ||
      !ReadDigits(utc, 17, 2, second)) {
    return utc;
  }
  // The month is checked before DaysInMonth sees it. A leap second, 60, is refused too and the
  // text comes back unchanged.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return utc;
  }
  long micros = 0;
  if (utc.size() > 19) {
    if (utc[19] != '.' || utc.size() == 20) return utc;
    // The weight of the next digit in microseconds: ".25" adds 200000 and 50000. After six digits
    // it is 0, yet later characters must still be digits.
    long scale = 100000;
    for (size_t i = 20; i < utc.size(); ++i) {
      const char c = utc[i];
      if (c < '0' || c > '9') return utc;
      micros += (c - '0') * scale;  // digits past the microsecond are dropped
      scale /= 10;
    }
  }

  std::tm tmUtc{};
  tmUtc.tm_year = year - 1900;
  tmUtc.tm_mon = month - 1;
  tmUtc.tm_mday = day;
  tmUtc.tm_hour = hour;
  tmUtc.tm_min = minute;
  tmUtc.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would take them for local time and shift them
  // twice.
  const time_t t = timegm(&tmUtc);
  if (t < 0) return utc;  // before 1 January 1970 (or refused)
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return utc;

  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d",
                        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
  if (n <= 0 || n >= static_cast<int>(sizeof buffer)) return utc;
  std::string out(buffer, static_cast<size_t>(n));
  // A fraction is written back with six digits, so ".5" returns as ".500000", and a zero fraction
  // disappears.
  if (micros != 0) {
    n = std::snprintf(buffer, sizeof buffer, ".%06ld", micros);
    out.append(buffer, static_cast<size_t>(n));
  }
  if (out.size() <= 10) return utc;
  out[10] = separator;
  return out;
}

bool DidYouMean(const std::vector<std::string>& candidates, std::string_view word,
                std::string& message) {
  if (word.size() > 32) return false;
  const std::string w = ToUpperBytes(word);
  // Longer words may differ more: three letters allow one edit, four allow two, seven allow three.
  const size_t tolerance = w.size() > 3 ? w.size() / 2 : 1;

  std::vector<std::string> matches;
  for (const std::string& candidate : candidates) {
    std::string c = ToUpperBytes(candidate);
    // Lets an abbreviation match where the distance is too large: "BRE" finds "BREAKPOINT", seven
    // edits away. Below three letters a prefix would match too much. A candidate shorter than the
    // word compares unequal.
    const bool prefix = w.size() >= 3 && c.compare(0, w.size(), w) == 0;
    if (prefix || EditDistance(c, w) <= tolerance) matches.push_back(std::move(c));
  }
  if (matches.empty()) return false;

  if (!message.empty()) message += ". ";
  if (matches.size() == 1) {
    message += "Did you mean " + matches.front() + "?";
  } else {
    message += "Did you mean one of the following? ";
    for (size_t i = 0; i < matches.size(); ++i) {
      if (i != 0) message += ", ";
      message += matches[i];
    }
  }
  return true;
}

// Pieces are appended to what the vector holds and point into text, which must outlive them.
// Quotes stay in the pieces, the other kind of quote inside a quoted part is plain text, and an
// unclosed quote runs to the end. Empty text adds one empty piece.
void SplitOutsideQuotes(std::string_view text, std::vector<std::string_view>& pieces,
                        char delimiter) {
  char openQuote = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (openQuote != 0) {
      if (c == openQuote) openQuote = 0;
    } else if (c == '"' || c == '\'') {
      openQuote = c;
    } else if (c == delimiter) {
      pieces.push_back(TrimBlanks(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  pieces.push_back(TrimBlanks(text.substr(start)));
}

}  // namespace utils

std::string FormatByte(uint8_t value, bool hex) { return hex ? utils::HexByte(value) : Decimal(value); }

std::string FormatWord(uint16_t value, bool hex) { return hex ? utils::HexWord(value) : Decimal(value); }

std::string FormatDword(uint32_t value, bool hex) { return hex ? utils::HexDword(value) : Decimal(value); }

std::string FormatByte(uint8_t value) { return FormatByte(value, utils::DebuggerResolveInHex()); }

std::string FormatWord(uint16_t value) { return FormatWord(value, utils::DebuggerResolveInHex()); }

std::string FormatDword(uint32_t value) { return FormatDword(value, utils::DebuggerResolveInHex()); }

std::string FormatNumber(uint64_t value) {
  return utils::ToBase(value, utils::DebuggerResolveInHex() ? 16 : 10);
}

std::string FormatAddress(uint16_t address) {
  if (utils::DebuggerResolveInHex()) return utils::HexWord(address);
  std::string digits = Decimal(address);
  // Five places hold the largest address, 65535, so decimal addresses line up in columns.
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), ' ');
  return digits;
}

std::string PageDescriptorToString(const PageDescriptor& where, bool hex) {
  return PagePrefix(where) + (hex ? utils::HexWord(where.address) : Decimal(where.address));
}

std::string PageDescriptorToString(const PageDescriptor& where) {
  return PageDescriptorToString(where, utils::DebuggerResolveInHex());
}

// Unlike PageDescriptorToString, decimal addresses are padded here, because they pass through
// FormatAddress.
void FormatPageDescriptor(std::string& out, const PageDescriptor& where, bool withPrefix) {
  out.clear();
  if (withPrefix) out = PagePrefix(where);
  out += FormatAddress(where.address);
}

std::string FormatDuration(uint64_t seconds) {
  const uint64_t hours = seconds / 3600;
  const uint64_t minutes = (seconds / 60) % 60;
  const uint64_t secs = seconds % 60;
  const auto twoDigits = [](uint64_t v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 1, '0');
    return s;
  };
  std::string out;
  if (hours != 0) out += twoDigits(hours) + "h";
  // Minutes appear once hours do, even when zero: 3605 seconds gives "01h00m05s", while 65 gives
  // "01m05s".
  if (minutes != 0 || hours != 0) out += twoDigits(minutes) + "m";
  out += twoDigits(secs) + "s";
  return out;
}

std::filesystem::path GetAuxFilePath(const std::filesystem::path& path) {
  std::filesystem::path aux = path;
  // Appending with += adds no directory separator and keeps the extension: "a.tif" becomes
  // "a.tif.aux.xml".
  aux += ".aux.xml";
  return aux;
}

void GetReleaseVersion(int32_t& major, int32_t& minor) {
  struct Version {
    int32_t major = 0;
    int32_t minor = 0;
  };
  // Filled once; concurrent first calls wait for the first to finish.
  static const Version cached = [] {
    Version v;
    std::vector<std::string_view> pieces;
    std::string_view text = ReleaseVersionText;
    size_t start = 0;
    // The index runs one past the last character so that the end of the text closes the final
    // piece just as a dot does.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '.') {
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    // With fewer than two pieces both numbers stay 0; from_chars likewise leaves its target alone
    // when a piece is no number.
    if (pieces.size() >= 2) {
      std::from_chars(pieces[0].data(), pieces[0].data() + pieces[0].size(), v.major);
      std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), v.minor);
    }
    return v;
  }();
  major = cached.major;
  minor = cached.minor;
}

bool ParseCreatorVersion(std::string_view creator, int32_t& major, int32_t& minor,
                         int32_t& patch) {
  const std::string_view name = ProductNameText;
  // Six more characters are the least that can follow the name: a separator and a version such as
  // "1.2.3". The outputs are untouched whenever false is returned.
  if (creator.size() < name.size() + 6 || creator.substr(0, name.size()) != name) return false;
  std::string_view rest = creator.substr(name.size() + 1);  // skip the separator
  if (std::count(rest.begin(), rest.end(), '.') < 2) return false;

  // Each number is read as decimal digits; a field that is not a number
  // reads as 0, and so do the fields after it.
  int32_t* fields[3] = {&major, &minor, &patch};
  const char* p = rest.data();
  const char* const end = rest.data() + rest.size();
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    int32_t value = 0;
    if (ok) {
      const auto result = std::from_chars(p, end, value);
      // A number too large for 32 bits also lands here and reads as 0.
      if (result.ec != std::errc()) {
        value = 0;
        ok = false;
      } else {
        p = result.ptr;
        if (p < end) ++p;  // skip the separating character
      }
    }
    *fields[i] = value;
  }
  return true;
}
