/*
 * Turns a key into the path of a text file and reads or rewrites "Name=value" lines in it. Nothing
 * is cached: each read scans the file from its start, and each write rebuilds the whole text in
 * memory before handing it over. The number and binary functions only convert to and from text and
 * leave file access to the two string functions, so the rules for names, blanks and refusals live
 * in one place. Reader and writer find a line by the same name test, so a write replaces the line
 * that a read would have returned.
 */
#include "platform/registry.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <string_view>

#include "core/foundations/file_utils.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

// The result is a view into the argument, so it is valid only as long as that text is. For "  a b
// " the ends found are 2 and 4, giving the three characters "a b".
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  auto b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// Only A to Z are folded, whatever the locale; bytes above 127, as in UTF-8 names, must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The name of a "Name=value" line, or nothing for comments and other lines.
std::optional<std::string_view> LineName(std::string_view line) {
  std::string_view l = Trim(line);
  if (l.empty() || l.front() == '#' || l.front() == ';') return std::nullopt;
  auto eq = l.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // A line such as "=5" gives an empty name here, not nothing.
  return Trim(l.substr(0, eq));
}

bool HoldsLineBreakOrZero(std::string_view s) {
  // The length 3 is needed: built from the bare literal, the view would end at the zero and leave
  // it out of the search.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::filesystem::path RegistryFilePath(const std::string& key) {
  std::filesystem::path rel;
  std::string_view rest(key);
  bool first = true;
  while (!rest.empty()) {
    auto sep = rest.find_first_of("\\/");
    std::string_view part = Trim(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
    // Dropping "." and ".." keeps the path below the configuration folder by name. Doubled or
    // trailing separators give empty parts, which go the same way.
    if (part.empty() || part == "." || part == "..") continue;
    // Only the first part kept is tested: "Software\A\Software" becomes A/Software, and "Software"
    // alone leaves no path at all.
    if (first && EqualsNoCase(part, "Software")) {
      first = false;
      continue;
    }
    first = false;
    rel /= std::string(part);
  }
  if (rel.empty()) return {};
  auto config = UserConfigFolder();
  if (config.empty()) return {};
  return config / rel / "registry.ini";
}

std::optional<std::string> ReadRegistryValue(const std::string& key, const std::string& name) {
  auto file = RegistryFilePath(key);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  const std::string_view wanted = Trim(name);
  while (std::getline(in, line)) {
    auto lineName = LineName(line);
    if (!lineName || !EqualsNoCase(*lineName, wanted)) continue;
    std::string_view l = Trim(line);
    // Cuts at the first '=', so "a=b=c" has the value "b=c". The trim also takes off the '\r' that
    // a file with CRLF line ends leaves on the line.
    return std::string(Trim(l.substr(l.find('=') + 1)));
  }
  return std::nullopt;
}

std::optional<uint32_t> ReadRegistryNumber(const std::string& key, const std::string& name) {
  auto text = ReadRegistryValue(key, name);
  if (!text || text->empty()) return std::nullopt;
  uint32_t value = 0;
  const char* end = text->data() + text->size();
  auto [ptr, ec] = std::from_chars(text->data(), end, value, 10);
  // Both tests are needed: "4294967296" sets the error code, while "12x" parses as 12 and shows
  // only in the end pointer.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<uint8_t>> ReadRegistryBinary(const std::string& key,
                                                       const std::string& name) {
  auto text = ReadRegistryValue(key, name);
  // An empty value passes and gives an empty vector, which differs from the nothing returned for a
  // missing one.
  if (!text || text->size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes(text->size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* first = text->data() + 2 * i;
    auto [ptr, ec] = std::from_chars(first, first + 2, bytes[i], 16);
    // "1g" converts without an error but stops after one digit, so the pointer has to be checked
    // too.
    if (ec != std::errc() || ptr != first + 2) return std::nullopt;
  }
  return bytes;
}

bool WriteRegistryValue(const std::string& key, const std::string& name, const std::string& value) {
  const std::string_view trimmedName = Trim(name);
  // Line breaks are looked for in the untrimmed name, so "a\n" is refused although trimming would
  // make it "a". In a value, a break would start a new line that later reads take for another
  // entry.
  if (trimmedName.empty() || trimmedName.find('=') != std::string_view::npos ||
      HoldsLineBreakOrZero(name) || HoldsLineBreakOrZero(value)) {
    return false;
  }
  const auto file = RegistryFilePath(key);
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // The error code decides, since create_directories also returns false when the folders already
  // exist.
  if (ec) return false;

  // The lines kept, with the value's line in place of the first of its name.
  std::ostringstream text;
  bool written = false;
  {
    // A missing file fails to open and the loop is skipped, leaving the text empty. The inner
    // scope closes the stream before the file is replaced.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
      auto lineName = LineName(line);
      if (!written && lineName && EqualsNoCase(*lineName, trimmedName)) {
        text << trimmedName << '=' << value << '\n';
        written = true;
      } else {
        // Later lines of the same name are copied unchanged; the replaced one stands before them
        // and so still wins. A last line without a line end gains one, which keeps an added entry
        // on its own line.
        text << line << '\n';
      }
    }
  }
  if (!written) text << trimmedName << '=' << value << '\n';

  const std::string bytes = text.str();
  return utils::WriteFileBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == Status::ok;
}

bool WriteRegistryNumber(const std::string& key, const std::string& name, uint32_t value) {
  return WriteRegistryValue(key, name, std::to_string(value));
}

bool WriteRegistryBinary(const std::string& key, const std::string& name,
                         const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High digit first and always two digits, so 5 becomes "05" and the reader can split the text
    // into pairs.
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return WriteRegistryValue(key, name, text);
}

}  // namespace platform
