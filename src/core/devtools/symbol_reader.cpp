// Symbol and listing file readers: format detection, the six parsers and the
// byte form the symbol cache stores.

#include "core/devtools/symbol_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

#include "core/foundations/data_source.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"

namespace {

constexpr uint8_t kSerialMagic = 0x43;  // "C"
constexpr uint8_t kSerialVersion = 0x01;
constexpr std::size_t kSerialHeader = 6;
// Key (4), length (2) and the closing 0 of a record with an empty text.
constexpr std::size_t kSerialRecordMin = 7;

constexpr uint8_t kSymbolNoPage = 255;

PageDescriptor MakeKey(uint16_t address, uint8_t ramPage, uint8_t rom) {
  return PageDescriptor{address, static_cast<RAMPage>(ramPage), static_cast<ROMType>(rom)};
}

// Calls handler(line, index) for every line: lines end at "\n", "\r" or
// "\r\n"; a last line without terminator counts. The handler answers false
// to stop.
template <typename Handler>
void ForEachLine(const std::vector<uint8_t>& bytes, Handler&& handler) {
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t start = 0;
  std::size_t index = 0;
  std::size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (!handler(std::string_view(text + start, i - start), index++)) return;
      if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < size) handler(std::string_view(text + start, size - start), index);
}

std::string_view FirstLine(const std::vector<uint8_t>& bytes) {
  std::string_view first;
  ForEachLine(bytes, [&first](std::string_view line, std::size_t) {
    first = line;
    return false;
  });
  return first;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to `digits` hex digits from column `column`; reading stops at the end of
// the text. Any other character inside the field makes it invalid.
bool HexField(std::string_view s, std::size_t column, std::size_t digits, uint32_t& value) {
  value = 0;
  for (std::size_t i = column; i < column + digits && i < s.size(); ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// sjasmplus's 'name: EQU 0x0000ABCD' form.
bool IsSjasmEquLine(std::string_view line) {
  return line.size() > 16 && EqualsNoCase(line.substr(line.size() - 16, 8), ": equ 0x");
}

// sjasmplus's page form, ':AAAA name' or 'PP:AAAA name'.
bool IsSjasmPageLine(std::string_view line) {
  return line.size() >= 8 &&
         ((line[0] == ':' && line[5] == ' ') || (line[2] == ':' && line[7] == ' '));
}

// Splits at every space and at every run of tabs, keeping the empty fields
// between two spaces in a row. Pasmo aligns its columns with one or two tabs
// ("ab\t\tEQU 08003H"), so a run of tabs is one separator.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
      fields.push_back(line.substr(start, i - start));
      if (i < line.size() && line[i] == '\t') {
        while (i + 1 < line.size() && line[i + 1] == '\t') ++i;
      }
      start = i + 1;
    }
  }
}

bool IsPasmoLine(const std::vector<std::string_view>& fields) {
  return fields.size() >= 3 && fields[1] == "EQU";
}

// Where the text of a listing line starts when it carries a label: just
// after the first ":" when that comes before any ";".
std::size_t TextAfterLabel(std::string_view line, std::size_t start) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return start;
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos || colon < semicolon) return colon + 1;
  return start;
}

// The text of a listing line from `start`: trimmed, tabs made spaces; empty
// when nothing is left.
std::string ListingText(std::string_view line, std::size_t start) {
  if (start >= line.size()) return {};
  std::string text(Trim(line.substr(start)));
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

bool SjasmListingColumn(std::string_view line, std::size_t c, uint16_t& address) {
  if (line.size() <= c + 7 || line[c + 7] != ' ') return false;
  uint32_t value = 0;
  if (!HexField(line, c, 4, value)) return false;
  if (HexDigit(line[c + 5]) < 0 || HexDigit(line[c + 6]) < 0) return false;
  address = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

const char* AssemblerImportTypeToString(int32_t type) {
  switch (type) {
    case 0: return "automatic";
    case 1: return "SjAsmPlus";
    case 2: return "Pasmo";
    case 3: return "Tasm";
    case 4: return "Tasm (taking symbols from listing)";
    default: return "<Unknown AssemblerImportType>";
  }
}

PageDescriptor DefaultPaging(uint16_t address) {
  uint8_t page = kSymbolNoPage;
  if (address >= 0xC000) {
    page = 0;
  } else if (address >= 0x8000) {
    page = 2;
  } else if (address >= 0x4000) {
    page = 5;
  }
  return MakeKey(address, page, kSymbolNoPage);
}

bool LoadSymbolFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  DataSource source;
  source.SetPath(path);
  bytes.clear();
  return source.LoadInto(bytes, SymbolReader::kMaxFileSize) == Status::ok;
}

void* EntryArena::Take(std::size_t bytes, std::size_t alignment) {
  std::size_t pad = (alignment - reinterpret_cast<std::uintptr_t>(m_next) % alignment) % alignment;
  if (!m_next || pad + bytes > m_left) {
    // Blocks of 32 KiB: small enough to come from the heap the allocator
    // keeps, not from fresh pages of the system.
    const std::size_t size = std::max(bytes + alignof(std::max_align_t), std::size_t{32768});
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    m_next = m_blocks.back().get();
    m_left = size;
    pad = (alignment - reinterpret_cast<std::uintptr_t>(m_next) % alignment) % alignment;
  }
  std::byte* taken = m_next + pad;
  m_next = taken + bytes;
  m_left -= pad + bytes;
  return taken;
}

void EntryArena::Release() {
  m_blocks.clear();
  m_next = nullptr;
  m_left = 0;
}

void SymbolReader::Clear() {
  m_names.clear();
  m_symbols.clear();
  m_listing.clear();
  m_symbolArena.Release();
  m_listingArena.Release();
  m_symbolType = AssemblerImportType::automatic;
  m_listingType = AssemblerImportType::automatic;
}

void SymbolReader::Append(EntryMap& map, const PageDescriptor& key, std::string_view text) {
  // Inserting with a hint at an equal key puts the new entry after it: keep
  // the hint at the last entry of the key so that the first stays first.
  auto range = map.equal_range(key);
  if (range.first == range.second) {
    map.emplace(key, std::string(text));
    return;
  }
  auto last = range.first;
  for (auto it = range.first; it != range.second; ++it) last = it;
  map.emplace_hint(last, key, std::string(text));
}

void SymbolReader::AddSymbol(const PageDescriptor& key, std::string_view name) {
  m_names.clear();
  Append(m_symbols, key, name);
}

void SymbolReader::AddListingLine(const PageDescriptor& key, std::string_view text) {
  Append(m_listing, key, text);
}

bool SymbolReader::LoadSymbolFile(uint8_t slotRom, AssemblerImportType type,
                                  const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!LoadSymbolFileBytes(path, bytes)) return false;
  return ParseSymbols(slotRom, type, bytes, utils::PathToUTF8(path));
}

bool SymbolReader::ParseSymbols(uint8_t slotRom, AssemblerImportType type,
                                const std::vector<uint8_t>& bytes,
                                const std::string& pathForLog) {
  const PageDescriptor keyTemplate = MakeKey(0, kSymbolNoPage, slotRom);
  if (type == AssemblerImportType::automatic) {
    if (!DetectSymbolFileType(bytes, type)) {
      VelvyLog::Get().Log(0, "[SYMR] Unable to determine the assembler that produced " +
                                 pathForLog);
      return false;
    }
    if (m_logLevel >= 1) {
      VelvyLog::Get().Log(0, "[SYMR] Detected " + pathForLog + " as " +
                                 AssemblerImportTypeToString(static_cast<int32_t>(type)));
    }
  }
  switch (type) {
    case AssemblerImportType::sjasmplus: ParseSjasmSymbols(bytes); break;
    case AssemblerImportType::pasmo: ParsePasmoSymbols(bytes); break;
    case AssemblerImportType::tasm: ParseTASMSymbols(bytes, keyTemplate); break;
    case AssemblerImportType::tasm_double_sc: ParseTASMDoubleSCSymbols(bytes, keyTemplate); break;
    default: return false;
  }
  m_symbolType = type;
  return true;
}

bool SymbolReader::LoadListingFile(uint8_t slotRom, AssemblerImportType type,
                                   const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!LoadSymbolFileBytes(path, bytes)) return false;
  return ParseListing(slotRom, type, bytes);
}

bool SymbolReader::ParseListing(uint8_t slotRom, AssemblerImportType type,
                                const std::vector<uint8_t>& bytes) {
  if (type == AssemblerImportType::automatic && !DetectListingFileType(bytes, type)) {
    type = AssemblerImportType::sjasmplus;
  }
  switch (type) {
    case AssemblerImportType::sjasmplus:
      ParseSjasmListing(bytes);
      m_listingType = AssemblerImportType::sjasmplus;
      return true;
    case AssemblerImportType::tasm:
    case AssemblerImportType::tasm_double_sc:
      ParseTASMListing(bytes, MakeKey(0, kSymbolNoPage, slotRom));
      m_listingType = AssemblerImportType::tasm;
      return true;
    default: return false;
  }
}

bool SymbolReader::DetectSymbolFileType(const std::vector<uint8_t>& bytes,
                                        AssemblerImportType& type) {
  const std::string_view line = TrimRight(FirstLine(bytes));
  std::vector<std::string_view> fields;
  SplitFields(line, fields);
  if (IsSjasmEquLine(line) || IsSjasmPageLine(line)) {
    type = AssemblerImportType::sjasmplus;
  } else if (IsPasmoLine(fields)) {
    type = AssemblerImportType::pasmo;
  } else if (line.size() >= 22) {
    type = AssemblerImportType::tasm;
  } else {
    return false;
  }
  return true;
}

bool SymbolReader::DetectListingFileType(const std::vector<uint8_t>& bytes,
                                         AssemblerImportType& type) {
  const std::string_view line = FirstLine(bytes);
  if (line.size() >= 14 && EqualsNoCase(line.substr(0, 14), "# file opened:")) {
    type = AssemblerImportType::sjasmplus;
    return true;
  }
  if (line.substr(0, 11) == "0001   0000") {
    type = AssemblerImportType::tasm;
    return true;
  }
  return false;
}

void SymbolReader::ParseSjasmSymbols(const std::vector<uint8_t>& bytes) {
  const std::string_view first = FirstLine(bytes);
  const bool pageForm = IsSjasmPageLine(first) && !IsSjasmEquLine(first);
  m_names.clear();
  ForEachLine(bytes, [this, pageForm](std::string_view line, std::size_t) {
    uint32_t value = 0;
    if (!pageForm) {
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return true;
      const std::size_t from = line.size() >= 4 ? line.size() - 4 : line.size();
      if (!HexField(line, from, 4, value)) return true;
      Append(m_symbols, DefaultPaging(static_cast<uint16_t>(value)), line.substr(0, colon));
      return true;
    }
    if (line.size() < 7) return true;
    if (line[0] == ':' && line[5] == ' ') {
      if (!HexField(line, 1, 4, value)) return true;
      Append(m_symbols, MakeKey(static_cast<uint16_t>(value), kSymbolNoPage, kSymbolNoPage), line.substr(6));
    } else if (line.size() >= 8 && line[2] == ':' && line[7] == ' ') {
      uint32_t page = 0;
      if (!HexField(line, 0, 2, page) || !HexField(line, 3, 4, value)) return true;
      if (page == 0) {
        value |= 0xC000;
      } else if (page == 2) {
        value |= 0x8000;
      } else if (page == 5) {
        value |= 0x4000;
      }
      Append(m_symbols, MakeKey(static_cast<uint16_t>(value), static_cast<uint8_t>(page), kSymbolNoPage),
             line.substr(8));
    }
    return true;
  });
}

void SymbolReader::ParsePasmoSymbols(const std::vector<uint8_t>& bytes) {
  m_names.clear();
  std::vector<std::string_view> fields;
  ForEachLine(bytes, [this, &fields](std::string_view line, std::size_t) {
    SplitFields(line, fields);
    if (!IsPasmoLine(fields)) return true;
    uint32_t value = 0;
    if (!HexField(fields[2], 1, 4, value)) return true;
    std::string name(fields[0]);
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name = ".local" + name;
    Append(m_symbols, DefaultPaging(static_cast<uint16_t>(value)), name);
    return true;
  });
}

void SymbolReader::ParseTASMSymbols(const std::vector<uint8_t>& bytes,
                                    const PageDescriptor& keyTemplate) {
  m_names.clear();
  ForEachLine(bytes, [this, &keyTemplate](std::string_view line, std::size_t) {
    if (line.size() < 22) return true;
    uint32_t value = 0;
    if (!HexField(line, 18, 4, value)) return true;
    PageDescriptor key = keyTemplate;
    key.address = static_cast<uint16_t>(value);
    Append(m_symbols, key, TrimRight(line.substr(0, 18)));
    return true;
  });
}

void SymbolReader::ParseTASMDoubleSCSymbols(const std::vector<uint8_t>& bytes,
                                            const PageDescriptor& keyTemplate) {
  m_names.clear();
  std::string pending;
  bool havePending = false;
  ForEachLine(bytes, [&](std::string_view line, std::size_t) {
    if (line.size() >= 4 && line.substr(0, 3) == ";; ") {
      std::string_view name = line.substr(3);
      name = name.substr(0, name.find(';'));
      pending = std::string(Trim(name));
      havePending = true;
      return true;
    }
    if (havePending) {
      uint32_t value = 0;
      if (line.size() >= 6 && line[0] == 'L' && line[5] == ':' && HexField(line, 1, 4, value)) {
        PageDescriptor key = keyTemplate;
        key.address = static_cast<uint16_t>(value);
        Append(m_symbols, key, pending);
      }
      havePending = false;
    }
    return true;
  });
}

void SymbolReader::ParseTASMListing(const std::vector<uint8_t>& bytes,
                                    const PageDescriptor& keyTemplate) {
  ForEachLine(bytes, [this, &keyTemplate](std::string_view line, std::size_t) {
    if (line.size() <= 12 || line[12] == ' ') return true;
    uint32_t value = 0;
    if (!HexField(line, 7, 4, value)) return true;
    const std::string text = ListingText(line, TextAfterLabel(line, 24));
    if (text.empty()) return true;
    PageDescriptor key = keyTemplate;
    key.address = static_cast<uint16_t>(value);
    Append(m_listing, key, text);
    return true;
  });
}

void SymbolReader::ParseSjasmListing(const std::vector<uint8_t>& bytes) {
  std::size_t column = 0;
  bool haveColumn = false;
  ForEachLine(bytes, [&](std::string_view line, std::size_t) {
    if (line.size() < 24) return true;
    uint16_t address = 0;
    if (!haveColumn) {
      if (SjasmListingColumn(line, 6, address)) {
        column = 6;
      } else if (SjasmListingColumn(line, 7, address)) {
        column = 7;
      } else {
        return true;
      }
      haveColumn = true;
    } else if (!SjasmListingColumn(line, column, address)) {
      return true;
    }
    std::size_t start = column + 17;
    if (start < line.size() && line[start] == '>') ++start;
    const std::string text = ListingText(line, TextAfterLabel(line, start));
    if (text.empty()) return true;
    Append(m_listing, DefaultPaging(address), text);
    return true;
  });
}

bool SymbolReader::FindAddress(std::string_view name, PageDescriptor& out) {
  if (m_symbols.empty()) return false;
  if (m_names.empty()) {
    m_names.reserve(m_symbols.size());
    for (const auto& [key, text] : m_symbols) m_names[std::string_view(text)] = key;
  }
  const auto it = m_names.find(name);
  if (it == m_names.end()) return false;
  out = it->second;
  return true;
}

bool SymbolReader::FindName(const PageDescriptor& key, std::string& name) const {
  const auto it = m_symbols.find(key);
  if (it == m_symbols.end()) return false;
  name = it->second;
  return true;
}

bool SymbolReader::FindListingText(const PageDescriptor& key, std::string& text) const {
  const auto it = m_listing.find(key);
  if (it == m_listing.end()) return false;
  text = it->second;
  return true;
}

void SymbolReader::Serialise(int which, std::vector<uint8_t>& out) const {
  const EntryMap& map = which == kSymbols ? m_symbols : m_listing;
  out.clear();
  if (map.empty()) return;
  std::size_t total = kSerialHeader;
  for (const auto& entry : map) {
    if (entry.second.size() <= 0xFFFF) total += entry.second.size() + kSerialRecordMin;
  }
  out.reserve(total);
  const uint32_t count = static_cast<uint32_t>(map.size());
  out.push_back(kSerialMagic);
  out.push_back(kSerialVersion);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(count >> (8 * i)));
  for (const auto& [key, text] : map) {
    if (text.size() > 0xFFFF) continue;
    out.push_back(static_cast<uint8_t>(key.address));
    out.push_back(static_cast<uint8_t>(key.address >> 8));
    out.push_back(static_cast<uint8_t>(key.ramPage));
    out.push_back(static_cast<uint8_t>(key.rom));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  }
}

bool SymbolReader::Deserialise(int which, const std::vector<uint8_t>& data) {
  EntryMap& map = which == kSymbols ? m_symbols : m_listing;
  map.clear();
  (which == kSymbols ? m_symbolArena : m_listingArena).Release();
  if (which == kSymbols) m_names.clear();
  if (data.size() <= kSerialHeader || data[0] != kSerialMagic || data[1] != kSerialVersion) {
    return false;
  }
  const uint32_t count = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8) |
                         (static_cast<uint32_t>(data[4]) << 16) |
                         (static_cast<uint32_t>(data[5]) << 24);
  // The header's count is only a hint: never more than the records the bytes
  // can hold.
  const std::size_t fit = (data.size() - kSerialHeader) / kSerialRecordMin;
  map.reserve(std::min<std::size_t>(count, fit));
  std::size_t at = kSerialHeader;
  // Entries of one key were written next to each other, first stored first:
  // each goes after the previous one of its key.
  EntryMap::iterator previous = map.end();
  while (data.size() - at >= kSerialRecordMin) {
    const std::size_t length = data[at + 4] | (static_cast<std::size_t>(data[at + 5]) << 8);
    if (data.size() - at < length + kSerialRecordMin) break;
    const PageDescriptor key = MakeKey(static_cast<uint16_t>(data[at] | (data[at + 1] << 8)),
                                       data[at + 2], data[at + 3]);
    // The text is built in its node straight from the bytes: no temporary.
    const char* text = reinterpret_cast<const char*>(data.data() + at + 6);
    if (previous != map.end() && previous->first == key) {
      previous = map.emplace_hint(previous, std::piecewise_construct, std::forward_as_tuple(key),
                                  std::forward_as_tuple(text, length));
    } else {
      previous = map.emplace(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(text, length));
    }
    at += length + kSerialRecordMin;
  }
  return !map.empty();
}
